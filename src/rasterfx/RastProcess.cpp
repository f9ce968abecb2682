/*
 * Inverts, greys and thresholds bitmaps in place, and sets up the raster service that carries
 * these operations. A public call goes through FrontEnd to the form for 8, 24 or 32 bits: the
 * 8-bit forms mostly rewrite the colour table, while the others hand rows to a kernel, whose
 * lambda receives a pointer and a pixel count. The kernels read the active rectangle from
 * FPActImageProcessMinMax, a shared field, so two operations must not overlap. Grey means come
 * from the table GrayMeanOfSum, and on x86-64 the 24-bit grey and threshold kernels first run
 * vector code that must give the same bytes as their scalar loops. RastProcessStartup has to run
 * before RastProcessor is used.
 */
#include "rasterfx/RastProcess.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "math2d/M2dManage.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "platform/Rounding.h"
#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcessLayers.h"

TRastProcessor* RastProcessor = nullptr;
TColorTable DifferenceColorTable;

// The braces fill blue, green, red and reserved in that order, so entry 100 is blue 255, green
// 100, red 100. RastProcessStartup calls this before it creates the service.
void InitDifferenceColorTable() {
  for (int i = 0; i < 256; ++i) DifferenceColorTable[i] = RGBQUAD{255, uint8_t(i), uint8_t(i), 255};
}

// Gives the three work arrays their nine entries, one for each cell of a 3 x 3 neighbourhood, so
// that code filling them can index 0 to 8 without resizing.
void TRastProcessor::CreateObjects() {
  F9Bgr24s.assign(9, TBGR24{0, 0, 0});
  F9Bgr32s.assign(9, RGBQUAD{0, 0, 0, 0});
  F9Ints.assign(9, 0);
}

// Puts the switches and the active pointers into their starting state. Null pointers here mean
// that no rectangle or region list is active until a front end sets one.
void TRastProcessor::RegisterUnitName() {
  TService::RegisterUnitName();
  FEnable8To24BitProcess = true;
  FPActImageProcessMinMax = nullptr;
  FPActProcessMinMaxSortList = nullptr;
  FAssignDifferPixelsInSingleColor = true;
}

void TRastProcessor::ReleaseObjects() {
  F9Bgr24s.clear();
  F9Bgr32s.clear();
  F9Ints.clear();
}

// The result is built as a temporary before it is assigned, so R may be the same object as A or B.
// Rectangles that only touch fail: 0..10 and 10..20 meet in 10..10, where Right equals Left.
bool TRastProcessor::IntersectValidRect(const TRect& A, const TRect& B, TRect& R) {
  R = TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
  return R.Right > R.Left && R.Bottom > R.Top;
}

using namespace rastprocess;

