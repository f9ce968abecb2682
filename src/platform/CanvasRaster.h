#pragma once
// Inside the canvas (Canvas.cpp, CanvasShapes.cpp, CanvasText.cpp): a bitmap seen as rows of pixel
// values, pixel access per format compiled into the loops (WithFormat picks the format once per
// operation), shapes as sorted spans per row, and the raster operations on pixel values.
//
// A pixel value is what a pixel stores: the palette index of 1, 4 and 8-bit bitmaps, the packed word of
// 15 and 16-bit ones, blue | green << 8 | red << 16 for 24 bits, and the four bytes (the fourth on top)
// for 32 bits.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

namespace rvcanvas {

// The bitmap's memory as the canvas uses it; Nearest is null for bitmaps only read from.
struct TSurface {
  uint8_t* Bits = nullptr;
  int32_t RowBytes = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  TPixelFormat Format = pfDevice;
  const RGBQUAD* Table = nullptr;
  int32_t TableCount = 0;
  TNearestColorIndex* Nearest = nullptr;

  // Row y counted from the top (the rows lie bottom-up).
  uint8_t* Row(int32_t y) const { return Bits + size_t(Height - 1 - y) * size_t(RowBytes); }
  bool Empty() const { return Bits == nullptr || Width <= 0 || Height <= 0; }
};

inline RGBQUAD TableColor(const TSurface& s, uint32_t aIndex) {
  RGBQUAD q = int32_t(aIndex) < s.TableCount ? s.Table[aIndex] : RGBQUAD{0, 0, 0, 0};
  q.rgbReserved = 0;
  return q;
}

// ---- pixel access per format ----

struct TFmt1 {
  static constexpr uint32_t Mask = 0x1;
  static uint32_t Get(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1u; }
  static void Put(uint8_t* row, int32_t x, uint32_t v) {
    const uint8_t bit = uint8_t(0x80 >> (x & 7));
    row[x >> 3] = (v & 1) ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
  }
  static uint32_t FromQuad(const TSurface& s, const RGBQUAD& q) {
    return s.Nearest->Find(q.rgbRed, q.rgbGreen, q.rgbBlue) & Mask;
  }
  static RGBQUAD ToQuad(const TSurface& s, uint32_t v) { return TableColor(s, v); }
};

struct TFmt4 {
  static constexpr uint32_t Mask = 0xF;
  static uint32_t Get(const uint8_t* row, int32_t x) { return (x & 1) ? (row[x >> 1] & 15u) : (row[x >> 1] >> 4); }
  static void Put(uint8_t* row, int32_t x, uint32_t v) {
    uint8_t& b = row[x >> 1];
    b = (x & 1) ? uint8_t((b & 0xF0) | (v & 15)) : uint8_t((b & 0x0F) | ((v & 15) << 4));
  }
  static uint32_t FromQuad(const TSurface& s, const RGBQUAD& q) {
    return s.Nearest->Find(q.rgbRed, q.rgbGreen, q.rgbBlue) & Mask;
  }
  static RGBQUAD ToQuad(const TSurface& s, uint32_t v) { return TableColor(s, v); }
};

struct TFmt8 {
  static constexpr uint32_t Mask = 0xFF;
  static uint32_t Get(const uint8_t* row, int32_t x) { return row[x]; }
  static void Put(uint8_t* row, int32_t x, uint32_t v) { row[x] = uint8_t(v); }
  static uint32_t FromQuad(const TSurface& s, const RGBQUAD& q) {
    return s.Nearest->Find(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  static RGBQUAD ToQuad(const TSurface& s, uint32_t v) { return TableColor(s, v); }
};

template <bool Is565>
struct TFmtWord {
  static constexpr uint32_t Mask = Is565 ? 0xFFFF : 0x7FFF;
  static uint32_t Get(const uint8_t* row, int32_t x) { return uint32_t(row[2 * x] | (row[2 * x + 1] << 8)); }
  static void Put(uint8_t* row, int32_t x, uint32_t v) {
    row[2 * x] = uint8_t(v);
    row[2 * x + 1] = uint8_t(v >> 8);
  }
  static uint32_t FromQuad(const TSurface&, const RGBQUAD& q) {
    return Is565 ? uint32_t(((q.rgbRed >> 3) << 11) | ((q.rgbGreen >> 2) << 5) | (q.rgbBlue >> 3))
                 : uint32_t(((q.rgbRed >> 3) << 10) | ((q.rgbGreen >> 3) << 5) | (q.rgbBlue >> 3));
  }
  static RGBQUAD ToQuad(const TSurface&, uint32_t v) {
    const uint32_t r = Is565 ? (v >> 11) & 31 : (v >> 10) & 31, b = v & 31;
    const uint32_t g = Is565 ? (v >> 5) & 63 : (v >> 5) & 31;
    const uint8_t g8 = Is565 ? uint8_t((g << 2) | (g >> 4)) : uint8_t((g << 3) | (g >> 2));
    return RGBQUAD{uint8_t((b << 3) | (b >> 2)), g8, uint8_t((r << 3) | (r >> 2)), 0};
  }
};
using TFmt15 = TFmtWord<false>;
using TFmt16 = TFmtWord<true>;

struct TFmt24 {
  static constexpr uint32_t Mask = 0xFFFFFF;
  static uint32_t Get(const uint8_t* row, int32_t x) {
    const uint8_t* p = row + size_t(x) * 3;
    return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16));
  }
  static void Put(uint8_t* row, int32_t x, uint32_t v) {
    uint8_t* p = row + size_t(x) * 3;
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
  }
  static uint32_t FromQuad(const TSurface&, const RGBQUAD& q) {
    return uint32_t(q.rgbBlue | (q.rgbGreen << 8) | (q.rgbRed << 16));
  }
  static RGBQUAD ToQuad(const TSurface&, uint32_t v) {
    return RGBQUAD{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 0};
  }
};

struct TFmt32 {
  static constexpr uint32_t Mask = 0xFFFFFFFF;
  static uint32_t Get(const uint8_t* row, int32_t x) {
    const uint8_t* p = row + size_t(x) * 4;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  }
  static void Put(uint8_t* row, int32_t x, uint32_t v) {
    uint8_t* p = row + size_t(x) * 4;
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
  }
  // The fourth byte comes along: a block transfer writes it.
  static uint32_t FromQuad(const TSurface&, const RGBQUAD& q) {
    return uint32_t(q.rgbBlue) | (uint32_t(q.rgbGreen) << 8) | (uint32_t(q.rgbRed) << 16) |
           (uint32_t(q.rgbReserved) << 24);
  }
  static RGBQUAD ToQuad(const TSurface&, uint32_t v) {
    return RGBQUAD{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 0};
  }
};

// Calls aFn with the access type of the surface's format: one choice per operation, none per pixel.
template <class F>
decltype(auto) WithFormat(TPixelFormat aFormat, F&& aFn) {
  switch (aFormat) {
    case pf1bit: return aFn(TFmt1{});
    case pf4bit: return aFn(TFmt4{});
    case pf8bit: return aFn(TFmt8{});
    case pf15bit: return aFn(TFmt15{});
    case pf16bit: return aFn(TFmt16{});
    case pf24bit: return aFn(TFmt24{});
    default: return aFn(TFmt32{});
  }
}

// The pixel value of a colour (system colours resolved), as drawing writes it: on 32-bit surfaces the
// fourth byte is 0 and left out by TPixelOp.
uint32_t ColorValue(const TSurface& s, TColor aColor);

// A binary raster operation with its pen value folded in: every one of them is, bit by bit, one of
// 0, 1, d and not d, so value' = (value & And) ^ Xor.
struct TPixelOp {
  uint32_t And = 0;
  uint32_t Xor = 0;
  bool Nop = false;  // leaves every pixel as it is
  uint32_t Apply(uint32_t v) const { return (v & And) ^ Xor; }
};
TPixelOp MakePixelOp(const TSurface& s, TPenMode aMode, uint32_t aPenValue);

// Applies the operation to the pixels [x0, x1) of a row (already clipped).
template <class Fmt>
void ApplySpan(uint8_t* row, int32_t x0, int32_t x1, const TPixelOp& op) {
  if constexpr (std::is_same_v<Fmt, TFmt8>) {
    if (op.And == 0) {
      std::memset(row + x0, int(op.Xor & 0xFF), size_t(x1 - x0));
      return;
    }
  }
  if constexpr (std::is_same_v<Fmt, TFmt32>) {
    // Whole words: the value's byte order is the memory's.
    static_assert(std::endian::native == std::endian::little);
    uint8_t* p = row + size_t(x0) * 4;
    for (int32_t x = x0; x < x1; ++x, p += 4) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      v = op.Apply(v);
      std::memcpy(p, &v, 4);
    }
  } else if constexpr (std::is_same_v<Fmt, TFmt24>) {
    const uint8_t a0 = uint8_t(op.And), a1 = uint8_t(op.And >> 8), a2 = uint8_t(op.And >> 16);
    const uint8_t b0 = uint8_t(op.Xor), b1 = uint8_t(op.Xor >> 8), b2 = uint8_t(op.Xor >> 16);
    uint8_t* p = row + size_t(x0) * 3;
    if (op.And == 0 && x1 > x0) {
      // A copy: one pixel, then the span doubled from itself.
      p[0] = b0, p[1] = b1, p[2] = b2;
      const size_t total = size_t(x1 - x0) * 3;
      for (size_t done = 3; done < total; done *= 2) std::memcpy(p + done, p, std::min(done, total - done));
      return;
    }
    for (int32_t x = x0; x < x1; ++x, p += 3) {
      p[0] = uint8_t((p[0] & a0) ^ b0);
      p[1] = uint8_t((p[1] & a1) ^ b1);
      p[2] = uint8_t((p[2] & a2) ^ b2);
    }
  } else {
    for (int32_t x = x0; x < x1; ++x) Fmt::Put(row, x, op.Apply(Fmt::Get(row, x)));
  }
}

