// Navigation: mouse, wheel and keys, the camera commands, framing and resets, view sides and
// projections, and the conversions between control, window and scene points.
// Tests: tests/app/MainFormTest.cpp tests/app/xvfb/MainWindowSmokeTest.cpp tests/app/xvfb/FrameLightingTest.cpp
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/MainForm.h"
#include "app/MainFormMessages.h"
#include "app/StatusPanels.h"
#include "gui/GLPaintBoxWidget.h"
#include "platform/Format.h"
#include "scene/OpglCamera.h"
#include "scene/OpglUtility.h"

namespace {

// Input handlers change one shared view, GLView, largely through OpglCamerer, then call
// SyncEyeView and usually redraw. Qt keys and modifiers become numeric codes and shift states,
// which FormKeyDown maps to the Do commands, while one shortcut table feeds the help texts. The
// length of a move comes from the home box, which Home1Click and HomeModel1Click fill before
// DoHome places the camera. Zooming and homing also rebuild the projection when a render context
// is current, with the depth planes fitted first. Cursor positions become scaled, bottom-up
// viewport points before they become scene points.
constexpr uint16_t kKeyEscape = 27;
constexpr uint16_t kKeySpace = 32;
constexpr uint16_t kKeyPageUp = 33;
constexpr uint16_t kKeyPageDown = 34;
constexpr uint16_t kKeyLeft = 37;
constexpr uint16_t kKeyUp = 38;
constexpr uint16_t kKeyRight = 39;
constexpr uint16_t kKeyDown = 40;

}  // namespace

// Gives the 16-bit codes FormKeyDown switches on. Qt's values for Escape, the arrows and the
// paging keys do not fit 16 bits, so they need the table and cannot simply be cast. A key without
// a code gives 0. That includes "(", whose character value 40 would otherwise be taken for the
// Down key.
uint16_t KeyCodeOf(const QKeyEvent& aEvent) {
  const int key = aEvent.key();
  switch (key) {
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_PageUp: return kKeyPageUp;
    case Qt::Key_PageDown: return kKeyPageDown;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    default: break;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + (key - Qt::Key_0));
  // F1 gives 112 and F5 gives 116; the codes rely on Qt numbering F1 to F12 without gaps.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<uint16_t>(112 + (key - Qt::Key_F1));
  return 0;
}

// Modifiers other than Shift, Alt and Ctrl are dropped, so a key pressed with one of those alone
// looks unmodified.
TShiftState ShiftStateOf(Qt::KeyboardModifiers aModifiers) {
  TShiftState s;
  if (aModifiers & Qt::ShiftModifier) s.Include(ssShift);
  if (aModifiers & Qt::AltModifier) s.Include(ssAlt);
  if (aModifiers & Qt::ControlModifier) s.Include(ssCtrl);
  return s;
}

namespace {

// What FormKeyDown and the view's mouse handling do; keep the two in step.
struct TShortcutRow {
  // The code as KeyCodeOf returns it, or 0 for a mouse action, which has no key.
  uint16_t Key;
  // Message ids, not texts, so that the same row can serve both the English list and the one built
  // through Msg.
  TMsg Name, Action;
};
// The order here is the order of both ShortcutKeys and ShortcutListText.
constexpr TShortcutRow kShortcuts[] = {
    {kKeyEscape, TMsg::KeyEsc, TMsg::KeyEscDoes},
    {kKeySpace, TMsg::KeySpace, TMsg::KeySpaceDoes},
    {kKeyLeft, TMsg::KeyLeft, TMsg::KeyLeftDoes},
    {kKeyRight, TMsg::KeyRight, TMsg::KeyRightDoes},
    {kKeyUp, TMsg::KeyUp, TMsg::KeyUpDoes},
    {kKeyDown, TMsg::KeyDown, TMsg::KeyDownDoes},
    {kKeyPageUp, TMsg::KeyPageUp, TMsg::KeyPageUpDoes},
    {kKeyPageDown, TMsg::KeyPageDown, TMsg::KeyPageDownDoes},
    {0, TMsg::MouseLeftDrag, TMsg::MouseLeftDragDoes},
    {0, TMsg::MouseRightDrag, TMsg::MouseRightDragDoes},
    {0, TMsg::MouseMiddleDrag, TMsg::MouseMiddleDragDoes},
    {0, TMsg::MouseLeftClick, TMsg::MouseLeftClickDoes},
};

// The id is used as an index, so the message table must keep the order of TMsg; an id past its end
// makes at() throw.
const char* EnglishOf(TMsg aId) { return MainFormMessages().at(static_cast<size_t>(aId)).English; }

}  // namespace

