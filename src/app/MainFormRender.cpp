// The main window's frame, its repaint handler, the two timers and the settings-panel switches that
// drive them.
// Tests: tests/app/xvfb/FrameRequestTest.cpp tests/app/xvfb/FrameLightingTest.cpp tests/app/xvfb/RenewContextTest.cpp
// tests/app/xvfb/SplitFrameTest.cpp
#include <GL/gl.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/MainForm.h"
#include "app/WorkLog.h"
#include "gui/GLPaintBoxWidget.h"
#include "platform/EglContext.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/ProcessHeap.h"
#include "platform/ProcessInfo.h"
#include "scene/OpglCamera.h"
#include "scene/OpglLight.h"
#include "scene/OpglManage.h"
#include "scene/OpglRasPaint.h"
#include "scene/OpglSkyBox.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglTxtFontManage.h"
#include "scene/OpglUniFontManage.h"
#include "scene/OpglVectorManage.h"

namespace {

constexpr TColor kGrey = 0x808080;

float LargestExtent(const TMinMax3D& aBox) {
  return std::max({std::fabs(aBox.MaxX() - aBox.MinX()), std::fabs(aBox.MaxY() - aBox.MinY()),
                   std::fabs(aBox.MaxZ() - aBox.MinZ())});
}

uint32_t ClampedCoordinate(int32_t aValue) { return static_cast<uint32_t>(std::max(aValue, 0)); }

}  // namespace

void TMainForm::Render() {
  if (GLPaintBox1 != nullptr) PaintBox().Render();
}

void TMainForm::RequestFrame() {
  if (FFrameTimer != nullptr && !FFrameTimer->isActive()) FFrameTimer->start();
}

bool TMainForm::PrepareFrame() {
  if (!RenderContextCurrent()) return false;
  if (FFrameCount == 0) {
    // The surface was made by the constructor, before the window had its size.
    if (!GLPaintBox1->PrepareFirstFrame()) return false;
    FGLCanvas = GLPaintBox1->RenderCanvas();
  }
  // Dialog views draw with the same context on their own surfaces: take ours back.
  if (EglCurrentSurface() != FGLCanvas.GLDC && !GLPaintBox1->MakeCurrent()) return false;
  // The planes follow the eye, which the mouse, the keys and the timers move between frames.
  SetupViewProjection();
  OpglCamerer->SetupModelView(GLView());
  // Lit from this frame's camera, before anything is drawn.
  PlaceLights();
  if (IsMultipleViewPort()) {
    OpglCamerer->SetScissorBox(FViewPortRect);
    OpglCamerer->SetScissorBoxEnabled(true);
  }
  OpglManager->ClearAllCanvas(PaintBox().BackgroundColor());
  return true;
}

void TMainForm::GLPaintBox1Render() {
  if (InProgressPump()) {
    // Before long work the scene is as the last frame drew it: the kept picture covers an exposure.
    if (FShowPictureAgain && !FFrameOwed && !FReturnFreeMemory && GLPaintBox1->ShowPictureAgain()) {
      LogWork("shown-again");
      return;
    }
    LogWork("frame-owed");
    FFrameOwed = true;
    return;
  }
  if (FDestroyed || !FStartupSceneReady || !PrepareFrame()) return;
  FFrameOwed = false;
  LogWork("frame-start");
  // This frame is the one asked for.
  if (FFrameTimer != nullptr) FFrameTimer->stop();
  try {
    PrepareFrameAndDraw();
    FFrameFailed = false;
  } catch (const std::exception& e) {
    // A failing frame repeats 30 times a second: say it once, until a frame succeeds again.
    if (!FFrameFailed) {
      FFrameFailed = true;
      UiServices().ShowMessage(ErrorMessage(e));
    }
  }
}

