/*
 * Carries an EGL surface on a native Qt window and passes the window's events to the
 * toolkit-neutral paint box. A widget either creates the render context or borrows another
 * widget's; FOwnsContext and FContextOwner record which, and decide what a release destroys.
 * PrepareFirstFrame comes before the first drawing, then each frame is drawn between MakeCurrent
 * and SwapBuffers. A swap may leave a picture that ShowPictureAgain can present without drawing,
 * until an invalidation, a resize or a new surface drops it.
 */
#include "gui/GLPaintBoxWidget.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

#include "platform/EglContext.h"
#include "scene/OpglCamera.h"
#include "scene/OpglManage.h"

namespace {

TShiftState ShiftStateOf(Qt::KeyboardModifiers aModifiers, Qt::MouseButtons aButtons) {
  TShiftState s;
  if (aModifiers & Qt::ShiftModifier) s.Include(ssShift);
  if (aModifiers & Qt::AltModifier) s.Include(ssAlt);
  if (aModifiers & Qt::ControlModifier) s.Include(ssCtrl);
  if (aButtons & Qt::LeftButton) s.Include(ssLeft);
  if (aButtons & Qt::RightButton) s.Include(ssRight);
  if (aButtons & Qt::MiddleButton) s.Include(ssMiddle);
  return s;
}

TMouseButton ButtonOf(Qt::MouseButton aButton) {
  if (aButton == Qt::RightButton) return mbRight;
  if (aButton == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}

// The X11 display the toolkit runs on; nullptr on other platforms (offscreen, Wayland).
void* ToolkitX11Display() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? static_cast<void*>(x11->display()) : nullptr;
}

}  // namespace

TGLPaintBoxWidget::TGLPaintBoxWidget(QWidget* aParent) : QWidget(aParent) {
  setAttribute(Qt::WA_NativeWindow);
  // Together with the null paint engine this keeps Qt's own painting off the window, so it does
  // not cover the GL picture.
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  FSelfTimer.setInterval(TGLPaintBox::SelfTimerInterval);
  connect(&FSelfTimer, &QTimer::timeout, this, [this] { FPaintBox.SelfTimerTick(); });
  // The kept picture is dropped before the repaint is requested, so that paint cannot show the
  // outdated frame again.
  FPaintBox.OnInvalidate = [this] {
    FPictureKept = false;
    update();
  };
  FPaintBox.OnTimerSwitch = [this](bool aEnabled) {
    if (aEnabled)
      FSelfTimer.start();
    else
      FSelfTimer.stop();
  };
  // A new view's first viewport is the whole screen, in device pixels.
  if (OpglCamerer != nullptr && QGuiApplication::primaryScreen() != nullptr) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A screen of 1920 by 1080 layout units at ratio 1.5 gives 2880 by 1620 pixels.
    const QSize size = screen->size() * screen->devicePixelRatio();
    OpglCamerer->SetScreenSize(size.width(), size.height());
  }
  FPaintBox.Loaded();
}

TGLPaintBoxWidget::~TGLPaintBoxWidget() {
  FSelfTimer.stop();
  ReleaseRenderContext();
}

// An owner deletes the context through the manager, while a borrower destroys just its surface.
// The handles and flags are then cleared, so a second call finds nothing to release.
void TGLPaintBoxWidget::ReleaseRenderContext() {
  if (FOwnsContext) {
    if (OpglManager != nullptr) OpglManager->DeleteRenderContext(FCanvas);
  } else if (FCanvas.GLDC != nullptr) {
    // The context belongs to another view: only our surface goes.
    EglDestroySurface(FCanvas.GLDC);
  }
  FCanvas.GLDC = nullptr;
  FCanvas.GLRC = nullptr;
  FOwnsContext = false;
  FContextOwner = nullptr;
  FKeepsPicture = FPictureKept = false;
}

bool TGLPaintBoxWidget::CreateRenderContext() {
  if (OpglManager == nullptr) return false;
  void* display = ToolkitX11Display();
  if (display == nullptr) return false;
  if (EglNativeWindowDisplay() == nullptr) EglSetNativeWindowDisplay(display);
  // Released only after the display checks, so a call that fails on those leaves an existing
  // context in place.
  ReleaseRenderContext();
  FOwnsContext = OpglManager->CreateRenderContext(static_cast<uintptr_t>(winId()), FCanvas);
  if (!FOwnsContext) OpglManager->DeleteRenderContext(FCanvas);  // what was made before the failure
  FSurfaceSize = PixelSize();
  FSurfaceSwapped = false;
  SurfaceMade();
  return FOwnsContext;
}

bool TGLPaintBoxWidget::ShareRenderContext(const TGLPaintBoxWidget& aOwner) {
  // A widget cannot share with itself, as the release below would destroy the very context it
  // wants. The owner must have created its context; a borrower is refused as a source.
  if (&aOwner == this || !aOwner.FOwnsContext || aOwner.FCanvas.GLRC == nullptr) return false;
  // Any surface this window already carries must go before a new one is made on it.
  ReleaseRenderContext();
  FCanvas.GLHandle = static_cast<uintptr_t>(winId());
  FCanvas.GLDC = EglCreateWindowSurfaceFor(aOwner.FCanvas.GLRC, FCanvas.GLHandle);
  if (FCanvas.GLDC == nullptr) return false;
  FCanvas.GLRC = aOwner.FCanvas.GLRC;
  FContextOwner = &aOwner;
  FSurfaceSize = PixelSize();
  FSurfaceSwapped = false;
  SurfaceMade();
  return true;
}

QSize TGLPaintBoxWidget::PixelSize() const { return size() * devicePixelRatio(); }

