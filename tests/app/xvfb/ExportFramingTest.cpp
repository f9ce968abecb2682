// File > Export > Raster Image on a virtual X server keeps the window's framing: a glowing plate that
// spans a wide window from its left to its right edge (a tall one from top to bottom) is whole in the
// exported picture, where and as large as the window shows it, in every projection mode. The export
// buffer is made small here: the framing does not depend on its size (the import road exports at the
// real size).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "gui/GLPaintBoxWidget.h"
#include "model/OpglModelCreate.h"
#include "platform/Bitmap.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglMaterialDefine.h"
#include "scene/OpglPBufferManage.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kPictureWidth = 320;
constexpr int32_t kPictureHeight = 240;
constexpr float kEyeDistance = 100;
constexpr float kFov = 40;

bool IsPlate(int aRed, int aGreen, int aBlue) { return aGreen > 150 && aRed < 80 && aBlue < 80; }

// The plate's pixels: columns Left..Right, rows Top..Bottom (rows counted from the top).
struct TBox {
  int Left = INT_MAX, Top = INT_MAX, Right = -1, Bottom = -1;
  void Add(int x, int y) {
    Left = std::min(Left, x);
    Right = std::max(Right, x);
    Top = std::min(Top, y);
    Bottom = std::max(Bottom, y);
  }
  bool Empty() const { return Right < 0; }
};

std::ostream& operator<<(std::ostream& os, const TBox& b) {
  return os << "columns " << b.Left << ".." << b.Right << ", rows " << b.Top << ".." << b.Bottom;
}

TBox PlateBox(const QImage& aShot) {
  TBox box;
  for (int y = 0; y < aShot.height(); ++y)
    for (int x = 0; x < aShot.width(); ++x) {
      const QRgb p = aShot.pixel(x, y);
      if (IsPlate(qRed(p), qGreen(p), qBlue(p))) box.Add(x, y);
    }
  return box;
}

TBox PlateBox(const TBitmap& aPicture) {
  TBox box;
  for (int32_t y = 0; y < aPicture.Height(); ++y) {
    const uint8_t* p = aPicture.ScanLine(y);
    for (int32_t x = 0; x < aPicture.Width(); ++x, p += 3)
      if (IsPlate(p[2], p[1], p[0])) box.Add(x, y);
  }
  return box;
}

// A flat box lit by its emission alone, facing the eye on +Z, aWidth x aHeight at the target.
T3DModel Plate(float aWidth, float aHeight) {
  T3DModel plate;
  OpglModelCreator->CreateCube(plate, -aWidth / 2, -aHeight / 2, -1, aWidth / 2, aHeight / 2, 0);
  plate.Name = "Plate";
  for (TTriangle& f : plate.Faces) f.MatID = 0;
  return plate;
}

TGLMaterial Glow() {
  TGLMaterial glow = DefaultGLMaterials[0];
  glow.mtName = "Glow";
  glow.mtAmbient = glow.mtDiffuse = glow.mtSpecular = MakeGLColor(0, 0, 0, 1);
  glow.mtEmission = MakeGLColor(0, 1, 0, 1);
  glow.mtAlpha = 1;
  return glow;
}

bool NextFrames(TMainForm& aForm, int aCount) {
  const int64_t frames = aForm.FrameCount() + aCount;
  return QTest::qWaitFor([&] { return aForm.FrameCount() >= frames; }, 10000);
}

struct TShape {
  const char* Name;
  QRect Geometry;
  bool Wide;  // the plate spans the view's width (else its height)
};

struct TMode {
  const char* Name;
  TProjectionMode Mode;
};

