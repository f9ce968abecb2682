#pragma once
// The raster reality view: a developer's window that shows a picture as a relief model (0.5 mm a
// pixel, 2 mm of relief on a 2 mm base, smoothness 5, dark parts raised) in a square view of its own,
// under white lights switched on at random. It keeps its own models, materials and camera; its view
// draws with the program's one render context on its own surface, clears it and presents each frame.
// The lights it changes are the lighting service's: their colours and switches go back when it closes.
// Its title takes the chosen language as it is made (gui/GuiForms.h).
#include <QDialog>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>

#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTypeDefine.h"

class TBitmap;
class TGLPaintBoxWidget;

class TRasRealityViewForm : public QDialog {
  Q_OBJECT

 public:
  // The relief parameters of the view.
  static constexpr float Res_mmPerPxl = 0.5f;
  static constexpr float HeightZ_mm = 2.0f;
  static constexpr float BaseThickness_mm = 2.0f;
  static constexpr int32_t AvgNearPxls = 5;
  static constexpr bool RaiseBlackPart = true;

  // Builds a relief of aBmp into the lists; true when one was appended (RasterToModel's contract).
  using TReliefBuilder = std::function<bool(TBitmap* aBmp, T3dModels& aModels, TGLMaterials& aMaterials,
                                            TBitmap* textureBmp, float aRes_mmPerPxl, float aHeightZ_mm,
                                            float baseThickness_mm, int32_t avgNearPxls, bool blRaiseBlackPart)>;

  // aContextOwner: the view whose render context this view draws with (it must outlive this form);
  // without one nothing is drawn.
  explicit TRasRealityViewForm(QWidget* aOwner = nullptr, TGLPaintBoxWidget* aContextOwner = nullptr);
  ~TRasRealityViewForm() override;

  const TBitmap* ActBitmap() const { return FActBitmap.get(); }
  // Copies aBmp, makes the form a square of the screen's smaller side and appends its relief; a null
  // or empty picture changes nothing.
  void SetActBitmap(const TBitmap* aBmp);
  // Frames the models' box and sets the mouse-navigation step to a fifth of its largest side.
  void DoHome();

  // The screen the square is measured on (the primary screen's size until set).
  void SetScreenSize(QSize aSize) { FScreenSize = aSize; }
  // Replaces the relief builder (the model service's RasterToModel until set).
  void SetReliefBuilder(TReliefBuilder aBuilder) { FReliefBuilder = std::move(aBuilder); }

  const T3dModels& Models() const { return FModels; }
  const TGLMaterials& Materials() const { return FMaterials; }
  const TGLView& View() const { return FGLView; }
  TGLPaintBoxWidget* PaintBoxWidget() const { return GLPaintBox1; }
  // Frames drawn and presented so far.
  int64_t FrameCount() const { return FFrameCount; }
  float ActModelsWidth() const { return FActModelsWidth; }
  float ActModelsHeight() const { return FActModelsHeight; }
  float ActModelsDepth() const { return FActModelsDepth; }

 protected:
  void showEvent(QShowEvent* aEvent) override;
  void changeEvent(QEvent* aEvent) override;
  void done(int aResult) override;

 private:
  void FormShow();
  void FormActivate();
  void GLPaintBox1Render();
  void RenderModels();
  void RestoreLights();
  void ReleaseObjects();
  bool MakeCurrent();

  TGLPaintBoxWidget* GLPaintBox1 = nullptr;
  TGLPaintBoxWidget* FContextOwner = nullptr;
  T3dModels FModels;
  TGLMaterials FMaterials;
  TShowModes FModelShowModes;
  std::unique_ptr<TBitmap> FActBitmap;
  float FActModelsMinX = 0, FActModelsMinY = 0, FActModelsMinZ = 0;
  float FActModelsMaxX = 0, FActModelsMaxY = 0, FActModelsMaxZ = 0;
  float FActModelsWidth = 0, FActModelsHeight = 0, FActModelsDepth = 0;
  TGLView FGLView{};
  QSize FScreenSize;
  TReliefBuilder FReliefBuilder;
  TGLLights FSavedLights;
  bool FLightsSaved = false;
  bool FShown = false;
  int64_t FFrameCount = 0;
};