// ---- shapes as spans ----

// Pixels [X0, X1) of row Y.
struct TSpan {
  int32_t Y;
  int32_t X0;
  int32_t X1;
};

// Spans inside a clip rectangle (right and bottom excluded), kept in one array. Add clips; Normalize
// sorts by row and column and merges, so that every pixel of the union is painted once.
class TSpanRows {
 public:
  explicit TSpanRows(const TRect& aClip) : FClip(aClip) {}
  const TRect& Clip() const { return FClip; }
  void Add(int64_t y, int64_t x0, int64_t x1) {
    if (y < FClip.Top || y >= FClip.Bottom) return;
    x0 = std::max<int64_t>(x0, FClip.Left);
    x1 = std::min<int64_t>(x1, FClip.Right);
    if (x0 >= x1) return;
    if (!FSpans.empty()) {
      TSpan& last = FSpans.back();
      // Runs of single pixels (lines) grow the last span instead of adding one per pixel.
      if (last.Y == y && last.X1 == x0) {
        last.X1 = int32_t(x1);
        return;
      }
      if (last.Y > y || (last.Y == y && last.X0 > x0)) FSorted = false;
    }
    FSpans.push_back(TSpan{int32_t(y), int32_t(x0), int32_t(x1)});
  }
  void Normalize();
  // Removes the pixels of aOther (both normalized).
  void Subtract(const TSpanRows& aOther);
  const std::vector<TSpan>& Spans() const { return FSpans; }

 private:
  TRect FClip;
  std::vector<TSpan> FSpans;
  bool FSorted = true;
};

// Paints normalized spans with one operation.
void PaintSpans(const TSurface& s, const TSpanRows& aSpans, const TPixelOp& op);

// Fills the polygon (alternate rule; a pixel is inside when its sample point, the pixel's own
// coordinates, is: on a left or top edge inside, on a right or bottom edge outside) into aSpans.
void PolygonSpans(const TPoint* aPoints, int32_t aCount, TSpanRows& aSpans);
// The same for points with fractions (turned text cells).
void PolygonSpansF(const double* aXY, int32_t aCount, TSpanRows& aSpans);

}  // namespace rvcanvas
