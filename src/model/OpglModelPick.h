#pragma once
// The model picker: which models, or which faces of which models, lie under a window pixel, nearest
// first, through GL selection mode. The scene is drawn again through a pick window of a hundredth of a
// pixel around the point, in the view's own projection (orthographic views too).
//
// Faces are named by two names per hit, the model's position pushed and the face's position loaded,
// so models of any face count pick right. The hit buffer grows (and the pass is repeated) until every
// hit fits.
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

// The selection buffer of the picks; 256 values to start, grown by the picker when a pick needs more.
// The picker installs it (glSelectBuffer) before every selection pass.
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
  // the model-view matrix must be the one it left. Every pick leaves GL in render mode with projection,
  // viewport, polygon mode and culling as they were. A face whose index lies outside its array raises
  // ERangeError before the selection pass starts.

  // Positions of all drawn models under the point, nearest first; false (empty) when none.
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
