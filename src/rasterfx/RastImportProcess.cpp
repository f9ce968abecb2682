#include "rasterfx/RastImportProcess.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Canvas.h"
#include "raster/RastManage.h"
#include "raster/RastPaint.h"
#include "raster/RastViewControl.h"
#include "rasterfx/RastProcess.h"

namespace {

bool HasPixels(const TBitmap* aBmp) { return aBmp != nullptr && aBmp->Width() > 0 && aBmp->Height() > 0; }

void Notify(const TStageNotify& aOnStage, const char* aStage) {
  if (aOnStage) aOnStage(aStage);
}

// The frame and the processing work on the picture's colours. The raster processor's 8-bit forms
// work on the colour table and the indices, by rules of their own (the threshold's index path is
// black and white only in a full grey table, the grey levels take an entry's blue for its grey, a
// blur comes back onto the table's colours), a pen takes the entry nearest its colour (there may be
// no black), and 1-bit pictures are not processed at all. So any format but 24 and 32 bits becomes
// 24-bit first, and a palette picture gives what the same picture in 24 bits gives.
void ToTrueColour(TBitmap* aBmp) {
  const TPixelFormat f = aBmp->PixelFormat();
  if (f != pf24bit && f != pf32bit) aBmp->SetPixelFormat(pf24bit);
}

}  // namespace

bool CropPicture(TBitmap* aCropBmp, const TRect& aCropMinMax, const TBitmap* aOrgBmp) {
  if (aCropBmp == nullptr || !HasPixels(aOrgBmp)) return false;
  const int64_t w = std::llabs(int64_t(aCropMinMax.Right) - aCropMinMax.Left) + 1;
  const int64_t h = std::llabs(int64_t(aCropMinMax.Bottom) - aCropMinMax.Top) + 1;
  if (w == aOrgBmp->Width() && h == aOrgBmp->Height()) {
    if (aCropBmp != aOrgBmp) RastManager->CopyTBitmap(aOrgBmp, aCropBmp);
    return true;
  }
  if (w > TBitmap::MaxPixels / h) return false;
  // Cropping a bitmap into itself reads from a copy.
  TBitmap aside;
  if (aCropBmp == aOrgBmp) {
    aside.Assign(aOrgBmp);
    aOrgBmp = &aside;
  }
  aCropBmp->SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
  // An 8-bit target gets the source's indices, so it needs the source's colours as well.
  if (aCropBmp->PixelFormat() == pf8bit && aOrgBmp->PixelFormat() == pf8bit) aCropBmp->SetPalette(aOrgBmp->Palette());
  TRastView view;
  RastViewControler->InitialView(view);
  RastViewControler->RefreshView1(view, aCropMinMax.Left, aCropMinMax.Top, aCropMinMax.Right, aCropMinMax.Bottom, 0, 0,
                                  static_cast<int32_t>(w) - 1, static_cast<int32_t>(h) - 1);
  // The painter only reads the image.
  RastPainter->PaintTBitmap(nullptr, view, aCropBmp, const_cast<TBitmap*>(aOrgBmp));
  return true;
}

int32_t FramePenWidth(const TBitmap* aOrgBmp) {
  if (aOrgBmp == nullptr) return 30;
  return std::max(30, std::min(aOrgBmp->Width(), aOrgBmp->Height()) / 20);
}

void DrawPictureFrame(TBitmap* aBmp, int32_t aPenWidth) {
  if (!HasPixels(aBmp) || aPenWidth < 1) return;
  ToTrueColour(aBmp);
  const int32_t half = aPenWidth / 2;
  TCanvas& canvas = aBmp->Canvas();
  const TPen savedPen = canvas.Pen;
  const TBrush savedBrush = canvas.Brush;
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = aPenWidth;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Mode = pmCopy;
  canvas.Brush.Style = bsClear;
  // The pen is centred on the outline through width - half; the canvas leaves a rectangle's right and
  // bottom edge out, so one more makes the border reach the last column and row.
  canvas.Rectangle(half, half, aBmp->Width() - half + 1, aBmp->Height() - half + 1);
  canvas.Pen = savedPen;
  canvas.Brush = savedBrush;
}

void ProcessPicture(TBitmap* aBmp, const TImageProcessSettings& aSettings, const TStageNotify& aOnStage) {
  if (!HasPixels(aBmp)) return;
  ToTrueColour(aBmp);
  // The operations' results are not consulted.
  Notify(aOnStage, "invert");
  if (aSettings.Invert) RastProcessor->Invert_TBitmap(aBmp, nullptr, nullptr);
  Notify(aOnStage, "blur");
  RastProcessor->GaussianBlur_TBitmap(aBmp, std::min(aSettings.BlurPixel, MaxBlurPixel), nullptr, nullptr);
  Notify(aOnStage, "reduce");
  switch (aSettings.ColorMode) {
    case cmMono: RastProcessor->Dichotomy_TBitmap(aBmp, aSettings.DichotomyValue, nullptr, nullptr, false); break;
    case cmGray:
      RastProcessor->GrayLevelize_TBitmap(aBmp, std::max<uint8_t>(aSettings.ColorNum, 2), gsRGB, nullptr, nullptr);
      break;
    case cmColor: RastProcessor->ReduceColorNum_TBitmap(aBmp, aSettings.ColorNum, nullptr); break;
  }
}
