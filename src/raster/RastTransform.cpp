#include "raster/RastTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"

TRastTransformer* RastTransformer = nullptr;

namespace {

// Source column (or row) of every destination column: nearest(j * ratio), clamped to the source.
std::vector<int32_t> SourceIndices(int32_t aDest, int32_t aSrc) {
  std::vector<int32_t> idx(aDest);
  const double ratio = double(aSrc) / double(aDest);
  for (int32_t j = 0; j < aDest; ++j) {
    // Nearest, ties to even, like RoundToInt32, without its extended-precision call per entry: the
    // product is finite and within 0..aSrc.
    const int32_t s = int32_t(std::nearbyint(j * ratio));
    idx[j] = s < 0 ? 0 : (s > aSrc - 1 ? aSrc - 1 : s);
  }
  return idx;
}

#if defined(__x86_64__)
// A destination row made of byte shuffles: each 16-byte block is one shuffle of the 16 source bytes
// from its Base on, and the bytes after the last whole block come one by one from Tail. It serves
// when every block's source bytes lie within 16 bytes of each other, which holds for enlargements
// and same-size copies (the power-of-two sizing of most photo widths).
struct TShufflePlan {
  std::vector<uint32_t> Base;
  std::vector<std::array<uint8_t, 16>> Mask;
  std::vector<uint32_t> Tail;
};

// False where some block's sources spread further or the source row is shorter than a block.
bool MakeShufflePlan(const std::vector<uint32_t>& aOffsets, int32_t aBytes, size_t aSrcRowBytes, TShufflePlan& aPlan) {
  if (aSrcRowBytes < 16) return false;
  const size_t rowBytes = aOffsets.size() * size_t(aBytes), blocks = rowBytes / 16;
  auto source = [&](size_t t) { return aOffsets[t / aBytes] + uint32_t(t % aBytes); };
  for (size_t c = 0; c < blocks; ++c) {
    uint32_t lo = UINT32_MAX, hi = 0;
    for (size_t t = 16 * c; t < 16 * c + 16; ++t) lo = std::min(lo, source(t)), hi = std::max(hi, source(t));
    // The 16-byte load stays inside the source row's stride.
    const uint32_t base = std::min<uint32_t>(lo, uint32_t(aSrcRowBytes - 16));
    if (hi - base >= 16) return false;
    std::array<uint8_t, 16> mask;
    for (size_t t = 0; t < 16; ++t) mask[t] = uint8_t(source(16 * c + t) - base);
    aPlan.Base.push_back(base);
    aPlan.Mask.push_back(mask);
  }
  for (size_t t = 16 * blocks; t < rowBytes; ++t) aPlan.Tail.push_back(source(t));
  return true;
}

__attribute__((target("ssse3"))) void ShuffleRow(uint8_t* d, const uint8_t* s, const TShufflePlan& aPlan) {
  const size_t blocks = aPlan.Base.size();
  for (size_t c = 0; c < blocks; ++c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + aPlan.Base[c]));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aPlan.Mask[c].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * c), _mm_shuffle_epi8(v, m));
  }
  d += 16 * blocks;
  for (size_t t = 0; t < aPlan.Tail.size(); ++t) d[t] = s[aPlan.Tail[t]];
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

// Nearest-neighbour resample between two bitmaps of aBytes bytes a pixel, through row pointers and
// a table of source byte offsets built once. A destination row whose source row is the one before's
// is a copy of that row.
void Resample(const TBitmap* src, TBitmap* dest, int32_t aBytes) {
  CheckRowIndex(int64_t(dest->Width()) - 1);
  CheckRowIndex(int64_t(src->Width()) - 1);
  const std::vector<int32_t> cols = SourceIndices(dest->Width(), src->Width());
  const std::vector<int32_t> rows = SourceIndices(dest->Height(), src->Height());
  const int32_t w = dest->Width();
  std::vector<uint32_t> offsets(w);
  for (int32_t j = 0; j < w; ++j) offsets[j] = uint32_t(cols[j]) * uint32_t(aBytes);
  // 24-bit pixels move as 4-byte words (the spare byte is overwritten by the next pixel) while the
  // source word stays inside its row; the pixels from the first such column on move as 3 bytes.
  int32_t wordEnd = w;
  if (aBytes == 3)
    while (wordEnd > 0 && cols[wordEnd - 1] >= src->Width() - 1) --wordEnd;
  const size_t rowBytes = size_t(w) * aBytes;
#if defined(__x86_64__)
  TShufflePlan plan;
  const bool shuffled = HasSsse3() && MakeShufflePlan(offsets, aBytes, size_t(src->RowBytes()), plan);
#endif
  // Rows go in memory order (a bottom-up bitmap's last row first): walking memory backwards row by
  // row defeats the hardware prefetch.
  const int32_t h = dest->Height();
  const bool bottomUp =
      reinterpret_cast<uintptr_t>(dest->ScanLine(h - 1)) < reinterpret_cast<uintptr_t>(dest->ScanLine(0));
  for (int32_t k = 0; k < h; ++k) {
    const int32_t i = bottomUp ? h - 1 - k : k, before = bottomUp ? i + 1 : i - 1;
    uint8_t* d = dest->ScanLine(i);
    if (k > 0 && rows[i] == rows[before]) {
      std::memcpy(d, dest->ScanLine(before), rowBytes);
      continue;
    }
    const uint8_t* s = src->ScanLine(rows[i]);
#if defined(__x86_64__)
    if (shuffled) {
      ShuffleRow(d, s, plan);
      continue;
    }
#endif
    switch (aBytes) {
      case 1:
        for (int32_t j = 0; j < w; ++j) d[j] = s[offsets[j]];
        break;
      case 2:
        for (int32_t j = 0; j < w; ++j) std::memcpy(d + 2 * size_t(j), s + offsets[j], 2);
        break;
      case 3: {
        const int32_t words = std::min(wordEnd, w - 1);  // the last pixel never writes past the row
        int32_t j = 0;
        for (; j < words; ++j) std::memcpy(d + 3 * size_t(j), s + offsets[j], 4);
        for (; j < w; ++j) std::memcpy(d + 3 * size_t(j), s + offsets[j], 3);
        break;
      }
      default:
        for (int32_t j = 0; j < w; ++j) std::memcpy(d + 4 * size_t(j), s + offsets[j], 4);
    }
  }
}

