// The canvas core: surfaces, pixel values and raster operations, span painting, pixels, fills and the
// block transfers (Draw, StretchDraw, CopyRect). Shapes are in CanvasShapes.cpp, text in CanvasText.cpp.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Bitmap.h"
#include "platform/CanvasRaster.h"

namespace rvcanvas {

// Uses the same FromQuad conversion as Blt, so a brush colour and a copied pixel of that colour
// get the same value. The surface should come from SurfaceOf, which also attaches the
// nearest-colour lookup.
uint32_t ColorValue(const TSurface& s, TColor aColor) {
  const TColor c = ColorToRGB(aColor);
  const RGBQUAD q{GetBValue(c), GetGValue(c), GetRValue(c), 0};
  return WithFormat(s.Format, [&](auto f) { return decltype(f)::FromQuad(s, q); });
}

// Reduces a pen mode to two masks, so that painting is (d & And) ^ Xor whatever the mode. A
// destination bit of 0 gives Xor and a bit of 1 gives And ^ Xor, which are onZero and onOne.
TPixelOp MakePixelOp(const TSurface& s, TPenMode aMode, uint32_t aPenValue) {
  // Each mode's result for (pen, destination) bit pairs: bit (pen << 1 | destination).
  static constexpr uint8_t kTruth[16] = {0, 15, 10, 5, 12, 3, 13, 4, 11, 2, 14, 1, 8, 7, 6, 9};
  // Entry 12 is binary 1100: the result is 1 exactly where the pen bit is 1. Then onZero and onOne
  // both equal p, And is 0 and Xor is p, a plain overwrite. Entry 6 is 0110, giving onZero = p and
  // onOne = ~p, so And is all ones and the pen is exclusive-ored in.
  const uint32_t t = kTruth[aMode & 15];
  const auto all = [t](int k) { return ((t >> k) & 1) ? 0xFFFFFFFFu : 0u; };
  const uint32_t p = aPenValue;
  const uint32_t onZero = (p & all(2)) | (~p & all(0));  // result where the destination bit is 0
  const uint32_t onOne = (p & all(3)) | (~p & all(1));   // where it is 1
  const bool is32 = PixelFormatBits(s.Format) == 32;
  const uint32_t mask = WithFormat(s.Format, [](auto f) { return decltype(f)::Mask; });
  const uint32_t colour = is32 ? 0x00FFFFFFu : mask;
  TPixelOp op;
  op.Xor = onZero & colour;
  // In 32-bit formats the top byte is kept: And has ones there and Xor has zeros, so drawing
  // changes the three colour bytes and leaves the fourth alone.
  op.And = ((onZero ^ onOne) & colour) | (is32 ? 0xFF000000u : 0u);
  // Nothing changes when Xor is 0 and And keeps all the colour bits, as for entry 10, which
  // returns the destination. PaintSpans then skips the work.
  op.Nop = op.Xor == 0 && ((onZero ^ onOne) & colour) == colour;
  return op;
}

// Sorts the spans and joins those that overlap or touch, so that each pixel is painted once. An
// exclusive-or painted twice would cancel itself. Subtract also needs this order on both sides.
void TSpanRows::Normalize() {
  if (FSpans.size() < 2) return;
  if (!FSorted)
    std::sort(FSpans.begin(), FSpans.end(),
              [](const TSpan& a, const TSpan& b) { return a.Y != b.Y ? a.Y < b.Y : a.X0 < b.X0; });
  FSorted = true;
  size_t out = 0;
  for (size_t i = 1; i < FSpans.size(); ++i) {
    TSpan& last = FSpans[out];
    // Spans exclude X1, so [2,5) and [5,9) on one row touch and become [2,9). The maximum matters
    // when the next span ends inside the last one.
    if (FSpans[i].Y == last.Y && FSpans[i].X0 <= last.X1)
      last.X1 = std::max(last.X1, FSpans[i].X1);
    else
      FSpans[++out] = FSpans[i];
  }
  FSpans.resize(out + 1);
}

// Both lists must be normalized first. The result is again in ascending order without overlaps,
// because pieces are cut from left to right.
void TSpanRows::Subtract(const TSpanRows& aOther) {
  const std::vector<TSpan>& b = aOther.FSpans;
  if (FSpans.empty() || b.empty()) return;
  std::vector<TSpan> out;
  out.reserve(FSpans.size());
  // The cursor is not reset between spans: x and y only grow, so a span of b that was passed
  // cannot matter again. One that reaches into the next span is kept.
  size_t j = 0;
  // Both lists ascend by row, then column: walk them together.
  const auto before = [](const TSpan& s, int32_t y, int32_t x) { return s.Y < y || (s.Y == y && s.X1 <= x); };
  for (const TSpan& s : FSpans) {
    int32_t x = s.X0;
    while (x < s.X1) {
      while (j < b.size() && before(b[j], s.Y, x)) ++j;
      const bool sameRow = j < b.size() && b[j].Y == s.Y;
      const bool inB = sameRow && b[j].X0 <= x;
      // Each pass ends at the next border. Taking [3,5) from [0,10) stops at 3 and keeps [0,3),
      // stops at 5 and drops that part, then keeps [5,10). The skipping loop above ensures end is
      // greater than x, so the loop advances.
      const int32_t end = inB ? std::min(s.X1, b[j].X1) : (sameRow ? std::min(s.X1, b[j].X0) : s.X1);
      if (!inB) out.push_back(TSpan{s.Y, x, end});
      x = end;
    }
  }
  FSpans.swap(out);
}

// Does no clipping: rows and columns must already lie on the surface. The format is chosen once,
// outside the span loop.
void PaintSpans(const TSurface& s, const TSpanRows& aSpans, const TPixelOp& op) {
  if (s.Empty() || op.Nop || aSpans.Spans().empty()) return;
  WithFormat(s.Format, [&](auto f) {
    using Fmt = decltype(f);
    for (const TSpan& sp : aSpans.Spans()) ApplySpan<Fmt>(s.Row(sp.Y), sp.X0, sp.X1, op);
  });
}

}  // namespace rvcanvas