// The list is built on the first call and kept for the rest of the run, so the returned reference
// stays valid. Its texts are the English ones.
const std::vector<TShortcutKey>& ShortcutKeys() {
  static const std::vector<TShortcutKey> keys = [] {
    std::vector<TShortcutKey> out;
    for (const TShortcutRow& r : kShortcuts) out.push_back({r.Key, EnglishOf(r.Name), EnglishOf(r.Action)});
    return out;
  }();
  return keys;
}

// Built afresh on each call. The title's newline and the one that starts each row leave a blank
// line under the title, and the text ends without a newline.
std::string ShortcutListText() {
  std::string text = Msg(TMsg::ShortcutsTitle) + "\n";
  for (const TShortcutRow& r : kShortcuts) text += "\n" + Msg(r.Name) + ": " + Msg(r.Action);
  return text;
}

// ============================================================================ mouse and wheel

void TMainForm::GLPaintBox1MouseDown(TMouseButton /*Button*/, TShiftState /*Shift*/, int32_t X, int32_t Y) {
  FocusSettingsEdit();
  MouseDownView(X, Y);
}

void TMainForm::GLPaintBox1MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // With mouse operation off, MouseMoveView is not called at all, so the view stays put while the
  // cursor figures below still follow the pointer.
  if (EnableMouseOperation() && MouseMoveView(Shift, X, Y, GLView())) SyncEyeView();
  TMainFormState& state = MainFormState();
  try {
    state.CursorViewPort = ClientToAbsoluteViewPort(TPoint{X, Y});
    // Without a current context the world figures keep their last values, and the status text
    // shows those beside the new pixel position.
    if (RenderContextCurrent())
      OpglCamerer->ViewPortToWorldXYZ(state.CursorViewPort.X, state.CursorViewPort.Y, state.CursorWorldX,
                                      state.CursorWorldY, state.CursorWorldZ);
    // The point's figures show whole; the pixel positions before them give way.
    SetStatusText(0, Format("Pb(%d,%d), vp(%d,%d), ", {X, Y, state.CursorViewPort.X, state.CursorViewPort.Y}),
                  "3D" + PointText(state.CursorWorldX, state.CursorWorldY, state.CursorWorldZ));
  } catch (const std::exception&) {
    SetStatusText(0, Msg(TMsg::CursorPointUnknown));
  }
}

void TMainForm::WheelZoom(TShiftState /*Shift*/, int32_t WheelDelta, TPoint /*MousePos*/) {
  MouseWheelView(WheelDelta, GLView());
  SyncEyeView();
  Render();
}

void TMainForm::UpdateActModelsMinMax() {
  // Without models the earlier bounds and mouse step stay as they are; FitViewPlanes makes the
  // same test before it reads the bounds.
  if (FModels.empty()) return;
  OpglModelManager->GetModelsMinMax(FModels, FActModelsMinX, FActModelsMinY, FActModelsMinZ, FActModelsMaxX,
                                    FActModelsMaxY, FActModelsMaxZ);
  FActModelsWidth = FActModelsMaxX - FActModelsMinX;
  FActModelsHeight = FActModelsMaxY - FActModelsMinY;
  FActModelsDepth = FActModelsMaxZ - FActModelsMinZ;
  // A fifth of the longest side, so dragging suits the size of the scene: models spanning 10 by 4
  // by 2 give a step of 2.
  MouseMoveStep = std::max({FActModelsWidth, FActModelsHeight, FActModelsDepth}) / 5;
}

