// Raw pixel blocks: allocation, 4-byte alignment, flips in place, turns and scaling into new blocks,
// block-to-bitmap painting and thumbnails.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "platform/Format.h"
#include "platform/Rounding.h"
#include "raster/RastManage.h"
#include "raster/RastPaint.h"
#include "raster/RastQuery.h"
#include "raster/RastViewControl.h"
#include "utility/MscMessageDefine.h"

namespace {

// Bytes one row needs for aWidth pixels; -1 for a bit depth the block operations do not take.
int64_t RowBytesOfWidth(int64_t aWidth, int32_t aBitPerPixel) {
  // Rounds up to whole bytes, so 9 one-bit pixels need 2 bytes. The width is taken as 64 bits, so
  // a large image width cannot overflow the product on the next line.
  if (aBitPerPixel == 1) return (aWidth + 7) / 8;
  if (aBitPerPixel == 8 || aBitPerPixel == 24 || aBitPerPixel == 32) return aWidth * (aBitPerPixel / 8);
  return -1;
}

// A block the in-place operations may walk: assigned, sides and stride positive, rows wide enough.
bool IsWalkableBlock(const void* pStart, int32_t aStride, int32_t aWidth, int32_t aHeight, int32_t aBits) {
  if (!pStart || aStride < 1 || aWidth < 1 || aHeight < 1) return false;
  // An unknown depth comes back as -1 and fails the test need > 0. Without the comparison with the
  // stride, a walk along one row would run into the next, and from the last row past the end of
  // the block.
  const int64_t need = RowBytesOfWidth(aWidth, aBits);
  return need > 0 && need <= aStride;
}

double MegaBytes(int64_t aBytes) { return double(aBytes) / 1048576.0; }

// Nibbles change places first, then pairs, then neighbouring bits: 0x01 becomes 0x10, then 0x40,
// then 0x80.
uint8_t ReverseBits(uint8_t v) {
  v = uint8_t((v & 0xF0) >> 4 | (v & 0x0F) << 4);
  v = uint8_t((v & 0xCC) >> 2 | (v & 0x33) << 2);
  return uint8_t((v & 0xAA) >> 1 | (v & 0x55) << 1);
}

// Pixels x and aWidth-1-x of a 1-bit row change places for every x of the left half; bits beyond the
// width stay.
void FlipBitRow(uint8_t* aRow, int32_t aWidth) {
  // Both ends walk inwards until they meet, so the middle pixel of an odd width stays and a width
  // of 1 changes nothing.
  for (int32_t a = 0, b = aWidth - 1; a < b; ++a, --b) {
    // The leftmost pixel of a byte is its top bit: pixel 10 lies in byte 1 under the mask 0x20.
    const uint8_t ma = uint8_t(0x80u >> (a & 7)), mb = uint8_t(0x80u >> (b & 7));
    const bool ba = aRow[a >> 3] & ma, bb = aRow[b >> 3] & mb;
    // Equal bits need no work, and two different bits swap by toggling both. Each XOR reads its
    // byte anew, so this also holds when a and b lie in the same byte.
    if (ba == bb) continue;
    aRow[a >> 3] ^= ma;
    aRow[b >> 3] ^= mb;
  }
}

// N is the number of bytes per pixel. Pixels are swapped whole, which keeps the channel order
// inside them; reversing the bytes of the row would turn B, G, R into R, G, B. With N = 3 and 3
// pixels, offsets 0 and 6 swap, then both pointers meet at offset 3.
template <int N>
void FlipPixelRow(uint8_t* aRow, int32_t aWidth) {
  for (uint8_t *a = aRow, *b = aRow + int64_t(aWidth - 1) * N; a < b; a += N, b -= N) std::swap_ranges(a, a + N, b);
}

// Runs a flip along aAxis ("X" or "Y") between its opening and closing reports; the closing one is made
// also when the flip (or the opening report) raises.
template <class R, class W>
void FlipReported(R aReport, const char* aAxis, double aMegaBytes, W aWork) {
  // Built before the try block, so the handler has its text ready and formats nothing while an
  // exception is under way.
  const std::string close =
      Format("%s %s%s %s (%.3fMB)...", {WordVerbs[70], WordVerbs[51], aAxis, WordNouns[2], aMegaBytes});
  try {
    aReport(Format("%s%s %s (%.3fMB)...", {WordVerbs[51], aAxis, WordNouns[2], aMegaBytes}), 1);
    aWork();
  } catch (...) {
    // If this report raises too, its exception reaches the caller in place of the first one.
    aReport(close, 2);
    throw;
  }
  // Stands outside the try block, so a closing report that raises here is not made a second time
  // by the handler.
  aReport(close, 2);
}

// A block the painter can copy: 8, 24 or 32 bits (it has no 1-bit colour copy) and walkable.
bool IsPaintableBlock(const void* pStart, int32_t aStride, int32_t aWidth, int32_t aHeight, int32_t aBits) {
  // One-bit blocks must stop here: PaintIntoNewBlock hands the painter the depth divided by 8 as
  // bytes per pixel, which would be 0.
  return aBits != 1 && IsWalkableBlock(pStart, aStride, aWidth, aHeight, aBits);
}

// The callers run this before their checks, so a false result leaves an empty array and zero
// sizes. Because the array is emptied first, the source block must not lie inside it.
void ClearNewBlock(TDynBytes& aRows, int32_t& aStride, int32_t& aWidth, int32_t& aHeight) {
  aRows.clear();
  aStride = aWidth = aHeight = 0;
}

// A size worked out in doubles as a pixel count: false when it is not a whole number of 1 or more that
// fits 32 bits.
bool ToPixelCount(double aValue, int32_t& aCount) {
  // Written as a negated range so that NaN fails as well. The limits are tested before rounding,
  // because the result has to fit 32 bits; 0.5 may still round to 0, which the last line refuses.
  if (!(aValue >= 0.5 && aValue < 2147483647.0)) return false;
  aCount = RoundToInt32(aValue);
  return aCount >= 1;
}

// The canvas window for turning a w x h picture by aDegree into nw x nh. The painter turns canvas pixels
// about the window's integer centre onto the picture's integer centre ((w-1) div 2, (h-1) div 2); a side
// of even length has its true centre half a pixel further on. The canvas centre is moved by that half
// pixel, turned, so that quarter turns land exactly on the pixels; the window reaches over the whole
// block on both sides of its centre.
struct TCanvasWindow {
  int32_t MinX, MinY, MaxX, MaxY;
};
// Take a 4 x 3 picture turned by 90 degrees into 3 x 4: ex = 0.5 and ey = 0, so cx = 1 - 0 = 1 and
// cy = 1.5 - 0.5 = 1. Then kx = 1 and ky = max(1, 2) = 2, and the window runs from (0, -1) to (2,
// 3) with its centre at (1, 1).
TCanvasWindow TurnedCanvasWindow(int32_t w, int32_t h, int32_t nw, int32_t nh, double aDegree) {
  // The second division is between integers, so the difference is 0.5 for an even side and 0 for
  // an odd one.
  const double ex = (w - 1) / 2.0 - (w - 1) / 2, ey = (h - 1) / 2.0 - (h - 1) / 2;
  const double a = DegreeToRadian(aDegree), c = std::cos(a), s = std::sin(a);
  const int32_t cx = RoundToInt32((nw - 1) / 2.0 - (ex * c - ey * s));
  const int32_t cy = RoundToInt32((nh - 1) / 2.0 - (ex * s + ey * c));
  // The longer reach is used on both sides, so MinX + MaxX is 2 * cx and the integer centre falls
  // on cx exactly. The window may therefore start below 0 or end beyond the new block.
  const int32_t kx = std::max(cx, nw - 1 - cx), ky = std::max(cy, nh - 1 - cy);
  return {cx - kx, cy - ky, cx + kx, cy + ky};
}

}  // namespace

