// The image-process dialog on the offscreen platform: the frame drawn at creation, the edits, the crop
// drag, the zoom clicks, each reduction mode through OK compared with the same processing on a bitmap,
// and the crop and processing functions on their own.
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

#include "gui/GuiFixture.h"
#include "gui/RadioGroup.h"
#include "gui/RenderBox.h"
#include "gui/VectImageProcess.h"
#include "rasterfx/RastProcess.h"

namespace {

// A 24-bit picture whose pixel (x, y) is aPixel(x, y) as (r, g, b).
template <class F>
void Paint24(TBitmap& aBmp, int32_t aWidth, int32_t aHeight, F aPixel) {
  aBmp.SetPixelFormat(pf24bit);
  aBmp.SetSize(aWidth, aHeight);
  for (int32_t y = 0; y < aHeight; ++y) {
    uint8_t* row = aBmp.ScanLine(y);
    for (int32_t x = 0; x < aWidth; ++x) {
      const TColor c = aPixel(x, y);
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
}

// Colourful, with every grey level along the diagonal mix.
void Colourful(TBitmap& aBmp, int32_t aWidth, int32_t aHeight) {
  Paint24(aBmp, aWidth, aHeight, [&](int32_t x, int32_t y) {
    return RGB(uint8_t(x * 255 / (aWidth - 1)), uint8_t(y * 255 / (aHeight - 1)), uint8_t((x * 7 + y * 13) % 256));
  });
}

std::vector<RGBQUAD> Row(const TBitmap& aBmp, int32_t y) {
  std::vector<RGBQUAD> table(static_cast<size_t>(aBmp.ColorTableCount()));
  if (!table.empty()) aBmp.GetColorTable(0, static_cast<uint32_t>(table.size()), table.data());
  std::vector<RGBQUAD> out(static_cast<size_t>(aBmp.Width()));
  rvpixel::DecodeRow(aBmp.PixelFormat(), aBmp.ScanLine(y), aBmp.Width(), table.data(),
                     static_cast<int32_t>(table.size()), out.data());
  return out;
}

uint32_t Key(const RGBQUAD& q) { return q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue; }

std::set<uint32_t> Colours(const TBitmap& aBmp) {
  std::set<uint32_t> colours;
  for (int32_t y = 0; y < aBmp.Height(); ++y)
    for (const RGBQUAD& q : Row(aBmp, y)) colours.insert(Key(q));
  return colours;
}

TColor At(const TBitmap& aBmp, int32_t x, int32_t y) {
  const RGBQUAD q = Row(aBmp, y)[static_cast<size_t>(x)];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Same size, format, colour table and pixels.
void ExpectSameBitmap(const TBitmap& a, const TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  EXPECT_EQ(a.PixelFormat(), b.PixelFormat());
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x) ASSERT_EQ(At(a, x, y), At(b, x, y)) << "at " << x << ", " << y;
}

class VectImageProcess : public TGuiTest {
 protected:
  // Shows aDlg modally and closes it with the button of that name.
  TModalResult RunAndPress(TVectImageProcessDlg& aDlg, const char* aButton) {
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
    QTest::keyClick(edit, Qt::Key_Return);
  }
  QPoint CanvasOf(const TVectImageProcessDlg& aDlg, int32_t x, int32_t y) {
    const TPoint p = RastViewControler->RealToCanvasXY(aDlg.PbMainView(), x, y);
    return QPoint(p.X, p.Y);
  }
};

TEST_F(VectImageProcess, FrameIsDrawnAtCreationAndCancelKeepsItUnprocessed) {
  TBitmap bmp;
  Paint24(bmp, 400, 300, [](int32_t, int32_t) { return RGB(100, 100, 100); });
  TVectImageProcessDlg dlg(nullptr, &bmp, 150, true);
  EXPECT_EQ(TVectImageProcessDlg::FramePenWidth(&bmp), 30);
  // Pen 30 centred on the outline of (15, 15)-(385, 285): a 30-pixel band on every side, out to the
  // last column and row.
  const TColor black = clBlack, grey = RGB(100, 100, 100);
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
  org.Assign(&bmp);
  TVectImageProcessDlg dlg(nullptr, &bmp, 150, true);
  ASSERT_EQ(At(bmp, 5, 5), clBlack);
  Child<QCheckBox>(&dlg, "ckbxFrame")->click();
  EXPECT_FALSE(dlg.EnableFrame());
  ExpectSameBitmap(bmp, org);
}

TEST_F(VectImageProcess, FramePenGrowsWithLargeImages) {
  TBitmap bmp;
  bmp.SetSize(1000, 800);
  EXPECT_EQ(TVectImageProcessDlg::FramePenWidth(&bmp), 40);
}

TEST_F(VectImageProcess, BlurEntryAbove50SnapsTo50) {
  TBitmap bmp;
  Colourful(bmp, 40, 30);
  TVectImageProcessDlg dlg(nullptr, &bmp, 128, false);
  Show(dlg);
  Enter(dlg, "edBlur", "80");
  EXPECT_EQ(dlg.BlurPixel(), 50);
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
    reported = qobject_cast<QMessageBox*>(aBox) != nullptr;
    static_cast<QDialog*>(aBox)->accept();
  });
  Enter(dlg, "edDicho", "abc");
  EXPECT_TRUE(reported);
  EXPECT_EQ(dlg.DichotomyValue(), 128);
}

struct TCropDragCase {
  const char* Name;
  QPoint (*ReleaseAt)(const QSize& aBox);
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
  const QPoint from = CanvasOf(dlg, 60, 30);
  const QPoint to = GetParam().ReleaseAt(box->size());
  QTest::mousePress(box, Qt::LeftButton, {}, from);
  QTest::mouseMove(box, to);
  QTest::mouseRelease(box, Qt::LeftButton, {}, to);
  const TRect r = GetParam().Expected;
  EXPECT_EQ(dlg.CropMinMax(), r);
  EXPECT_EQ(dlg.WorkFlag(), wfNone);
  // The caller's bitmap is that part of the image now.
  ASSERT_EQ(bmp.Width(), r.Right - r.Left + 1);
  ASSERT_EQ(bmp.Height(), r.Bottom - r.Top + 1);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {bmp.Width() - 1, bmp.Height() - 1}, {7, 5}})
    EXPECT_EQ(At(bmp, x, y), At(org, r.Left + x, r.Top + y)) << "at " << x << ", " << y;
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
  const TRastView home = dlg.PbMainView();
  TRenderBox* box = dlg.PbMain();
  QTest::mouseClick(box, Qt::LeftButton, {}, CanvasOf(dlg, 20, 70));
  EXPECT_GT(dlg.PbMainView().ScaleCanvasDivReal, home.ScaleCanvasDivReal);
  EXPECT_EQ(dlg.ViewXY(), Point(20, 70));
  const float zoomed = dlg.PbMainView().ScaleCanvasDivReal;
  QTest::mouseClick(box, Qt::RightButton, {}, CanvasOf(dlg, 30, 60));
  EXPECT_LT(dlg.PbMainView().ScaleCanvasDivReal, zoomed);
  QTest::mouseClick(box, Qt::MiddleButton, {}, QPoint(100, 100));
  EXPECT_EQ(dlg.PbMainView(), home);
}

