// The window's raster import gives the pinned reliefs: a small picture is imported with each row's
// choices made in the image-process dialog and the sizes typed after it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/MainFormFixture.h"
#include "common/AllocationFailure.h"
#include "common/ModalDriver.h"
#include "common/ReliefImportCases.h"
#include "gui/VectImageProcess.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelReliefCost.h"
#include "platform/Bitmap.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"

namespace {

// What the import of the 160 x 120 picture says when memory runs out.
constexpr char kNoMemoryForTheRelief[] = "there is not enough memory to make it: it needs about 161 MB";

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

// A relief that is not made is told with its own reason, and the scene stays: memory that ran out is
// named as the cause, not the picture.
struct TRefusedRelief {
  const char* Name;
  uint8_t Grey;            // of the whole picture
  int32_t FailForMemory;   // the relief's allocations that fail
  int32_t FailWithAFault;  // the reliefs that raise a fault of the library's own
  const char* Reason;
};

class WindowImportRefused : public MainFormTest, public testing::WithParamInterface<TRefusedRelief> {};

TEST_P(WindowImportRefused, SaysWhyAndKeepsTheScene) {
  const TRefusedRelief& c = GetParam();
  const std::string photo = FDir + "/photo.bmp";
  {
    TBitmap bmp;
    MakeReliefImportPicture(bmp, false);
    for (int32_t y = 0; c.Grey == 0 && y < bmp.Height(); ++y) std::fill_n(bmp.ScanLine(y), 3 * bmp.Width(), uint8_t{0});
    bmp.SaveToFile(photo);
  }
  Form().Models().resize(1);
  Form().Models()[0].Name = "Kept";
  // In the order asked: release the current model (no), the sizes and smoothness, a face (no).
  FUi.PushAnswer(false);
  for (const char* text : {"1", "0.1", "0.02", "0"}) FUi.PushText(text);
  FUi.PushAnswer(false);
  // Cancel: the unprocessed picture, so that a black one stays black.
  TModalDriver<TVectImageProcessDlg> driver(10, [](TVectImageProcessDlg& aDialog) { aDialog.reject(); });
  OpglModelManager->FailReliefsForMemory = c.FailForMemory;
  OpglModelManager->FailReliefsWithAFault = c.FailWithAFault;
  const bool built = Form().Load_RasterFile(photo, Form().Models(), Form().Materials());
  driver.Stop();
  OpglModelManager->FailReliefsForMemory = 0;
  OpglModelManager->FailReliefsWithAFault = 0;
  EXPECT_FALSE(built);
  ASSERT_EQ(Form().Models().size(), 1u);
  EXPECT_EQ(Form().Models()[0].Name, "Kept");
  std::vector<std::string> messages;
  for (const TUiCall& call : FUi.Calls())
    if (call.Kind == TUiCallKind::ShowMessageCentred) messages.push_back(call.Texts.at(0));
  EXPECT_EQ(messages, std::vector<std::string>{"File [" + photo + "]: no relief was made: " + c.Reason + "."});
}

INSTANTIATE_TEST_SUITE_P(
    Causes, WindowImportRefused,
    testing::Values(TRefusedRelief{"OutOfMemory", 128, 1, 0, kNoMemoryForTheRelief},
                    TRefusedRelief{"BlackPicture", 0, 0, 0,
                                   "no pixel of the picture is brighter than black, so it has no heights"},
                    // In English a fault of the library's is told in its own words.
                    TRefusedRelief{"LibraryFault", 128, 0, 1, "Integer overflow"}),
    [](const testing::TestParamInfo<TRefusedRelief>& aInfo) { return std::string(aInfo.param.Name); });

// The estimates are weighed against the room left as soon as the picture is read: an import whose
// address space or memory the room cannot hold is refused before the release question and the
// image-process dialog; one it holds goes on.
struct TRoomCase {
  const char* Name;
  int64_t AddressOver, MemoryOver;  // bytes of room over the picture's estimates
  bool Built;
};

class WindowImportRoom : public MainFormTest, public testing::WithParamInterface<TRoomCase> {};

TEST_P(WindowImportRoom, RefusesBeforeTheFirstQuestion) {
  const TRoomCase& c = GetParam();
  const std::string photo = FDir + "/photo.bmp";
  {
    TBitmap bmp;
    MakeReliefImportPicture(bmp, false);
    bmp.SaveToFile(photo);
  }
  const TMainForm::TMemoryRoom room{ReliefImportAddressBytes(160, 120) + c.AddressOver,
                                    ReliefImportResidentBytes(160, 120) + c.MemoryOver};
  Form().SetMemoryRoomProbe([room] { return room; });
  Form().Models().resize(1);
  Form().Models()[0].Name = "Kept";
  FUi.PushAnswer(false);
  for (const char* text : {"1", "0.1", "0.02", "0"}) FUi.PushText(text);
  FUi.PushAnswer(false);
  TModalDriver<TVectImageProcessDlg> driver(10, [](TVectImageProcessDlg& aDialog) { aDialog.reject(); });
  const bool built = Form().Load_RasterFile(photo, Form().Models(), Form().Materials());
  driver.Stop();
  EXPECT_EQ(built, c.Built);
  EXPECT_EQ(driver.Seen(), c.Built);
  std::vector<TUiCall> shown;
  for (const TUiCall& call : FUi.Calls())
    if (call.Kind != TUiCallKind::SetCursor) shown.push_back(call);
  ASSERT_FALSE(shown.empty());
  if (c.Built) {
    EXPECT_EQ(shown.front().Kind, TUiCallKind::AskYesNo);
    EXPECT_EQ(Form().Models().size(), 2u);
    return;
  }
  ASSERT_EQ(shown.size(), 1u) << "asked " << shown.front().Texts.at(0);
  EXPECT_EQ(shown[0].Kind, TUiCallKind::ShowMessageCentred);
  EXPECT_EQ(shown[0].Texts.at(0), "File [" + photo + "]: no relief was made: " + kNoMemoryForTheRelief + ".");
  ASSERT_EQ(Form().Models().size(), 1u);
  EXPECT_EQ(Form().Models()[0].Name, "Kept");
}

INSTANTIATE_TEST_SUITE_P(Room, WindowImportRoom,
                         testing::Values(TRoomCase{"AddressSpaceAByteShort", -1, 1 << 30, false},
                                         TRoomCase{"MemoryAByteShort", 1 << 30, -1, false},
                                         TRoomCase{"JustEnough", 0, 0, true}),
                         [](const testing::TestParamInfo<TRoomCase>& aInfo) { return std::string(aInfo.param.Name); });

// Each pixel block of the import fails in turn, from the picture's read through the dialog's copies to
// the relief: the import builds the relief or tells, in one message naming the picture, that memory ran
// out; nothing escapes to the event loop's bare text, and the scene stays.
TEST_F(MainFormTest, ImportWithoutMemoryForAPictureSaysSo) {
  const std::string photo = FDir + "/photo.bmp";
  {
    TBitmap bmp;
    MakeReliefImportPicture(bmp, false);
    bmp.SaveToFile(photo);
  }
  const std::string made = "File [" + photo + "]: no relief was made: " + kNoMemoryForTheRelief + ".";
  const std::string read = "File [" + photo + "] not Opened: there is not enough memory for it.";
  std::unique_ptr<TModalDriver<TVectImageProcessDlg>> driver;
  bool built = false;
  int64_t told = 0;
  const int64_t failures = FailEachAllocation(
      [&] {
        FUi.Reset();
        Form().Models().assign(1, T3DModel());
        Form().Models()[0].Name = "Kept";
        // No to the release question, the sizes and smoothness, not a face; Cancel in the dialog.
        FUi.PushAnswer(false);
        for (const char* text : {"1", "0.1", "0.02", "0"}) FUi.PushText(text);
        FUi.PushAnswer(false);
        driver = std::make_unique<TModalDriver<TVectImageProcessDlg>>(5, [](TVectImageProcessDlg& d) { d.reject(); });
        built = false;
      },
      [&] { built = Form().Load_RasterFile(photo, Form().Models(), Form().Materials()); },
      [&](const TFailedRun& aRun) {
        driver.reset();
        ASSERT_FALSE(aRun.Raised) << "block " << aRun.Nth << " escaped the command";
        std::vector<std::string> messages;
        for (const TUiCall& call : FUi.Calls())
          if (call.Kind == TUiCallKind::ShowMessageCentred || call.Kind == TUiCallKind::ShowMessage)
            messages.push_back(call.Texts.at(0));
        ASSERT_FALSE(Form().Models().empty());
        EXPECT_EQ(Form().Models()[0].Name, "Kept");
        if (built) {
          EXPECT_EQ(Form().Models().size(), 2u);
          EXPECT_TRUE(messages.empty()) << "block " << aRun.Nth << ": " << messages.at(0);
          return;
        }
        ++told;
        EXPECT_EQ(Form().Models().size(), 1u);
        ASSERT_EQ(messages.size(), 1u) << "block " << aRun.Nth;
        EXPECT_TRUE(messages[0] == made || messages[0] == read) << "block " << aRun.Nth << ": " << messages[0];
      },
      TAllocations::PixelBlocks);
  EXPECT_TRUE(built);
  EXPECT_GT(told, 3) << "the read, the dialog and the relief each fail at least once";
  EXPECT_EQ(failures, told);
}

}  // namespace
