/*
 * Builds a relief model from a copied picture and shows it in a dialog that borrows another view's
 * render context. SetActBitmap passes the picture to the relief builder, which fills the model and
 * material lists; DoHome then measures them, places the camera and draws. The first show attaches
 * the shared context, saves the lights and whitens them; closing or destroying the form puts them
 * back. Each paint saves and restores the GL state around the frame, because the context's owner
 * goes on drawing with it.
 */
#include "gui/RasRealityView.h"

#include <GL/gl.h>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "gui/GLPaintBoxWidget.h"
#include "gui/MscLanguageTranslate.h"
#include "model/OpglModelPaint.h"
#include "platform/Bitmap.h"
#include "platform/UiServices.h"
#include "raster/RastManage.h"
#include "scene/OpglCamera.h"
#include "scene/OpglLight.h"
#include "scene/OpglManage.h"
#include "scene/OpglUtility.h"

namespace {

constexpr int kDesignWidth = 794;
constexpr int kDesignHeight = 521;
constexpr float kFovDegree = 58;
constexpr TGLColor kWhiteLight{{1, 1, 1, 0.5f}};

}  // namespace

TRasRealityViewForm::TRasRealityViewForm(QWidget* aOwner, TGLPaintBoxWidget* aContextOwner)
    : QDialog(aOwner), FContextOwner(aContextOwner), FActBitmap(std::make_unique<TBitmap>()) {
  setObjectName("RasRealityViewForm");
  setWindowTitle("Raster Reality View");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  GLPaintBox1 = new TGLPaintBoxWidget(this);
  GLPaintBox1->setObjectName("GLPaintBox1");
  layout->addWidget(GLPaintBox1);
  resize(kDesignWidth, kDesignHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Without a primary screen the size stays invalid, and SetActBitmap then leaves the form's
    // size alone.
    FScreenSize = screen->size();
    move(screen->geometry().center() - rect().center());
  }
  FModelShowModes = TShowModes{asTransparent, asOpaque, asTextured, asPerPixelShade};
  // The default builder looks up the model manager at each call, not when the form is made, and
  // takes its arguments in the order SetActBitmap passes them.
  FReliefBuilder = [](TBitmap* aBmp, T3dModels& aModels, TGLMaterials& aMaterials, TBitmap* textureBmp,
                      float aRes_mmPerPxl, float aHeightZ_mm, float baseThickness_mm, int32_t avgNearPxls,
                      bool blRaiseBlackPart) {
    return OpglModelManager->RasterToModel(aBmp, aModels, aMaterials, textureBmp, aRes_mmPerPxl, aHeightZ_mm,
                                           baseThickness_mm, avgNearPxls, blRaiseBlackPart);
  };
  if (OpglCamerer != nullptr)
    OpglCamerer->InitialView(FGLView, pmPerspective, vsUser, Make3dPoint(20, 20, 20), Make3dPoint(0, 0, 0), 100);

  TGLPaintBox& box = GLPaintBox1->PaintBox();
  box.SetBackgroundColor(clBlack);
  box.OnRender = [this](TGLPaintBox*) { GLPaintBox1Render(); };
  box.OnMouseDown = [](TGLPaintBox*, TMouseButton, TShiftState, int32_t X, int32_t Y) { MouseDownView(X, Y); };
  // Dragging redraws only when MouseMoveView returns true; the wheel handler below redraws at
  // every step.
  box.OnMouseMove = [this](TGLPaintBox* aBox, TShiftState Shift, int32_t X, int32_t Y) {
    if (MouseMoveView(Shift, X, Y, FGLView)) aBox->Render();
  };
  box.OnMouseWheel = [this](TGLPaintBox* aBox, TShiftState, int32_t WheelDelta, TPoint) {
    MouseWheelView(WheelDelta, FGLView);
    aBox->Render();
  };
  if (MscLanguageTranslater != nullptr) MscLanguageTranslater->TranslateForm(this);
}

