// The blur families of the raster processor: SplitBlur and GaussianBlur.
#include <algorithm>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"

using namespace rastprocess;

namespace {

// out[i] = (u[i - d] + l[i - d] + u[i + d] + l[i + d]) div 4 for bytes i in [0, n), leaving every
// fourth byte (i mod 4 = 3) alone when aKeepFourth; n is a whole number of pixels. The wide forms
// return the bytes done and leave the rest to the caller. The output row is neither sample row.
#if defined(__x86_64__)
__attribute__((target("avx2"))) int32_t MeanOfFourAvx2(uint8_t* out, const uint8_t* u, const uint8_t* l, int32_t d,
                                                       int32_t n, bool aKeepFourth) {
  // Read as little-endian, the mask covers bytes 0 to 2 of each four-byte pixel and leaves out
  // byte 3. It lines up with the pixels because out starts on a pixel and i moves in steps of 32.
  const __m256i zero = _mm256_setzero_si256(), colour = _mm256_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  // Only whole 32-byte blocks are taken, so no load goes outside the bytes from -d to n + d - 1 of
  // a sample row.
  for (; i + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i - d));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l + i - d));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + i + d));
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l + i + d));
    // Bytes are widened to 16 bits before adding, since four of them can reach 1020. The unpack
    // works inside each 128-bit half, and the pack below does too, so the bytes return to their
    // places. A widening that crosses the halves would need another pack.
    const __m256i lo = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)),
                                        _mm256_add_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(e, zero)));
    const __m256i hi = _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)),
                                        _mm256_add_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(e, zero)));
    // The shift drops the remainder: 10 + 11 + 12 + 14 = 47 gives 11. The largest sum, 1020, gives
    // 255, so the saturating pack never alters a value.
    __m256i r = _mm256_packus_epi16(_mm256_srli_epi16(lo, 2), _mm256_srli_epi16(hi, 2));
    // The store writes all 32 bytes, so the fourth bytes already in out have to be merged back in
    // first.
    if (aKeepFourth)
      r = _mm256_or_si256(_mm256_and_si256(r, colour),
                          _mm256_andnot_si256(colour, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), r);
  }
  return i;
}

// Same arithmetic in 16-byte blocks. SSE2 belongs to the x86-64 baseline, so this form needs
// neither a target attribute nor a processor check.
int32_t MeanOfFourSse2(uint8_t* out, const uint8_t* u, const uint8_t* l, int32_t d, int32_t n, bool aKeepFourth) {
  const __m128i zero = _mm_setzero_si128(), colour = _mm_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i - d));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + i - d));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + d));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + i + d));
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                     _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(e, zero)));
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                     _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(e, zero)));
    __m128i r = _mm_packus_epi16(_mm_srli_epi16(lo, 2), _mm_srli_epi16(hi, 2));
    if (aKeepFourth)
      r = _mm_or_si128(_mm_and_si128(r, colour),
                       _mm_andnot_si128(colour, _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
  }
  return i;
}
#endif

// Hands the row down from the widest form to the narrowest. With AVX2 and n = 120, the first form
// does 96 bytes, the second 16 and the plain loop the last 8. All three must round alike, or the
// result would depend on the processor and on the row length.
void MeanOfFour(uint8_t* out, const uint8_t* u, const uint8_t* l, int32_t d, int32_t n, bool aKeepFourth) {
  int32_t i = 0;
#if defined(__x86_64__)
  // The processor is asked once, on the first call. The AVX2 form may run only behind this test,
  // as its instructions fault on a processor that lacks them.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) i = MeanOfFourAvx2(out, u, l, d, n, aKeepFourth);
  // The pointers move on by the bytes already done, a multiple of 32, so the fourth-byte pattern
  // stays in step. Without AVX2, i is still 0 and this form starts at the beginning of the row.
  i += MeanOfFourSse2(out + i, u + i, l + i, d, n - i, aKeepFourth);
#endif
  for (; i < n; ++i)
    if (!aKeepFourth || (i & 3) != 3) out[i] = uint8_t((u[i - d] + l[i - d] + u[i + d] + l[i + d]) >> 2);
}