void TGLPaintBoxWidget::FollowOwner() {
  // The owner may have made its context anew since; our surface fits that one, as the config is the same.
  if (FContextOwner != nullptr && FContextOwner->FCanvas.GLRC != nullptr) FCanvas.GLRC = FContextOwner->FCanvas.GLRC;
}

bool TGLPaintBoxWidget::PrepareFirstFrame() {
  FollowOwner();
  if (FCanvas.GLRC == nullptr || FCanvas.GLDC == nullptr) return false;
  // Remaking is needed only for a surface that was never swapped and whose window has changed
  // size: made at 640 by 480 and now 800 by 600, it is replaced; after one swap it is kept.
  if (FSurfaceSwapped || PixelSize() == FSurfaceSize) return MakeCurrent();
  // The old surface goes first: a window carries one surface at a time. The context stays current
  // without a surface in between, so nothing of it is lost.
  if (!EglMakeCurrent(nullptr, FCanvas.GLRC)) return false;
  EglDestroySurface(FCanvas.GLDC);
  FCanvas.GLDC = EglCreateWindowSurfaceFor(FCanvas.GLRC, FCanvas.GLHandle);
  FSurfaceSize = PixelSize();
  SurfaceMade();
  return FCanvas.GLDC != nullptr && MakeCurrent();
}

bool TGLPaintBoxWidget::RenewRenderContext() {
  return FOwnsContext && OpglManager != nullptr && OpglManager->RenewRenderContext(FCanvas);
}

bool TGLPaintBoxWidget::MakeCurrent() {
  FollowOwner();
  if (FCanvas.GLRC == nullptr) return false;
  return EglMakeCurrent(FCanvas.GLDC, FCanvas.GLRC);
}

bool TGLPaintBoxWidget::SwapBuffers() {
  // Cleared before the swap, so a failed one leaves no picture marked as kept.
  FPictureKept = false;
  if (FCanvas.GLDC == nullptr || !EglSwapBuffers(FCanvas.GLDC)) return false;
  FSurfaceSwapped = true;
  // The size is stored with the flag because the picture can be shown again only while the window
  // still has that size.
  FPictureKept = FKeepsPicture;
  FKeptSize = PixelSize();
  return true;
}

void TGLPaintBoxWidget::SurfaceMade() {
  // Keeping the back buffer is a property of one surface, so it is requested anew for each. A null
  // surface keeps nothing.
  FKeepsPicture = FCanvas.GLDC != nullptr && EglKeepBackBuffer(FCanvas.GLDC);
  FPictureKept = false;
}

// On false the caller has to draw the frame itself, for example when the picture was swapped at
// 800 by 600 and the window is now 800 by 601.
bool TGLPaintBoxWidget::ShowPictureAgain() {
  if (!FPictureKept || FCanvas.GLDC == nullptr || PixelSize() != FKeptSize) return false;
  // Read before MakeCurrent, which replaces both.
  const TEglContext context = EglCurrentContext();
  const TEglSurface surface = EglCurrentSurface();
  if (!MakeCurrent()) return false;
  const bool shown = EglSwapBuffers(FCanvas.GLDC);
  // Off-screen work (an export into a pbuffer) goes on where it was.
  if (context != FCanvas.GLRC || surface != FCanvas.GLDC) {
    if (context == nullptr)
      EglReleaseCurrent();
    else
      EglMakeCurrent(surface, context);
  }
  // A failed swap gives up the picture, so the next paint draws.
  FPictureKept = shown;
  if (shown) ++FShownAgain;
  return shown;
}

void TGLPaintBoxWidget::paintEvent(QPaintEvent*) { FPaintBox.Paint(); }

void TGLPaintBoxWidget::resizeEvent(QResizeEvent* aEvent) {
  QWidget::resizeEvent(aEvent);
  FPictureKept = false;
  // The native window is the surface the control draws on.
  FPaintBox.SetBounds(0, 0, width(), height());
  FPaintBox.SetFormClientHeight(height());
  FPaintBox.Resize();
}

void TGLPaintBoxWidget::mousePressEvent(QMouseEvent* aEvent) {
  const QPoint p = aEvent->position().toPoint();
  FPaintBox.MouseDown(ButtonOf(aEvent->button()), ShiftStateOf(aEvent->modifiers(), aEvent->buttons()), p.x(), p.y());
}

void TGLPaintBoxWidget::mouseMoveEvent(QMouseEvent* aEvent) {
  const QPoint p = aEvent->position().toPoint();
  FPaintBox.MouseMove(ShiftStateOf(aEvent->modifiers(), aEvent->buttons()), p.x(), p.y());
}

void TGLPaintBoxWidget::mouseReleaseEvent(QMouseEvent* aEvent) {
  const QPoint p = aEvent->position().toPoint();
  // The released button is no longer in buttons(); the shift state names it as the press did.
  FPaintBox.MouseUp(ButtonOf(aEvent->button()), ShiftStateOf(aEvent->modifiers(), aEvent->buttons() | aEvent->button()),
                    p.x(), p.y());
}

// Only the vertical angle is passed on, unscaled; Qt counts in eighths of a degree, so a usual
// wheel notch gives 120 or -120.
void TGLPaintBoxWidget::wheelEvent(QWheelEvent* aEvent) {
  const QPoint p = aEvent->position().toPoint();
  FPaintBox.MouseWheel(ShiftStateOf(aEvent->modifiers(), aEvent->buttons()), aEvent->angleDelta().y(),
                       TPoint{p.x(), p.y()});
  // Accepting keeps Qt from offering the event to the parent widget, which might scroll as well.
  aEvent->accept();
}
