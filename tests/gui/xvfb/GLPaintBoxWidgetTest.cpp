// Runs under a virtual X server (xvfb-run): the view widget gets a native window with an EGL window
// surface, its paint raises the control's render event, and the cleared colour reads back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <vector>

#include "common/GlFixture.h"
#include "gui/GLPaintBoxWidget.h"
#include "platform/EglContext.h"
#include "scene/OpglCamera.h"
#include "scene/OpglManage.h"

namespace {

// The colour of three probes (corners and centre) of a w x h picture read before the swap.
void ExpectCleared(const std::vector<uint8_t>& aRgba, size_t aWidth, size_t aHeight, int r, int g, int b) {
  ASSERT_EQ(aRgba.size(), aWidth * aHeight * 4);
  for (size_t at : {size_t{0}, ((aHeight / 2) * aWidth + aWidth / 2) * 4, aRgba.size() - 4}) {
    EXPECT_NEAR(aRgba[at], r, 2) << at;
    EXPECT_NEAR(aRgba[at + 1], g, 2) << at;
    EXPECT_NEAR(aRgba[at + 2], b, 2) << at;
  }
}

TEST(GLPaintBoxWidget, RenderEventFiresAndClearedColourReadsBack) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";

  TGLPaintBoxWidget widget;
  // The camera's first viewport is the virtual server's whole screen.
  EXPECT_EQ(OpglCamerer->ScreenWidth(), 1280);
  EXPECT_EQ(OpglCamerer->ScreenHeight(), 1024);
  widget.resize(96, 64);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  ASSERT_TRUE(widget.CreateRenderContext()) << EglErrorText();

  int renders = 0;
  std::vector<uint8_t> rgba;
  widget.PaintBox().OnRender = [&](TGLPaintBox* aSender) {
    EXPECT_EQ(aSender, &widget.PaintBox());
    ++renders;
    ASSERT_TRUE(widget.MakeCurrent());
    glViewport(0, 0, widget.width(), widget.height());
    OpglManager->ClearAllCanvas(0x3366CC);
    // Read before the swap: the back buffer is undefined afterwards.
    rgba = ReadRgbaPixels(96, 64);
    EXPECT_TRUE(widget.SwapBuffers());
  };
  widget.repaint();
  ASSERT_GE(renders, 1);
  ExpectCleared(rgba, 96, 64, 0xCC, 0x66, 0x33);

  // A short click on the window reaches the control as a point click.
  std::vector<TPoint> clicks;
  widget.PaintBox().OnPointClick = [&](TGLPaintBox*, TMouseButton aButton, TShiftState aShift, TPoint aXY) {
    EXPECT_EQ(aButton, mbLeft);
    EXPECT_TRUE(aShift.Contains(ssLeft));
    clicks.push_back(aXY);
  };
  QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
  QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(12, 22));
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], Point(12, 22));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

namespace {

// The main view at 64 x 48 with the render context it makes. Call it inside ASSERT_NO_FATAL_FAILURE.
void ShowMainView(TGLPaintBoxWidget& aMain) {
  aMain.resize(64, 48);
  aMain.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&aMain));
  ASSERT_TRUE(aMain.CreateRenderContext()) << EglErrorText();
}

// A display list that clears to green, made in the current context.
GLuint GreenClearList() {
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glClearColor(0, 1, 0, 1);
  glEndList();
  return list;
}