namespace {

// 24-bit rows sixteen pixels at a time where the processor has SSSE3: the byte shuffles gather the
// blue, green and red planes and spread the results back. (s * 21846) >> 16 equals s div 3 for every
// sum 0..765, so the results are the table's exactly. aThreshold < 0 writes the grey; otherwise it
// writes 255 where grey >= aThreshold and 0 elsewhere. Returns the pixels done (a multiple of 16).
#if defined(__x86_64__)
__attribute__((target("ssse3"))) int32_t GreyRow24Wide(uint8_t* p, int32_t n, bool aMax, int32_t aThreshold) {
  // One row of masks per colour and one mask per 16-byte load. Blue sits at bytes 0, 3, 6 and so
  // on of the 48, which gives 6 values from the first load, 5 from the second and 5 from the
  // third. An index of -1 yields a zero byte, so OR-ing the three shuffles joins the parts without
  // disturbing each other.
  const __m128i gather[3][3] = {{_mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
                                 _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1),
                                 _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13)},
                                {_mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
                                 _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1),
                                 _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14)},
                                {_mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
                                 _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1),
                                 _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15)}};
  // Each grey byte is written three times. Pixel 5 straddles the first two stores: its first byte
  // ends spread0 and its other two begin spread1. Pixel 10 is split in the same way, two bytes and
  // then one.
  const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i spread2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  // 21846 is 65536 / 3 rounded up. For the sum 765 the high half of the product is 255, and for
  // 764 it is 254, as an integer division gives.
  const __m128i zero = _mm_setzero_si128(), third = _mm_set1_epi16(21846);
  // A threshold above 127 turns negative as a char, but only the bit pattern matters, because the
  // comparison below uses an unsigned maximum. The 0 for a negative threshold is just a filler
  // that is not read.
  const __m128i limit = _mm_set1_epi8(char(aThreshold < 0 ? 0 : aThreshold));
  int32_t done = 0;
  // Stops while fewer than 16 pixels remain, so no load or store reaches past the row's n pixels.
  // All three loads come before the first store because the row is rewritten in place.
  for (; done + 16 <= n; done += 16, p += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    __m128i plane[3];
    for (int k = 0; k < 3; ++k)
      plane[k] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, gather[k][0]), _mm_shuffle_epi8(b, gather[k][1])),
                              _mm_shuffle_epi8(c, gather[k][2]));
    __m128i grey;
    if (aMax) {
      grey = _mm_max_epu8(_mm_max_epu8(plane[0], plane[1]), plane[2]);
    } else {
      // The bytes are widened to 16 bits before adding, since a sum of three can reach 765.
      const __m128i lo =
          _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(plane[0], zero), _mm_unpacklo_epi8(plane[1], zero)),
                        _mm_unpacklo_epi8(plane[2], zero));
      const __m128i hi =
          _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(plane[0], zero), _mm_unpackhi_epi8(plane[1], zero)),
                        _mm_unpackhi_epi8(plane[2], zero));
      // The high half of the 16-bit product is the division by 3. The quotients are at most 255,
      // so the saturating pack changes none of them and puts the pixels back in order.
      grey = _mm_packus_epi16(_mm_mulhi_epu16(lo, third), _mm_mulhi_epu16(hi, third));
    }
    // SSE has no unsigned "greater or equal" for bytes, so the test asks whether the maximum of
    // grey and limit is still grey. With limit 150, grey 149 becomes 150 and differs, giving 0;
    // grey 150 stays equal, giving 255.
    if (aThreshold >= 0) grey = _mm_cmpeq_epi8(_mm_max_epu8(grey, limit), grey);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(grey, spread0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_shuffle_epi8(grey, spread1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm_shuffle_epi8(grey, spread2));
  }
  return done;
}