void TMainForm::FocusSettingsEdit() {
  // Clicking in the view calls this too; with the panel or edInterval hidden, the focus is left
  // where it was.
  if (pnlSetting->isVisible() && edInterval->isVisible()) edFocus->setFocus();
}

// ============================================================================ keys

void TMainForm::FormKeyDown(uint16_t& Key, TShiftState Shift) {
  PaintBox().KeyDown(this, Key, Shift);
  TMainFormState& state = MainFormState();
  const std::string code = DeveloperKeyCode;
  switch (Key) {
    case kKeyEscape:
      // Escape drops the current work mode and developer mode, and sets both active ids to -1,
      // which HomeModel1Click reads as no model.
      SetWorkFlag(gwNone);
      state.DeveloperFlag = 0;
      SetActModelID(-1);
      SetActFaceID(-1);
      Render();
      break;
    case kKeySpace:
      ckbxRotate->setChecked(!ckbxRotate->isChecked());
      if (ckbxRotate->isChecked()) SetViewSide(vsUser);
      // The low bit is set whether rotation was just switched on or off; the check box decides if
      // it runs, and pmViewSidePopup tests both.
      state.RotateSwitches |= 1;
      break;
    case kKeyPageUp: DoUp(); break;
    case kKeyPageDown: DoDown(); break;
    case kKeyLeft: DoLeft(); break;
    case kKeyUp: DoMoveIn(); break;
    case kKeyRight: DoRight(); break;
    case kKeyDown: DoMoveOut(); break;
    default:
      // Characters of the code are collected only while Ctrl is held, and a key outside the code
      // starts the sequence again. The limit of 128 keeps the cast to char within ASCII.
      if (Key < 128 && code.find(static_cast<char>(Key)) != std::string::npos) {
        if (Shift.Contains(ssCtrl)) state.KeyBuffer += static_cast<char>(Key);
      } else {
        state.KeyBuffer.clear();
      }
      break;
  }
  if (Shift.Contains(ssCtrl)) {
    std::string upper = state.KeyBuffer;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // Only the typed text is put in capitals, so the code itself must be in capitals to match.
    // Were it "AB", Ctrl+A would leave "A" and Ctrl+B would complete it and flip the flag.
    if (upper == code) {
      state.DeveloperFlag = state.DeveloperFlag == 1 ? 0 : 1;
      SyncControls();
    }
  } else {
    // A key pressed without Ctrl breaks the sequence, so the whole code has to be typed with Ctrl
    // down.
    state.KeyBuffer.clear();
  }
}

// ============================================================================ camera commands

namespace {

// A fifth of the home box's side; without a box (no models yet) a tenth of the eye's distance, so that
// the moves still move.
float Step(float aMin, float aMax, const TGLView& aView) {
  // The absolute value keeps the step positive even if the two bounds come in reverse order.
  const float side = std::fabs(aMax - aMin);
  if (side > 0) return side / 5;
  const float dx = aView.EyePoint.X - aView.ViewPoint.X, dy = aView.EyePoint.Y - aView.ViewPoint.Y,
              dz = aView.EyePoint.Z - aView.ViewPoint.Z;
  // An eye 50 away from its target steps by 5. At a distance of 4 the tenth would be 0.4, so the
  // floor raises it to 1 and the camera still moves when eye and target coincide.
  return std::max(std::sqrt(dx * dx + dy * dy + dz * dz) / 10, 1.0f);
}

}  // namespace