using namespace rvcanvas;

namespace {

bool IsIndexed(TPixelFormat f) { return f == pf1bit || f == pf4bit || f == pf8bit; }

// The common copy modes get loops of their own; the rest evaluate the code's truth table, one bit of
// the third byte for each (pattern, source, destination) combination.
struct TRopCopy {
  uint32_t operator()(uint32_t, uint32_t s, uint32_t) const { return s; }
};
struct TRopAnd {
  uint32_t operator()(uint32_t, uint32_t s, uint32_t d) const { return s & d; }
};
struct TRopPaint {
  uint32_t operator()(uint32_t, uint32_t s, uint32_t d) const { return s | d; }
};
struct TRopInvert {
  uint32_t operator()(uint32_t, uint32_t s, uint32_t d) const { return s ^ d; }
};
// Works on all bits of the pixel value at once. Bit m of Code answers for pattern = m & 4, source
// = m & 2 and destination = m & 1. Code 0x5A has bits 1, 3, 4 and 6 set, the cases where pattern
// and destination differ, so it gives p ^ d.
struct TRopTable {
  uint8_t Code;
  uint32_t operator()(uint32_t p, uint32_t s, uint32_t d) const {
    uint32_t r = 0;
    for (int m = 0; m < 8; ++m)
      if (Code & (1 << m)) r |= ((m & 4) ? p : ~p) & ((m & 2) ? s : ~s) & ((m & 1) ? d : ~d);
    return r;
  }
};

template <class F>
void WithRop(TCopyMode aMode, F&& aFn) {
  // The copy mode keeps its truth table in the third byte: 0x00CC0020, the plain source copy,
  // gives 0xCC. The four named cases equal what TRopTable would compute, without its loop over
  // eight combinations.
  const uint8_t code = uint8_t(uint32_t(aMode) >> 16);
  switch (code) {
    case 0xCC: aFn(TRopCopy{}); break;
    case 0x88: aFn(TRopAnd{}); break;
    case 0xEE: aFn(TRopPaint{}); break;
    case 0x66: aFn(TRopInvert{}); break;
    default: aFn(TRopTable{code});
  }
}

// Where each destination pixel of [aDst0, aDst0 + aDstLen) clipped to [0, aLimit) takes its source
// pixel: nearest neighbour from [aSrc0, aSrc0 + aSrcLen), mirrored when aFlip; -1 when the source pixel
// lies outside [0, aSrcLimit). aFirst receives the first destination pixel kept.
std::vector<int32_t> MapAxis(int64_t aDst0, int64_t aDstLen, int64_t aSrc0, int64_t aSrcLen, bool aFlip, int32_t aLimit,
                             int32_t aSrcLimit, int32_t& aFirst) {
  const int64_t lo = std::max<int64_t>(aDst0, 0), hi = std::min<int64_t>(aDst0 + aDstLen, aLimit);
  // Held to aLimit so that it fits an int32_t even when the range starts far to the right; the map
  // is empty in that case.
  aFirst = int32_t(std::min<int64_t>(lo, aLimit));
  std::vector<int32_t> map;
  if (lo >= hi) return map;
  map.resize(size_t(hi - lo));
  for (int64_t d = lo; d < hi; ++d) {
    // Measured from the unclipped start, so cutting off the left part does not shift the picture.
    // Four pixels from two give 0, 0, 1, 1, and two from four give 0, 2. Both factors can need
    // more than 31 bits, so the product is formed in 128.
    int64_t j = int64_t(__int128(d - aDst0) * aSrcLen / aDstLen);
    if (aFlip) j = aSrcLen - 1 - j;
    const int64_t sx = aSrc0 + j;
    map[size_t(d - lo)] = (sx < 0 || sx >= aSrcLimit) ? -1 : int32_t(sx);
  }
  return map;
}

// Compares the three colour bytes and ignores the reserved one, which does not affect the colour.
// Two surfaces without tables count as equal.
bool SameTable(const TSurface& a, const TSurface& b) {
  if (a.TableCount != b.TableCount) return false;
  for (int32_t i = 0; i < a.TableCount; ++i)
    if (a.Table[i].rgbRed != b.Table[i].rgbRed || a.Table[i].rgbGreen != b.Table[i].rgbGreen ||
        a.Table[i].rgbBlue != b.Table[i].rgbBlue)
      return false;
  return true;
}

// Either rectangle may have its edges reversed, which Blt takes as mirroring. Pattern must already
// be in the destination's format, while TransparentRgb is compared with source colours before
// conversion.
struct TBltJob {
  TRect Dest;
  TRect Source;
  TCopyMode Mode = cmSrcCopy;
  uint32_t Pattern = 0;  // the brush's pixel value
  bool Transparent = false;
  TColor TransparentRgb = 0;
};

// The block transfer: nearest-neighbour stretch of the source rectangle onto the destination rectangle
// through the copy mode, converting pixels to the destination's format.
void Blt(const TSurface& dst, const TSurface& src, const TBltJob& job) {
  if (dst.Empty() || src.Empty()) return;
  const int64_t dw = int64_t(job.Dest.Right) - job.Dest.Left, dh = int64_t(job.Dest.Bottom) - job.Dest.Top;
  const int64_t sw = int64_t(job.Source.Right) - job.Source.Left, sh = int64_t(job.Source.Bottom) - job.Source.Top;
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  int32_t x0 = 0, y0 = 0;
  // The ranges are put in ascending order and the mirroring is kept as a flag. Reversing just one
  // of the two rectangles mirrors the picture; reversing both cancels out. A destination from 10
  // to 6 covers columns 6 to 9.
  const std::vector<int32_t> cols = MapAxis(std::min<int64_t>(job.Dest.Left, job.Dest.Right), std::abs(dw),
                                            std::min<int64_t>(job.Source.Left, job.Source.Right), std::abs(sw),
                                            (dw < 0) != (sw < 0), dst.Width, src.Width, x0);
  const std::vector<int32_t> rows = MapAxis(std::min<int64_t>(job.Dest.Top, job.Dest.Bottom), std::abs(dh),
                                            std::min<int64_t>(job.Source.Top, job.Source.Bottom), std::abs(sh),
                                            (dh < 0) != (sh < 0), dst.Height, src.Height, y0);
  if (cols.empty() || rows.empty()) return;
  int32_t s0 = INT32_MAX, s1 = -1;
  for (int32_t c : cols)
    if (c >= 0) s0 = std::min(s0, c), s1 = std::max(s1, c);
  // The whole source range lies outside the source bitmap, and the destination is left as it is.
  if (s1 < 0) return;
  // Same indexed format and colours: indices go across unchanged, as the palette would give them.
  const bool sameIndexed = src.Format == dst.Format && IsIndexed(dst.Format) && SameTable(src, dst);
  // Decode from the byte that holds the first source pixel needed.
  const int32_t srcBits = PixelFormatBits(src.Format);
  const int32_t perByte = srcBits < 8 ? 8 / srcBits : 1;
  // Rows can only be decoded from a byte boundary. With 4 bits per pixel and s0 = 5, a0 becomes 4,
  // which is byte 2 of the row. Entries of quads are therefore indexed by column minus a0.
  const int32_t a0 = s0 - s0 % perByte;
  std::vector<RGBQUAD> quads(size_t(s1 - a0 + 1));
  const int32_t dstBits = PixelFormatBits(dst.Format);
  // A column of -1 must leave its pixel alone, but the quick path writes the row without gaps and
  // would also index quads with a negative number.
  const bool allColumns = std::find(cols.begin(), cols.end(), -1) == cols.end();
  // The quick path also needs at least 8 bits per pixel, since it starts at a whole byte, and no
  // transparency, since it cannot skip pixels. Equal indexed formats go the other way to keep
  // their indices.
  if ((job.Mode >> 16 & 0xFF) == 0xCC && !job.Transparent && !sameIndexed && dstBits >= 8 && allColumns) {
    // The plain copy: each destination span encoded in one go.
    std::vector<RGBQUAD> span(cols.size());
    int32_t lastSy = -1;
    for (size_t r = 0; r < rows.size(); ++r) {
      const int32_t sy = rows[r];
      if (sy < 0) continue;
      // Enlarging repeats source rows, so the decoded row is used again until the source row
      // changes. The start value -1 matches no valid row.
      if (sy != lastSy) {
        rvpixel::DecodeRow(src.Format, src.Row(sy) + size_t(a0) * srcBits / 8, s1 - a0 + 1, src.Table, src.TableCount,
                           quads.data());
        for (size_t i = 0; i < cols.size(); ++i) span[i] = quads[size_t(cols[i] - a0)];
        lastSy = sy;
      }
      rvpixel::EncodeRow(dst.Format, span.data(), int32_t(span.size()), dst.Nearest,
                         dst.Row(y0 + int32_t(r)) + size_t(x0) * size_t(dstBits / 8));
    }
    return;
  }
  WithFormat(dst.Format, [&](auto f) {
    using Fmt = decltype(f);
    WithRop(job.Mode, [&](auto rop) {
      int32_t lastSy = -1;
      for (size_t r = 0; r < rows.size(); ++r) {
        const int32_t sy = rows[r];
        if (sy < 0) continue;
        const uint8_t* srcRow = src.Row(sy);
        if (!sameIndexed && sy != lastSy) {
          rvpixel::DecodeRow(src.Format, srcRow + size_t(a0) * srcBits / 8, s1 - a0 + 1, src.Table, src.TableCount,
                             quads.data());
          lastSy = sy;
        }
        uint8_t* row = dst.Row(y0 + int32_t(r));
        for (size_t i = 0; i < cols.size(); ++i) {
          const int32_t sx = cols[i];
          if (sx < 0) continue;
          uint32_t s;
          if (sameIndexed) {
            s = Fmt::Get(srcRow, sx);
            if (job.Transparent) {
              const RGBQUAD q = TableColor(src, s);
              // The colour is compared, not the index, so all table entries with the transparent
              // colour are skipped.
              if (RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) == job.TransparentRgb) continue;
            }
          } else {
            const RGBQUAD& q = quads[size_t(sx - a0)];
            // Tested before conversion, so a different colour that would end up at the same
            // destination value is still drawn.
            if (job.Transparent && RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) == job.TransparentRgb) continue;
            s = Fmt::FromQuad(dst, q);
          }
          const int32_t x = x0 + int32_t(i);
          // The complements in TRopTable set bits above the pixel's width, and the mask removes
          // them before Put.
          Fmt::Put(row, x, rop(job.Pattern, s, Fmt::Get(row, x)) & Fmt::Mask);
        }
      }
    });
  });
}

}  // namespace

