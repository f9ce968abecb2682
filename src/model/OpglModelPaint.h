#pragma once
// The model painter: draws the scene's triangle-mesh models into the current GL context in an opaque
// pass (material alpha exactly 1) and a transparent pass (alpha below 1 or not a number), and a white
// wire box around every selected model. DrawModelsInPasses draws the two passes with blending and depth
// writes switched between them; the painter restores the matrix stack and face culling it changes.
//
// Two ways draw the same picture. The walk sends every corner of every face in immediate mode, face by
// face, switching materials where they change; it is the reference, and what selection passes and
// display lists being compiled get. Otherwise a model is drawn from buffers the painter keeps per model
// and share group (OpglModelBuffer.h): the same faces in the same order per pass, the same material
// switches, and GL's current normal and texture coordinate left as the walk leaves them. The buffers
// follow the model's revision, so whatever changes a model's arrays or its faces' materials in place
// goes through EditModel (OpglModelManage.h).
//
// A model is checked before its first GL call: a material, vertex, normal or texture index outside its
// array raises ERangeError with nothing sent, so a bad model never leaves a glBegin open.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/OpglModelManage.h"
#include "platform/EnumSet.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

// The pass that draws a face of a material: the opaque pass takes alpha exactly 1, the transparent pass
// alpha below 1 or not a number, and neither takes alpha above 1 (only the one-pass DrawModel and face
// picks, which take every face). The painter's walk, its buffers and the model pick all ask here.
enum TFacePass : uint8_t { fpOpaque, fpTransparent, fpNone };
TFacePass FacePassOf(const TGLMaterial& aMaterial);

// Blending and depth writes for a pass, as the painter's passes draw (and the material dialog's preview
// after them): the opaque pass without blending and writing depths, the transparent pass blending and
// leaving the depths alone, so that what lies behind a transparent face still shows. Select(fpNone)
// changes nothing. Both come back as they were when the object ends, also by an exception. Needs the
// render context current and the scene's OpglManager.
class TFacePassState {
 public:
  TFacePassState();
  ~TFacePassState();
  TFacePassState(const TFacePassState&) = delete;
  TFacePassState& operator=(const TFacePassState&) = delete;
  void Select(TFacePass aPass);

 private:
  bool FBlend, FDepthWritable;
};

enum TShowMode : uint8_t { asTransparent, asOpaque, asTextured, asPerPixelShade };
using TShowModes = TEnumSet<TShowMode>;  // bit values 1, 2, 4, 8

class TModelBufferStore;
class TModelSplitDrawer;

class TAbstractOpglModelPainter {
 protected:
  virtual ~TAbstractOpglModelPainter() = default;
};

class TOpglModelPainter;
extern TOpglModelPainter* OpglModelPainter;

class TOpglModelPainter : public TAbstractOpglModelPainter, public TService<TOpglModelPainter, &OpglModelPainter> {
  RV_SERVICE(TOpglModelPainter, OpglModelPainter)

 public:
  static constexpr const char* UnitName = "OpglModelPaint";

  // Every model by show modes, then the wire box of each selected one (hidden or not).
  void DrawModels(const T3dModels& aModels, const TGLMaterials& aMaterials, TShowModes aShowModes);
  // The opaque pass (aShowModes without asTransparent) with blending off and depth writes on, then the
  // transparent pass (without asOpaque) with blending on and depth writes off, so that what lies behind a
  // transparent face still shows. Blending and depth writes come back as they were, also when a pass throws.
  void DrawModelsInPasses(const T3dModels& aModels, const TGLMaterials& aMaterials, TShowModes aShowModes);
  // Every model in one pass with textures and normals; no boxes.
  void DrawModels(const T3dModels& aModels, const TGLMaterials& aMaterials);
  // Nothing for an empty, hidden or deleted model or empty show modes.
  void DrawModel(const T3DModel& aModel, const TGLMaterials& aMaterials, TShowModes aShowModes);
  void DrawModel(const T3DModel& aModel, const TGLMaterials& aMaterials);
  // Colour (1, 1, 1, 0.5), no colour material, then the material (with AllTransparentAlpha while
  // AllTransparent is set).
  void SelectMaterial(const TGLMaterial& mat, bool ShowTexture);
  void SelectMaterial(const TGLMaterial& mat) { SelectMaterial(mat, true); }
  // The axis-aligned box between two corners (any order); AllTransparent does not apply.
  void DrawCube(const T3dPoint& minPt, const T3dPoint& maxPt, const TGLMaterial& aMaterial, float aAlpha,
                uint16_t aPolygonMode);
  // The same box placed by Position and the rotations about X, Y and Z, as a csLocal model is.
  void DrawCube(const T3dPoint& minPt, const T3dPoint& maxPt, float RotX, float RotY, float RotZ,
                const T3dPoint& Position, const TGLMaterial& aMaterial, float aAlpha, uint16_t aPolygonMode);