// The step follows the home box's X side, so a box 10 wide moves the camera by 2. After homing a
// single model the steps shrink or grow with that model.
void TMainForm::DoLeft() {
  OpglCamerer->MoveLeftward(GLView(), Step(HomeMinMax().MinX(), HomeMinMax().MaxX(), GLView()));
  SyncEyeView();
  Render();
}

void TMainForm::DoRight() {
  OpglCamerer->MoveRightward(GLView(), Step(HomeMinMax().MinX(), HomeMinMax().MaxX(), GLView()));
  SyncEyeView();
  Render();
}

void TMainForm::DoUp() {
  OpglCamerer->MoveUpward(GLView(), Step(HomeMinMax().MinY(), HomeMinMax().MaxY(), GLView()));
  SyncEyeView();
  Render();
}

void TMainForm::DoDown() {
  OpglCamerer->MoveDownward(GLView(), Step(HomeMinMax().MinY(), HomeMinMax().MaxY(), GLView()));
  SyncEyeView();
  Render();
}

// Moving in and out is measured by the box's X side, as for left and right; the Z side serves
// DoBackward and DoForeward.
void TMainForm::DoMoveIn() {
  OpglCamerer->MoveIn(GLView(), Step(HomeMinMax().MinX(), HomeMinMax().MaxX(), GLView()));
  SyncEyeView();
  Render();
}

void TMainForm::DoMoveOut() {
  OpglCamerer->MoveOut(GLView(), Step(HomeMinMax().MinX(), HomeMinMax().MaxX(), GLView()));
  SyncEyeView();
  Render();
}

void TMainForm::DoBackward() {
  OpglCamerer->MoveBackward(GLView(), Step(HomeMinMax().MinZ(), HomeMinMax().MaxZ(), GLView()));
  SyncEyeView();
  Render();
}

void TMainForm::DoForeward() {
  OpglCamerer->MoveForeward(GLView(), Step(HomeMinMax().MinZ(), HomeMinMax().MaxZ(), GLView()));
  SyncEyeView();
  if (RenderContextCurrent()) SetupViewProjection();
}

void TMainForm::DoRotateLeft() {
  OpglCamerer->RotateAlongY(GLView(), -5);
  SyncEyeView();
  Render();
}

void TMainForm::DoRotateRight() {
  OpglCamerer->RotateAlongY(GLView(), 5);
  SyncEyeView();
  Render();
}

// Tilting turns about the side normal instead of Y, and up and down differ only in the sign of the
// angle, as left and right do.
void TMainForm::DoRotateUp() {
  OpglCamerer->RotateAlongSideNormal(GLView(), -5);
  SyncEyeView();
  Render();
}

void TMainForm::DoRotateDown() {
  OpglCamerer->RotateAlongSideNormal(GLView(), 5);
  SyncEyeView();
  Render();
}

// Narrows the field of view and leaves the eye where it is. The sign of zoomDeg is ignored: from
// 58, both 5 and -5 give 53. The floor of 1 keeps the angle from reaching zero.
void TMainForm::DoZoomIn(float zoomDeg) {
  GLView().FovDegree = std::max(GLView().FovDegree - std::fabs(zoomDeg), 1.0f);
  SyncEyeView();
  if (RenderContextCurrent()) SetupViewProjection();
  Render();
}

// The counterpart of DoZoomIn, capped at 120 to stay well short of 180 degrees, where a
// perspective projection breaks down.
void TMainForm::DoZoomOut(float zoomDeg) {
  GLView().FovDegree = std::min(GLView().FovDegree + std::fabs(zoomDeg), 120.0f);
  SyncEyeView();
  if (RenderContextCurrent()) SetupViewProjection();
  Render();
}