int32_t ByteAlignedBytes(TPixelFormat f) {
  switch (f) {
    case pf8bit: return 1;
    case pf15bit:
    case pf16bit: return 2;
    case pf24bit: return 3;
    case pf32bit:
    case pfDevice: return 4;
    default: return 0;
  }
}

// Gives a bitmap its remembered format back: Restore raises when the memory cannot hold it; on the
// ways out of an error the destructor tries once more and says nothing (the bitmap stays whole).
class TFormatRestorer {
 public:
  explicit TFormatRestorer(TBitmap* aBmp) : FBmp(aBmp), FFormat(aBmp->PixelFormat()) {}
  ~TFormatRestorer() {
    try {
      Restore();
    } catch (...) {
    }
  }
  void Restore() {
    if (FBmp->PixelFormat() != FFormat) FBmp->SetPixelFormat(FFormat);
  }

 private:
  TBitmap* FBmp;
  TPixelFormat FFormat;
};

}  // namespace

bool TRastTransformer::BmpResizeEX(TBitmap* src, TBitmap* dest) {
  if (RastQueryer->IsEmpty_TBitmap(src) || RastQueryer->IsEmpty_TBitmap(dest)) return false;
  // A bitmap with a side of 0 is not "empty", but there is nothing to sample from or into.
  if (src->Width() < 1 || src->Height() < 1 || dest->Width() < 1 || dest->Height() < 1) return false;
  if (src == dest) return true;  // already its own size
  // Same byte-aligned format: resample in it, so 32-bit alpha and 8-bit indices survive. An indexed
  // target takes the source's colour table too.
  const int32_t bytes = ByteAlignedBytes(src->PixelFormat());
  if (bytes && src->PixelFormat() == dest->PixelFormat()) {
    if (src->PixelFormat() == pf8bit) {
      RGBQUAD table[256];
      const uint32_t n = src->GetColorTable(0, 256, table);
      TMaxLogPalette p{};
      p.palVersion = 0x300;
      p.palNumEntries = uint16_t(n);
      for (uint32_t i = 0; i < n; ++i)
        p.palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
      if (n) dest->SetPalette(CreatePalette(p));
    }
    Resample(src, dest, bytes);
    return true;
  }
  // Other formats go through 24 bits: the source as a copy, so that it stays as it is whatever fails,
  // and the target in place; a target that cannot get its format back is a resize that failed.
  const TBitmap* from = src;
  TBitmap src24;
  if (src->PixelFormat() != pf24bit) {
    src24.Assign(src);
    src24.SetPixelFormat(pf24bit);
    from = &src24;
  }
  TFormatRestorer keepDest(dest);
  if (dest->PixelFormat() != pf24bit) dest->SetPixelFormat(pf24bit);
  Resample(from, dest, 3);
  keepDest.Restore();
  return true;
}

bool TRastTransformer::BmpResize(TBitmap* obmp, TBitmap* nBmp, int32_t w, int32_t h) {
  // A negative side is refused like 0: sizing nBmp to it would only empty it.
  if (RastQueryer->IsEmpty_TBitmap(obmp) || !nBmp || w <= 0 || h <= 0) return false;
  if (obmp == nBmp) return BmpResize(obmp, w, h);  // resampling from the image being resized
  try {
    nBmp->SetSize(w, h);
    return BmpResize(obmp, nBmp);
  } catch (const std::exception&) {
    return false;
  }
}