TEST(VectImageProcessCrop, RectangleOfTheSourceSizeGivesAnExactCopy) {
  TBitmap src, dst;
  Colourful(src, 24, 16);
  dst.SetPixelFormat(pf8bit);
  ASSERT_TRUE(TVectImageProcessDlg::Crop_TBitmap(&dst, Rect(30, 40, 30 + 23, 40 + 15), &src));
  ExpectSameBitmap(dst, src);
}

TEST(VectImageProcessCrop, CopiesTheRectanglesPixelsWhicheverCornerComesFirst) {
  TBitmap src, dst;
  Colourful(src, 24, 16);
  dst.SetPixelFormat(pf24bit);
  ASSERT_TRUE(TVectImageProcessDlg::Crop_TBitmap(&dst, Rect(9, 11, 3, 2), &src));
  ASSERT_EQ(dst.Width(), 7);
  ASSERT_EQ(dst.Height(), 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 7; ++x) ASSERT_EQ(At(dst, x, y), At(src, 3 + x, 2 + y)) << "at " << x << ", " << y;
}

TEST(VectImageProcessCrop, An8BitTargetTakesTheSourcesColours) {
  TBitmap src, dst;
  src.SetPixelFormat(pf8bit);
  src.SetSize(8, 6);
  std::vector<RGBQUAD> table(256, RGBQUAD{0, 0, 0, 0});
  table[1] = RGBQUAD{0, 0, 255, 0};    // red
  table[2] = RGBQUAD{255, 128, 0, 0};  // a blue
  src.SetColorTable(0, 256, table.data());
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) src.ScanLine(y)[x] = uint8_t(1 + (x + y) % 2);
  dst.SetPixelFormat(pf8bit);
  ASSERT_TRUE(TVectImageProcessDlg::Crop_TBitmap(&dst, Rect(2, 1, 5, 3), &src));
  ASSERT_EQ(dst.Width(), 4);
  EXPECT_EQ(At(dst, 0, 0), RGB(0, 128, 255)) << "source (2, 1)";
  EXPECT_EQ(At(dst, 1, 0), RGB(255, 0, 0)) << "source (3, 1)";
}