// One split-blur pass over the window, top row first, each row left to right, in place: N bytes a
// pixel, of which the first three are blurred.
template <int N>
bool SplitBlurRows(uint8_t* const* aRows, int32_t W, int32_t H, uint32_t o, const TRect* aRect) {
  const TWindow win = KernelWindow(aRect, W, H);
  if (win.Empty()) return true;
  // Signed 64-bit arithmetic keeps x - off and y + off from wrapping, even for an offset far
  // larger than the image.
  const int64_t off = o;
  // Columns whose samples are x - o and x + o: the rest use the edge rules.
  const int32_t inner0 = int32_t(std::max<int64_t>(win.x0, off));
  // With W = 10, off = 3 and a window over the full width, the inner columns are 3 to 6. Columns 0
  // to 2 and 7 to 9 go through the edge rules.
  const int32_t inner1 = int32_t(std::min<int64_t>(win.x1, int64_t(W) - 1 - off));
  auto leftOf = [&](int32_t x) { return x >= off ? int32_t(x - off) : x; };
  // With W = 10 and off = 3, column 8 would need column 11, so it reads column 1. The left rule
  // differs: a column with no left sample reads itself. Both results stay inside the row.
  auto rightOf = [&](int32_t x) { return x + off < W ? int32_t(x + off) : W - 1 - x; };
  // Each channel depends only on its own samples, so writing one before reading the next is
  // harmless even when a sample is the pixel itself.
  auto pixel = [&](uint8_t* out, const uint8_t* u, const uint8_t* l, int32_t x) {
    const int32_t lc = leftOf(x) * N, rc = rightOf(x) * N;
    uint8_t* q = out + size_t(x) * N;
    for (int c = 0; c < 3; ++c) q[c] = uint8_t((u[lc + c] + l[lc + c] + u[rc + c] + l[rc + c]) >> 2);
  };
  // Row order is part of the result. The row off above has already been blurred if it lies in the
  // window, while the row off below still holds its old values. Running rows in parallel or bottom
  // up would change the picture.
  for (int32_t y = win.y0; y <= win.y1; ++y) {
    uint8_t* out = aRows[y];
    const uint8_t* u = aRows[y >= off ? y - off : y];
    const uint8_t* l = aRows[y + off < H ? y + off : H - 1 - y];
    // The first off rows have no row above to sample and use themselves, so they take this path.
    // So does a row whose offset leaves no inner column.
    if (u == out || l == out || inner0 > inner1) {
      // A sample row is the row being written: pixel by pixel, reading what the pass has rewritten.
      for (int32_t x = win.x0; x <= win.x1; ++x) pixel(out, u, l, x);
      continue;
    }
    // The sample rows do not change while this row is written, so the order of columns is free.
    for (int32_t x = win.x0; x < inner0; ++x) pixel(out, u, l, x);
    const size_t at = size_t(inner0) * N;
    // An inner range that is not empty means 2 * off < W, so every sample lies inside the row: the
    // first at inner0 - off >= 0, the last at inner1 + off <= W - 1.
    MeanOfFour(out + at, u + at, l + at, int32_t(off * N), (inner1 - inner0 + 1) * N, N == 4);
    for (int32_t x = inner1 + 1; x <= win.x1; ++x) pixel(out, u, l, x);
  }
  return true;
}

template <int N, class A>
bool SplitBlurKernel(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, uint32_t offset,
                     const TRect* aRect) {
  // Refusals come before the empty case: a zero offset returns false even for an image of no
  // width, while a valid call with nothing to do returns true.
  if (offset == 0 || aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  // The height is cut to the rows supplied, so a short row array is never indexed past its end.
  const int32_t h = int32_t(std::min<int64_t>(ImageHeight, int64_t(aScanLines.size())));
  if (ImageWidth <= 0 || h <= 0) return true;
  return SplitBlurRows<N>(reinterpret_cast<uint8_t* const*>(aScanLines.data()), ImageWidth, h, offset, aRect);
}

}  // namespace