TRasRealityViewForm::~TRasRealityViewForm() {
  // Covers a form destroyed without being closed; after done() it finds nothing left to restore.
  RestoreLights();
  // Textures and lists go while the context is current; then the owner's surface takes it back.
  MakeCurrent();
  ReleaseObjects();
  // The paint box is a child widget and is destroyed after this body, so its handler must no
  // longer reach into the form.
  GLPaintBox1->PaintBox().OnRender = nullptr;
  if (FContextOwner != nullptr && FContextOwner->HasRenderContext()) FContextOwner->MakeCurrent();
}

// Needs the context current, because the models and materials may own GL objects. The managers are
// called only for lists that hold something.
void TRasRealityViewForm::ReleaseObjects() {
  FActBitmap.reset();
  if (!FModels.empty()) OpglModelManager->ReleaseModels(FModels);
  if (!FMaterials.empty()) OpglMaterialManager->ReleaseMaterials(FMaterials, true);
}

// False when the view has no context yet or cannot make it current; callers then skip their GL
// work.
bool TRasRealityViewForm::MakeCurrent() { return GLPaintBox1->HasRenderContext() && GLPaintBox1->MakeCurrent(); }

void TRasRealityViewForm::SetActBitmap(const TBitmap* aBmp) {
  if (aBmp == nullptr || aBmp->Empty()) return;
  // The form works on its own copy, so the relief does not depend on how long the caller keeps the
  // picture.
  RastManager->CopyTBitmap(aBmp, FActBitmap.get());
  const int side = std::min(FScreenSize.width(), FScreenSize.height());
  if (side > 0) {
    resize(width(), side);
    resize(side, side);
    // A square of the screen's side only fits when it starts at the screen's edge.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // On a 1920 x 1080 screen at the origin the side is 1080: left becomes 959 - 540 = 419,
      // while top would be 539 - 540 = -1 and is held at 0.
      const QRect area = screen->geometry();
      move(std::max(area.left(), area.center().x() - side / 2), std::max(area.top(), area.center().y() - side / 2));
    }
  }
  // New reliefs join those already in the lists, so DoHome frames all of them together. When the
  // builder returns false, the camera stays where it was.
  if (FReliefBuilder(FActBitmap.get(), FModels, FMaterials, nullptr, Res_mmPerPxl, HeightZ_mm, BaseThickness_mm,
                     AvgNearPxls, RaiseBlackPart))
    DoHome();
}

// With no models the last measured sizes stay and nothing is drawn. A box of 100 x 50 x 4 gives a
// largest side of 100, so a mouse step of 20 and 400 for each of the three RefreshView distances.
void TRasRealityViewForm::DoHome() {
  if (!FModels.empty()) {
    OpglModelManager->GetModelsMinMax(FModels, FActModelsMinX, FActModelsMinY, FActModelsMinZ, FActModelsMaxX,
                                      FActModelsMaxY, FActModelsMaxZ);
    FActModelsWidth = FActModelsMaxX - FActModelsMinX;
    FActModelsHeight = FActModelsMaxY - FActModelsMinY;
    FActModelsDepth = FActModelsMaxZ - FActModelsMinZ;
  }
  const float largest = std::max({FActModelsWidth, FActModelsHeight, FActModelsDepth});
  MouseMoveStep = largest / 5;
  if (FModels.empty()) return;
  // The camera looks at the box from where it fills the view, with room behind it.
  FGLView.FovDegree = kFovDegree;
  OpglCamerer->Home(FGLView, FActModelsMinX, FActModelsMinY, FActModelsMinZ, FActModelsMaxX, FActModelsMaxY,
                    FActModelsMaxZ);
  OpglCamerer->RefreshView(FGLView, 4 * largest, 4 * largest, 4 * largest);
  GLPaintBox1->PaintBox().Render();
}