TEST(VectImageProcessCrop, MissingBitmapsAndHugeRectanglesAreRefused) {
  TBitmap src, dst;
  EXPECT_FALSE(TVectImageProcessDlg::Crop_TBitmap(&dst, Rect(0, 0, 3, 3), &src)) << "empty source";
  Colourful(src, 8, 8);
  EXPECT_FALSE(TVectImageProcessDlg::Crop_TBitmap(nullptr, Rect(0, 0, 3, 3), &src));
  EXPECT_FALSE(TVectImageProcessDlg::Crop_TBitmap(&dst, Rect(-2000000000, 0, 2000000000, 3), &src));
}

class VectImageProcessGray : public testing::TestWithParam<uint8_t> {};

TEST_P(VectImageProcessGray, ColourCountBelowTwoGivesTwoLevels) {
  TBitmap bmp, twoLevels;
  Paint24(bmp, 256, 2, [](int32_t x, int32_t) { return RGB(uint8_t(x), uint8_t(x), uint8_t(x)); });
  twoLevels.Assign(&bmp);
  TImageProcessSettings s;
  s.ColorMode = cmGray;
  s.ColorNum = 2;
  TVectImageProcessDlg::ProcessBitmap(&twoLevels, s);
  s.ColorNum = GetParam();
  TVectImageProcessDlg::ProcessBitmap(&bmp, s);
  ExpectSameBitmap(bmp, twoLevels);
  // The two-level table: black below 127, white (254 at the very top) from there.
  for (uint32_t k : Colours(bmp)) EXPECT_TRUE(k == 0 || (k & 0xFF) >= 254) << std::hex << k;
}

INSTANTIATE_TEST_SUITE_P(Counts, VectImageProcessGray, testing::Values(0, 1),
                         [](const testing::TestParamInfo<uint8_t>& aInfo) {
                           return "ColorNum" + std::to_string(aInfo.param);
                         });

// One reduction mode through the dialog's controls and OK.
struct TModeCase {
  const char* Name;
  int ModeItem;  // the radio item: Mono, Gray, Color
  const char* Edit;
  const char* Value;
  bool Invert;
  const char* Blur;
  size_t MaxColours;
};

class VectImageProcessMode : public VectImageProcess, public testing::WithParamInterface<TModeCase> {};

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
  dlg.hide();
  ASSERT_EQ(RunAndPress(dlg, "OKBtn"), mrOk);

  EXPECT_EQ(settings.ColorMode, static_cast<TColorMode>(c.ModeItem));
  EXPECT_EQ(settings.Invert, c.Invert);
  EXPECT_EQ(settings.BlurPixel, std::atoi(c.Blur));
  EXPECT_EQ(c.ModeItem == cmMono ? settings.DichotomyValue : settings.ColorNum, std::atoi(c.Value));
  TVectImageProcessDlg::ProcessBitmap(&expected, settings);
  ExpectSameBitmap(bmp, expected);
  const std::set<uint32_t> colours = Colours(bmp);
  EXPECT_LE(colours.size(), c.MaxColours);
  EXPECT_GE(colours.size(), 2u);
  if (c.ModeItem == cmGray) {
    for (uint32_t k : colours) EXPECT_TRUE((k >> 16) == (k & 0xFF) && ((k >> 8) & 0xFF) == (k & 0xFF)) << std::hex << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, VectImageProcessMode,
                         testing::Values(TModeCase{"Mono", cmMono, "edDicho", "100", false, "0", 2},
                                         TModeCase{"MonoInvertedAndBlurred", cmMono, "edDicho", "90", true, "3", 2},
                                         TModeCase{"Gray4", cmGray, "edClrNum", "4", false, "0", 4},
                                         TModeCase{"Color8", cmColor, "edClrNum", "8", false, "1", 8}),
                         [](const testing::TestParamInfo<TModeCase>& aInfo) { return std::string(aInfo.param.Name); });