  // Face aFace of aModel (placed by the caller with PlaceModel, as its draw placed it) in solid
  // aColor over the face as drawn: pulled towards the eye by its depth slope (polygon offset) and
  // passing the depth test where it equals the face, so that it shows whole at any angle and scale,
  // never through what lies in front. Unlit and untextured; every state comes back as it was. False,
  // nothing drawn, for a face that is not there or names a vertex the model lacks.
  bool DrawFaceHighlight(const T3DModel& aModel, int32_t aFace, const TGLColor& aColor) const;

  bool EnableMultiTexture() const { return FEnableMultiTexture; }
  // Kept only when the texture service supports multi-texturing.
  void SetEnableMultiTexture(bool aValue);
  bool AllTransparent = false;
  float AllTransparentAlpha = 0;
  // False: every model is walked (the reference the tests compare with); RV_MODEL_BUFFERS=0 in the
  // environment starts it false.
  bool UseBuffers = true;
  // Every draw from buffers first compares a digest of the model's arrays with the buffers' and stops
  // the program on a change its revision did not announce, and every split pass checks that material
  // selections change only what its helpers copy. Tests turn it on (also through the environment:
  // RV_CHECK_MODEL_BUFFERS=1).
  bool CheckBuffers() const;
  void SetCheckBuffers(bool aValue);
  // Bytes the buffers of all models hold.
  size_t BufferBytes() const;
  // Splits big opaque passes over helper contexts where the pixels stay the same (its switches).
  TModelSplitDrawer& SplitDrawer() { return *FSplit; }
  // The buffers it keeps per model (for tests: counts and refusals).
  TModelBufferStore& BufferStore() { return *FBuffers; }

  // Raises ERangeError when a face names a material, vertex, normal or texture coordinate outside its
  // array, or the model has vertices but no faces. The painter and the picker call it before drawing.
  void CheckModel(const T3DModel& aModel, const TGLMaterials& aMaterials) const;
  // Multiplies the model-view matrix by a csLocal model's placement: its vertices turned about Z, Y and
  // then X (degrees), then moved by Position; nothing for a csWorld model. For the painter and the picker.
  void PlaceModel(const T3DModel& aModel) const;
  // Sends corner j of a face: normal (when aNormals and the model has them), texture coordinate(s),
  // vertex. For the painter and the picker; inside glBegin.
  void SendCorner(const T3DModel& aModel, const TTriangle& aFace, int j, bool aNormals) const;

 private:
  TOpglModelPainter();
  ~TOpglModelPainter() override;

  struct TFacePasses {
    bool All, Opaque, Transparent;  // All: one walk over every face whatever its alpha
  };
  // False (nothing to draw) for an empty, hidden or deleted model; a bad index raises first.
  bool Drawable(const T3DModel& aModel, const TGLMaterials& aMaterials);
  void DrawFaces(const T3DModel& aModel, const TGLMaterials& aMaterials, TFacePasses aPasses, bool aShowTexture,
                 bool aNormals);
  // False when the model is to be walked instead.
  bool DrawBuffered(const T3DModel& aModel, const TGLMaterials& aMaterials, TFacePasses aPasses, bool aShowTexture,
                    bool aNormals);

  // Texture coordinates go to units 0 and 1 (enabled and the driver offers multitexture), else to unit 0.
  bool MultiTextureCoords() const;

  bool FEnableMultiTexture = true;
  std::unique_ptr<TModelBufferStore> FBuffers;
  std::unique_ptr<TModelSplitDrawer> FSplit;
};

void OpglModelPaintStartup();
void OpglModelPaintShutdown();