// Repeats a 16-byte mask in both lanes, because the AVX2 byte shuffle picks bytes only from within
// its own 128-bit lane.
__attribute__((target("avx2"))) inline __m256i Both(__m128i m) { return _mm256_broadcastsi128_si256(m); }
// Pixels 0..15 in the low lane and 16..31 in the high lane, so the byte shuffles stay within a lane.
__attribute__((target("avx2"))) inline __m256i Load2(const uint8_t* q) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 48)), 1);
}
// The counterpart of Load2: the lanes go back 48 bytes apart, which is 16 pixels of 3 bytes.
__attribute__((target("avx2"))) inline void Store2(uint8_t* q, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 48), _mm256_extracti128_si256(v, 1));
}
// The same, thirty-two pixels at a time where the processor has AVX2: each 128-bit lane does what the
// SSSE3 form does for sixteen pixels. Returns the pixels done (a multiple of 32).
__attribute__((target("avx2"))) int32_t GreyRow24Avx2(uint8_t* p, int32_t n, bool aMax, int32_t aThreshold) {
  const __m256i gather[3][3] = {{Both(_mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
                                 Both(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1)),
                                 Both(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13))},
                                {Both(_mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
                                 Both(_mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1)),
                                 Both(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14))},
                                {Both(_mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
                                 Both(_mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1)),
                                 Both(_mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15))}};
  const __m256i spread0 = Both(_mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5));
  const __m256i spread1 = Both(_mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10));
  const __m256i spread2 = Both(_mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15));
  const __m256i zero = _mm256_setzero_si256(), third = _mm256_set1_epi16(21846);
  const __m256i limit = _mm256_set1_epi8(char(aThreshold < 0 ? 0 : aThreshold));
  int32_t done = 0;
  // The three loads must all precede the stores: Store2(p) already overwrites bytes 48 to 63,
  // which belong to the second group of 16 pixels. Together the loads cover exactly the 96 bytes
  // of one step.
  for (; done + 32 <= n; done += 32, p += 96) {
    const __m256i a = Load2(p), b = Load2(p + 16), c = Load2(p + 32);
    __m256i plane[3];
    for (int k = 0; k < 3; ++k)
      plane[k] =
          _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(a, gather[k][0]), _mm256_shuffle_epi8(b, gather[k][1])),
                          _mm256_shuffle_epi8(c, gather[k][2]));
    __m256i grey;
    if (aMax) {
      grey = _mm256_max_epu8(_mm256_max_epu8(plane[0], plane[1]), plane[2]);
    } else {
      // Unpacking works per lane, so lo holds pixels 0..7 and 16..23 and hi holds 8..15 and
      // 24..31. The pack below also works per lane and so restores the order 0..31 without a
      // permute.
      const __m256i lo =
          _mm256_add_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(plane[0], zero), _mm256_unpacklo_epi8(plane[1], zero)),
                           _mm256_unpacklo_epi8(plane[2], zero));
      const __m256i hi =
          _mm256_add_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(plane[0], zero), _mm256_unpackhi_epi8(plane[1], zero)),
                           _mm256_unpackhi_epi8(plane[2], zero));
      grey = _mm256_packus_epi16(_mm256_mulhi_epu16(lo, third), _mm256_mulhi_epu16(hi, third));
    }
    if (aThreshold >= 0) grey = _mm256_cmpeq_epi8(_mm256_max_epu8(grey, limit), grey);
    Store2(p, _mm256_shuffle_epi8(grey, spread0));
    Store2(p + 16, _mm256_shuffle_epi8(grey, spread1));
    Store2(p + 32, _mm256_shuffle_epi8(grey, spread2));
  }
  return done;
}

// The processor is asked once, at the first call, and the static keeps the answer, so calling this
// for every row costs little. HasAvx2 works the same way.
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// The wide paths for as many pixels as they take; the rest is left to the caller's scalar loop.
inline int32_t GreyRow24(uint8_t* p, int32_t n, bool aMax, int32_t aThreshold) {
  // Stays 0 where neither vector form can run, and the caller's scalar loop then does the whole
  // row.
  int32_t done = 0;
#if defined(__x86_64__)
  if (HasAvx2()) done = GreyRow24Avx2(p, n, aMax, aThreshold);
  // Takes up what the 32-pixel form left over. For 120 pixels AVX2 does 96, this does 16 and the
  // scalar loop the last 8. The offset is done * 3 because a pixel has 3 bytes.
  if (HasSsse3()) done += GreyRow24Wide(p + size_t(done) * 3, n - done, aMax, aThreshold);
#endif
  return done;
}

}  // namespace

// aBmp is not written until a24BitForm has returned, so an exception from it leaves the image as
// it was. The copy back happens even when a24BitForm gives false, and that result is passed on to
// the caller.
bool TRastProcessor::Run8To24BitPath(TBitmap* aBmp, const std::function<bool(TBitmap*)>& a24BitForm) {
  if (!FEnable8To24BitProcess) return false;
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit) return false;
  // Declared before the scratch bitmap is filled, so its destructor frees the image on a normal
  // return and on an exception alike.
  struct TRelease {
    ~TRelease() { RastScratchBmp1->FreeImage(); }
  } release;
  TBitmap* scratch = RastScratchBmp1;
  RastManager->CopyTBitmap(aBmp, scratch);
  scratch->SetPixelFormat(pf24bit);
  const bool result = a24BitForm(scratch);
  // Back to 8 bits on the image's own palette, which the scratch bitmap kept through 24 bits.
  scratch->SetPixelFormat(pf8bit);
  RastManager->CopyTBitmap(scratch, aBmp);
  return result;
}

