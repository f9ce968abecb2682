#pragma once
// The primitive painter: a box between two corners with a material, optionally placed and turned, and a
// line segment of a given width, drawn in immediate mode into the current context. The GL state each
// operation changes (polygon mode and blending for the box, line width for the line) is set back before
// it returns; the box's material stays current.
#include <cstdint>

#include "scene/OpglMaterialManage.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TAbstractOpglPainter {
 protected:
  virtual ~TAbstractOpglPainter() = default;
};

class TOpglPainter;
extern TOpglPainter* OpglPainter;

class TOpglPainter : public TAbstractOpglPainter, public TService<TOpglPainter, &OpglPainter> {
  RV_SERVICE(TOpglPainter, OpglPainter)

 public:
  static constexpr const char* UnitName = "OpglPaint";

  // The axis-aligned box spanned by the corners (any order), faces -X, +X, +Y, -Y, +Z, -Z with outward
  // normals; blending is on during the box exactly when aAlpha < 1.
  void DrawCube(const T3dPoint& Pt1, const T3dPoint& Pt2, const TGLMaterial& aMaterial, float aAlpha,
                uint16_t aPolygonMode);
  // The same box turned about Z, then Y, then X (degrees) and moved by aPosition.
  void DrawCube(const T3dPoint& Pt1, const T3dPoint& Pt2, float RotX, float RotY, float RotZ, const T3dPoint& aPosition,
                const TGLMaterial& aMaterial, float aAlpha, uint16_t aPolygonMode);
  // One segment of width LineW in the current colour and material.
  void DrawLine(const T3dPoint& Pt1, const T3dPoint& Pt2, int32_t LineW);

 private:
  TOpglPainter() = default;
  ~TOpglPainter() override = default;
};

// Module start-up and shutdown (registered in SceneModules.cpp).
void OpglPaintStartup();
void OpglPaintShutdown();
