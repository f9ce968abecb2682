// The render box as a person and its owner meet it: defaults, the off-screen bitmap following the box,
// the rubber band over the picture, the polyline's points and the two picked points.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <memory>

#include "gui/GuiFixture.h"
#include "gui/RenderBox.h"

namespace {

// Sends mouse and resize events to a shown render box and checks its bitmap, the pixels it
// displays and the points it records. SetUp makes a 160 by 120 box and waits for its window, and
// the tests then act through the Press, Release and Click helpers. Grabbed images tell what is on
// screen, while the box's own accessors tell which points were kept. The draw mode decides whether
// clicks build a polygon or pick the two points, so tests that need a certain mode set it before
// the first press.
class RenderBox : public TGuiTest {
 protected:
  void SetUp() override {
    TGuiTest::SetUp();
    // Made after the fixture's application.
    FBox = std::make_unique<TRenderBox>();
    FBox->resize(160, 120);
    FBox->show();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a window
    // that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FBox.get()));
  }
  void TearDown() override {
    // The reverse of SetUp: the widget has to be gone before the base fixture is torn down.
    FBox.reset();
    TGuiTest::TearDown();
  }

  void Press(Qt::MouseButton aButton, QPoint aAt) { QTest::mousePress(FBox.get(), aButton, {}, aAt); }
  void Release(Qt::MouseButton aButton, QPoint aAt) { QTest::mouseRelease(FBox.get(), aButton, {}, aAt); }
  void Click(QPoint aAt) {
    Press(Qt::LeftButton, aAt);
    Release(Qt::LeftButton, aAt);
  }