void TMainForm::FitViewPlanes() {
  if (OpglCamerer == nullptr) return;
  // A model homed alone keeps the others in view.
  const TMinMax3D& home = HomeMinMax();
  // Copies are widened, so the home box itself, and the move steps taken from it, stay unchanged.
  float minX = home.MinX(), minY = home.MinY(), minZ = home.MinZ();
  float maxX = home.MaxX(), maxY = home.MaxY(), maxZ = home.MaxZ();
  // The model bounds are the ones UpdateActModelsMinMax last stored; they are not measured here. A
  // home box from 0 to 2 in X with models from -5 to 1 gives -5 to 2.
  if (!FModels.empty()) {
    minX = std::min(minX, FActModelsMinX);
    minY = std::min(minY, FActModelsMinY);
    minZ = std::min(minZ, FActModelsMinZ);
    maxX = std::max(maxX, FActModelsMaxX);
    maxY = std::max(maxY, FActModelsMaxY);
    maxZ = std::max(maxZ, FActModelsMaxZ);
  }
  OpglCamerer->FitDepthPlanes(GLView(), minX, minY, minZ, maxX, maxY, maxZ, VolumeR());
}

// The depth planes are fitted into GLView before the projection is built from it; in the other
// order the projection would use the previous planes. Callers check for a current render context,
// since only the camera is checked here.
void TMainForm::SetupViewProjection() {
  if (OpglCamerer == nullptr) return;
  FitViewPlanes();
  OpglCamerer->SetupProjection(GLView());
}

void TMainForm::DoHome() {
  // Undoes any zoom, and comes before Home so that the camera is placed with this angle already in
  // the view.
  GLView().FovDegree = 58;
  const TMinMax3D& b = HomeMinMax();
  OpglCamerer->Home(GLView(), b.MinX(), b.MinY(), b.MinZ(), b.MaxX(), b.MaxY(), b.MaxZ());
  SyncEyeView();
  if (RenderContextCurrent()) SetupViewProjection();
}

// ============================================================================ framing and resets

void TMainForm::Home1Click() {
  // Without models the home box stays as it is: a box of zero size would put the eye on the target.
  if (!FModels.empty()) {
    // The bounds are measured again first, so the home box follows the models as they are now.
    UpdateActModelsMinMax();
    HomeMinMax().SetMinX(FActModelsMinX);
    HomeMinMax().SetMinY(FActModelsMinY);
    HomeMinMax().SetMinZ(FActModelsMinZ);
    HomeMinMax().SetMaxX(FActModelsMaxX);
    HomeMinMax().SetMaxY(FActModelsMaxY);
    HomeMinMax().SetMaxZ(FActModelsMaxZ);
  }
  DoHome();
}

void TMainForm::HomeModel1Click() {
  // With three models the ids 0 to 2 pass; -1, meaning no active model, leaves the view alone.
  if (FModels.empty() || FActModelID < 0 || FActModelID > static_cast<int32_t>(FModels.size()) - 1) return;
  float minx, miny, minz, maxx, maxy, maxz;
  // Only the home box takes this model's bounds. The bounds of all models are kept, and
  // FitViewPlanes still needs them.
  OpglModelManager->GetModelMinMax(FModels[static_cast<size_t>(FActModelID)], minx, miny, minz, maxx, maxy, maxz);
  HomeMinMax().SetMinX(minx);
  HomeMinMax().SetMinY(miny);
  HomeMinMax().SetMinZ(minz);
  HomeMinMax().SetMaxX(maxx);
  HomeMinMax().SetMaxY(maxy);
  HomeMinMax().SetMaxZ(maxz);
  DoHome();
}

// The eye stays where it is and only the target moves to the origin, so the camera turns instead
// of travelling. Both points are handed to EyeView directly, without SyncEyeView.
void TMainForm::ResetToOrigin1Click() {
  EyeView().SetEyePoint(GLView().EyePoint);
  GLView().ViewPoint = Make3dPoint(0, 0, 0);
  EyeView().SetViewPoint(GLView().ViewPoint);
  if (RenderContextCurrent()) SetupViewProjection();
  Render();
}

