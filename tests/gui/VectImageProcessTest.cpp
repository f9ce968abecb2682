// The image-process dialog on the offscreen platform: the frame drawn at creation, the edits, the crop
// drag, the zoom clicks, each reduction mode through OK compared with the same processing on a bitmap,
// and OK without processing. The crop and processing functions are tested in tests/rasterfx.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/PaintedBitmaps.h"
#include "gui/GuiFixture.h"
#include "gui/RadioGroup.h"
#include "gui/RenderBox.h"
#include "gui/VectImageProcess.h"
#include "rasterfx/RastImportProcess.h"

namespace {

// Works the image-process dialog through its named controls and compares the caller's bitmap with
// an expected one. The dialog changes that bitmap in place, from the frame drawn in its
// constructor to the crop and the processing on OK, so tests that need the untouched picture copy
// it before making the dialog. Show puts the dialog up for direct input, while RunAndPress runs it
// modally and ends it with a button. Mouse tests turn image coordinates into box pixels with
// CanvasOf, using the view in force at that moment.
class VectImageProcess : public TGuiTest {
 protected:
  // Shows aDlg modally and closes it with the button of that name.
  TModalResult RunAndPress(TVectImageProcessDlg& aDlg, const char* aButton) {
    // Set up before ShowModal, which does not return until the button has closed the dialog.
    WhenModalShown([aButton](QWidget* aShown) { Child<QPushButton>(aShown, aButton)->click(); });
    return aDlg.ShowModal();
  }
  void Show(TVectImageProcessDlg& aDlg) {
    aDlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&aDlg));
  }
  void Enter(TVectImageProcessDlg& aDlg, const char* aEdit, const QString& aText) {
    QLineEdit* edit = Child<QLineEdit>(&aDlg, aEdit);
    edit->setText(aText);
    // setText alone does not emit editingFinished or returnPressed; the Return key does, as when a
    // person ends an entry.
    QTest::keyClick(edit, Qt::Key_Return);
  }
  QPoint CanvasOf(const TVectImageProcessDlg& aDlg, int32_t x, int32_t y) {
    // The result holds only for the current view, so the point has to be worked out again after
    // each zoom or crop.
    const TPoint p = RastViewControler->RealToCanvasXY(aDlg.PbMainView(), x, y);
    return QPoint(p.X, p.Y);
  }
};

TEST_F(VectImageProcess, FrameIsDrawnAtCreationAndCancelKeepsItUnprocessed) {
  TBitmap bmp;
  Paint24(bmp, 400, 300, [](int32_t, int32_t) { return RGB(100, 100, 100); });
  TVectImageProcessDlg dlg(nullptr, &bmp, 150, true);
  EXPECT_EQ(FramePenWidth(&bmp), 30);
  // Pen 30 centred on the outline of (15, 15)-(385, 285): a 30-pixel band on every side, out to the
  // last column and row.
  const TColor black = clBlack, grey = RGB(100, 100, 100);
  // The points sit in pairs on both sides of the band's inner edges: 29 and 30, 369 and 370
  // across; 29 and 30, 269 and 270 down. A band one pixel too wide or too narrow fails on one of
  // them.
  for (const auto& [x, y, colour] : std::vector<std::tuple<int, int, TColor>>{{0, 0, black},
                                                                              {29, 150, black},
                                                                              {30, 150, grey},
                                                                              {369, 150, grey},
                                                                              {370, 150, black},
                                                                              {399, 150, black},
                                                                              {399, 299, black},
                                                                              {200, 29, black},
                                                                              {200, 30, grey},
                                                                              {200, 269, grey},
                                                                              {200, 270, black},
                                                                              {200, 299, black}})
    EXPECT_EQ(At(bmp, x, y), colour) << "at " << x << ", " << y;
  EXPECT_EQ(RunAndPress(dlg, "CancelBtn"), mrCancel);
  EXPECT_EQ(At(bmp, 200, 150), grey) << "Mono at 150 would have made it black";
  EXPECT_EQ(At(bmp, 0, 0), black);
}

