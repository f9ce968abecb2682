// The colour statistics of the raster queryer that need the shape rasteriser or two images: the average
// inside a polygon, the most frequent channel difference, colour identity and the thin-stroke test.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "raster/RastShapePaint.h"

// ---- Average inside a polygon ----

namespace {

// Common path of the 24- and 32-bit forms: check the input, copy the listed points into the shape
// point buffer, let the shape painter sum the covered pixels, then divide. The outputs are written
// last, so each false return leaves them untouched. Division truncates: a sum of 11 over 4 pixels
// gives 2, where the row averages of the queryer would round to 3.
bool PolygonAverage(TBitmap* aBmp, TPixelFormat aFormat, const TList* aPtLst, uint8_t& aR, uint8_t& aG, uint8_t& aB) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != aFormat || !aPtLst || aPtLst->Count() <= 2)
    return false;
  void* scan0 = nullptr;
  int32_t rowBytes = 0, bits = 0;
  bool upWard = false;
  // The sums are taken as blue, green and red bytes, which a pixel of 8 bits or fewer does not
  // have.
  if (!RastManager->GetTBitmapScan0Data(aBmp, scan0, rowBytes, bits, upWard) || bits <= 8) return false;
  // A reference, not a copy: the points overwrite the start of a buffer that this function does
  // not own, so nothing else may be using it until the average is done.
  TConstPoints& pts = RastShapePointBuffer();
  const int32_t n = std::min(aPtLst->Count(), TRastShapePainter::MaxShapePoints);
  for (int32_t i = 0; i < n; ++i) {
    const auto* p = static_cast<const TPoint*>(aPtLst->Items(i));
    if (!p) return false;  // a list with a hole is no polygon
    pts[i] = *p;
  }
  uint64_t s0 = 0, s1 = 0, s2 = 0, count = 0;
  // True has to mean that count is above 0, since the divisions below have no test of their own.
  if (!RastShapePainter->Get_PolygonAverageColor(s0, s1, s2, count, pts, 0, n, scan0, rowBytes, aBmp->Width(),
                                                 aBmp->Height(), bits / 8, upWard))
    return false;
  // Byte 0 of a pixel in bitmap memory is its blue, byte 2 its red.
  aB = uint8_t(s0 / count), aG = uint8_t(s1 / count), aR = uint8_t(s2 / count);
  return true;
}

}  // namespace

bool TRastQueryer::GetAverageRGB_TBitmap24_Polygon(TBitmap* aBmp, const TList* aPtLst, uint8_t& aR, uint8_t& aG,
                                                   uint8_t& aB) {
  return PolygonAverage(aBmp, pf24bit, aPtLst, aR, aG, aB);
}

bool TRastQueryer::GetAverageRGB_TBitmap32_Polygon(TBitmap* aBmp, const TList* aPtLst, uint8_t& aR, uint8_t& aG,
                                                   uint8_t& aB) {
  return PolygonAverage(aBmp, pf32bit, aPtLst, aR, aG, aB);
}

bool TRastQueryer::GetAverageRGB_TBitmap8_Polygon(TBitmap*, const TList*, uint8_t&, uint8_t&, uint8_t&) {
  return false;
}

bool TRastQueryer::GetAverageRGB_TBitmap_Polygon(TBitmap* aBmp, const TList* aPtLst, uint8_t& aR, uint8_t& aG,
                                                 uint8_t& aB) {
  if (IsEmpty_TBitmap(aBmp)) return false;
  // pf8bit ends in false as the default does, so only 24- and 32-bit bitmaps can give an average.
  switch (aBmp->PixelFormat()) {
    case pf8bit: return GetAverageRGB_TBitmap8_Polygon(aBmp, aPtLst, aR, aG, aB);
    case pf24bit: return GetAverageRGB_TBitmap24_Polygon(aBmp, aPtLst, aR, aG, aB);
    case pf32bit: return GetAverageRGB_TBitmap32_Polygon(aBmp, aPtLst, aR, aG, aB);
    default: return false;
  }
}