// ---- Invert ----

bool TRastProcessor::Invert_TBitmap(TBitmap* aBmp, TRect* pPrcMinMax, TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return Invert_TBitmap8(aBmp); },
      [&] { return Invert_TBitmap24(aBmp); }, [&] { return Invert_TBitmap32(aBmp); });
}

// Entries change rather than pixels, so pixels sharing an entry change together wherever they lie.
// A channel of 200 becomes 55, and a second call restores the table. The reserved byte is left
// alone.
bool TRastProcessor::Invert_TBitmap8(TBitmap* aBmp) {
  return PalettePath(aBmp, [](TColorTable& t) {
    for (RGBQUAD& q : t)
      q.rgbBlue = uint8_t(~q.rgbBlue), q.rgbGreen = uint8_t(~q.rgbGreen), q.rgbRed = uint8_t(~q.rgbRed);
  });
}

bool TRastProcessor::Invert_TBitmap24(TBitmap* aBmp) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24,
                                       [&](auto& r, int32_t w, int32_t h) { return Invert_Scanline24(r, w, h); });
}

bool TRastProcessor::Invert_TBitmap32(TBitmap* aBmp) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32,
                                       [&](auto& r, int32_t w, int32_t h) { return Invert_Scanline32(r, w, h); });
}

// All three bytes of a pixel are colour, so the loop can run over bytes without regard to pixel
// borders. The size_t cast keeps the byte count from overflowing 32 bits.
bool TRastProcessor::Invert_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight) {
  return ForWindow<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, [](uint8_t* p, int32_t n) {
    for (uint8_t* e = p + size_t(n) * 3; p != e; ++p) *p = uint8_t(~*p);
  });
}

// Steps by whole pixels, unlike the 24-bit kernel, so that the fourth byte keeps its value.
bool TRastProcessor::Invert_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight) {
  return ForWindow<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, [](uint8_t* p, int32_t n) {
    for (uint8_t* e = p + size_t(n) * 4; p != e; p += 4)
      p[0] = uint8_t(~p[0]), p[1] = uint8_t(~p[1]), p[2] = uint8_t(~p[2]);
  });
}

// ---- GrayScale ----

bool TRastProcessor::GrayScale_TBitmap(TBitmap* aBmp, TGrayScaleMethod aMethod, TRect* pPrcMinMax,
                                       TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return GrayScale_TBitmap8(aBmp, aMethod); },
      [&] { return GrayScale_TBitmap24(aBmp, aMethod); }, [&] { return GrayScale_TBitmap32(aBmp, aMethod); });
}

bool TRastProcessor::GrayScale_TBitmap8(TBitmap* aBmp, TGrayScaleMethod aMethod) {
  return PalettePath(aBmp, [&](TColorTable& t) { GrayScale_TColorTable(t, aMethod); });
}

bool TRastProcessor::GrayScale_TBitmap24(TBitmap* aBmp, TGrayScaleMethod aMethod) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return GrayScale_Scanline24(r, w, h, aMethod);
  });
}

bool TRastProcessor::GrayScale_TBitmap32(TBitmap* aBmp, TGrayScaleMethod aMethod) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return GrayScale_Scanline32(r, w, h, aMethod);
  });
}

bool TRastProcessor::GrayScale_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          TGrayScaleMethod aMethod) {
  const auto& div3 = GrayMeanOfSum;
  return ForWindow<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, [&](uint8_t* p, int32_t n) {
    // The threshold -1 asks for the grey itself rather than black and white, and any method other
    // than gsRGB selects the maximum of the channels. The scalar loop starts at the first pixel
    // not done, so GreyOf must agree with the vector code or a seam would show in the row.
    const int32_t done = GreyRow24(p, n, aMethod != gsRGB, -1);
    for (uint8_t *q = p + size_t(done) * 3, *e = p + size_t(n) * 3; q != e; q += 3)
      q[0] = q[1] = q[2] = GreyOf(q[0], q[1], q[2], aMethod, div3);
  });
}