TEST_F(VectImageProcess, FrameOffRestoresTheImageWithoutBorder) {
  TBitmap bmp, org;
  Colourful(bmp, 400, 300);
  // Copied before the dialog exists, because its constructor already draws the frame into bmp.
  org.Assign(&bmp);
  TVectImageProcessDlg dlg(nullptr, &bmp, 150, true);
  // Without a frame here, the comparison at the end would pass even if the check box did nothing.
  ASSERT_EQ(At(bmp, 5, 5), clBlack);
  Child<QCheckBox>(&dlg, "ckbxFrame")->click();
  EXPECT_FALSE(dlg.EnableFrame());
  ExpectSameBitmap(bmp, org);
}

TEST_F(VectImageProcess, BlurEntryAbove50SnapsTo50) {
  TBitmap bmp;
  Colourful(bmp, 40, 30);
  TVectImageProcessDlg dlg(nullptr, &bmp, 128, false);
  Show(dlg);
  Enter(dlg, "edBlur", "80");
  EXPECT_EQ(dlg.BlurPixel(), 50);
  // The corrected value is also written back, so the edit, the scroll bar and the setting all show
  // 50.
  EXPECT_EQ(Child<QLineEdit>(&dlg, "edBlur")->text(), "50");
  EXPECT_EQ(Child<QScrollBar>(&dlg, "sclbarBlur")->value(), 50);
  Enter(dlg, "edDicho", "300");
  EXPECT_EQ(dlg.DichotomyValue(), 255) << "held within the bar's range";
}

TEST_F(VectImageProcess, NonNumericEntryIsReportedAndChangesNothing) {
  TBitmap bmp;
  Colourful(bmp, 40, 30);
  TVectImageProcessDlg dlg(nullptr, &bmp, 128, false);
  Show(dlg);
  bool reported = false;
  WhenModalShown([&](QWidget* aBox) {
    // Recorded rather than asserted, so the window is closed whatever its type and the entry call
    // can return.
    reported = qobject_cast<QMessageBox*>(aBox) != nullptr;
    static_cast<QDialog*>(aBox)->accept();
  });
  Enter(dlg, "edDicho", "abc");
  EXPECT_TRUE(reported);
  // Still the 128 given to the constructor.
  EXPECT_EQ(dlg.DichotomyValue(), 128);
}

struct TCropDragCase {
  const char* Name;
  // A function and not a fixed point, because the box's size is known only once the dialog is
  // shown.
  QPoint (*ReleaseAt)(const QSize& aBox);
  // Right and Bottom belong to the crop: 60 to 99 is 40 columns.
  TRect Expected;
};

class VectImageProcessCropDrag : public VectImageProcess, public testing::WithParamInterface<TCropDragCase> {};

