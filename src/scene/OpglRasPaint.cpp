#include "scene/OpglRasPaint.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "scene/OpglManage.h"
#include "scene/OpglOrthoMatrices.h"
#include "scene/OpglPixelStore.h"
#include "scene/OpglTextureManage.h"

TOpglRasPainter* OpglRasPainter = nullptr;

namespace {

// What a window-pixel draw or copy changes besides its matrices: the current raster position, pixel zoom
// and transfer, lighting, the depth-buffer switches and the viewport.
constexpr GLbitfield kWindowPixelAttribs = GL_CURRENT_BIT | GL_POLYGON_STIPPLE_BIT | GL_PIXEL_MODE_BIT |
                                           GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT | GL_ACCUM_BUFFER_BIT |
                                           GL_VIEWPORT_BIT;
static_assert(kWindowPixelAttribs == 0x0B71);

int64_t RowBytes(TImageType aType, int32_t aWidth) {
  return aType == itRGBA32 ? 4 * int64_t(aWidth) : (3 * int64_t(aWidth) + 3) / 4 * 4;
}

// The glDrawPixels format of a drawable image; 0 for an empty one, another type, or a buffer that does
// not hold all its rows (GL would read past its end).
GLenum DrawFormat(const TImageRaw& aDib) {
  if (RastQueryer->IsEmpty(aDib) || aDib.ImgW < 0 || aDib.ImgH < 0) return 0;
  if (aDib.ImgTp != itRGB24 && aDib.ImgTp != itRGBA32) return 0;
  if (RowBytes(aDib.ImgTp, aDib.ImgW) * aDib.ImgH > int64_t(aDib.DataByte)) return 0;
  return aDib.ImgTp == itRGBA32 ? GL_BGRA : GL_RGB;
}

// Blending on with the render context's factors, texture units 0 and 1 off, and optionally the depth
// writes set, for the life of the scope. At its end, also when an error passes, units 0 and 1 are on
// again (unit 0 active) and blending, its factors and the depth writes are as they were.
class TOverlayScope {
 public:
  TOverlayScope(bool aSetDepthWrites, bool aDepthWritable) : FSetDepth(aSetDepthWrites) {
    FBlend = OpglManager->Blend();
    glGetIntegerv(GL_BLEND_SRC, &FBlendSrc);
    glGetIntegerv(GL_BLEND_DST, &FBlendDst);
    if (FSetDepth) FDepthWritable = OpglManager->DepthWritable();
    OpglManager->SetBlend(true);
    if (FSetDepth) OpglManager->SetDepthWritable(aDepthWritable);
    if (OpglTextureManager != nullptr) {
      OpglTextureManager->DisableTextureUnit(1);
      OpglTextureManager->DisableTextureUnit(0);
    }
  }
  ~TOverlayScope() {
    if (OpglTextureManager != nullptr) {
      OpglTextureManager->EnableTextureUnit(1);
      OpglTextureManager->EnableTextureUnit(0);
    }
    OpglManager->SetBlend(FBlend);
    glBlendFunc(static_cast<GLenum>(FBlendSrc), static_cast<GLenum>(FBlendDst));
    if (FSetDepth) OpglManager->SetDepthWritable(FDepthWritable);
  }
  TOverlayScope(const TOverlayScope&) = delete;
  TOverlayScope& operator=(const TOverlayScope&) = delete;

 private:
  bool FSetDepth;
  bool FBlend = false;
  bool FDepthWritable = true;
  GLint FBlendSrc = GL_ONE;
  GLint FBlendDst = GL_ZERO;
};

// An orthographic projection of the viewport in window pixels, the depth test and 2D textures off.
// Everything is set back at the end, the matrix mode included.
class TWindowPixelScope {
 public:
  TWindowPixelScope() {
    glGetIntegerv(GL_MATRIX_MODE, &FMatrixMode);
    glPushAttrib(kWindowPixelAttribs);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    PushWindowPixelMatrices(vp);
  }
  ~TWindowPixelScope() {
    PopOrthoMatrices();
    glEnable(GL_TEXTURE_2D);
    glPopAttrib();
    glMatrixMode(static_cast<GLenum>(FMatrixMode));
  }
  TWindowPixelScope(const TWindowPixelScope&) = delete;
  TWindowPixelScope& operator=(const TWindowPixelScope&) = delete;