void TMainForm::PrepareFrameAndDraw() {
  TMainFormState& state = MainFormState();
  const bool hasImage = state.TestImage.pData != nullptr;
  if (ckbxSkyBox->isChecked() && OpglSkyBoxer != nullptr)
    OpglSkyBoxer->Render(GLView().EyePoint, GLView().volumeNear, GLView().volumeFar);
  if (ckbxShowImage->isChecked() && hasImage && OpglRasPainter != nullptr) {
    const T3dPoint p = Make3dPoint(0, 0, -50);
    OpglRasPainter->DrawImage(state.TestImage, p, true);
    const TPoint vp = World3DToRelativeViewPort(p);
    const TColor old = OpglUniFontManager->FontColor();
    OpglUniFontManager->SetFontColor(clYellow);
    OpglUniFontManager->Write2DText(ClampedCoordinate(vp.X), ClampedCoordinate(vp.Y),
                                    Format("(%.1f,%.1f,%.1f) StayBehind", {p.X, p.Y, p.Z}));
    OpglUniFontManager->SetFontColor(old);
  }
  DrawSceneModels();
  if (ckbxDrawMassImage->isChecked() && hasImage && OpglRasPainter != nullptr) {
    for (const T3dPoint& p : state.TestPoints)
      OpglRasPainter->DrawImage(state.TestImage, p, 1, 1.5f, true, false, false);
  }
  if (ckbxShowImage->isChecked() && hasImage && OpglRasPainter != nullptr) {
    const T3dPoint p = Make3dPoint(0, -10, 50);
    OpglRasPainter->DrawImage(state.TestImage, p, 2.5f, 3, true, false, false);
    const TPoint vp = World3DToRelativeViewPort(p);
    const TColor old = OpglUniFontManager->FontColor();
    OpglUniFontManager->SetFontColor(clRed);
    OpglUniFontManager->Write2DText(ClampedCoordinate(vp.X), ClampedCoordinate(vp.Y),
                                    Format("(%.1f,%.1f,%.1f) No StayBehind", {p.X, p.Y, p.Z}));
    OpglUniFontManager->SetFontColor(old);
    OpglRasPainter->DrawImage(state.TestImage, state.CursorViewPort, false);
  }
  if (ckbxCopyImage->isChecked() && OpglRasPainter != nullptr) {
    const TPoint corner{state.CursorViewPort.X - 50, state.CursorViewPort.Y - 50};
    const TPoint target{state.CursorViewPort.X - 100, state.CursorViewPort.Y - 100};
    OpglRasPainter->CopyImage(corner, 100, 100, target, 2, 2, false, false);
  }
  // The cursor's wire cube.
  const auto cx = static_cast<float>(state.CursorWorldX);
  const auto cy = static_cast<float>(state.CursorWorldY);
  const auto cz = static_cast<float>(state.CursorWorldZ);
  OpglModelPainter->DrawCube(Make3dPoint(cx - 2, cy - 2, cz - 2), Make3dPoint(cx + 2, cy + 2, cz + 2),
                             SelfIllumMaterial, 1, GL_LINE);

  GLint polygonMode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  GLfloat lineWidth = 1;
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glLineWidth(2);
  OpglTextureManager->DisableTextureUnit(0);
  OpglTextureManager->DisableTextureUnit(1);
  const bool lit = OpglLighter->IsLighting();
  OpglLighter->LightOff();
  try {
    DrawActiveFaceMarker();
  } catch (...) {
    glPolygonMode(GL_FRONT, static_cast<GLenum>(polygonMode[0]));
    glPolygonMode(GL_BACK, static_cast<GLenum>(polygonMode[1]));
    glLineWidth(lineWidth);
    if (lit) OpglLighter->LightOn();
    throw;
  }
  glPolygonMode(GL_FRONT, static_cast<GLenum>(polygonMode[0]));
  glPolygonMode(GL_BACK, static_cast<GLenum>(polygonMode[1]));
  glLineWidth(lineWidth);
  if (lit) OpglLighter->LightOn();

  const TColor oldColor = OpglUniFontManager->FontColor();
  OpglUniFontManager->SetFontColor(kGrey);
  try {
    if (!state.FontSampleText.empty()) {
      if (UseTxtFont())
        OpglTxtFontManager->Write2DText(20, 680, state.FontSampleText);
      else
        OpglUniFontManager->Write2DText(20, 680, state.FontSampleText);
    }
  } catch (...) {
    OpglUniFontManager->SetFontColor(oldColor);
    throw;
  }
  OpglUniFontManager->SetFontColor(oldColor);
  FinishFrame();
}