// A dialog's view draws with the main view's context on its own window, and the main view goes on.
TEST(GLPaintBoxWidget, SecondViewDrawsWithTheMainContext) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  TGLPaintBoxWidget main;
  ASSERT_NO_FATAL_FAILURE(ShowMainView(main));
  // A display list made in the main view is there for the second.
  const GLuint list = GreenClearList();

  std::vector<uint8_t> rgba;
  {
    TGLPaintBoxWidget dialog;
    dialog.resize(40, 30);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.ShareRenderContext(dialog));
    ASSERT_TRUE(dialog.ShareRenderContext(main)) << EglErrorText();
    EXPECT_EQ(dialog.RenderCanvas().GLRC, main.RenderCanvas().GLRC);
    EXPECT_NE(dialog.RenderCanvas().GLDC, main.RenderCanvas().GLDC);
    dialog.PaintBox().OnRender = [&](TGLPaintBox*) {
      ASSERT_TRUE(dialog.MakeCurrent());
      glViewport(0, 0, 40, 30);
      glCallList(list);
      glClear(GL_COLOR_BUFFER_BIT);
      rgba = ReadRgbaPixels(40, 30);
      EXPECT_TRUE(dialog.SwapBuffers());
    };
    dialog.repaint();
    ExpectCleared(rgba, 40, 30, 0, 255, 0);
  }

  // The dialog's surface is gone, the context is not.
  rgba.clear();
  main.PaintBox().OnRender = [&](TGLPaintBox*) {
    ASSERT_TRUE(main.MakeCurrent());
    glViewport(0, 0, 64, 48);
    OpglManager->ClearAllCanvas(0x0000FF);
    rgba = ReadRgbaPixels(64, 48);
    EXPECT_TRUE(main.SwapBuffers());
  };
  main.repaint();
  ExpectCleared(rgba, 64, 48, 255, 0, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

namespace {

// The main window makes its surface before it is shown, while the view is still small: the first frame
// must still cover the view at the size it is shown at, with the context's lists kept.
TEST(GLPaintBoxWidget, FirstFrameFillsAViewThatGrewAfterItsSurfaceWasMade) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  TGLPaintBoxWidget widget;
  widget.resize(16, 12);
  ASSERT_NE(widget.winId(), 0u);
  ASSERT_TRUE(widget.CreateRenderContext()) << EglErrorText();
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glClearColor(1, 0, 1, 1);
  glEndList();
  widget.resize(120, 90);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

  auto frame = [&](int aWidth, int aHeight) {
    glViewport(0, 0, aWidth, aHeight);
    glCallList(list);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> rgba = ReadRgbaPixels(aWidth, aHeight);
    EXPECT_TRUE(widget.SwapBuffers());
    return rgba;
  };
  ASSERT_TRUE(widget.PrepareFirstFrame()) << EglErrorText();
  EXPECT_TRUE(glIsList(list));
  ExpectCleared(frame(120, 90), 120, 90, 255, 0, 255);

  // Once a frame went out the surface follows the window by itself and stays the same.
  const TEglSurface surface = widget.RenderCanvas().GLDC;
  widget.resize(100, 80);
  QApplication::processEvents();
  ASSERT_TRUE(widget.PrepareFirstFrame());
  EXPECT_EQ(widget.RenderCanvas().GLDC, surface);
  frame(100, 80);
  ExpectCleared(frame(100, 80), 100, 80, 255, 0, 255);
  glDeleteLists(list, 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

namespace {

// A renewed main context keeps the share group's lists, and a dialog's view draws with the new context
// from its next MakeCurrent on; only the view that made its context can renew it.
TEST(GLPaintBoxWidget, SecondViewFollowsARenewedContext) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  TGLPaintBoxWidget main;
  ASSERT_NO_FATAL_FAILURE(ShowMainView(main));
  const GLuint list = GreenClearList();
  TGLPaintBoxWidget dialog;
  dialog.resize(40, 30);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_TRUE(dialog.ShareRenderContext(main)) << EglErrorText();

  const TEglContext old = main.RenderCanvas().GLRC;
  ASSERT_TRUE(dialog.MakeCurrent());
  EXPECT_FALSE(dialog.RenewRenderContext());
  ASSERT_TRUE(main.MakeCurrent());
  ASSERT_TRUE(main.RenewRenderContext()) << EglErrorText();
  ASSERT_NE(main.RenderCanvas().GLRC, old);
  EXPECT_EQ(EglCurrentContext(), main.RenderCanvas().GLRC);
  EXPECT_EQ(EglCurrentSurface(), main.RenderCanvas().GLDC);
  EXPECT_TRUE(glIsList(list));

  ASSERT_TRUE(dialog.MakeCurrent());
  EXPECT_EQ(EglCurrentContext(), main.RenderCanvas().GLRC);
  EXPECT_EQ(dialog.RenderCanvas().GLRC, main.RenderCanvas().GLRC);
  glViewport(0, 0, 40, 30);
  glCallList(list);
  glClear(GL_COLOR_BUFFER_BIT);
  ExpectCleared(ReadRgbaPixels(40, 30), 40, 30, 0, 255, 0);
  EXPECT_TRUE(dialog.SwapBuffers());
  glDeleteLists(list, 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