// ---- SplitBlur ----

bool TRastProcessor::SplitBlur_TBitmap(TBitmap* aBmp, uint32_t offset, TRect* pPrcMinMax, TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return SplitBlur_TBitmap8(aBmp, offset); },
      [&] { return SplitBlur_TBitmap24(aBmp, offset); }, [&] { return SplitBlur_TBitmap32(aBmp, offset); });
}

// Palette indices are not colours and their mean would name an unrelated entry, so the blur runs
// on a 24-bit form.
bool TRastProcessor::SplitBlur_TBitmap8(TBitmap* aBmp, uint32_t offset) {
  // No round trip through 24 bits for what is not an operation.
  if (offset == 0) return false;
  return Run8To24BitPath(aBmp, [&](TBitmap* b) { return SplitBlur_TBitmap24(b, offset); });
}

bool TRastProcessor::SplitBlur_TBitmap24(TBitmap* aBmp, uint32_t offset) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return SplitBlur_Scanline24(r, w, h, offset);
  });
}

bool TRastProcessor::SplitBlur_TBitmap32(TBitmap* aBmp, uint32_t offset) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return SplitBlur_Scanline32(r, w, h, offset);
  });
}

bool TRastProcessor::SplitBlur_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          uint32_t offset) {
  // The window is taken from the processor's field, not from an argument, so a direct caller gets
  // whatever rectangle is set there.
  return SplitBlurKernel<3>(aScanLines, ImageWidth, ImageHeight, offset, FPActImageProcessMinMax);
}

bool TRastProcessor::SplitBlur_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          uint32_t offset) {
  return SplitBlurKernel<4>(aScanLines, ImageWidth, ImageHeight, offset, FPActImageProcessMinMax);
}

// ---- GaussianBlur ----

bool TRastProcessor::GaussianBlur_TBitmap(TBitmap* aBmp, uint32_t amount, TRect* pPrcMinMax, TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return GaussianBlur_TBitmap8(aBmp, amount); },
      [&] { return GaussianBlur_TBitmap24(aBmp, amount); }, [&] { return GaussianBlur_TBitmap32(aBmp, amount); });
}

bool TRastProcessor::GaussianBlur_TBitmap8(TBitmap* aBmp, uint32_t amount) {
  if (amount == 0) return false;
  return Run8To24BitPath(aBmp, [&](TBitmap* b) { return GaussianBlur_TBitmap24(b, amount); });
}

bool TRastProcessor::GaussianBlur_TBitmap24(TBitmap* aBmp, uint32_t amount) {
  if (amount == 0) return false;
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return GaussianBlur_Scanline24(r, w, h, amount);
  });
}

// Zero is not tested here; the scanline form refuses it.
bool TRastProcessor::GaussianBlur_TBitmap32(TBitmap* aBmp, uint32_t amount) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return GaussianBlur_Scanline32(r, w, h, amount);
  });
}

bool TRastProcessor::GaussianBlur_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, uint32_t amount) {
  if (amount == 0) return false;
  // Runs one split blur per offset, each on the result of the last: amount 3 means offsets 1, 2
  // and 3. The test o != 0 ends the loop when amount is the largest uint32_t and o wraps. What
  // makes a pass fail does not depend on o, so a failure comes on the first pass, before a pixel
  // has changed.
  for (uint32_t o = 1; o <= amount && o != 0; ++o)
    if (!SplitBlur_Scanline24(aScanLines, ImageWidth, ImageHeight, o)) return false;
  return true;
}

bool TRastProcessor::GaussianBlur_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, uint32_t amount) {
  if (amount == 0) return false;
  // The number of passes is not capped by the image size, so the time grows with amount even once
  // the offsets exceed both dimensions.
  for (uint32_t o = 1; o <= amount && o != 0; ++o)
    if (!SplitBlur_Scanline32(aScanLines, ImageWidth, ImageHeight, o)) return false;
  return true;
}
