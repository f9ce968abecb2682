// The window's raster import gives the pinned reliefs: a small picture is imported with each row's
// choices made in the image-process dialog and the sizes typed after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/MainForm.h"
#include "app/MainFormFixture.h"
#include "common/ModalDriver.h"
#include "common/ReliefImportCases.h"
#include "gui/VectImageProcess.h"
#include "platform/Bitmap.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"

namespace {

std::string Number(double aValue) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", aValue);
  return text;
}

class WindowImport : public MainFormTest, public testing::WithParamInterface<TReliefImportCase> {};

TEST_P(WindowImport, GivesThePinnedRelief) {
  const TReliefImportCase& c = GetParam();
  const std::string photo = FDir + "/photo.bmp";
  {
    TBitmap bmp;
    MakeReliefImportPicture(bmp, c.EightBit);
    bmp.SaveToFile(photo);
    TBitmap back;
    ASSERT_TRUE(RastFileManager->LoadRasterFile(photo, &back, true));
    ASSERT_EQ(back.PixelFormat(), c.EightBit ? pf8bit : pf24bit) << "the file does not keep the picture's format";
  }
  for (double cm : {c.WidthCm, c.HeightCm, c.BaseCm}) FUi.PushText(Number(cm));
  FUi.PushText(std::to_string(c.Smoothness));
  FUi.PushAnswer(c.Face);
  TModalDriver<TVectImageProcessDlg> driver(10, [&](TVectImageProcessDlg& aDialog) {
    aDialog.SetEnableFrame(c.Frame);
    if (c.Crop.Right >= c.Crop.Left) aDialog.SetCropMinMax(c.Crop);
    aDialog.SetInvert(c.Invert);
    aDialog.SetBlurPixel(c.Blur);
    aDialog.SetColorMode(c.Mode);
    if (c.Mode == cmMono && c.Value >= 0) aDialog.SetDichotomyValue(static_cast<uint8_t>(c.Value));
    if (c.Mode != cmMono) aDialog.SetColorNum(static_cast<uint8_t>(c.Value));
    if (c.Ok)
      aDialog.findChild<QPushButton*>("OKBtn")->click();
    else
      aDialog.reject();
  });
  const bool built = Form().Load_RasterFile(photo, Form().Models(), Form().Materials());
  driver.Stop();
  ASSERT_TRUE(driver.Seen());
  ASSERT_TRUE(built);
  EXPECT_EQ(FUi.PendingAnswers(), 0u);
  ASSERT_EQ(Form().Models().size(), 1u);
  const T3DModel& relief = Form().Models()[0];
  EXPECT_EQ(relief.VerticeNum, c.Vertices);
  EXPECT_EQ(relief.FaceNum, c.Faces);
  EXPECT_EQ(PositionChecksum(relief), c.Checksum)
      << c.Name << ": " << relief.VerticeNum << ", " << relief.FaceNum << ", " << PositionChecksum(relief) << "ull";
}

INSTANTIATE_TEST_SUITE_P(Choices, WindowImport, testing::ValuesIn(kReliefImportCases),
                         [](const testing::TestParamInfo<TReliefImportCase>& aInfo) {
                           return std::string(aInfo.param.Name);
                         });

}  // namespace