// ---- Most frequent difference ----

namespace {

// aColours(aRow, bRow, x, a, b) gives both pixels' colours; counts b - a per channel over the sampled area.
template <class A, class Colours>
bool MostDiffer(const A& aScanLines, const A& bScanLines, int32_t ImageWidth, int32_t ImageHeight, int16_t& dR,
                int16_t& dG, int16_t& dB, Colours&& aColours) {
  // Cleared first: from here on a false return or an exception leaves zeros, while the bitmap
  // forms reject unsuitable pairs before reaching this line and touch nothing.
  dR = dG = dB = 0;
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  // With a side under 3 no pixel is sampled, and the maximum of an empty histogram would sit at
  // index 0 and read as -255. This return keeps the zeros, and it comes before the row checks, so
  // tiny images do not throw.
  if (ImageHeight < 3 || ImageWidth < 3) return true;
  // Rows up to ImageHeight - 2 are read, so ImageHeight - 1 entries are enough: an image of 8 rows
  // needs indices 1 to 6 and thus 7 entries.
  if (int64_t(aScanLines.size()) < ImageHeight - 1 || int64_t(bScanLines.size()) < ImageHeight - 1) throw ERangeError();
  // b - a runs from -255 to 255; adding 255 moves it to 0 to 510, inside the 512 slots.
  std::array<uint64_t, 512> hr{}, hg{}, hb{};
  for (int32_t y = 1; y <= ImageHeight - 2; ++y) {
    if (!aScanLines[y] || !bScanLines[y]) throw ERangeError();
    for (int32_t x = 0; x <= ImageWidth - 3; ++x) {
      TBGR24 a, b;
      aColours(aScanLines[y], bScanLines[y], x, a, b);
      // Red 120 in a and 100 in b raise hr[235], which mode reads back as 235 - 255 = -20.
      ++hr[255 + b.R - a.R], ++hg[255 + b.G - a.G], ++hb[255 + b.B - a.B];
    }
  }
  auto mode = [](const std::array<uint64_t, 512>& h) {
    // Smallest is meant with its sign: a tie between -3 and 1 gives -3.
    return int16_t(std::max_element(h.begin(), h.end()) - h.begin() - 255);  // first maximum: the smallest
  };
  // Each channel is settled by itself, so the three results need not occur together in any one
  // pixel.
  dR = mode(hr), dG = mode(hg), dB = mode(hb);
  return true;
}

TBGR24 QuadToBGR(const RGBQUAD& q) { return TBGR24{q.rgbBlue, q.rgbGreen, q.rgbRed}; }

// Both bitmaps non-empty, of aFormat and of one size.
bool SamePair(TBitmap* aBmp, TBitmap* bBmp, TPixelFormat aFormat) {
  // Equal sizes matter because MostDiffer walks both row arrays with the one width and height
  // taken from aBmp. The emptiness tests come first and keep null pointers from the later calls.
  return !RastQueryer->IsEmpty_TBitmap(aBmp) && !RastQueryer->IsEmpty_TBitmap(bBmp) && aBmp->PixelFormat() == aFormat &&
         bBmp->PixelFormat() == aFormat && aBmp->Width() == bBmp->Width() && aBmp->Height() == bBmp->Height();
}

}  // namespace

bool TRastQueryer::GetMostDifferRGB_Scanline24(const TPConstBGR24sArray& aScanLines,
                                               const TPConstBGR24sArray& bScanLines, int32_t ImageWidth,
                                               int32_t ImageHeight, int16_t& dR, int16_t& dG, int16_t& dB) {
  return MostDiffer(aScanLines, bScanLines, ImageWidth, ImageHeight, dR, dG, dB,
                    [](PConstBGR24s ra, PConstBGR24s rb, int32_t x, TBGR24& a, TBGR24& b) {
                      a = reinterpret_cast<const TBGR24*>(ra)[x], b = reinterpret_cast<const TBGR24*>(rb)[x];
                    });
}

