#pragma once
// The view control's widget: a native window (an X11 window) that carries an EGL window surface, and
// forwards paint, resize, mouse, wheel and timer events to the toolkit-neutral control
// (scene/GLPaintBox.h), which raises OnRender and the click and drag events. The form's OnRender
// handler makes the context current on the widget's surface (MakeCurrent), draws, and shows the frame
// (SwapBuffers).
//
// The program has one render context: the main view creates it (CreateRenderContext); every other view
// (the dialogs') only gets a surface on its own window and draws with that context (ShareRenderContext),
// so display lists and textures are the same everywhere. The main view may make its context anew
// (RenewRenderContext); the other views follow it at their next MakeCurrent.
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "scene/GLPaintBox.h"
#include "scene/OpglTypeDefine.h"

class TGLPaintBoxWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TGLPaintBoxWidget(QWidget* aParent = nullptr);
  ~TGLPaintBoxWidget() override;

  TGLPaintBox& PaintBox() { return FPaintBox; }

  // Makes the render context on the widget's native window (once it exists: after show()). Needs an X11
  // display from the toolkit; false when there is none or EGL fails.
  bool CreateRenderContext();
  // Makes a surface on the widget's native window for the context of aOwner (a widget that created
  // one); aOwner must outlive this widget. False when aOwner has no context or no surface fits.
  bool ShareRenderContext(const TGLPaintBoxWidget& aOwner);
  bool HasRenderContext() const { return FCanvas.GLRC != nullptr; }
  // Makes the created context anew (TOpglManager::RenewRenderContext), so that the rasteriser lets go
  // of what it kept for the old one; the context must be current. False, with the old context kept and
  // current, when this widget did not create its context or a new one cannot be made.
  bool RenewRenderContext();
  // Makes the widget's context current on its window surface; false without a context.
  bool MakeCurrent();
  // Call before drawing the first frame. A window surface takes its buffer size from the window when it
  // is made and, on Mesa's software path, again only after a swap, so one made before the window had
  // its final size would draw the first frame into a buffer of the old size: such a surface is made
  // again (RenderCanvas().GLDC changes) and left current. False when that fails.
  bool PrepareFirstFrame();
  bool SwapBuffers();
  const TGLRenderCanvas& RenderCanvas() const { return FCanvas; }
  // Shows the last frame's picture again from the surface's kept back buffer, drawing nothing (a swap):
  // for an exposure of a view whose scene did not change since. The current context and surface are
  // left as they were. False, with nothing done, when no picture is kept: the surface cannot keep one,
  // none was swapped on it at the window's present size, or a repaint was asked for since
  // (PaintBox().Invalidate, ForgetPicture).
  bool ShowPictureAgain();
  // The kept picture is no longer the scene's: the next paint draws.
  void ForgetPicture() { FPictureKept = false; }
  // Pictures shown again so far (for tests).
  uint64_t PicturesShownAgain() const { return FShownAgain; }

  // Drawing goes through GL on the native window, never through the toolkit's painter.
  QPaintEngine* paintEngine() const override { return nullptr; }

 protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;
  void mouseMoveEvent(QMouseEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;
  void wheelEvent(QWheelEvent* aEvent) override;

 private:
  void ReleaseRenderContext();
  // A window surface was made: whether it keeps its back buffer; no picture kept yet.
  void SurfaceMade();
  void FollowOwner();
  QSize PixelSize() const;

  TGLPaintBox FPaintBox;
  QTimer FSelfTimer{this};
  TGLRenderCanvas FCanvas{};
  bool FOwnsContext = false;
  const TGLPaintBoxWidget* FContextOwner = nullptr;  // the widget whose context a shared view draws with
  QSize FSurfaceSize;                                // the window's size in pixels when the surface was made
  bool FSurfaceSwapped = false;
  bool FKeepsPicture = false;  // the surface keeps its back buffer over a swap
  bool FPictureKept = false;   // ... and holds the last frame, swapped at FKeptSize, no repaint asked since
  QSize FKeptSize;
  uint64_t FShownAgain = 0;
};
