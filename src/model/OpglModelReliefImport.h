#pragma once
// A decoded picture becomes a relief as File > Import > Raster Image makes it: cropped, framed and
// processed (rasterfx/RastImportProcess.h), then built by OpglModelManager->RasterToModel at the size
// asked. The window's import and the import benchmark both run this, so neither can drift from the
// other.
//
// Use:
//   TReliefImportSettings s = ReliefImportDefaults(&picture);   // what the dialog opens with
//   ... the person's choices into s ...
//   PictureToRelief(picture, s, models, materials);
#include <cstdint>
#include <string>

#include "model/OpglModelManage.h"
#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "rasterfx/RastImportProcess.h"

// The import's choices. The image-process dialog's OK sets Process and CropTexture; its Cancel leaves
// both false: the relief is then made of the cropped, framed picture unprocessed, and textured with the
// whole picture.
struct TReliefImportSettings {
  // Inclusive, in the picture's pixels, Left to Right and Top to Bottom as the dialog gives it; Right
  // below Left stands for the whole picture.
  TRect Crop{0, 0, -1, -1};
  bool Frame = true;
  bool Process = true;
  TImageProcessSettings Processing;
  bool CropTexture = true;
  // The relief's width (the picture's), height and base, and its smoothing and black-part lift, as
  // RasterToModel takes them.
  float WidthMm = 100;
  float HeightMm = 13.5f;
  float BaseMm = 2;
  int32_t Smoothness = 5;
  bool Face = false;
};

// The choices the import starts from for aPicture: the whole picture, framed, Mono at the picture's
// automatic threshold (128 when it has none), 16 colours, no blur, 100 x 13.5 mm on a 2 mm base,
// smoothness 5, not a face.
TReliefImportSettings ReliefImportDefaults(const TBitmap* aPicture);

// Builds the relief of aPicture with aSettings and appends it, with its material, to aModels and
// aMaterials, as RasterToModel does (which see for when it fails: then nothing is appended). aPicture
// is used up: it becomes the texture (cropped when CropTexture says so), which the texture service
// brings to power-of-two sides in place.
// The stages are reported to aOnStage as they begin: "crop", "frame", the processing's (see
// ProcessPicture; none when Process is off), "texture" and "relief".
// False when no relief was made, also when a stage ran out of memory (nothing is raised); aReason, when
// given, then says why in words that follow "no relief was made: " (RasterToModel's reason, or
// ErrorReason's for an exception, which names memory as the cause when it ran out).
bool PictureToRelief(TBitmap& aPicture, const TReliefImportSettings& aSettings, T3dModels& aModels,
                     TGLMaterials& aMaterials, const TStageNotify& aOnStage = {}, std::string* aReason = nullptr);