bool TRastQueryer::GetMostDifferRGB_Scanline32(const TPConstBGR32sArray& aScanLines,
                                               const TPConstBGR32sArray& bScanLines, int32_t ImageWidth,
                                               int32_t ImageHeight, int16_t& dR, int16_t& dG, int16_t& dB) {
  return MostDiffer(aScanLines, bScanLines, ImageWidth, ImageHeight, dR, dG, dB,
                    [](PConstBGR32s ra, PConstBGR32s rb, int32_t x, TBGR24& a, TBGR24& b) {
                      a = QuadToBGR(reinterpret_cast<const RGBQUAD*>(ra)[x]);
                      b = QuadToBGR(reinterpret_cast<const RGBQUAD*>(rb)[x]);
                    });
}

bool TRastQueryer::GetMostDifferRGB_Scanline8(const TPConstRGB8sArray& aScanLines, const TPConstRGB8sArray& bScanLines,
                                              int32_t ImageWidth, int32_t ImageHeight, const TColorTable& aColorTable,
                                              const TColorTable& bColorTable, int16_t& dR, int16_t& dG, int16_t& dB) {
  return MostDiffer(aScanLines, bScanLines, ImageWidth, ImageHeight, dR, dG, dB,
                    [&](PConstRGB8s ra, PConstRGB8s rb, int32_t x, TBGR24& a, TBGR24& b) {
                      // Each index goes through its own bitmap's table, so images with different
                      // palettes are compared by colour: equal indices can give a difference and
                      // unequal ones can give 0.
                      a = QuadToBGR(aColorTable[reinterpret_cast<const uint8_t*>(ra)[x]]);
                      b = QuadToBGR(bColorTable[reinterpret_cast<const uint8_t*>(rb)[x]]);
                    });
}

bool TRastQueryer::GetMostDifferRGB_TBitmap24(TBitmap* aBmp, TBitmap* bBmp, int16_t& dR, int16_t& dG, int16_t& dB) {
  if (!SamePair(aBmp, bBmp, pf24bit)) return false;
  TPConstBGR24sArray a, b;
  if (!RastManager->CreateBGR24Scanlines_TBitmap(aBmp, a) || !RastManager->CreateBGR24Scanlines_TBitmap(bBmp, b))
    return false;
  return GetMostDifferRGB_Scanline24(a, b, aBmp->Width(), aBmp->Height(), dR, dG, dB);
}

bool TRastQueryer::GetMostDifferRGB_TBitmap32(TBitmap* aBmp, TBitmap* bBmp, int16_t& dR, int16_t& dG, int16_t& dB) {
  if (!SamePair(aBmp, bBmp, pf32bit)) return false;
  TPConstBGR32sArray a, b;
  if (!RastManager->CreateBGR32Scanlines_TBitmap(aBmp, a) || !RastManager->CreateBGR32Scanlines_TBitmap(bBmp, b))
    return false;
  return GetMostDifferRGB_Scanline32(a, b, aBmp->Width(), aBmp->Height(), dR, dG, dB);
}

bool TRastQueryer::GetMostDifferRGB_TBitmap8(TBitmap* aBmp, TBitmap* bBmp, int16_t& dR, int16_t& dG, int16_t& dB) {
  if (!SamePair(aBmp, bBmp, pf8bit)) return false;
  TColorTable ta{}, tb{};
  int32_t na = 0, nb = 0;
  RastManager->GetTColorTable(aBmp, ta, na);
  RastManager->GetTColorTable(bBmp, tb, nb);
  TPConstRGB8sArray a, b;
  if (!RastManager->CreateRGB8Scanlines_TBitmap(aBmp, a) || !RastManager->CreateRGB8Scanlines_TBitmap(bBmp, b))
    return false;
  return GetMostDifferRGB_Scanline8(a, b, aBmp->Width(), aBmp->Height(), ta, tb, dR, dG, dB);
}

