#include "model/OpglModelReliefImport.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "model/ReliefRefusal.h"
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
  const auto refuse = [aReason](const TReliefRefusal& aWhy) {
    LastReliefRefusal() = aWhy;
    if (aReason != nullptr) *aReason = ReliefRefusalText(aWhy);
    return false;
  };
  if (aReason != nullptr) aReason->clear();
  LastReliefRefusal() = {};
  if (aPicture.Width() <= 0 || aPicture.Height() <= 0) return refuse({TReliefFault::Empty});
  const bool whole = WholePicture(aSettings.Crop, aPicture);
  try {
    // The relief's picture starts as a copy, so that a crop keeps the picture's pixel format and colours.
    Notify(aOnStage, "crop");
    TBitmap picture;
    RastManager->CopyTBitmap(&aPicture, &picture);
    if (!whole && !CropPicture(&picture, aSettings.Crop, &aPicture)) return refuse({TReliefFault::CropNotCut});
    Notify(aOnStage, "frame");
    // The pen follows the whole picture's size, whatever the crop.
    if (aSettings.Frame) DrawPictureFrame(&picture, FramePenWidth(&aPicture));
    if (aSettings.Process) ProcessPicture(&picture, aSettings.Processing, aOnStage);
    Notify(aOnStage, "texture");
    if (aSettings.CropTexture && !whole && !CropPicture(&aPicture, aSettings.Crop, &aPicture))
      return refuse({TReliefFault::CropNotCut});
    Notify(aOnStage, "relief");
    const float resolution = aSettings.WidthMm / static_cast<float>(picture.Width());
    return OpglModelManager->RasterToModel(&picture, aModels, aMaterials, &aPicture, resolution, aSettings.HeightMm,
                                           aSettings.BaseMm, aSettings.Smoothness, aSettings.Face, aReason);
  } catch (const std::bad_alloc&) {
    // A copy or a stage that the memory cannot hold: nothing was appended.
    return refuse({TReliefFault::NoMemory});
  } catch (const std::length_error&) {
    return refuse({TReliefFault::NoMemory});
  } catch (const std::exception& e) {
    return refuse({TReliefFault::Failed, 0, 0, ErrorReason(e)});
  }
}