TEST(MainWindow, ExportKeepsTheWindowsFraming) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
  PrepareProgramFolder({"FontFile"});
  const std::string dir = MakeTempDir("framing");
  TScriptedUiServices ui;
  TUiServices* previous = SetUiServices(&ui);
  const TShape shapes[] = {{"Wide", QRect(0, 0, 1280, 500), true}, {"Tall", QRect(0, 0, 480, 1000), false}};
  auto form = std::make_unique<TMainForm>();
  form->setGeometry(shapes[0].Geometry);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  ASSERT_TRUE(form->PaintBoxWidget()->HasRenderContext());
  form->RotateCheckBox()->setChecked(false);
  ASSERT_TRUE(form->PaintBoxWidget()->MakeCurrent());
  ASSERT_TRUE(OpglPBufferManager->CreatePBuffer(kPictureWidth, kPictureHeight));
  form->Materials() = {Glow()};
  // Without the settings panel the window can be made as wide and low, or as narrow and high, as asked.
  form->findChild<QPushButton*>("sbPnlSettingVisible")->click();

  const TMode modes[] = {
      {"Perspective", pmPerspective}, {"Ortho", pmOrtho}, {"Frustum", pmFrustum}, {"Ortho2D", pmOrtho2D}};
  for (const TShape& shape : shapes) {
    SCOPED_TRACE(shape.Name);
    form->setGeometry(shape.Geometry);
    QWidget* view = form->PaintBoxWidget();
    // The layout settles over a few events (the tool bars wrap again, the view follows): wait until the
    // view keeps its size and the viewport is the view's.
    QSize last;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if (form->geometry() != shape.Geometry) form->setGeometry(shape.Geometry);
          const QSize now = view->size();
          const bool settled = form->geometry() == shape.Geometry && now == last &&
                               form->GLView().PortWidth == now.width() && form->GLView().PortHeight == now.height();
          last = now;
          return settled;
        },
        10000));
    // All of the view on the screen, or the grab misses what the view draws.
    const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
    ASSERT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(area))
        << area.x() << ", " << area.y() << ", " << area.width() << " x " << area.height();
    const int32_t W = form->GLView().PortWidth, H = form->GLView().PortHeight;
    ASSERT_EQ(W > H, shape.Wide) << W << " x " << H;
    for (const TMode& mode : modes) {
      SCOPED_TRACE(mode.Name);
      TGLView& v = form->GLView();
      v.ViewSide = vsUser;
      v.EyePoint = Make3dPoint(0, 0, kEyeDistance);
      v.ViewPoint = Make3dPoint(0, 0, 0);
      v.UpVector = Make3dPoint(0, 1, 0);
      v.FovDegree = kFov;
      // Half the view at the target: the perspective keeps the window's aspect, the other modes
      // stretch a square volume over the window.
      const float halfY = kEyeDistance * std::tan(kFov / 2 * 3.14159265f / 180);
      const float halfX = mode.Mode == pmPerspective ? halfY * W / H : halfY;
      const float along = 0.92f, across = 0.2f;  // of the view's long and short side
      form->Models() = {shape.Wide ? Plate(2 * halfX * along, 2 * halfY * across)
                                   : Plate(2 * halfX * across, 2 * halfY * along)};
      form->SetProjectionMode(mode.Mode);
      form->FormResize();
      ASSERT_TRUE(NextFrames(*form, 3)) << "the frames stopped";

      // The window: the plate nearly touches both edges of the view's long side.
      const QImage shot = QGuiApplication::primaryScreen()->grabWindow(view->winId()).toImage();
      ASSERT_EQ(shot.width(), W);
      const TBox onScreen = PlateBox(shot);
      ASSERT_FALSE(onScreen.Empty()) << "no plate in the window";
      if (shape.Wide) {
        ASSERT_LT(onScreen.Left, W / 12) << onScreen;
        ASSERT_GT(onScreen.Right, W - W / 12) << onScreen;
      } else {
        ASSERT_LT(onScreen.Top, H / 12) << onScreen;
        ASSERT_GT(onScreen.Bottom, H - H / 12) << onScreen;
      }
      SaveScreenshot(*form, (std::string("framing-") + shape.Name + "-" + mode.Name).c_str());

      const std::string file = dir + "/" + shape.Name + mode.Name + ".bmp";
      ui.Reset();
      TBitmap picture;
      ASSERT_TRUE(ExportRasterImage(*form, ui, file, picture));
      ASSERT_EQ(picture.Width(), kPictureWidth);
      ASSERT_EQ(picture.Height(), kPictureHeight);
      const TBox exported = PlateBox(picture);
      ASSERT_FALSE(exported.Empty()) << "no plate in " << file;

      // Whole: background on every side of it.
      EXPECT_GT(exported.Left, 0) << exported << " in " << file;
      EXPECT_LT(exported.Right, kPictureWidth - 1) << exported << " in " << file;
      EXPECT_GT(exported.Top, 0) << exported << " in " << file;
      EXPECT_LT(exported.Bottom, kPictureHeight - 1) << exported << " in " << file;
      // Where the window shows it, scaled so that the window's long side fills the picture.
      const double scale = std::min(static_cast<double>(kPictureWidth) / W, static_cast<double>(kPictureHeight) / H);
      auto column = [&](int x) { return kPictureWidth / 2.0 + (x + 0.5 - W / 2.0) * scale - 0.5; };
      auto row = [&](int y) { return kPictureHeight / 2.0 + (y + 0.5 - H / 2.0) * scale - 0.5; };
      const double tolerance = 2;
      EXPECT_NEAR(exported.Left, column(onScreen.Left), tolerance) << onScreen << " became " << exported;
      EXPECT_NEAR(exported.Right, column(onScreen.Right), tolerance) << onScreen << " became " << exported;
      EXPECT_NEAR(exported.Top, row(onScreen.Top), tolerance) << onScreen << " became " << exported;
      EXPECT_NEAR(exported.Bottom, row(onScreen.Bottom), tolerance) << onScreen << " became " << exported;
    }
  }

  form->close();
  form.reset();
  SetUiServices(previous);
}

}  // namespace