// Each grey is computed from the old three bytes before any of them is overwritten. The fourth
// byte is not touched, and there is no vector path here.
bool TRastProcessor::GrayScale_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          TGrayScaleMethod aMethod) {
  const auto& div3 = GrayMeanOfSum;
  return ForWindow<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, [&](uint8_t* p, int32_t n) {
    for (uint8_t* e = p + size_t(n) * 4; p != e; p += 4) p[0] = p[1] = p[2] = GreyOf(p[0], p[1], p[2], aMethod, div3);
  });
}

bool TRastProcessor::GrayScale_TColorTable(TColorTable& aColorTable, TGrayScaleMethod aMethod) {
  const auto& div3 = GrayMeanOfSum;
  for (RGBQUAD& q : aColorTable)
    q.rgbBlue = q.rgbGreen = q.rgbRed = GreyOf(q.rgbBlue, q.rgbGreen, q.rgbRed, aMethod, div3);
  return true;
}

// nBmp must already exist, since it is filled and not created. oBmp is itself turned into 24 bits
// for the copy, so it must be writable and must not be in use elsewhere during the call.
bool TRastProcessor::GrayScale_TBitmap(TBitmap* oBmp, TBitmap*& nBmp, TGrayScaleMethod aMethod) {
  if (RastQueryer->IsEmpty_TBitmap(oBmp) || !nBmp || oBmp->Width() > MaxRowPixels - 1) return false;
  const TPixelFormat before = oBmp->PixelFormat();
  // Puts oBmp back into its former format on every way out. The conversion may throw, and an
  // exception leaving a destructor would end the program, so it is swallowed here.
  struct TRestore {
    TBitmap* B;
    TPixelFormat F;
    ~TRestore() {
      try {
        if (B->PixelFormat() != F) B->SetPixelFormat(F);
      } catch (...) {
      }
    }
  } restore{oBmp, before};
  if (before != pf24bit) oBmp->SetPixelFormat(pf24bit);
  nBmp->Assign(oBmp);
  TPConstBGR24sArray rows;
  // The kernel is called without a front end, so it works with the active rectangle as it stands;
  // front ends clear theirs on the way out, which leaves the whole image.
  if (RastManager->CreateBGR24Scanlines_TBitmap(nBmp, rows))
    GrayScale_Scanline24(rows, nBmp->Width(), nBmp->Height(), aMethod);
  return true;
}

// ---- GrayScaleWeight ----

bool TRastProcessor::GrayScaleWeight_TBitmap(TBitmap* aBmp, double aRatio, TRect* pPrcMinMax, TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return GrayScaleWeight_TBitmap8(aBmp, aRatio); },
      [&] { return GrayScaleWeight_TBitmap24(aBmp, aRatio); }, [&] { return GrayScaleWeight_TBitmap32(aBmp, aRatio); });
}

// The weighted grey exists for 32 bits only; the 8- and 24-bit forms give false and leave the
// bitmap unchanged.
bool TRastProcessor::GrayScaleWeight_TBitmap8(TBitmap*, double) { return false; }
bool TRastProcessor::GrayScaleWeight_TBitmap24(TBitmap*, double) { return false; }

bool TRastProcessor::GrayScaleWeight_TBitmap32(TBitmap* aBmp, double aRatio) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return GrayScaleWeight_Scanline32(r, w, h, aRatio);
  });
}