void TMainForm::DrawSceneModels() {
  const bool blending = OpglManager->Blend();
  glPushMatrix();
  try {
    OpglModelPainter->AllTransparent = MainFormState().BlendAll;
    if (MainFormState().BlendAll) {
      OpglModelPainter->AllTransparentAlpha = static_cast<float>(tkbarAlpha->value()) / 100;
      OpglManager->SetBlend(true);
      OpglModelPainter->DrawModels(FModels, FMaterials, FModelShowModes);
    } else {
      OpglModelPainter->DrawModelsInPasses(FModels, FMaterials, FModelShowModes);
    }
  } catch (...) {
    glPopMatrix();
    OpglManager->SetBlend(blending);
    throw;
  }
  glPopMatrix();
  OpglManager->SetBlend(blending);
}

void TMainForm::DrawActiveFaceMarker() {
  if (FModels.empty() || FActModelID < 0 || FActFaceID < 0) return;
  // An index left behind by an edit that removed faces is skipped, not reported every frame.
  if (FActModelID >= static_cast<int32_t>(FModels.size())) return;
  const T3DModel& model = FModels[static_cast<size_t>(FActModelID)];
  if (FActFaceID >= static_cast<int32_t>(model.Faces.size())) return;
  const TTriangle& face = model.Faces[static_cast<size_t>(FActFaceID)];
  const size_t n = model.Vertices.size();
  if (face.V1 >= n || face.V2 >= n || face.V3 >= n) return;
  const T3dPoint p1 = model.Vertices[face.V1];
  const T3dPoint p2 = model.Vertices[face.V2];
  const T3dPoint p3 = model.Vertices[face.V3];
  const TOpglVectorManager& v = *OpglVectorManager;
  const float L = std::max({v.GetDistance(p1, p2), v.GetDistance(p1, p3), v.GetDistance(p2, p3)});
  T3dPoint normal = v.VectorsCrossProduct(GetVector3d(p1, p2), GetVector3d(p1, p3));
  v.NormalizeVector(normal);
  const T3dPoint c = Make3dPoint((p1.X + p2.X + p3.X) / 3, (p1.Y + p2.Y + p3.Y) / 3, (p1.Z + p2.Z + p3.Z) / 3);
  T3dPoint t = c;
  v.MoveAlongVector(t, normal, L);
  // Where the model's draw placed the face.
  glPushMatrix();
  TPoint vp{0, 0};
  try {
    OpglModelPainter->PlaceModel(model);
    glColor4f(1, 0, 0, 1);
    glBegin(GL_LINES);
    glVertex3f(c.X, c.Y, c.Z);
    glVertex3f(t.X, t.Y, t.Z);
    glEnd();
    OpglModelPainter->DrawFaceHighlight(model, FActFaceID, TGLColor{{1, 1, 1, 1}});
    vp = World3DToRelativeViewPort(t);
  } catch (...) {
    glPopMatrix();
    throw;
  }
  glPopMatrix();
  const TColor old = OpglUniFontManager->FontColor();
  OpglUniFontManager->SetFontColor(clLime);
  OpglUniFontManager->Write2DText(ClampedCoordinate(vp.X), ClampedCoordinate(vp.Y),
                                  Format("(%.1f,%.1f,%.1f)", {normal.X, normal.Y, normal.Z}));
  OpglUniFontManager->SetFontColor(old);
}

void TMainForm::PlaceLights() {
  if (FOnChangeLightsBeforeRender) {
    TGLLights lights = OpglLighter->Lights();
    FOnChangeLightsBeforeRender(this, lights);
    OpglLighter->SetupLights(lights);
  }
  OpglLighter->PlaceAllLights();
}