// ---- Progress ----

void TRastManager::ReportProgress(const std::string& aCaption, const std::string& aText, int32_t aStep, int32_t aSteps,
                                  uint32_t) {
  // Without a display procedure nothing is stored, not even the captions.
  if (!ExternalProgressProc) return;
  int32_t percent = 0;
  // Step 1 of 2 gives 50. An unfinished step shows at least 1, the last step shows exactly 100,
  // and a step count below 1 gives 0.
  if (aSteps >= 1) {
    percent = aStep == aSteps ? 100 : std::clamp(RoundToInt32(double(aStep) / aSteps * 100), 1, 100);
  }
  // The display's second counter is the percentage; the first one is left to whoever owns it.
  ExternalProgressSubPercent = uint8_t(percent);
  // An empty text leaves the stored one standing. The block operations pass an empty caption and
  // so keep the main caption that was set before them.
  if (!aCaption.empty()) ExternalProgressMainCaption = aCaption;
  if (!aText.empty()) ExternalProgressSubCaption = aText;
  ExternalProgressProc(&ExternalProgressMainPercent, &ExternalProgressSubPercent, ExternalProgressMainCaption.c_str(),
                       ExternalProgressSubCaption.c_str());
}

// ---- Allocation and alignment ----

bool TRastManager::Allocate_Scanlines(TDynBytes& aScanlines, int32_t imageWidth, int32_t imageHeight,
                                      uint8_t bitPerPixel, int32_t& stride_BytesPerRow, bool blAlign4) {
  if (imageWidth < 1 || imageHeight < 1) return false;
  int64_t stride = RowBytesOfWidth(imageWidth, bitPerPixel);
  if (stride < 1) return false;
  // Rounds up to the next multiple of 4: 5 pixels of 24 bits take 15 bytes and get a stride of 16.
  // One-bit rows keep their plain byte count even when blAlign4 is set.
  if (bitPerPixel != 1 && blAlign4 && stride % 4 != 0) stride = (stride / 4 + 1) * 4;
  // A stride beyond 32 bits raises instead of returning false, and the block operations that call
  // this let the exception through.
  if (stride > INT32_MAX) throw EIntOverflow();
  const int64_t size = int64_t(imageHeight) * stride;
  ReportProgress("", Format("%s Scanlines (%.3fMB)...", {WordVerbs[44], MegaBytes(size)}), 1, 2, 0);
  try {
    // Resizing keeps bytes the array already holds, so the callers here empty it first to get a
    // zeroed block. Running out of memory is answered with false.
    aScanlines.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  // Written last, so a false result leaves the caller's stride as it was.
  stride_BytesPerRow = int32_t(stride);
  return true;
}

bool TRastManager::Scanlines_Align4Bytes(const void* pImageStart0, int32_t stride_BytesPerRow, int32_t imageWidth,
                                         int32_t imageHeight, int32_t BitPerPixel, TDynBytes& alignedScanlines,
                                         int32_t& alignedImagePixelWidth, int32_t& alignedStride_BytesPerRow) {
  // Emptied before the checks, so the source must not lie in this array. On failure the array is
  // empty and the stride 0, but the pixel width keeps its old value; test the result before using
  // it.
  alignedScanlines.clear();
  alignedStride_BytesPerRow = 0;
  if (!IsWalkableBlock(pImageStart0, stride_BytesPerRow, imageWidth, imageHeight, BitPerPixel)) return false;
  int32_t newStride = 0;
  if (!Allocate_Scanlines(alignedScanlines, imageWidth, imageHeight, uint8_t(BitPerPixel), newStride, true)) {
    alignedScanlines.clear();
    return false;
  }
  const auto* src = static_cast<const uint8_t*>(pImageStart0);
  // Equal strides mean equal block sizes, so one copy takes rows and padding together.
  if (newStride == stride_BytesPerRow) {
    std::memcpy(alignedScanlines.data(), src, alignedScanlines.size());
  } else {
    // The new block starts zeroed: a narrower source row leaves zero padding, a wider one is cut at the
    // new stride.
    const int32_t n = std::min(newStride, stride_BytesPerRow);
    // A 64-bit y keeps the row offsets from overflowing in blocks above 2 GB.
    for (int64_t y = 0; y < imageHeight; ++y)
      std::memcpy(alignedScanlines.data() + y * newStride, src + y * stride_BytesPerRow, size_t(n));
  }
  alignedStride_BytesPerRow = newStride;
  // The width follows from the stride, so padding that is large enough counts as pixels: 5 pixels
  // of 8 bits give stride 8 and width 8, while 5 pixels of 24 bits give stride 16 and width 5.
  // One-bit rows hold 8 pixels per byte, which can exceed 32 bits, hence the checked product.
  alignedImagePixelWidth = BitPerPixel == 1 ? CheckedMul(newStride, 8) : newStride / (BitPerPixel / 8);
  return true;
}

// ---- Flips in place ----

bool TRastManager::Scanlines_FlipX(void* pImageStart0, int32_t stride_BytesPerRow, int32_t imageWidth,
                                   int32_t imageHeight, int32_t BitPerPixel) {
  if (!IsWalkableBlock(pImageStart0, stride_BytesPerRow, imageWidth, imageHeight, BitPerPixel)) return false;
  const double mb = MegaBytes(int64_t(stride_BytesPerRow) * imageHeight);
  FlipReported([this](const std::string& aText, int32_t aStep) { ReportProgress("", aText, aStep, 2, 0); }, "X", mb,
               [&] {
                 auto* row = static_cast<uint8_t*>(pImageStart0);
                 // Steps by the stride but flips imageWidth pixels, so the padding at the row ends
                 // stays where it is.
                 for (int32_t y = 0; y < imageHeight; ++y, row += stride_BytesPerRow) {
                   switch (BitPerPixel) {
                     case 1: FlipBitRow(row, imageWidth); break;
                     case 8: std::reverse(row, row + imageWidth); break;
                     case 24: FlipPixelRow<3>(row, imageWidth); break;
                     // Stands for 32 bits: IsWalkableBlock has already refused depths other than
                     // 1, 8, 24 and 32.
                     default: FlipPixelRow<4>(row, imageWidth); break;
                   }
                 }
               });
  return true;
}

bool TRastManager::Scanlines_FlipY(void* pImageStart0, int32_t stride_BytesPerRow, int32_t imageWidth,
                                   int32_t imageHeight, int32_t BitPerPixel) {
  // Rows move whole, so any bit depth whose rows fit the stride will do.
  if (!pImageStart0 || stride_BytesPerRow < 1 || imageWidth < 1 || imageHeight < 1) return false;
  // Depths such as 16 give -1 here, which is below any stride, so they pass; the swap then depends
  // on the stride alone.
  const int64_t need = RowBytesOfWidth(imageWidth, BitPerPixel);
  if (need > stride_BytesPerRow) return false;
  const double mb = MegaBytes(int64_t(stride_BytesPerRow) * imageHeight);
  FlipReported([this](const std::string& aText, int32_t aStep) { ReportProgress("", aText, aStep, 2, 0); }, "Y", mb,
               [&] {
                 auto* base = static_cast<uint8_t*>(pImageStart0);
                 // Rows swap over their full stride, padding included. With 3 rows, 0 and 2 change
                 // places and row 1 stays. The 64-bit indexes keep the offsets from overflowing.
                 for (int64_t a = 0, b = imageHeight - 1; a < b; ++a, --b)
                   std::swap_ranges(base + a * stride_BytesPerRow, base + (a + 1) * stride_BytesPerRow,
                                    base + b * stride_BytesPerRow);
               });
  return true;
}

void TRastManager::Swap_BitValue(uint8_t& byteValue) { byteValue = ReverseBits(byteValue); }

// ---- Turns and scaling into new blocks ----

bool TRastManager::PaintIntoNewBlock(const TRastView& aView, const void* pImageStart0, int32_t stride_BytesPerRow,
                                     int32_t imageWidth, int32_t imageHeight, int32_t BitPerPixel, int32_t aNewWidth,
                                     int32_t aNewHeight, const std::string& aWord1, const std::string& aWord2,
                                     TDynBytes& aNew, int32_t& aNewStride, int32_t& aNewWidthOut,
                                     int32_t& aNewHeightOut, bool aNewDibUpWard, bool imgDibUpward) {
  int32_t stride = 0;
  // On failure the output sizes are not touched; they are 0 because both callers ran
  // ClearNewBlock.
  if (!Allocate_Scanlines(aNew, aNewWidth, aNewHeight, uint8_t(BitPerPixel), stride, true)) {
    aNew.clear();
    return false;
  }
  const double mb = MegaBytes(int64_t(stride) * aNewHeight);
  ReportProgress("", Format("%s %s (%.3fMB)...", {aWord1, aWord2, mb}), 1, 2, 0);
  // Source and new block share one depth, so the same byte count goes to the painter twice and no
  // pixel format changes.
  const int32_t bytes = BitPerPixel / 8;
  RastPainter->PaintScan0(nullptr, aView, aNew.data(), stride, aNewWidth, aNewHeight, pImageStart0, stride_BytesPerRow,
                          imageWidth, imageHeight, bytes, bytes, aNewDibUpWard, imgDibUpward, nullptr);
  // Handed out once the painter has returned, so if it raises, the caller still sees zero sizes.
  aNewStride = stride;
  aNewWidthOut = aNewWidth;
  aNewHeightOut = aNewHeight;
  ReportProgress("", Format("%s %s %s (%.3fMB)...", {WordVerbs[70], aWord1, aWord2, mb}), 2, 2, 0);
  return true;
}

bool TRastManager::Scanlines_Rotate(const void* pImageStart0, int32_t stride_BytesPerRow, int32_t imageWidth,
                                    int32_t imageHeight, int32_t BitPerPixel, double rotateDegree,
                                    TDynBytes& rotScanlines, int32_t& rotStride_BytesPerRow, int32_t& rotimageWidth,
                                    int32_t& rotimageHeight, bool rotImgDibUpWard, bool imgDibUpward) {
  ClearNewBlock(rotScanlines, rotStride_BytesPerRow, rotimageWidth, rotimageHeight);
  if (!IsPaintableBlock(pImageStart0, stride_BytesPerRow, imageWidth, imageHeight, BitPerPixel) ||
      !std::isfinite(rotateDegree))
    return false;
  // The box joins the centres of the corner pixels, so it spans one less than the pixel count on
  // each side; the + 1 below makes up for that, and a span of 2 gives 3 pixels. The absolute value
  // covers sides that come back in reverse order.
  TFRect box = M2dManager->FRect(0, 0, imageWidth - 1, imageHeight - 1, false);
  M2dManager->RotateRect_Degree(imageWidth / 2, imageHeight / 2, box, rotateDegree, box);
  int32_t nw = 0, nh = 0;
  if (!ToPixelCount(std::fabs(box.Right - box.Left) + 1, nw) || !ToPixelCount(std::fabs(box.Bottom - box.Top) + 1, nh))
    return false;

  TRastView view;
  RastViewControler->InitialView(view);
  // The window is worked out from the double angle, while the view keeps it as a float. The scale
  // of 1 passed to RefreshView4 means the picture is turned without resizing.
  const TCanvasWindow win = TurnedCanvasWindow(imageWidth, imageHeight, nw, nh, rotateDegree);
  RastViewControler->RefreshView1(view, 0, 0, imageWidth - 1, imageHeight - 1, win.MinX, win.MinY, win.MaxX, win.MaxY);
  view.ViewDegree = float(rotateDegree);
  RastViewControler->RefreshView4(view, 1);
  return PaintIntoNewBlock(view, pImageStart0, stride_BytesPerRow, imageWidth, imageHeight, BitPerPixel, nw, nh,
                           WordVerbs[20], WordNouns[2], rotScanlines, rotStride_BytesPerRow, rotimageWidth,
                           rotimageHeight, rotImgDibUpWard, imgDibUpward);
}

bool TRastManager::Scanlines_Scale(const void* pImageStart0, int32_t stride_BytesPerRow, int32_t imageWidth,
                                   int32_t imageHeight, int32_t BitPerPixel, double scale, TDynBytes& scaleScanlines,
                                   int32_t& scaleStride_BytesPerRow, int32_t& scaleimageWidth,
                                   int32_t& scaleimageHeight, bool scaleImgDibUpWard, bool imgDibUpward) {
  ClearNewBlock(scaleScanlines, scaleStride_BytesPerRow, scaleimageWidth, scaleimageHeight);
  int32_t nw = 0, nh = 0;
  // The form !(scale > 0) also refuses NaN, and an infinite scale fails in ToPixelCount. A side
  // that would shrink below half a pixel is refused too: 100 x 1 at 0.25 gives 25 and 0.25, so the
  // call returns false.
  if (!IsPaintableBlock(pImageStart0, stride_BytesPerRow, imageWidth, imageHeight, BitPerPixel) || !(scale > 0) ||
      !ToPixelCount(imageWidth * scale, nw) || !ToPixelCount(imageHeight * scale, nh))
    return false;

  TRastView view;
  RastViewControler->InitialView(view);
  // View ranges name the first and last pixel, hence the - 1 on each side.
  RastViewControler->RefreshView1(view, 0, 0, imageWidth - 1, imageHeight - 1, 0, 0, nw - 1, nh - 1);
  RastViewControler->RefreshView4(view, scale);
  return PaintIntoNewBlock(view, pImageStart0, stride_BytesPerRow, imageWidth, imageHeight, BitPerPixel, nw, nh,
                           WordNouns[2], WordNouns[57], scaleScanlines, scaleStride_BytesPerRow, scaleimageWidth,
                           scaleimageHeight, scaleImgDibUpWard, imgDibUpward);
}

// ---- Blocks into bitmaps, thumbnails ----

bool TRastManager::PaintBlockIntoBitmap(const void* pImgScan0, int32_t ImgRowBytes, int32_t ImageWidth,
                                        int32_t ImageHeight, int32_t ImgBytesPerPixel, TBitmap* aBmp, int32_t aBmpWidth,
                                        int32_t aBmpHeight, bool ImgDIBUpWard, TRastView* pView) {
  if (!pImgScan0 || !aBmp || ImageWidth < 1 || ImageHeight < 1 || aBmpWidth < 1 || aBmpHeight < 1) return false;
  if (ImgBytesPerPixel != 1 && ImgBytesPerPixel != 3 && ImgBytesPerPixel != 4) return false;
  // The product is 64-bit, so a huge width cannot wrap round and pass as fitting the row.
  if (ImgRowBytes < int64_t(ImageWidth) * ImgBytesPerPixel) return false;
  // A bitmap that already has a format keeps it; one still at pfDevice takes a format chosen from
  // the block's bytes per pixel. Formats other than 8, 24 and 32 bits are refused before the
  // bitmap is changed.
  TPixelFormat format = aBmp->PixelFormat();
  if (format == pfDevice) format = RastQueryer->GetPixelFormat(ImgBytesPerPixel);
  if (format != pf8bit && format != pf24bit && format != pf32bit) return false;

  aBmp->SetPixelFormat(format);
  aBmp->SetSize(aBmpWidth, aBmpHeight);
  RastPainter->FillTBitmap(aBmp, clBlack);
  void* scan0 = nullptr;
  int32_t rowBytes = 0, bits = 0;
  bool upWard = true;
  TRastView view;
  RastViewControler->InitialView(view);
  // Maps the whole block onto the whole bitmap, so the two axes are stretched independently;
  // keeping the proportions is up to the caller.
  RastViewControler->RefreshView1(view, 0, 0, ImageWidth - 1, ImageHeight - 1, 0, 0, aBmpWidth - 1, aBmpHeight - 1);
  if (GetTBitmapScan0Data(aBmp, scan0, rowBytes, bits, upWard))
    RastPainter->PaintScan0(nullptr, view, scan0, rowBytes, aBmpWidth, aBmpHeight, pImgScan0, ImgRowBytes, ImageWidth,
                            ImageHeight, bits / 8, ImgBytesPerPixel, upWard, ImgDIBUpWard, nullptr);
  if (pView) *pView = view;
  return aBmp->Width() > 0;
}

bool TRastManager::ConvertScan0_ToTBitmap(const void* pImgScan0, int32_t ImgRowBytes, int32_t ImageWidth,
                                          int32_t ImageHeight, int32_t ImgBytesPerPixel, TBitmap* aBmp,
                                          bool ImgDIBUpWard) {
  // The bitmap gets the size of the block, so pixels map one to one.
  return PaintBlockIntoBitmap(pImgScan0, ImgRowBytes, ImageWidth, ImageHeight, ImgBytesPerPixel, aBmp, ImageWidth,
                              ImageHeight, ImgDIBUpWard, nullptr);
}

bool TRastManager::ConvertScan0_ToTBitmap(const void* pImgScan0, int32_t ImgRowBytes, int32_t ImageWidth,
                                          int32_t ImageHeight, int32_t ImgBytesPerPixel, int32_t atBmpWidth,
                                          TBitmap* aBmp, bool ImgDIBUpWard, TRastView* pDnSzRastView) {
  // Checked here as well because the width is a divisor below.
  if (ImageWidth < 1 || ImageHeight < 1) return false;
  int32_t w = ImageWidth, h = ImageHeight;
  if (atBmpWidth >= 1 && atBmpWidth != ImageWidth) {
    w = atBmpWidth;
    // Keeps the proportions: 400 x 300 at width 100 gives 0.75 * 100 = 75 rows. A very flat
    // picture still gets one row: 1000 x 2 at width 100 works out to 0.2 and is raised to 1.
    if (!ToPixelCount(std::max(1.0, double(ImageHeight) / ImageWidth * atBmpWidth), h)) return false;
  }
  return PaintBlockIntoBitmap(pImgScan0, ImgRowBytes, ImageWidth, ImageHeight, ImgBytesPerPixel, aBmp, w, h,
                              ImgDIBUpWard, pDnSzRastView);
}

bool TRastManager::Get_ThumbImage(TBitmap* srcBmp, int32_t thumbWidth, TBitmap* thumbBmp, TRastView* pGetThumbSrcView,
                                  const int32_t* pAtThumbHeight) {
  if (!srcBmp || srcBmp->Width() < 1 || srcBmp->Height() < 1 || !thumbBmp || thumbWidth < 1) return false;
  int32_t h = 0;
  // A given height is taken as it is, even if it distorts the picture. Otherwise it follows the
  // source: 640 x 480 at width 160 gives 120. The refusals come before the first change to
  // thumbBmp, so a false result leaves that bitmap untouched.
  if (pAtThumbHeight)
    h = *pAtThumbHeight;
  else if (!ToPixelCount(std::max(1.0, double(srcBmp->Height()) / srcBmp->Width() * thumbWidth), h))
    return false;
  if (h < 1) return false;
  // A new bitmap takes the source's format before the black fill, as the painter would give it.
  if (thumbBmp->PixelFormat() == pfDevice) thumbBmp->SetPixelFormat(srcBmp->PixelFormat());
  thumbBmp->SetSize(thumbWidth, h);
  RastPainter->FillTBitmap(thumbBmp, clBlack);
  TRastView view;
  RastViewControler->InitialView(view);
  RastViewControler->RefreshView1(view, 0, 0, srcBmp->Width() - 1, srcBmp->Height() - 1, 0, 0, thumbWidth - 1, h - 1);
  RastPainter->PaintTBitmap(nullptr, view, thumbBmp, srcBmp);
  if (pGetThumbSrcView) *pGetThumbSrcView = view;
  return true;
}
