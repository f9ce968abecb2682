#pragma once
// The image-process stages a picture goes through before it becomes a relief: the crop, the frame,
// then the processing (invert, blur, and Mono, Gray or Color). The image-process dialog
// (gui/VectImageProcess.h) shows them and the relief import (model/OpglModelReliefImport.h) applies
// them, both through these functions, so that what the person saw is what the relief is made of.
#include <cstdint>
#include <functional>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/RastTypeDefine.h"

// The blur the processing applies at most, in pixels.
constexpr uint8_t MaxBlurPixel = 50;

// The choices the processing runs with.
struct TImageProcessSettings {
  bool Invert = false;
  uint8_t BlurPixel = 0;  // above MaxBlurPixel blurs as MaxBlurPixel
  TColorMode ColorMode = cmMono;
  uint8_t DichotomyValue = 150;
  uint8_t ColorNum = 16;
};

// Called with a stage's name as the stage begins, for callers that time the stages.
using TStageNotify = std::function<void(const char* aStage)>;

// aCropBmp := aOrgBmp cropped by aCropMinMax (corners in any order, inclusive). A rectangle of the
// source's size gives an exact copy whatever its offsets; otherwise aCropBmp keeps its pixel format
// (an 8-bit target takes the source's colour table with its indices). aCropBmp may be aOrgBmp. False
// when a bitmap is missing or empty, or the crop is larger than a bitmap may be.
bool CropPicture(TBitmap* aCropBmp, const TRect& aCropMinMax, const TBitmap* aOrgBmp);

// The frame's pen for a picture: max(30, min side of aOrgBmp div 20); 30 for a missing bitmap.
int32_t FramePenWidth(const TBitmap* aOrgBmp);

// A black outline of pen width aPenWidth around the rectangle (w div 2, w div 2)-(width - w div 2,
// height - w div 2) of aBmp, drawn with the bitmap's canvas (the pen centred on the outline), so that
// the border reaches the last column and row. A bitmap of another format than 24 or 32 bits (an
// indexed one) becomes 24-bit first, so that the frame is black whatever its colour table holds.
void DrawPictureFrame(TBitmap* aBmp, int32_t aPenWidth);

// The processing in its order: invert (when asked), blur, then Mono (at the threshold), Gray (at
// least 2 levels) or Color. The stages are reported as "invert", "blur" and "reduce", each also when
// it has nothing to do. It works on the picture's colours: a bitmap of another format than 24 or 32
// bits (an indexed one, whatever its colour table) becomes 24-bit first, so that it gives what the
// same picture in 24 bits gives. Color leaves an 8-bit bitmap of the colours it kept.
void ProcessPicture(TBitmap* aBmp, const TImageProcessSettings& aSettings, const TStageNotify& aOnStage = {});