// Channels that are strong on average weigh more. Averages of red 200, green 100 and blue 50 give
// S = 350 and the weights 146, 73 and 37, which sum to 256.
bool TRastProcessor::GrayScaleWeight_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                                int32_t ImageHeight, double) {
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  uint8_t aR, aG, aB;
  if (!RastQueryer->GetAverageRGB_Scanline32(aScanLines, ImageWidth, ImageHeight, aR, aG, aB, nullptr)) return false;
  const int32_t S = aR + aG + aB;
  // Weights that sum to 256 give or take rounding; a black average weighs the channels equally. The
  // weighted sum is divided by the weights' own sum, so it stays a byte and white stays white.
  int32_t wR = 85, wG = 85, wB = 85;
  // Skipped for a black average, where S is 0 and the divisions would have no meaning.
  if (S > 0) {
    wR = RoundToInt32(256.0 * aR / S);
    wG = RoundToInt32(256.0 * aG / S);
    wB = RoundToInt32(256.0 * aB / S);
  }
  // Rounding can move the sum off 256: equal averages give 85 three times, so 255. Dividing
  // white's 255 * 255 by 255 gives 255, where a fixed 256 would give 254.
  const int32_t wSum = std::max(wR + wG + wB, 1);
  return ForWindow<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, [&](uint8_t* p, int32_t n) {
    for (uint8_t* e = p + size_t(n) * 4; p != e; p += 4)
      p[0] = p[1] = p[2] = ClampByte((p[2] * wR + p[1] * wG + p[0] * wB) / wSum);
  });
}

// ---- Dichotomy ----

bool TRastProcessor::Dichotomy_TBitmap(TBitmap* aBmp, uint8_t aDichotomyValue, TRect* pPrcMinMax,
                                       TList* aInspectRoisList, bool aRevisePaletteFor8Bit) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList,
      [&] { return Dichotomy_TBitmap8(aBmp, aDichotomyValue, aRevisePaletteFor8Bit); },
      [&] { return Dichotomy_TBitmap24(aBmp, aDichotomyValue); },
      [&] { return Dichotomy_TBitmap32(aBmp, aDichotomyValue); });
}

// With aRevisePalette only the colour table is thresholded and the indices stay. Without it the
// indices are rewritten to 0 or 255, and the table is changed only as far as those two entries
// need.
bool TRastProcessor::Dichotomy_TBitmap8(TBitmap* aBmp, uint8_t aDichotomyValue, bool aRevisePalette) {
  if (aRevisePalette) return PalettePath(aBmp, [&](TColorTable& t) { Dichotomy_TColorTable(t, aDichotomyValue); });
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit) return false;
  TColorTable table{};
  int32_t count = 0;
  RastManager->GetTColorTable(aBmp, table, count);
  // The pixels are judged by the colours they show, entries 0 and 255 included.
  const TColorTable shown = table;
  // These writes must follow the copy into shown. Otherwise a pixel of index 0 that shows a light
  // colour would be judged as black. Pixels outside the active window that use entry 0 or 255 also
  // take the new colours, as the table serves the whole image.
  table[0].rgbBlue = table[0].rgbGreen = table[0].rgbRed = 0;
  table[255].rgbBlue = table[255].rgbGreen = table[255].rgbRed = 255;
  if (count < 256) {
    // The results' indices 0 and 255 need their entries: a shorter table grows to 256 (the entries
    // beyond it black, as indices beyond a table show).
    TMaxLogPalette grown{};
    // 0x300 is the version a Windows logical palette carries. Its entries start with red, while
    // RGBQUAD starts with blue, so the channels are passed one by one.
    grown.palVersion = 0x300;
    grown.palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
      grown.palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    RastManager->AssignPalette_TBitmap(aBmp, grown);
  } else {
    RastManager->AssignPalette_TColorTable(aBmp, table);
  }
  TPConstRGB8sArray rows;
  if (!RastManager->CreateRGB8Scanlines_TBitmap(aBmp, rows)) return false;
  // Takes shown, not the changed table, so that the decision rests on the colours from before the
  // call.
  return Dichotomy_Scanline8(rows, shown, aBmp->Width(), aBmp->Height(), aDichotomyValue);
}

