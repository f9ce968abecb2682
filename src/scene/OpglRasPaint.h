#pragma once
// Raw pixel images straight into the frame buffer and back, without textures: an image drawn at a scene
// point or at a window pixel (optionally zoomed and mirrored), a frame-buffer rectangle read into a new
// image, and a rectangle copied to another place. Window pixels count from the bottom left of the window
// that holds the context. Every call works on the current context.
//
// Images are the raster library's raw buffers: itRGB24 as red, green, blue; itRGBA32 as a 32-bit bitmap
// stores its pixels (blue, green, red, alpha); bottom row first, rows padded to 4 bytes. Empty images,
// other types and buffers smaller than their rows need are ignored.
//
// The draws blend with the render context's blend factors and leave blending, its factors and depth
// writes as they found them; texture units 0 and 1 are switched on when they end (unit 0 active).
#include <cstdint>

#include "platform/Types.h"
#include "raster/RastTypeDefine.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TAbstractOpglRasPainter {
 protected:
  virtual ~TAbstractOpglRasPainter() = default;
};

class TOpglRasPainter;
extern TOpglRasPainter* OpglRasPainter;

class TOpglRasPainter : public TAbstractOpglRasPainter, public TService<TOpglRasPainter, &OpglRasPainter> {
  RV_SERVICE(TOpglRasPainter, OpglRasPainter)

 public:
  static constexpr const char* UnitName = "OpglRasPaint";

  // Lower-left corner at the window position onto which the scene point projects (current matrices);
  // nothing when the point lies outside the view. aStayBehind: the image writes no depth.
  void DrawImage(const TImageRaw& DibImage, const T3dPoint& worldXYZ, bool aStayBehind);
  // Lower-left corner at a window pixel, over everything (depth test off during the draw).
  void DrawImage(const TImageRaw& DibImage, TPoint AbsoluteViewportXY, bool aStayBehind);
  // The same with a pixel zoom of |scaleX| x |scaleY|; a flip draws leftwards (downwards) from the anchor,
  // which mirrors the image. The pixel zoom is (1, 1) afterwards.
  void DrawImage(const TImageRaw& DibImage, const T3dPoint& worldXYZ, float scaleX, float scaleY, bool FlipX,
                 bool FLipY, bool aStayBehind);
  void DrawImage(const TImageRaw& DibImage, TPoint AbsoluteViewportXY, float scaleX, float scaleY, bool FlipX,
                 bool FLipY, bool aStayBehind);

  // Replaces the image with a new itRGB24 one of aWidth x aHeight read from the current read buffer, its
  // lower-left corner at atXY (pixels outside the buffer read as black). A side below 1 leaves an empty
  // record; a size too large for one buffer raises EIntOverflow and keeps the old image.
  void GetImage(TImageRaw& DibImage, TPoint atXY, int32_t aWidth, int32_t aHeight);

  // Copies the frame-buffer rectangle with its lower-left corner at frAbsoluteVXY to toAbsoluteVXY (depth
  // test off during the copy; depth writes untouched).
  void CopyImage(TPoint frAbsoluteVXY, int32_t frWidth, int32_t frHeight, TPoint toAbsoluteVXY);
  void CopyImage(TPoint frAbsoluteVXY, int32_t frWidth, int32_t frHeight, TPoint toAbsoluteVXY, float scaleX,
                 float scaleY, bool FlipX, bool FLipY);

 private:
  TOpglRasPainter() = default;
  ~TOpglRasPainter() override = default;
};

// Module start-up and shutdown (registered in SceneModules.cpp).
void OpglRasPaintStartup();
void OpglRasPaintShutdown();
