// The view widget on the offscreen platform: toolkit events reach the control; no GL is needed.
#include <gtest/gtest.h>

#include <QPointF>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <vector>

#include "gui/GLPaintBoxWidget.h"
#include "gui/GuiFixture.h"

namespace {

// Records what the control reports: the number of renders, and the frame, button and shift state
// of a drag. The widget is freed in TearDown instead of with the members, so that it goes while
// the test's services and clock are still installed.
class GLPaintBoxWidgetTest : public TGuiTest {
 protected:
  // Made after the fixture's application exists.
  void SetUp() override {
    TGuiTest::SetUp();
    FWidget = std::make_unique<TGLPaintBoxWidget>();
    FWidget->resize(120, 90);
    FWidget->PaintBox().OnRender = [this](TGLPaintBox*) { ++Renders; };
    FWidget->PaintBox().OnFrameDrag = [this](TGLPaintBox*, TMouseButton b, TShiftState s, TRect r) {
      Frames.push_back(r);
      DragButton = b;
      DragShift = s;
    };
  }

  void TearDown() override {
    FWidget.reset();
    TGuiTest::TearDown();
  }

  std::unique_ptr<TGLPaintBoxWidget> FWidget;
  int Renders = 0;
  std::vector<TRect> Frames;
  TMouseButton DragButton = mbLeft;
  TShiftState DragShift;
};

TEST_F(GLPaintBoxWidgetTest, DragWithKeysReachesTheControlAsAFrame) {
  QTest::mousePress(FWidget.get(), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(50, 40));
  QTest::mouseRelease(FWidget.get(), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(20, 10));
  ASSERT_EQ(Frames.size(), 1u);
  // The frame keeps the press point first and the release point second, unsorted, even for a drag
  // up and to the left.
  EXPECT_EQ(Frames[0], Rect(50, 40, 20, 10));
  EXPECT_EQ(DragButton, mbRight);
  // Only Shift and Ctrl were passed as modifiers; ssRight comes from the button itself.
  EXPECT_EQ(DragShift, (TShiftState{ssShift, ssCtrl, ssRight}));
  EXPECT_FALSE(FWidget->CreateRenderContext());  // no X11 display here
}

TEST_F(GLPaintBoxWidgetTest, WheelRendersAndTheSelfTimerFollowsTheSetting) {
  int wheel = 0;
  FWidget->PaintBox().OnMouseWheel = [&](TGLPaintBox*, TShiftState, int32_t aDelta, TPoint) { wheel = aDelta; };
  QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(FWidget.get(), &event);
  EXPECT_EQ(wheel, -120);
  EXPECT_EQ(Renders, 1);

  auto* timer = FWidget->findChild<QTimer*>();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 33);
  FWidget->PaintBox().SetAutoRotateLights(true);
  EXPECT_TRUE(timer->isActive());
  // Fires the timeout directly, so exactly one tick is seen without waiting out the 33 ms.
  QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
  EXPECT_EQ(FWidget->PaintBox().LightAngle(), 2);
  // Auto-rotation is still on here: switching the self timer off stops the timer all the same.
  FWidget->PaintBox().SetSelfTimerRender(false);
  EXPECT_FALSE(timer->isActive());
}

}  // namespace