// Used for surfaces that are drawn on: encoding colours for a destination needs the nearest-colour
// lookup that SourceOf leaves unset.
TSurface TCanvas::SurfaceOf(TBitmap& aBitmap) {
  TSurface s = SourceOf(aBitmap);
  s.Nearest = &aBitmap.NearestIndex();
  return s;
}

// The surface borrows the bitmap's pixels and colour table, so it must not be used after the
// bitmap replaces either of them. The const_cast exists because source and destination share one
// struct; Blt only reads from its source.
TSurface TCanvas::SourceOf(const TBitmap& aBitmap) {
  TSurface s;
  s.Bits = aBitmap.FBits.empty() ? nullptr : const_cast<uint8_t*>(aBitmap.FBits.data());
  s.RowBytes = aBitmap.FRowBytes;
  s.Width = aBitmap.FWidth;
  s.Height = aBitmap.FHeight;
  s.Format = aBitmap.FPixelFormat;
  s.Table = aBitmap.FColorTable.data();
  s.TableCount = int32_t(aBitmap.FColorTable.size());
  return s;
}

TRect TCanvas::ClipRect() const { return TRect{0, 0, FOwner.FWidth, FOwner.FHeight}; }

TColor TCanvas::Pixels(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= FOwner.FWidth || y >= FOwner.FHeight) return static_cast<TColor>(CLR_INVALID);
  return FOwner.GetPixelColor(x, y);
}

