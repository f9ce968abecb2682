// The view's render context is made anew after a release: the software rasteriser keeps binned work of
// earlier frames, with the textures and buffers it refers to, until its context ends. The new context
// draws what the old one drew; when it cannot be made, the old one stays and draws on.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/ModalDriver.h"
#include "common/PhotoLike.h"
#include "common/TestEnv.h"
#include "gui/VectImageProcess.h"
#include "platform/Bitmap.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglLight.h"
#include "scene/OpglManage.h"

namespace {

int64_t HeapInUse() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<int64_t>(mi.uordblks + mi.hblkhd);
}

// The view's picture after a frame, the frame drawn with the view's context current.
QImage DrawnPicture(TMainForm& aForm) {
  aForm.Render();
  return ViewPicture(aForm);
}

struct TRenewCase {
  const char* Name;
  bool Refused;  // the driver refuses the new context
};

void PrintTo(const TRenewCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class RenewContext : public ::testing::TestWithParam<TRenewCase> {};

TEST_P(RenewContext, FirstFrameAfterItDrawsTheSamePixels) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder();
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowHeldMainForm(form));
  ASSERT_FALSE(form->Models().empty()) << "no demo scene";
  // Settings a person changes once live only in the context: they must move to the new one.
  ASSERT_TRUE(form->PaintBoxWidget()->MakeCurrent());
  OpglManager->SetSmoothShade(false);
  OpglLighter->SetLightModelTwoSide(true);
  const QImage before = DrawnPicture(*form);

  const TEglContext old = form->GLCanvas().GLRC;
  OpglManager->RefuseNewContexts = GetParam().Refused;
  ASSERT_TRUE(form->PaintBoxWidget()->MakeCurrent());
  EXPECT_EQ(form->RenewRenderContext(), !GetParam().Refused);
  OpglManager->RefuseNewContexts = false;
  EXPECT_EQ(form->GLCanvas().GLRC != old, !GetParam().Refused);
  EXPECT_EQ(form->GLCanvas().GLRC, form->PaintBoxWidget()->RenderCanvas().GLRC);
  const QImage after = DrawnPicture(*form);
  EXPECT_EQ(DifferingPixels(before, after), 0) << GetParam().Name;
  SaveScreenshot(*form, GetParam().Name);
  form.reset();
  SetUiServices(previous);
}

INSTANTIATE_TEST_SUITE_P(Renew, RenewContext,
                         ::testing::Values(TRenewCase{"Renewed", false}, TRenewCase{"Refused", true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// A 12-megapixel relief fills many of the rasteriser's scenes a frame; each keeps its textures (two
// mipmapped 45 MB ones) and buffers referenced until it is used again or its context ends.
TEST(MainWindow, CloseAllGivesTheRasterisersHoldBack) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder();
  const std::string photo = MakeTempDir("renew") + "/photo.jpg";
  {
    TBitmap bmp;
    PaintPhoto(bmp, 4000, 3000);
    ASSERT_TRUE(RastFileManager->SaveRasterFile(photo, &bmp));
  }
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  std::unique_ptr<TMainForm> form;
  ASSERT_NO_FATAL_FAILURE(ShowHeldMainForm(form));
  ui.PushAnswer(true);
  form->CloseAll1Click();
  form->Render();
  form->Render();
  const int64_t before = HeapInUse();

  ui.PushText(photo);
  ui.PushText("10");
  ui.PushText("1.35");
  ui.PushText("0.2");
  ui.PushText("5");
  ui.PushAnswer(false);
  TModalDriver<TVectImageProcessDlg> driver(20, [&](TVectImageProcessDlg& aDialog) {
    QTest::mouseClick(aDialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  });
  form->RasterImage2Click();
  driver.Stop();
  ASSERT_EQ(form->Models().size(), 1u) << "no relief";
  for (int i = 0; i < 3; ++i) form->Render();
  const int64_t withRelief = HeapInUse();
  ui.PushAnswer(true);
  form->CloseAll1Click();
  for (int i = 0; i < 3; ++i) form->Render();
  const int64_t after = HeapInUse();

  constexpr int64_t kMB = 1 << 20;
  EXPECT_GT(withRelief - before, 100 * kMB) << "the relief took too little to show a hold";
  EXPECT_LT(after - before, 8 * kMB) << "before " << before / kMB << " MB, with the relief " << withRelief / kMB
                                     << " MB, after Close All " << after / kMB << " MB";
  form.reset();
  SetUiServices(previous);
}

}  // namespace
