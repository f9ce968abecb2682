#pragma once
// The model picker: which models, or which faces of which models, lie under a window pixel, nearest
// first.
//
// Picks are computed from the model arrays, without drawing: every triangle meets a pick window of a
// hundredth of a pixel around the point, in the view's own projection (orthographic views too), the way
// Mesa's selection mode meets it. The corners go to clip space through the float matrices GL itself
// holds (the pick projection built as a selection pass builds it, the model-view matrix the last render
// left, a local model's placement read back from the painter's PlaceModel), a triangle not wholly
// inside is clipped against the window's six planes in the float steps of Mesa's clipper, and the window
// depths of what remains give the hit's depths, scaled to 32 bits as Mesa writes them. So a pick gives
// the hits of a selection pass, depths to the bit and order included (measured against Mesa 22 /
// llvmpipe), in a small part of its time: about 10 ms against 1.4 s for a face pick on 1M faces.
// Vertices are transformed once per model and faces rejected by their corners' outcodes before any
// clipping, split over the processors. With a user clip plane or polygon offset enabled a pick is
// answered by the selection pass instead.
//
// The selection pass stays as the reference (SelectModels, SelectFaces and their hits): the scene drawn
// again in GL_SELECT mode, faces named by two names per hit (the model's position pushed, the face's
// loaded), the hit buffer grown and the pass repeated until every hit fits.
//
// Both order hits by |(zmin / 10000 + zmax / 10000) / 2 - EyePoint.Z / 10000| over the 32-bit depths,
// with ties in model order, then face order.
#include <cstdint>
#include <vector>

#include "model/OpglModelManage.h"
#include "platform/Types.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

// One picked face. Both fields hold full 32-bit positions: a relief has far more than 65536 faces.
struct TModelFaceID {
  uint32_t FaceID;
  uint32_t ModelID;
};
using TModelFaceIDs = std::vector<TModelFaceID>;

// One hit as a selection pass records it: the model's position, the face's (0 for a model hit) and the
// nearest and farthest window depth of what lies in the pick window, 0..1 scaled to 0..0xFFFFFFFF.
struct TPickHit {
  uint32_t ModelID;
  uint32_t FaceID;
  uint32_t ZMin;
  uint32_t ZMax;
};
using TPickHits = std::vector<TPickHit>;

// The selection buffer of the selection passes; 256 values to start, grown by the picker when a pass
// needs more. The picker installs it (glSelectBuffer) before every selection pass.
extern std::vector<uint32_t> PickBuffer;

class TAbstractOpglModelPicker {
 protected:
  virtual ~TAbstractOpglModelPicker() = default;
};

class TOpglModelPicker;
extern TOpglModelPicker* OpglModelPicker;

class TOpglModelPicker : public TAbstractOpglModelPicker, public TService<TOpglModelPicker, &OpglModelPicker> {
  RV_SERVICE(TOpglModelPicker, OpglModelPicker)

 public:
  static constexpr const char* UnitName = "OpglModelPick";

  // aPickViewPortXY in GL window coordinates (origin bottom left). aView is the view of the last render;
  // the model-view matrix must be the one it left, and a GL context must be current. Every pick leaves
  // GL in render mode with matrices, viewport, polygon mode and culling as they were. A face whose index
  // lies outside its array raises ERangeError before anything is picked.

  // Positions of all drawn models under the point (not empty, hidden or deleted), nearest first; false
  // (empty) when none. A face counts as the painter's passes draw it (FacePassOf): not when its material's
  // alpha is above 1.
  bool PickModels(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                  const TGLView& aView, TIntegers& PickedModelIDs);
  // The nearest model, -1 when none.
  bool PickOneModel(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                    const TGLView& aView, int32_t& PickModelId);
  // All faces under the point (hidden models' faces too), nearest first.
  bool PickFaces(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                 const TGLView& aView, TModelFaceIDs& PickedModelFaceIDs);
  // The nearest face, both -1 when none.
  bool PickFace(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                const TGLView& aView, int32_t& vModelID, int32_t& vFaceID);
  // The hits behind PickModels and PickFaces with their depths, nearest first; empty when none.
  void PickModelHits(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                     const TGLView& aView, TPickHits& Hits);
  void PickFaceHits(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                    const TGLView& aView, TPickHits& Hits);

  // The selection-mode reference the computed picks are compared with: the same answers through a
  // GL_SELECT pass of RenderPickModels or RenderPickFaces. Same conditions as the picks above.
  bool SelectModels(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                    const TGLView& aView, TIntegers& PickedModelIDs);
  bool SelectFaces(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                   const TGLView& aView, TModelFaceIDs& PickedModelFaceIDs);
  void SelectModelHits(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                       const TGLView& aView, TPickHits& Hits);
  void SelectFaceHits(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                      const TGLView& aView, TPickHits& Hits);

  // Draws the models for a selection pass (aRenderMode GL_SELECT: names loaded, pick projection) or
  // plainly with the matrices as they stand (any other mode).
  void RenderPickModels(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                        const TGLView& aView, uint16_t aRenderMode);
  // The same with every face of every model under its own name.
  void RenderPickFaces(const T3dModels& aModels, const TGLMaterials& aMaterials, const TPoint& aPickViewPortXY,
                       const TGLView& aView, uint16_t aRenderMode);

 private:
  TOpglModelPicker() = default;
  ~TOpglModelPicker() override = default;
};

void OpglModelPickStartup();
void OpglModelPickShutdown();