TEST(VectImageProcessPipeline, MonoThresholdSplitsByMeanGrey) {
  TBitmap bmp, org;
  Colourful(bmp, 48, 40);
  org.Assign(&bmp);
  TImageProcessSettings s;
  s.DichotomyValue = 100;
  TVectImageProcessDlg::ProcessBitmap(&bmp, s);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 48; ++x) {
      const TColor o = At(org, x, y);
      const int grey = (GetRValue(o) + GetGValue(o) + GetBValue(o)) / 3;
      ASSERT_EQ(At(bmp, x, y), grey >= 100 ? clWhite : clBlack) << "at " << x << ", " << y;
    }
}

// A grey ramp inverted and cut at 100: grey g becomes 255 - g, white from 100, so white up to g = 155
// (cut first and then inverted, the split would fall at 100 instead).
TEST(VectImageProcessPipeline, InvertedMonoOfAGreyRampSplitsAt155) {
  TBitmap bmp;
  Paint24(bmp, 256, 2, [](int32_t x, int32_t) { return RGB(uint8_t(x), uint8_t(x), uint8_t(x)); });
  TImageProcessSettings s;
  s.Invert = true;
  s.ColorMode = cmMono;
  s.DichotomyValue = 100;
  TVectImageProcessDlg::ProcessBitmap(&bmp, s);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 256; ++x) ASSERT_EQ(At(bmp, x, y), x <= 155 ? clWhite : clBlack) << "at " << x;
}

// The order is invert, blur, then the reduction: each row's result equals the reduction of the inverted
// picture, and differs from the reduced picture inverted (which a wrong order would give).
struct TOrderCase {
  const char* Name;
  TColorMode Mode;
  uint8_t Value;  // the threshold, or the number of levels or colours
  uint8_t Blur;
};

void PrintTo(const TOrderCase& c, std::ostream* os) { *os << c.Name; }

class VectImageProcessOrder : public testing::TestWithParam<TOrderCase> {};

TEST_P(VectImageProcessOrder, InvertComesBeforeTheReduction) {
  const TOrderCase& c = GetParam();
  TImageProcessSettings s;
  s.ColorMode = c.Mode;
  s.DichotomyValue = c.Value;
  s.ColorNum = c.Value;
  s.BlurPixel = c.Blur;
  TBitmap bmp, invertedFirst, reducedFirst;
  Colourful(bmp, 48, 40);
  invertedFirst.Assign(&bmp);
  reducedFirst.Assign(&bmp);
  ASSERT_TRUE(RastProcessor->Invert_TBitmap(&invertedFirst, nullptr, nullptr));
  TVectImageProcessDlg::ProcessBitmap(&invertedFirst, s);
  TVectImageProcessDlg::ProcessBitmap(&reducedFirst, s);
  ASSERT_TRUE(RastProcessor->Invert_TBitmap(&reducedFirst, nullptr, nullptr));
  bool differ = false;
  for (int32_t y = 0; y < 40 && !differ; ++y)
    for (int32_t x = 0; x < 48 && !differ; ++x) differ = At(invertedFirst, x, y) != At(reducedFirst, x, y);
  ASSERT_TRUE(differ) << "the row does not tell the two orders apart";

  s.Invert = true;
  TVectImageProcessDlg::ProcessBitmap(&bmp, s);
  ExpectSameBitmap(bmp, invertedFirst);
}

INSTANTIATE_TEST_SUITE_P(Rows, VectImageProcessOrder,
                         testing::Values(TOrderCase{"MonoAt100", cmMono, 100, 0},
                                         TOrderCase{"MonoAt200Blurred", cmMono, 200, 2},
                                         TOrderCase{"ThreeGreyLevels", cmGray, 3, 0},
                                         TOrderCase{"FiveGreyLevelsBlurred", cmGray, 5, 1},
                                         TOrderCase{"SixColours", cmColor, 6, 0}),
                         [](const testing::TestParamInfo<TOrderCase>& i) { return std::string(i.param.Name); });

}  // namespace