  std::unique_ptr<TRenderBox> FBox;
};

TEST_F(RenderBox, CreatedInFrameModeWithAn8BitBitmapOfItsSize) {
  // A box of its own, since FBox has already been resized and shown.
  TRenderBox box;
  EXPECT_EQ(box.DrawMode(), dmFrame);
  EXPECT_EQ(box.PixelFormat(), pf8bit);
  ASSERT_NE(box.RenderCanvas(), nullptr);
  EXPECT_EQ(box.RenderCanvas()->PixelFormat(), pf8bit);
  EXPECT_EQ(box.RenderCanvas()->Width(), box.width());
  EXPECT_EQ(box.RenderCanvas()->Height(), box.height());
  EXPECT_FALSE(box.HasXY1());
  EXPECT_FALSE(box.HasXY2());
}

TEST_F(RenderBox, ResizeGivesTheBitmapTheNewSizeAndCallsTheResizeEventOnce) {
  FBox->SetPixelFormat(pf24bit);
  FBox->RenderCanvas()->SetPixelFormat(pf8bit);  // the event sets the box's format again
  int calls = 0;
  FBox->OnRenderCanvasResize = [&](TBitmap* aBmp) {
    ++calls;
    EXPECT_EQ(aBmp, FBox->RenderCanvas());
    EXPECT_EQ(aBmp->PixelFormat(), pf24bit);
  };
  // A visible widget gets its resize event within this call, so the count can be checked on the
  // next line.
  FBox->resize(200, 90);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(FBox->RenderCanvas()->Width(), 200);
  EXPECT_EQ(FBox->RenderCanvas()->Height(), 90);
  FBox->Render();
  EXPECT_EQ(calls, 1) << "a render at the same size reallocates nothing";
}

TEST_F(RenderBox, ShowsWhatTheOwnerRendersAndTheColourWithoutOwner) {
  FBox->SetColor(clRed);
  EXPECT_EQ(FBox->grab().toImage().pixelColor(80, 60), QColor(255, 0, 0));
  FBox->OnRender = [](TRenderBox*, TBitmap* aBmp) {
    aBmp->SetPixelFormat(pf24bit);
    aBmp->Canvas().Brush.Color = clBlue;
    aBmp->Canvas().FillRect(Rect(0, 0, aBmp->Width(), aBmp->Height()));
    // One pixel off the centre shows the orientation: drawn upside down in a box 120 high, row 2
    // would appear at row 117.
    aBmp->Canvas().SetPixels(3, 2, clLime);
  };
  FBox->Render();
  const QImage shown = FBox->grab().toImage();
  EXPECT_EQ(shown.pixelColor(80, 60), QColor(0, 0, 255));
  EXPECT_EQ(shown.pixelColor(3, 2), QColor(0, 255, 0)) << "row 0 of the bitmap is the top row";
}

TEST_F(RenderBox, FrameDragShowsTheBandUntilTheRelease) {
  FBox->SetColor(clBlack);
  // The band's dashes are white: look for them along a side, not at one pixel.
  const auto whiteBetween = [](const QImage& aShown, QPoint aFrom, QPoint aTo) {
    // The step is the sign of the distance on each axis: from (20, 30) to (20, 70) it is (0, 1).
    // The loop stops one step past aTo, so both ends are looked at. The line must be horizontal,
    // vertical or at 45 degrees, or the walk misses its end.
    const QPoint step((aTo.x() > aFrom.x()) - (aTo.x() < aFrom.x()), (aTo.y() > aFrom.y()) - (aTo.y() < aFrom.y()));
    for (QPoint p = aFrom; p != aTo + step; p += step)
      if (aShown.pixelColor(p) == QColor(255, 255, 255)) return true;
    return false;
  };
  Press(Qt::LeftButton, QPoint(20, 20));
  QTest::mouseMove(FBox.get(), QPoint(100, 80));
  const QImage during = FBox->grab().toImage();
  // The drag from (20, 20) to (100, 80) puts the sides at x 20 and 100 and the bottom at y 80; the
  // ranges stop 10 pixels short of the corners so that another side cannot answer for the one
  // tested.
  EXPECT_TRUE(whiteBetween(during, QPoint(20, 30), QPoint(20, 70))) << "left side";
  EXPECT_TRUE(whiteBetween(during, QPoint(100, 30), QPoint(100, 70))) << "right side";
  EXPECT_TRUE(whiteBetween(during, QPoint(30, 80), QPoint(90, 80))) << "bottom side";
  EXPECT_FALSE(whiteBetween(during, QPoint(21, 50), QPoint(99, 50))) << "inside stays the picture";
  Release(Qt::LeftButton, QPoint(100, 80));
  const QImage after = FBox->grab().toImage();
  EXPECT_FALSE(whiteBetween(after, QPoint(20, 30), QPoint(20, 70)));
  EXPECT_FALSE(whiteBetween(after, QPoint(100, 30), QPoint(100, 70)));
}

TEST_F(RenderBox, PolylineKeepsOnePointPerPositionAndARightReleaseDropsTheLast) {
  FBox->SetDrawMode(dmPolyLine);
  Click(QPoint(10, 10));
  Click(QPoint(10, 10));
  Click(QPoint(40, 30));
  // Three clicks but two points: the second click falls on the position of the last point and adds
  // none.
  ASSERT_EQ(FBox->Polygon().size(), 2u);
  EXPECT_EQ(FBox->Polygon()[0], Point(10, 10));
  EXPECT_EQ(FBox->Polygon()[1], Point(40, 30));
  // The right press lands on the last point (no new point), its release drops that point.
  Press(Qt::RightButton, QPoint(40, 30));
  Release(Qt::RightButton, QPoint(40, 30));
  ASSERT_EQ(FBox->Polygon().size(), 1u);
  EXPECT_EQ(FBox->Polygon()[0], Point(10, 10));
  // The right release also ends the polyline and puts the box back into frame mode.
  EXPECT_EQ(FBox->DrawMode(), dmFrame);
  EXPECT_FALSE(FBox->HasXY1());
}

TEST_F(RenderBox, ClicksWithin4PixelsPickXY1ThenXY2) {
  FBox->SetDrawMode(dmLine);
  Press(Qt::LeftButton, QPoint(30, 40));
  // Moves 4 pixels on each axis, nearly 5.7 in a straight line, and still counts as a click. The
  // next test's 5 pixels along one axis do not, so the limit holds for each axis and not for the
  // distance.
  QTest::mouseMove(FBox.get(), QPoint(34, 36));
  Release(Qt::LeftButton, QPoint(34, 36));
  ASSERT_TRUE(FBox->HasXY1());
  EXPECT_EQ(FBox->PickedXY1(), Point(30, 40)) << "the press point is picked";
  EXPECT_FALSE(FBox->HasXY2());
  // With the first point already picked, this click fills the second and leaves the first alone.
  Click(QPoint(90, 70));
  ASSERT_TRUE(FBox->HasXY2());
  EXPECT_EQ(FBox->PickedXY2(), Point(90, 70));
  EXPECT_EQ(FBox->PickedXY1(), Point(30, 40));
}

TEST_F(RenderBox, ADragOfFivePixelsPicksNoPoint) {
  Press(Qt::LeftButton, QPoint(30, 40));
  QTest::mouseMove(FBox.get(), QPoint(35, 40));
  Release(Qt::LeftButton, QPoint(35, 40));
  EXPECT_FALSE(FBox->HasXY1());
}

TEST_F(RenderBox, AClickWhoseReleaseRerendersPicksNoPoint) {
  // The handler renders while the release is still being handled, and that alone must keep an
  // otherwise good click from picking.
  FBox->OnMouseUp = [](TRenderBox* aBox, TMouseButton, TShiftState, int32_t, int32_t) { aBox->Render(); };
  Click(QPoint(30, 40));
  EXPECT_FALSE(FBox->HasXY1());
}

}  // namespace
