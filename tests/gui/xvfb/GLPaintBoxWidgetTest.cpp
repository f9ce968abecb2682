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
#include "scene/OpglManage.h"

namespace {

TEST(GLPaintBoxWidget, RenderEventFiresAndClearedColourReadsBack) {
  int argc = 1;
  char name[] = "test_gui_xvfb";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";

  TGLPaintBoxWidget widget;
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
  ASSERT_EQ(rgba.size(), 96u * 64 * 4);
  for (size_t at : {size_t{0}, size_t{(32 * 96 + 48) * 4}, rgba.size() - 4}) {
    EXPECT_NEAR(rgba[at], 0xCC, 2) << at;
    EXPECT_NEAR(rgba[at + 1], 0x66, 2) << at;
    EXPECT_NEAR(rgba[at + 2], 0x33, 2) << at;
  }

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