void TRasRealityViewForm::showEvent(QShowEvent* aEvent) {
  QDialog::showEvent(aEvent);
  // Qt sends a show event each time the form appears; the setup belongs to the first one.
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TRasRealityViewForm::FormShow() {
  // Sharing comes first, since MakeCurrent fails while the paint box has no context.
  if (FContextOwner != nullptr && FContextOwner->HasRenderContext()) GLPaintBox1->ShareRenderContext(*FContextOwner);
  if (MakeCurrent()) {
    // The copy must be taken before the colours change below. FLightsSaved is set only on this
    // path, so RestoreLights never writes back lights that were not saved.
    FSavedLights = OpglLighter->Lights();
    FLightsSaved = true;
    const int32_t count = std::min<int32_t>(OpglLighter->LightNum(), static_cast<int32_t>(FSavedLights.size()));
    for (int32_t i = 0; i < count; ++i) OpglLighter->SetLightDiffuseColor(i, kWhiteLight);
    OpglLighter->RandomLightOn();
  }
  GLPaintBox1->PaintBox().Resize();
}

void TRasRealityViewForm::changeEvent(QEvent* aEvent) {
  QDialog::changeEvent(aEvent);
  // This event comes on losing activation as well as gaining it; only gaining it counts, and only
  // once FormShow has run.
  if (aEvent->type() == QEvent::ActivationChange && isActiveWindow() && FShown) FormActivate();
}

void TRasRealityViewForm::FormActivate() { GLPaintBox1->PaintBox().Resize(); }

// Accepting and rejecting the dialog both end here. The lights go back before the base class hides
// the form, while its surface can still be made current.
void TRasRealityViewForm::done(int aResult) {
  RestoreLights();
  QDialog::done(aResult);
}

void TRasRealityViewForm::RestoreLights() {
  if (!FLightsSaved) return;
  // Cleared first, so the lights are put back at most once although both done() and the destructor
  // call this.
  FLightsSaved = false;
  if (!MakeCurrent()) return;
  // Positions keep moving with the main window; colours and switches are what this view changed.
  const int32_t count =
      std::min(static_cast<int32_t>(FSavedLights.size()), static_cast<int32_t>(OpglLighter->Lights().size()));
  for (int32_t i = 0; i < count; ++i) {
    OpglLighter->SetLightDiffuseColor(i, FSavedLights[static_cast<size_t>(i)].DiffuseColor);
    OpglLighter->SetLightEnabled(i, FSavedLights[static_cast<size_t>(i)].Enabled);
  }
}

void TRasRealityViewForm::GLPaintBox1Render() {
  if (!MakeCurrent()) return;
  const qreal ratio = GLPaintBox1->devicePixelRatioF();
  // The viewport is in device pixels while the widget's size is in logical ones: a width of 794 at
  // a ratio of 1.25 is 992.5, rounded to 993. The lower limit of 1 keeps a collapsed view from
  // giving a zero height.
  FGLView.PortLeft = 0;
  FGLView.PortBottom = 0;
  FGLView.PortWidth = std::max(1, static_cast<int32_t>(std::lround(GLPaintBox1->width() * ratio)));
  FGLView.PortHeight = std::max(1, static_cast<int32_t>(std::lround(GLPaintBox1->height() * ratio)));
  // The context is the main window's: its viewport, matrices and switches come back after the frame.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  // glPushAttrib does not save the matrix stacks, so both matrices are pushed separately. They are
  // popped before glPopAttrib, which brings back the caller's matrix mode last.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // An exception must not skip the pops below, or the shared context would keep this view's state
  // and its stacks would grow.
  try {
    glDisable(GL_SCISSOR_TEST);
    OpglCamerer->SetupProjection(FGLView);
    OpglCamerer->SetupModelView(FGLView);
    OpglManager->ClearAllCanvas(clBlack);
    OpglLighter->PositionAllLights();
    RenderModels();
    GLPaintBox1->SwapBuffers();
    // Reached only after the frame was presented, so failed frames are not counted.
    ++FFrameCount;
  } catch (const std::exception&) {
    // A frame that fails shows black; the next paint tries again.
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}

void TRasRealityViewForm::RenderModels() {
  glPushMatrix();
  // The destructor pops the matrix even when drawing throws; otherwise the pops in
  // GLPaintBox1Render would restore the wrong level.
  struct TRestore {
    ~TRestore() { glPopMatrix(); }
  } restore;
  OpglModelPainter->DrawModelsInPasses(FModels, FMaterials, FModelShowModes);
}