void TMainForm::FinishFrame() {
  // The bulbs, their numbers and lines go over the scene.
  if (!FOnChangeLightsBeforeRender) OpglLighter->PositionAllLights();
  const float extent = LargestExtent(HomeMinMax());
  if (ObjectsVisible().Contains(doViewPoint)) OpglManager->DrawCrossMark(GLView().ViewPoint, extent / 4);
  if (ObjectsVisible().Contains(doWorldAxis)) OpglManager->DrawWorldAxis(extent, FAxisXName, FAxisYName, FAxisZName);
  if (ObjectsVisible().Contains(doInfomation) || DebuggerAttached()) DrawInfoOverlay();
  ++FFrameCount;
  GLPaintBox1->SwapBuffers();
  LogWork("frame", std::to_string(FFrameCount));
  // The models released before this frame are gone with their buffers (its draws freed those): the heap
  // keeps freed memory for the next draw, but not a whole released scene. The rasteriser keeps binned
  // work of earlier frames, with the textures and buffers it refers to, until its context ends: the
  // context is made anew first, and the split draw's helpers, which hold no buffer the window's context
  // does not (it draws the first share of every split pass), end with it. The heap's free pages then go
  // back off this thread, once for the whole release.
  if (FReturnFreeMemory) {
    FReturnFreeMemory = false;
    const TFreeMemoryHold once;
    RenewRenderContext();
    ReturnFreeMemoryLater();
  }
}

bool TMainForm::RenewRenderContext() {
  const bool renewed = GLPaintBox1->RenewRenderContext();
  FGLCanvas = GLPaintBox1->RenderCanvas();
  return renewed;
}

void TMainForm::WriteOverlayText(int32_t X, int32_t Y, const std::string& aText) {
  const std::string text = Utf8ToCodePage(aText);
  if (UseTxtFont())
    OpglTxtFontManager->Write2DText(static_cast<uint32_t>(X), static_cast<uint32_t>(Y), text);
  else
    OpglUniFontManager->Write2DText(static_cast<uint32_t>(X), static_cast<uint32_t>(Y), text);
}

void TMainForm::DrawInfoOverlay() {
  OpglUniFontManager->SetFontColor(clBlue);
  const bool lit = OpglLighter->IsLighting();
  WriteOverlayText(20, 20, lit ? "[L]:Light On" : "[L]:Light Off");
  std::string lights = "[0~1]:";
  const int32_t count = static_cast<int32_t>(OpglLighter->Lights().size());
  for (int32_t i = 0; i < count; ++i)
    lights += Format(OpglLighter->GetLightEnabled(i) ? "L%d:On - " : "L%d:Off - ", {i});
  WriteOverlayText(20, 40, lights);
  WriteOverlayText(20, 60, "F1:Shade, F2:Light2Side ");
  const TGLView& v = GLView();
  WriteOverlayText(
      20, 80,
      Format("(%s) ", {std::string(ViewSideNames[v.ViewSide])}) +
          Format("Eye (%.1f,%.1f,%.1f) --> View (%.1f,%.1f,%.1f), FOV:%.2f",
                 {v.EyePoint.X, v.EyePoint.Y, v.EyePoint.Z, v.ViewPoint.X, v.ViewPoint.Y, v.ViewPoint.Z, v.FovDegree}));
  WriteOverlayText(20, 100, "Control : (Shift/Ctrl) ArrowKey, (Shift+) Mouse Left/Right, PgDn/pgUp, I/O");
  WriteOverlayText(20, 120,
                   Format("%s(%s) volume:Lft%.1f, Rht%.1f, Bot%.1f, Top%.1f, Near%.1f, Far%.1f)",
                          {std::string(ViewSideNames[v.ViewSide]), std::string(ProjectionModeNames[v.ProjectionMode]),
                           v.volumeLeft, v.volumeRight, v.volumeBottom, v.volumeTop, v.volumeNear, v.volumeFar}));
  WriteOverlayText(20, 140,
                   Format("Vostrid  GLRC:%d", {static_cast<int64_t>(reinterpret_cast<uintptr_t>(FGLCanvas.GLRC))}));
}

void TMainForm::GLPaintBox1Paint() {
  if (FGLCanvas.GLRC == nullptr || RenderContextCurrent()) return;
  if (!GLPaintBox1->MakeCurrent()) return;
  OpglLighter->RestoreLights(FLights);
  SetObjectsVisible(ObjectsVisible());
  FormResize();
}

// ============================================================================ timers

