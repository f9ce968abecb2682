#pragma once
// The view control's widget: a native window (an X11 window) that carries an EGL window surface with
// its own GL context, and forwards paint, resize, mouse, wheel and timer events to the toolkit-neutral
// control (scene/GLPaintBox.h), which raises OnRender and the click and drag events. The form's
// OnRender handler makes the widget's context current (MakeCurrent), draws, and shows the frame
// (SwapBuffers).
#include <QTimer>
#include <QWidget>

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
  bool HasRenderContext() const { return FCanvas.GLRC != nullptr; }
  // Makes the widget's context current on its window surface; false without a context.
  bool MakeCurrent();
  bool SwapBuffers();
  const TGLRenderCanvas& RenderCanvas() const { return FCanvas; }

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
  TGLPaintBox FPaintBox;
  QTimer FSelfTimer{this};
  TGLRenderCanvas FCanvas{};
};