bool TRastTransformer::BmpResize(TBitmap* obmp, TBitmap* nBmp, double Scale) {
  if (RastQueryer->IsEmpty_TBitmap(obmp) || !nBmp || !(Scale > 0)) return false;
  const int32_t w = RoundToInt32(obmp->Width() * Scale);
  const int32_t h = RoundToInt32(obmp->Height() * Scale);
  // A side that rounds to 0 is refused before nBmp is touched: in the in-place form nBmp is the
  // caller's image, and emptying it would lose it.
  if (w <= 0 || h <= 0) return false;
  return BmpResize(obmp, nBmp, w, h);
}

namespace {
// A failed in-place resize may have sized or converted the image already: it gets its copy back, by a
// hand-over that needs no memory.
bool RestoreOnFailure(bool aOk, TBitmap* aBmp, TBitmap& aCopy) {
  if (!aOk) aBmp->TakeFrom(aCopy);
  return aOk;
}
}  // namespace

bool TRastTransformer::BmpResize(TBitmap* aBmp, int32_t w, int32_t h) {
  if (!aBmp) return false;
  TBitmap copy;
  copy.Assign(aBmp);
  return RestoreOnFailure(BmpResize(&copy, aBmp, w, h), aBmp, copy);
}

bool TRastTransformer::BmpResize(TBitmap* aBmp, double Scale) {
  if (!aBmp) return false;
  TBitmap copy;
  copy.Assign(aBmp);
  return RestoreOnFailure(BmpResize(&copy, aBmp, Scale), aBmp, copy);
}

bool TRastTransformer::BmpStretch(TBitmap* src, TBitmap* dst) {
  if (!src || !dst) return false;
  if (src->PixelFormat() != dst->PixelFormat()) dst->SetPixelFormat(src->PixelFormat());
  if (src->PixelFormat() != pf24bit && src->PixelFormat() != pf8bit) return false;
  if (RastQueryer->IsEmpty_TBitmap(src) || RastQueryer->IsEmpty_TBitmap(dst)) return false;
  if (src->Width() < 1 || src->Height() < 1 || dst->Width() < 1 || dst->Height() < 1) return false;
  // The kernels copy pixels (or palette indices: dst keeps its own palette).
  Resample(src, dst, src->PixelFormat() == pf24bit ? 3 : 1);
  return true;
}

int32_t TRastTransformer::NearestPowerOf2(int32_t a) {
  if (a <= 1) return 1;
  int64_t hi = 2;
  while (hi < a) {
    hi *= 2;
    if (hi > (int64_t(1) << 30)) throw EIntOverflow();
  }
  const int64_t lo = hi / 2;
  return static_cast<int32_t>(a - lo < hi - a ? lo : hi);
}

bool TRastTransformer::RegularBitmap_PowerOf2(TBitmap* abmp) {
  if (RastQueryer->IsEmpty_TBitmap(abmp) || abmp->Width() < 1 || abmp->Height() < 1) return true;
  try {
    TBitmap temp;
    // The temporary bitmap takes abmp's format and palette, so the image keeps them.
    temp.SetPixelFormat(abmp->PixelFormat() == pfCustom ? pf24bit : abmp->PixelFormat());
    if (abmp->Palette()) temp.SetPalette(abmp->Palette());
    // A failed resize leaves temp without the image: abmp keeps its own. The resized image is handed
    // over, not copied: nothing can fail once it is made.
    if (!BmpResize(abmp, &temp, NearestPowerOf2(abmp->Width()), NearestPowerOf2(abmp->Height()))) return false;
    abmp->TakeFrom(temp);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TRastTransformer::GetMaskBitmap(TBitmap* bmp, TColor BackgroundColor, TBitmap*& maskBmp) {
  if (RastQueryer->IsEmpty_TBitmap(bmp)) return;
  if (!maskBmp) maskBmp = new TBitmap();
  maskBmp->Assign(bmp);
  maskBmp->SetPixelFormat(pf8bit);
  const uint8_t iBack = RastManager->Get8bitColorIndex(maskBmp, BackgroundColor);
  if (maskBmp->Width() > 0) CheckRowIndex(int64_t(maskBmp->Width()) - 1);
  for (int32_t y = 0; y < maskBmp->Height(); ++y) {
    uint8_t* row = maskBmp->ScanLine(y);
    for (int32_t x = 0; x < maskBmp->Width(); ++x) row[x] = row[x] == iBack ? 255 : 0;
  }
  // Indices 255 and 0 on the grey ramp: exact white and black, whatever palette an 8-bit source had
  // (its own entries nearest to white and black need not be white and black).
  maskBmp->SetPalette(CreatePalette(GrayLevelPalette));
  maskBmp->SetPixelFormat(bmp->PixelFormat());
}

void RastTransformStartup() { RastTransformer = TRastTransformer::Create(); }
void RastTransformShutdown() { RastTransformer->Free(); }