bool TRastProcessor::Dichotomy_TBitmap24(TBitmap* aBmp, uint8_t aDichotomyValue) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return Dichotomy_Scanline24(r, w, h, aDichotomyValue);
  });
}

bool TRastProcessor::Dichotomy_TBitmap32(TBitmap* aBmp, uint8_t aDichotomyValue) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return Dichotomy_Scanline32(r, w, h, aDichotomyValue);
  });
}

// The table has 766 entries for the sums 0 to 765. At threshold 150 the sum 449 has mean 149 and
// gives 0, while 450 gives 255. Threshold 0 turns every pixel in the window white.
bool TRastProcessor::Dichotomy_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          uint8_t aDichotomyValue) {
  // One table lookup per pixel: the sum of the three bytes decides.
  std::array<uint8_t, 766> level{};
  const auto& div3 = GrayMeanOfSum;
  for (int s = 0; s < 766; ++s) level[s] = div3[s] >= aDichotomyValue ? 255 : 0;
  return ForWindow<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, [&](uint8_t* p, int32_t n) {
    // aDichotomyValue is unsigned, so it cannot be mistaken for the negative value that asks for
    // plain grey. The vector test is "greater or equal", as in the level table, so both parts of a
    // row agree.
    const int32_t done = GreyRow24(p, n, false, aDichotomyValue);
    for (uint8_t *q = p + size_t(done) * 3, *e = p + size_t(n) * 3; q != e; q += 3)
      q[0] = q[1] = q[2] = level[q[0] + q[1] + q[2]];
  });
}

// The sum is read before the four bytes are written. The fourth byte takes the level too, so black
// pixels end with 0 there and white ones with 255.
bool TRastProcessor::Dichotomy_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          uint8_t aDichotomyValue) {
  std::array<uint8_t, 766> level{};
  const auto& div3 = GrayMeanOfSum;
  for (int s = 0; s < 766; ++s) level[s] = div3[s] >= aDichotomyValue ? 255 : 0;
  return ForWindow<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, [&](uint8_t* p, int32_t n) {
    for (uint8_t* e = p + size_t(n) * 4; p != e; p += 4) p[0] = p[1] = p[2] = p[3] = level[p[0] + p[1] + p[2]];
  });
}

// The 256 decisions are made once per call, so each pixel costs a single lookup. The comparison is
// strict: at threshold 150 an entry of mean 150 gives index 0 here, though the 24-bit kernel makes
// the same colour white.
bool TRastProcessor::Dichotomy_Scanline8(const TPConstRGB8sArray& aScanLines, const TColorTable& aColorTable,
                                         int32_t ImageWidth, int32_t ImageHeight, uint8_t aDichotomyValue) {
  std::array<uint8_t, 256> index{};
  const auto& div3 = GrayMeanOfSum;
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& q = aColorTable[i];
    index[i] = div3[q.rgbBlue + q.rgbGreen + q.rgbRed] > aDichotomyValue ? 255 : 0;
  }
  return ForWindow<1>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, [&](uint8_t* p, int32_t n) {
    for (uint8_t* e = p + n; p != e; ++p) *p = index[*p];
  });
}

// Covers all entries of the table, used by the image or not, and sets the reserved byte along with
// the colour.
bool TRastProcessor::Dichotomy_TColorTable(TColorTable& aColorTable, uint8_t aDichotomyValue) {
  const auto& div3 = GrayMeanOfSum;
  for (RGBQUAD& q : aColorTable) {
    const uint8_t v = div3[q.rgbBlue + q.rgbGreen + q.rgbRed] >= aDichotomyValue ? 255 : 0;
    q = RGBQUAD{v, v, v, v};
  }
  return true;
}

// Call once before any image operation: it fills the difference colours and then publishes the
// service through RastProcessor.
void RastProcessStartup() {
  InitDifferenceColorTable();
  RastProcessor = TRastProcessor::Create();
}
// The counterpart of RastProcessStartup; no operation may go through RastProcessor after it.
void RastProcessShutdown() { RastProcessor->Free(); }
