#include "model/OpglModelReliefImport.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "platform/Errors.h"
#include "raster/RastManage.h"

namespace {

void Notify(const TStageNotify& aOnStage, const char* aStage) {
  if (aOnStage) aOnStage(aStage);
}

// A crop of the picture's own size takes all of it (CropPicture copies it whatever the offsets).
bool WholePicture(const TRect& aCrop, const TBitmap& aPicture) {
  if (aCrop.Right < aCrop.Left) return true;
  return int64_t(aCrop.Right) - aCrop.Left + 1 == aPicture.Width() &&
         std::llabs(int64_t(aCrop.Bottom) - aCrop.Top) + 1 == aPicture.Height();
}

}  // namespace

TReliefImportSettings ReliefImportDefaults(const TBitmap* aPicture) {
  TReliefImportSettings s;
  uint8_t threshold = 128;
  // The histogram only reads the picture.
  if (aPicture != nullptr) RastManager->Threashold_Bayes1(const_cast<TBitmap*>(aPicture), threshold, nullptr);
  s.Processing.DichotomyValue = threshold;
  return s;
}

bool PictureToRelief(TBitmap& aPicture, const TReliefImportSettings& aSettings, T3dModels& aModels,
                     TGLMaterials& aMaterials, const TStageNotify& aOnStage, std::string* aReason) {
  const auto refuse = [aReason](const std::string& aWhy) {
    if (aReason != nullptr) *aReason = aWhy;
    return false;
  };
  if (aReason != nullptr) aReason->clear();
  if (aPicture.Width() <= 0 || aPicture.Height() <= 0) return refuse("the picture is empty");
  const bool whole = WholePicture(aSettings.Crop, aPicture);
  try {
    // The relief's picture starts as a copy, so that a crop keeps the picture's pixel format and colours.
    Notify(aOnStage, "crop");
    TBitmap picture;
    RastManager->CopyTBitmap(&aPicture, &picture);
    if (!whole && !CropPicture(&picture, aSettings.Crop, &aPicture))
      return refuse("the chosen crop could not be cut from the picture");
    Notify(aOnStage, "frame");
    // The pen follows the whole picture's size, whatever the crop.
    if (aSettings.Frame) DrawPictureFrame(&picture, FramePenWidth(&aPicture));
    if (aSettings.Process) ProcessPicture(&picture, aSettings.Processing, aOnStage);
    Notify(aOnStage, "texture");
    if (aSettings.CropTexture && !whole && !CropPicture(&aPicture, aSettings.Crop, &aPicture))
      return refuse("the chosen crop could not be cut from the picture");
    Notify(aOnStage, "relief");
    const float resolution = aSettings.WidthMm / static_cast<float>(picture.Width());
    return OpglModelManager->RasterToModel(&picture, aModels, aMaterials, &aPicture, resolution, aSettings.HeightMm,
                                           aSettings.BaseMm, aSettings.Smoothness, aSettings.Face, aReason);
  } catch (const std::exception& e) {
    // A copy or a stage that the memory cannot hold: nothing was appended.
    return refuse(ErrorReason(e));
  }
}