// The timers only animate: while long work handles the window's events they skip their ticks, so
// nothing turns and nothing is drawn until the work ends. A tick only asks for its frame: a frame of
// a big scene outlasts a tick, and drawn inside the tick it would keep clicks waiting behind it.
void TMainForm::Timer1Timer() {
  if (InProgressPump()) return;
  TMainFormState& state = MainFormState();
  if ((state.RotateSwitches & 1) != 0) {
    T3dPoint eye = GLView().EyePoint;
    OpglVectorManager->RotateToCenterAboutNormal(eye, GLView().ViewPoint, Make3dPoint(0, 1, 0),
                                                 OpglVectorManager->DegreeToRadian(-1));
    GLView().EyePoint = eye;
    GLView().UpVector = Make3dPoint(0, 1, 0);
  }
  if ((state.RotateSwitches & 2) != 0 && !FModels.empty()) {
    for (T3DModel& m : FModels) {
      m.RotX += 0.5f;
      if (m.RotX > 360) m.RotX = 0;
    }
  }
  if (!SelfTimerRender()) RequestFrame();
}

void TMainForm::SelfTimerTimer() {
  if (InProgressPump() || !RenderContextCurrent()) return;
  if (FAutoRotateLights) {
    FLightAngle += 2;
    if (FLightAngle >= 360) FLightAngle = 0;
    RotateSelfLights();
  }
  RequestFrame();
}

void TMainForm::RotateSelfLights() {
  if (!RenderContextCurrent() || !FAutoRotateLights) return;
  static const T3dPoint axes[3] = {Make3dPoint(1, 0, 0), Make3dPoint(0, 1, 0), Make3dPoint(0, 0, 1)};
  static const float degrees[3] = {-1, 2, -1.5f};
  const int32_t count = static_cast<int32_t>(OpglLighter->Lights().size());
  for (int32_t i = 0; i < count; ++i) {
    T3dPoint p = OpglLighter->GetLightPosition(i);
    OpglVectorManager->RotateToCenterAboutNormal(p, Make3dPoint(0, 0, 0), axes[i % 3],
                                                 OpglVectorManager->DegreeToRadian(degrees[i % 3]));
    OpglLighter->SetLightPosition(i, p);
  }
  UpdateSelfLights();
}

void TMainForm::GLPaintBox1ChangeLightsBeforeRender(void* /*Sender*/, TGLLights& /*aLights*/) {
  const int32_t count = static_cast<int32_t>(OpglLighter->Lights().size());
  for (int32_t i = 0; i < count; ++i) {
    T3dPoint p = OpglLighter->GetLightPosition(i);
    OpglVectorManager->RotateToCenterAboutNormal(p, Make3dPoint(0, 0, 0), Make3dPoint(0.5f, 0.3f, 0.7f),
                                                 OpglVectorManager->DegreeToRadian(3));
    OpglLighter->SetLightPosition(i, p);
  }
}

// ============================================================================ panel switches

void TMainForm::ckbxRotateClick() {
  if (FRotateClickRunning) return;
  FRotateClickRunning = true;
  try {
    SetViewSide(vsUser);
    SetTimerEnabled(Timer1, ckbxRotate->isChecked());
    FocusSettingsEdit();
  } catch (...) {
    FRotateClickRunning = false;
    throw;
  }
  FRotateClickRunning = false;
}

void TMainForm::tkbarIntervalChange() {
  Timer1->setInterval(tkbarInterval->value());
  edInterval->setText(QString::number(tkbarInterval->value()));
  FocusSettingsEdit();
}

void TMainForm::ckbxViewClick() {
  MainFormState().RotateSwitches =
      static_cast<uint8_t>((ckbxView->isChecked() ? 1 : 0) | (ckbxModels->isChecked() ? 2 : 0));
}

void TMainForm::ckbxLightsClick() {
  if (ckbxLights->isChecked()) SetTimerEnabled(Timer1, true);
  SetAutoRotateLights(ckbxLights->isChecked());
}

void TMainForm::ckbxSelfTimerRenderClick() { SetSelfTimerRender(ckbxSelfTimerRender->isChecked()); }

void TMainForm::tkbarAlphaChange() {
  MainFormState().BlendAll = true;
  Render();
}

void TMainForm::tbSettingsClick() {
  MainFormState().BlendAll = false;
  if (OpglManager != nullptr) {
    OpglManager->SetAntiAliasing(false);
    OpglManager->SetSmoothShade(true);
  }
  Render();
}

void TMainForm::ckbxShowImageClick() { Render(); }

void TMainForm::ckbxDrawMassImageClick() { Render(); }

void TMainForm::tbRefreshClick() { Render(); }