 private:
  GLint FMatrixMode = GL_MODELVIEW;
};

// The pixel zoom for the life of the scope, (1, 1) after it.
class TPixelZoomScope {
 public:
  TPixelZoomScope(float scaleX, float scaleY, bool FlipX, bool FlipY) {
    const float zx = std::fabs(scaleX), zy = std::fabs(scaleY);
    glPixelZoom(FlipX ? -zx : zx, FlipY ? -zy : zy);
  }
  ~TPixelZoomScope() { glPixelZoom(1, 1); }
  TPixelZoomScope(const TPixelZoomScope&) = delete;
  TPixelZoomScope& operator=(const TPixelZoomScope&) = delete;
};

void DrawPixels(const TImageRaw& aDib, GLenum aFormat) {
  TPixelStoreScope store;
  glDrawPixels(aDib.ImgW, aDib.ImgH, aFormat, GL_UNSIGNED_BYTE, aDib.pData);
}

}  // namespace

// ---- drawing ----

void TOpglRasPainter::DrawImage(const TImageRaw& DibImage, const T3dPoint& worldXYZ, bool aStayBehind) {
  const GLenum format = DrawFormat(DibImage);
  if (format == 0 || OpglManager == nullptr) return;
  TOverlayScope overlay(true, !aStayBehind);
  glPushMatrix();
  glRasterPos3f(worldXYZ.X, worldXYZ.Y, worldXYZ.Z);
  DrawPixels(DibImage, format);
  glPopMatrix();
}

void TOpglRasPainter::DrawImage(const TImageRaw& DibImage, TPoint AbsoluteViewportXY, bool aStayBehind) {
  const GLenum format = DrawFormat(DibImage);
  if (format == 0 || OpglManager == nullptr) return;
  TOverlayScope overlay(true, !aStayBehind);
  TWindowPixelScope window;
  glRasterPos2i(AbsoluteViewportXY.X, AbsoluteViewportXY.Y);
  DrawPixels(DibImage, format);
}

void TOpglRasPainter::DrawImage(const TImageRaw& DibImage, const T3dPoint& worldXYZ, float scaleX, float scaleY,
                                bool FlipX, bool FLipY, bool aStayBehind) {
  if (DrawFormat(DibImage) == 0 || OpglManager == nullptr) return;
  TPixelZoomScope zoom(scaleX, scaleY, FlipX, FLipY);
  DrawImage(DibImage, worldXYZ, aStayBehind);
}

void TOpglRasPainter::DrawImage(const TImageRaw& DibImage, TPoint AbsoluteViewportXY, float scaleX, float scaleY,
                                bool FlipX, bool FLipY, bool aStayBehind) {
  if (DrawFormat(DibImage) == 0 || OpglManager == nullptr) return;
  TPixelZoomScope zoom(scaleX, scaleY, FlipX, FLipY);
  DrawImage(DibImage, AbsoluteViewportXY, aStayBehind);
}

// ---- reading and copying ----

void TOpglRasPainter::GetImage(TImageRaw& DibImage, TPoint atXY, int32_t aWidth, int32_t aHeight) {
  // Made aside first: a size that cannot be allocated leaves the caller's image as it was.
  TImageRaw fresh{itRGB24, 0, 0, nullptr, 0};
  RastManager->CreateDIB(fresh, aWidth, aHeight, itRGB24);
  RastManager->FreeDIB(DibImage);
  DibImage = fresh;
  if (RastQueryer->IsEmpty(DibImage)) return;
  // GL leaves pixels outside the frame buffer undefined.
  std::memset(DibImage.pData, 0, DibImage.DataByte);
  TPixelStoreScope store;
  glReadPixels(atXY.X, atXY.Y, aWidth, aHeight, GL_RGB, GL_UNSIGNED_BYTE, DibImage.pData);
}

void TOpglRasPainter::CopyImage(TPoint frAbsoluteVXY, int32_t frWidth, int32_t frHeight, TPoint toAbsoluteVXY) {
  if (frWidth <= 0 || frHeight <= 0 || OpglManager == nullptr) return;
  TOverlayScope overlay(false, false);
  TWindowPixelScope window;
  glRasterPos2i(toAbsoluteVXY.X, toAbsoluteVXY.Y);
  glCopyPixels(frAbsoluteVXY.X, frAbsoluteVXY.Y, frWidth, frHeight, GL_COLOR);
}

void TOpglRasPainter::CopyImage(TPoint frAbsoluteVXY, int32_t frWidth, int32_t frHeight, TPoint toAbsoluteVXY,
                                float scaleX, float scaleY, bool FlipX, bool FLipY) {
  TPixelZoomScope zoom(scaleX, scaleY, FlipX, FLipY);
  CopyImage(frAbsoluteVXY, frWidth, frHeight, toAbsoluteVXY);
}

void OpglRasPaintStartup() { OpglRasPainter = TOpglRasPainter::Create(); }

void OpglRasPaintShutdown() {
  if (OpglRasPainter != nullptr) OpglRasPainter->Free();
}