void TCanvas::SetPixels(int32_t x, int32_t y, TColor aColor) {
  if (x < 0 || y < 0 || x >= FOwner.FWidth || y >= FOwner.FHeight) return;
  // The colour is resolved with ColorToRGB first, as ColorValue does for fills.
  FOwner.SetPixelColor(x, y, ColorToRGB(aColor), &FOwner.NearestIndex());
}

// The right and bottom edges are excluded, and a reversed or fully clipped rectangle paints
// nothing. The limits are clipped here because the rows are painted directly, without a span list.
void TCanvas::FillRect(const TRect& aRect) {
  if (Brush.Style == bsClear) return;
  const int32_t x0 = std::max(aRect.Left, 0), x1 = std::min(aRect.Right, FOwner.FWidth);
  const int32_t y0 = std::max(aRect.Top, 0), y1 = std::min(aRect.Bottom, FOwner.FHeight);
  if (x0 >= x1 || y0 >= y1) return;
  const TSurface s = SurfaceOf(FOwner);
  if (s.Empty()) return;
  const TPixelOp op = MakePixelOp(s, pmCopy, ColorValue(s, Brush.Color));
  WithFormat(s.Format, [&](auto f) {
    for (int32_t y = y0; y < y1; ++y) ApplySpan<decltype(f)>(s.Row(y), x0, x1, op);
  });
}

