// The program's main road on a virtual X server, answered by a script: a photo is imported with a crop
// and a blur, sized 10 x 1.35 x 0.2 cm with smoothness 5; the relief appears in place of the demo
// scene; it is saved as binary STL, OBJ and 3DS and read back; the view is exported off-screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/MeshMeasures.h"
#include "common/ModalDriver.h"
#include "common/TestEnv.h"
#include "gui/GLPaintBoxWidget.h"
#include "gui/VectImageProcess.h"
#include "model/OpglModelManage.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Bitmap.h"
#include "platform/ProcessInfo.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglPBufferManage.h"

namespace {

namespace fs = std::filesystem;

// A small photo-like picture: a bright oval on a darker, shaded ground.
void WritePhoto(const std::string& aFileName) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(320, 240);
  for (int32_t y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int32_t x = 0; x < bmp.Width(); ++x, p += 3) {
      const double dx = (x - 160) / 90.0, dy = (y - 115) / 70.0;
      const int v = dx * dx + dy * dy < 1 ? 250 - x / 4 : 40 + y / 4;
      p[0] = static_cast<uint8_t>(v / 2);
      p[1] = static_cast<uint8_t>(v);
      p[2] = static_cast<uint8_t>(std::min(255, v + 20));
    }
  }
  ASSERT_TRUE(RastFileManager->SaveRasterFile(aFileName, &bmp));
}

double TotalSignedVolume(const T3dModels& aModels) {
  double v = 0;
  for (const T3DModel& m : aModels) v += SignedVolume(m);
  return v;
}

uint32_t FaceCount(const T3dModels& aModels) {
  uint32_t n = 0;
  for (const T3DModel& m : aModels) n += m.FaceNum;
  return n;
}

// The relief's grid sides: powers of two with W*H + 2W + 2H - 4 vertices.
bool GridSides(const T3DModel& aModel, uint32_t& aW, uint32_t& aH) {
  for (aW = 2; aW <= 4096; aW *= 2)
    for (aH = 2; aH <= 4096; aH *= 2)
      if (ReliefVertexCount(aW, aH) == aModel.VerticeNum) return true;
  return false;
}

bool ReadBack(const std::string& aFileName, T3dModels& aModels) {
  TGLMaterials materials;
  const bool ok = OpglModelLoader->LoadFromFile(aFileName, aModels, materials);
  OpglMaterialManager->ReleaseMaterials(materials, true);
  return ok;
}

bool SawMessage(const TScriptedUiServices& aUi, const std::string& aPart) {
  for (const TUiCall& call : aUi.Calls())
    if (call.Kind == TUiCallKind::ShowMessageCentred && call.Texts.at(0).find(aPart) != std::string::npos) return true;
  return false;
}

TEST(MainWindow, ImportReliefSaveAndExport) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  const fs::path bin = PrepareProgramFolder();
  const std::string dir = MakeTempDir("import");
  const std::string photo = dir + "/photo.jpg";
  WritePhoto(photo);

  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  auto form = std::make_unique<TMainForm>();
  form->ShowMaximizedOnScreen();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  ASSERT_FALSE(form->Models().empty()) << "the demo scene did not load";
  // The large export buffer waits for the first export, which must still see the scene's textures.
  EXPECT_EQ(OpglPBufferManager->BufferWidth(), 0);
  ui.Reset();

  // Import > Raster Image: the photo, Yes to releasing the demo scene, the dialog (driven below), the
  // four sizes and No to "Is this a face?".
  ui.PushText(photo);
  ui.PushAnswer(true);
  ui.PushText("10");
  ui.PushText("1.35");
  ui.PushText("0.2");
  ui.PushText("5");
  ui.PushAnswer(false);
  // Inclusive: 180 x 120 pixels, a 128 x 128 grid, within what a 3DS object can hold. The frame the
  // import asks for takes 30 pixels of each side.
  const TRect crop{70, 60, 249, 179};
  TModalDriver<TVectImageProcessDlg> driver(20, [&](TVectImageProcessDlg& aDialog) {
    aDialog.SetBlurPixel(2);
    aDialog.SetCropMinMax(crop);
    SaveScreenshot(aDialog, "image-process");
    QTest::mouseClick(aDialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  });
  form->RasterImage2Click();
  driver.Stop();
  ASSERT_TRUE(driver.Seen()) << "the image-process dialog did not show";
  EXPECT_EQ(ui.PendingAnswers(), 0u);
  EXPECT_FALSE(SawMessage(ui, "")) << "a message was shown: " << ui.Calls().back().Texts.at(0);

  // One relief in place of the demo scene, 100 mm wide.
  ASSERT_EQ(form->Models().size(), 1u);
  const T3DModel& relief = form->Models()[0];
  uint32_t W = 0, H = 0;
  ASSERT_TRUE(GridSides(relief, W, H)) << relief.VerticeNum;
  EXPECT_EQ(relief.FaceNum, ReliefFaceCount(W, H));
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelMinMax(relief, minx, miny, minz, maxx, maxy, maxz);
  EXPECT_NEAR(maxx - minx, 100.0, 0.5);
  const int64_t frames = form->FrameCount() + 2;
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->FrameCount() >= frames; }, 10000)) << "the frames stopped";
  SaveScreenshot(*form, "relief");
  const double expectedVolume = VolumeUnderSurface(relief, W, H, minz);
  ASSERT_GT(expectedVolume, 0);
  ASSERT_EQ(form->Materials().size(), 1u);

  // Saved as binary STL, OBJ and 3DS, each reads back with the relief's triangles.
  struct TSave {
    const char* Name;
    int32_t Filter;
  };
  for (const TSave& save : {TSave{"relief.STL", 5}, TSave{"relief.OBJ", 3}, TSave{"relief.3DS", 1}}) {
    SCOPED_TRACE(save.Name);
    const std::string fileName = dir + "/" + save.Name;
    ui.PushFile(fileName, save.Filter);
    form->Save1Click();
    ASSERT_TRUE(SawMessage(ui, "] saved.")) << ui.Calls().back().Texts.at(0);
    ui.Reset();
    T3dModels back;
    ASSERT_TRUE(ReadBack(fileName, back));
    EXPECT_EQ(FaceCount(back), relief.FaceNum);
    const double volume = TotalSignedVolume(back);
    EXPECT_GT(volume, 0);
    EXPECT_NEAR(volume, expectedVolume, 1e-3 * expectedVolume);
    OpglModelManager->ReleaseModels(back);
  }
  {
    // Only filter 5 writes binary STL: 80 bytes of header, a count, 50 bytes a triangle.
    EXPECT_EQ(fs::file_size(dir + "/relief.STL"), 84u + 50u * relief.FaceNum);
  }

  // Export > Raster Image: the view at the off-screen buffer's size, the relief in its middle, as the PNG
  // typed while the BMP type was chosen.
  const std::string shot = dir + "/view.png";
  TBitmap picture;
  ASSERT_TRUE(ExportRasterImage(*form, ui, shot, picture));
  EXPECT_EQ(picture.Width(), 4096);
  EXPECT_EQ(picture.Height(), 3200);
  int covered = 0, total = 0;
  for (int32_t y = 1200; y < 2000; y += 16)
    for (int32_t x = 1600; x < 2500; x += 16, ++total)
      if (ColorToRGB(picture.Canvas().Pixels(x, y)) != clBlack) ++covered;
  EXPECT_GT(covered, total / 2) << "the relief is not in the middle of the exported view";

  form->close();
  form.reset();
  SetUiServices(previous);
}

}  // namespace