bool TRastQueryer::GetMostDifferRGB_TBitmap(TBitmap* aBmp, TBitmap* bBmp, int16_t& dR, int16_t& dG, int16_t& dB) {
  // Mixed formats are refused here, so the switch on the format of aBmp holds for both.
  if (IsEmpty_TBitmap(aBmp) || IsEmpty_TBitmap(bBmp) || aBmp->PixelFormat() != bBmp->PixelFormat()) return false;
  switch (aBmp->PixelFormat()) {
    case pf8bit: return GetMostDifferRGB_TBitmap8(aBmp, bBmp, dR, dG, dB);
    case pf24bit: return GetMostDifferRGB_TBitmap24(aBmp, bBmp, dR, dG, dB);
    case pf32bit: return GetMostDifferRGB_TBitmap32(aBmp, bBmp, dR, dG, dB);
    default: return false;
  }
}

// ---- Colour identity and thin strokes ----

bool TRastQueryer::IsSameColor01(const TBGR24& aBgr24, TColor aClr) {
  // Comparing as unsigned 32-bit values includes the top byte, so an aClr that differs only there
  // is unequal even if red, green and blue agree.
  return uint32_t(RastManager->TBGR24ToTColor(aBgr24)) == uint32_t(aClr);
}

bool TRastQueryer::IsSameColor02(const RGBQUAD& aBgrQ, TColor aClr) {
  TColor c = 0;
  RastManager->TRGBQuadToTColor(aBgrQ, c);
  return uint32_t(c) == uint32_t(aClr);
}

// Scans the rows once with a counter per column instead of testing 25 pixels at every position,
// and stops at the first full block. False also stands for input that was turned away, so by
// itself it does not prove a thick stroke.
bool TRastQueryer::IsSkeleton_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                        const TColorTable&) {
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  // No 5 x 5 block fits, so the answer is true before any row is looked at.
  if (ImageWidth < 5 || ImageHeight < 5) return true;
  if (int64_t(aScanLines.size()) < ImageHeight) throw ERangeError();
  if (!aScanLines[0]) throw ERangeError();
  const uint8_t background = reinterpret_cast<const uint8_t*>(aScanLines[0])[0];
  // A window of 25 non-background pixels is a 5 x 5 block of them: per column the run of such pixels
  // ending at this row, and along the row the run of columns whose run reaches 5.
  std::vector<int32_t> down(size_t(ImageWidth), 0);
  for (int32_t y = 0; y < ImageHeight; ++y) {
    if (!aScanLines[y]) throw ERangeError();
    const uint8_t* row = reinterpret_cast<const uint8_t*>(aScanLines[y]);
    // Restarted for each row, or a run at the right edge would join one at the left edge of the
    // next row.
    int32_t across = 0;
    for (int32_t x = 0; x < ImageWidth; ++x) {
      // down[x] carries over from row to row, and one background pixel resets it. A block in rows
      // 2 to 6 and columns 3 to 7 brings down to 5 at row 6; across then counts 1 to 5 over those
      // columns, and the function returns false at x = 7.
      down[x] = row[x] != background ? down[x] + 1 : 0;
      across = down[x] >= 5 ? across + 1 : 0;
      if (across >= 5) return false;
    }
  }
  return true;
}

bool TRastQueryer::IsSkeleton_TBitmap(TBitmap* aBmp) {
  if (IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit) return false;
  TPConstRGB8sArray rows;
  if (!RastManager->CreateRGB8Scanlines_TBitmap(aBmp, rows)) return false;
  // Pixels are compared by index: the colour table is not needed.
  static const TColorTable unused{};
  return IsSkeleton_Scanline8(rows, aBmp->Width(), aBmp->Height(), unused);
}