void TCanvas::FrameRect(const TRect& aRect) {
  if (Brush.Style == bsClear || aRect.Right <= aRect.Left || aRect.Bottom <= aRect.Top) return;
  const TSurface s = SurfaceOf(FOwner);
  if (s.Empty()) return;
  TSpanRows spans(ClipRect());
  for (int64_t y = aRect.Top; y < aRect.Bottom; ++y) {
    if (y < 0 || y >= s.Height) continue;
    if (y == aRect.Top || y == int64_t(aRect.Bottom) - 1) {
      spans.Add(y, aRect.Left, aRect.Right);
    } else {
      // The edge columns are computed in 64 bits. In a rectangle one pixel wide both spans name
      // the same pixel, and Normalize below joins them.
      spans.Add(y, aRect.Left, int64_t(aRect.Left) + 1);
      spans.Add(y, int64_t(aRect.Right) - 1, aRect.Right);
    }
  }
  spans.Normalize();
  PaintSpans(s, spans, MakePixelOp(s, pmCopy, ColorValue(s, Brush.Color)));
}

void TCanvas::Draw(int32_t x, int32_t y, const TBitmap* aGraphic) {
  if (!aGraphic || aGraphic->FWidth <= 0 || aGraphic->FHeight <= 0) return;
  // The far edges are added in 64 bits and capped, so a picture placed near the largest coordinate
  // cannot wrap round to a reversed rectangle.
  StretchDraw(TRect{x, y, int32_t(std::min<int64_t>(int64_t(x) + aGraphic->FWidth, INT32_MAX)),
                    int32_t(std::min<int64_t>(int64_t(y) + aGraphic->FHeight, INT32_MAX))},
              aGraphic);
}