TEST_P(VectImageProcessCropDrag, CropDragIsClampedIntoTheImage) {
  TBitmap bmp, org;
  Colourful(bmp, 100, 100);
  org.Assign(&bmp);
  TVectImageProcessDlg dlg(nullptr, &bmp, 128, false);
  Show(dlg);
  Child<QToolButton>(&dlg, "sbCrop")->click();
  ASSERT_EQ(dlg.WorkFlag(), wfCrop);
  TRenderBox* box = dlg.PbMain();
  // The drag starts at image pixel (60, 30), which becomes one corner of the crop in both cases.
  const QPoint from = CanvasOf(dlg, 60, 30);
  const QPoint to = GetParam().ReleaseAt(box->size());
  QTest::mousePress(box, Qt::LeftButton, {}, from);
  QTest::mouseMove(box, to);
  QTest::mouseRelease(box, Qt::LeftButton, {}, to);
  const TRect r = GetParam().Expected;
  // The corners come out in order whichever way the drag went: released past the bottom right,
  // (60, 30) is the top left corner; released past the top left, it is the bottom right one.
  EXPECT_EQ(dlg.CropMinMax(), r);
  EXPECT_EQ(dlg.WorkFlag(), wfNone);
  // The caller's bitmap is that part of the image now.
  ASSERT_EQ(bmp.Width(), r.Right - r.Left + 1);
  ASSERT_EQ(bmp.Height(), r.Bottom - r.Top + 1);
  // Two opposite corners and one pixel inside. In the first case (7, 5) of the crop must be (67,
  // 35) of the original.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {bmp.Width() - 1, bmp.Height() - 1}, {7, 5}})
    EXPECT_EQ(At(bmp, x, y), At(org, r.Left + x, r.Top + y)) << "at " << x << ", " << y;
  // The caller's bitmap holds only the crop by now, so the full picture has to come back from what
  // the dialog kept.
  dlg.findChild<QAction*>("RestoreImage1")->trigger();
  EXPECT_EQ(dlg.CropMinMax(), Rect(0, 0, 99, 99));
  ExpectSameBitmap(bmp, org);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, VectImageProcessCropDrag,
    testing::Values(
        TCropDragCase{"BelowAndRightOfTheImage", [](const QSize& s) { return QPoint(s.width() - 1, s.height() - 1); },
                      Rect(60, 30, 99, 99)},
        TCropDragCase{"LeftOfAndAboveTheImage", [](const QSize&) { return QPoint(1, 1); }, Rect(0, 0, 60, 30)}),
    [](const testing::TestParamInfo<TCropDragCase>& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(VectImageProcess, CropRectangleOutsideTheImageKeepsAPartOfIt) {
  TBitmap bmp;
  Colourful(bmp, 100, 100);
  TVectImageProcessDlg dlg(nullptr, &bmp, 128, false);
  // Left 200 and right 150 both lie past the last column and are held at 99, while top 20 and
  // bottom 10 change places. What remains is one column of 11 rows, never an empty bitmap.
  dlg.SetCropMinMax(Rect(200, 20, 150, 10));
  EXPECT_EQ(dlg.CropMinMax(), Rect(99, 10, 99, 20));
  EXPECT_EQ(bmp.Width(), 1);
  EXPECT_EQ(bmp.Height(), 11);
}

TEST_F(VectImageProcess, ClicksZoomAroundThePointAndTheMiddleButtonGoesHome) {
  TBitmap bmp;
  Colourful(bmp, 100, 100);
  TVectImageProcessDlg dlg(nullptr, &bmp, 128, false);
  Show(dlg);
  // A copy, so it keeps the starting view while the dialog's own view changes.
  const TRastView home = dlg.PbMainView();
  TRenderBox* box = dlg.PbMain();
  QTest::mouseClick(box, Qt::LeftButton, {}, CanvasOf(dlg, 20, 70));
  EXPECT_GT(dlg.PbMainView().ScaleCanvasDivReal, home.ScaleCanvasDivReal);
  EXPECT_EQ(dlg.ViewXY(), Point(20, 70));
  const float zoomed = dlg.PbMainView().ScaleCanvasDivReal;
  // CanvasOf uses the zoomed view here, so the click lands on image pixel (30, 60) as it is now
  // displayed.
  QTest::mouseClick(box, Qt::RightButton, {}, CanvasOf(dlg, 30, 60));
  EXPECT_LT(dlg.PbMainView().ScaleCanvasDivReal, zoomed);
  QTest::mouseClick(box, Qt::MiddleButton, {}, QPoint(100, 100));
  // The whole view must equal the first one, not just its scale.
  EXPECT_EQ(dlg.PbMainView(), home);
}

// One reduction mode through the dialog's controls and OK.
struct TModeCase {
  const char* Name;
  int ModeItem;  // the radio item: Mono, Gray, Color
  // The edit that belongs to the mode: the threshold for Mono, the number of colours for Gray and
  // Color.
  const char* Edit;
  const char* Value;
  bool Invert;
  const char* Blur;
  // The most distinct colours the result may have: 2 for Mono, otherwise the number entered.
  size_t MaxColours;
};

class VectImageProcessMode : public VectImageProcess, public testing::WithParamInterface<TModeCase> {};

// The expected bitmap is made by ProcessPicture with the settings read from the dialog, so this
// checks that the controls reach the settings and that OK applies them, not the processing itself.
TEST_P(VectImageProcessMode, OkGivesTheProcessingOfTheSameBitmap) {
  const TModeCase& c = GetParam();
  TBitmap bmp, expected;
  Colourful(bmp, 48, 40);
  expected.Assign(&bmp);
  TVectImageProcessDlg dlg(nullptr, &bmp, 128, false);
  Show(dlg);
  Child<TRadioGroup>(&dlg, "rdgpColorMode")->Button(c.ModeItem)->click();
  Enter(dlg, c.Edit, c.Value);
  Enter(dlg, "edBlur", c.Blur);
  if (c.Invert) Child<QCheckBox>(&dlg, "ckbxInvert")->click();
  EXPECT_LE(Colours(*dlg.PbMain()->RenderCanvas()).size(), c.MaxColours) << "the preview is reduced too";
  const TImageProcessSettings settings = dlg.Settings();
  // Show has put the dialog up without modality, and Qt applies a change of modality only to a
  // window that is hidden and shown again.
  dlg.hide();
  ASSERT_EQ(RunAndPress(dlg, "OKBtn"), mrOk);

  EXPECT_EQ(settings.ColorMode, static_cast<TColorMode>(c.ModeItem));
  EXPECT_EQ(settings.Invert, c.Invert);
  EXPECT_EQ(settings.BlurPixel, std::atoi(c.Blur));
  // One entered value, two places: Mono keeps it as DichotomyValue, the other modes as ColorNum.
  EXPECT_EQ(c.ModeItem == cmMono ? settings.DichotomyValue : settings.ColorNum, std::atoi(c.Value));
  ProcessPicture(&expected, settings);
  ExpectSameBitmap(bmp, expected);
  const std::set<uint32_t> colours = Colours(bmp);
  EXPECT_LE(colours.size(), c.MaxColours);
  // At least two colours rules out a picture turned into a single flat one, which would pass the
  // upper limit.
  EXPECT_GE(colours.size(), 2u);
  if (c.ModeItem == cmGray) {
    // A grey has the same value in its three bytes, such as 0x555555. The top part is not masked,
    // so set bits above the third byte would fail too.
    for (uint32_t k : colours) EXPECT_TRUE((k >> 16) == (k & 0xFF) && ((k >> 8) & 0xFF) == (k & 0xFF)) << std::hex << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, VectImageProcessMode,
                         testing::Values(TModeCase{"Mono", cmMono, "edDicho", "100", false, "0", 2},
                                         TModeCase{"MonoInvertedAndBlurred", cmMono, "edDicho", "90", true, "3", 2},
                                         TModeCase{"Gray4", cmGray, "edClrNum", "4", false, "0", 4},
                                         TModeCase{"Color8", cmColor, "edClrNum", "8", false, "1", 8}),
                         [](const testing::TestParamInfo<TModeCase>& aInfo) { return std::string(aInfo.param.Name); });

// The import processes the picture itself: with ProcessOnOk off, OK leaves the bitmap cropped and framed
// but unprocessed, and reports the choices.
TEST_F(VectImageProcess, OkWithoutProcessingKeepsTheCropAndFrameAndGivesTheChoices) {
  TBitmap bmp, org, expected;
  Colourful(bmp, 120, 100);
  // Keeps the full picture; the expected bitmap is built from it after the dialog has changed bmp.
  org.Assign(&bmp);
  TVectImageProcessDlg dlg(nullptr, &bmp, 128, true);
  dlg.SetProcessOnOk(false);
  // Both ends count, so the crop is 100 by 90 pixels.
  dlg.SetCropMinMax(Rect(10, 5, 109, 94));
  dlg.SetColorMode(cmGray);
  dlg.SetColorNum(4);
  dlg.SetBlurPixel(2);
  ASSERT_EQ(RunAndPress(dlg, "OKBtn"), mrOk);
  ASSERT_TRUE(CropPicture(&expected, Rect(10, 5, 109, 94), &org));
  // The pen width comes from the full 120 by 100 picture, not from the crop, and the frame is
  // drawn after cropping so that it runs along the crop's own edges.
  DrawPictureFrame(&expected, FramePenWidth(&org));
  ExpectSameBitmap(bmp, expected);
  // With 4 greys chosen, more than 4 colours can remain only if OK left the picture unreduced.
  EXPECT_GT(Colours(bmp).size(), 4u) << "the picture was reduced";
  const TImageProcessSettings s = dlg.Settings();
  EXPECT_EQ(s.ColorMode, cmGray);
  EXPECT_EQ(s.ColorNum, 4);
  EXPECT_EQ(s.BlurPixel, 2);
  EXPECT_EQ(dlg.CropMinMax(), Rect(10, 5, 109, 94));
}

}  // namespace