void TMainForm::RestePositoin1Click() {
  if (FModels.empty()) return;
  // The reference matters: a copy would leave the models in FModels turned. Only the rotations are
  // cleared.
  for (T3DModel& m : FModels) {
    m.RotX = 0;
    m.RotY = 0;
    m.RotZ = 0;
  }
  Render();
}

// ============================================================================ view side and projection

void TMainForm::vsBottom1Click(int32_t aTag) {
  // The tag is cast to TViewSide, so only 0 to 6 are let through.
  if (aTag < 0 || aTag > 6) return;
  SetViewSide(static_cast<TViewSide>(aTag));
  // Rotation is switched off because it would turn the view away from the side just picked.
  ckbxRotate->setChecked(false);
  FocusSettingsEdit();
}

// Steps to the next side and returns to perspective, whatever projection was in use.
void TMainForm::tbViewSideClick() {
  SetViewSide(NextViewSide(ViewSide()));
  SetProjectionMode(pmPerspective);
}

void TMainForm::ViewSide1Click() {
  const int side = static_cast<int>(ViewSide());
  // The side serves as an index into the menu items, hence the range test; a value outside it
  // leaves the check marks alone.
  if (side >= 0 && side < 7) ViewSideItems[side]->setChecked(true);
}

void TMainForm::Perspective1Click(int32_t aTag) {
  // Tags 0 to 3 stand for the projection modes, matching the four items pmViewSidePopup marks.
  if (aTag < 0 || aTag > 3) return;
  SetProjectionMode(static_cast<TProjectionMode>(aTag));
  Render();
}

void TMainForm::pmViewSidePopup() {
  const int mode = static_cast<int>(ProjectionMode());
  if (mode >= 0 && mode < 4) ProjectionItems[mode]->setChecked(true);
  // Needs both the check box and the low bit: with RotateSwitches at 2 the item stays unchecked
  // even while the box is checked, with 3 it follows the box.
  AutoRotate1->setChecked(ckbxRotate->isChecked() && (MainFormState().RotateSwitches & 1) != 0);
}

void TMainForm::AutoRotate1Click() {
  ckbxRotate->setChecked(AutoRotate1->isChecked());
  // Switching off leaves the bit set, as the cleared check box is enough to unmark the item.
  if (ckbxRotate->isChecked()) MainFormState().RotateSwitches |= 1;
}

// ============================================================================ conversions

TPoint TMainForm::ClientToAbsoluteViewPort(const TPoint& aPoint) const {
  // The viewport is the view widget's own pixel area with its origin at the bottom left.
  const qreal ratio = GLPaintBox1->devicePixelRatioF();
  const auto x = static_cast<int32_t>(std::lround(aPoint.X * ratio));
  // Y is flipped before scaling because height() is in the same logical units as the point. In a
  // view 400 high at ratio 1.5, the point (10, 20) becomes (15, 570).
  const auto y = static_cast<int32_t>(std::lround((GLPaintBox1->height() - aPoint.Y) * ratio));
  return TPoint{x, y};
}

// Without a current context the result is (0, 0), which is also a valid viewport position, so
// callers that need to tell them apart must check the context themselves.
TPoint TMainForm::World3DToAbsoluteViewPort(const T3dPoint& aPoint) const {
  TPoint p{0, 0};
  if (RenderContextCurrent()) OpglCamerer->WorldToViewPortXY(aPoint.X, aPoint.Y, aPoint.Z, p.X, p.Y);
  return p;
}

TPoint TMainForm::World3DToRelativeViewPort(const T3dPoint& aPoint) const {
  TPoint p = World3DToAbsoluteViewPort(aPoint);
  // Shifts the origin to the viewport's lower left corner: (150, 90) with PortLeft 100 and
  // PortBottom 40 gives (50, 50). Without a context the result is the negated offsets, here (-100,
  // -40).
  p.X -= GLView().PortLeft;
  p.Y -= GLView().PortBottom;
  return p;
}