void TCanvas::StretchDraw(const TRect& aRect, const TBitmap* aGraphic) {
  if (!aGraphic || aGraphic->FWidth <= 0 || aGraphic->FHeight <= 0) return;
  // Unlike CopyRect, a reversed rectangle draws nothing here instead of mirroring.
  if (aRect.Right <= aRect.Left || aRect.Bottom <= aRect.Top) return;
  // The graphic may be this canvas's own bitmap: read from a copy.
  TBitmap copy;
  const TBitmap* source = aGraphic;
  if (aGraphic == &FOwner) {
    copy.Assign(aGraphic);
    source = &copy;
  }
  TBltJob job;
  job.Dest = aRect;
  job.Source = TRect{0, 0, source->FWidth, source->FHeight};
  job.Mode = CopyMode;
  const TSurface dst = SurfaceOf(FOwner);
  if (dst.Empty()) return;
  // Raster modes that involve the pattern see the brush as this one plain colour; its style is not
  // consulted.
  job.Pattern = ColorValue(dst, Brush.Color);
  job.Transparent = source->Transparent;
  if (job.Transparent) job.TransparentRgb = ColorToRGB(source->TransparentColor());
  Blt(dst, SourceOf(*source), job);
}

// Transparency stays off, whatever the source bitmap says. Parts of aSource outside the source
// canvas leave their destination pixels unchanged.
void TCanvas::CopyRect(const TRect& aDest, const TCanvas& aCanvas, const TRect& aSource) {
  TBitmap copy;
  const TBitmap* source = &aCanvas.FOwner;
  // When a canvas copies onto itself, the rectangles may overlap: moving an area by one row would
  // read back rows just written. A copy keeps the source fixed during the transfer.
  if (source == &FOwner) {
    copy.Assign(source);
    source = &copy;
  }
  const TSurface dst = SurfaceOf(FOwner);
  if (dst.Empty()) return;
  TBltJob job;
  job.Dest = aDest;
  job.Source = aSource;
  job.Mode = CopyMode;
  job.Pattern = ColorValue(dst, Brush.Color);
  Blt(dst, SourceOf(*source), job);
}
