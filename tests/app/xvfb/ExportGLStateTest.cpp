// File > Export > Raster Image on a virtual X server draws in the export buffer's own context, which
// takes the window's GL state by replaying what the services recorded: a state a person sets in the
// window through its menus and buttons (polygon mode, colour mask, blending, lights, the light model,
// the lighting switch) shows in the exported picture. Each row exports the view before and after the
// person's step and compares the pixels of the cube's silhouette.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/xvfb/AppXvfbSupport.h"
#include "common/TestEnv.h"
#include "gui/GLPaintBoxWidget.h"
#include "model/OpglModelCreate.h"
#include "platform/Bitmap.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglLight.h"
#include "scene/OpglMaterialDefine.h"
#include "scene/OpglPBufferManage.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kPictureWidth = 320;
constexpr int32_t kPictureHeight = 240;
constexpr TColor kBlue = 0xFF0000;  // the view's background
constexpr TColor kRed = 0x0000FF;

struct TRgb {
  int R = 0, G = 0, B = 0;
};

// An exported picture, rows from the top.
struct TPicture {
  int32_t Width = 0, Height = 0;
  std::vector<TRgb> Pixels;
  const TRgb& At(int32_t x, int32_t y) const { return Pixels[static_cast<size_t>(y * Width + x)]; }
};

// The pixels of aBefore that are not the background: the cube's silhouette, as indexes into Pixels.
std::vector<size_t> Silhouette(const TPicture& aBefore) {
  std::vector<size_t> inside;
  for (size_t i = 0; i < aBefore.Pixels.size(); ++i) {
    const TRgb& p = aBefore.Pixels[i];
    if (p.R > 8 || p.G > 8 || p.B < 247) inside.push_back(i);
  }
  return inside;
}

// The mean of a channel over the silhouette.
double Mean(const TPicture& aPicture, const std::vector<size_t>& aInside, int TRgb::*aChannel) {
  double sum = 0;
  for (size_t i : aInside) sum += aPicture.Pixels[i].*aChannel;
  return aInside.empty() ? 0 : sum / static_cast<double>(aInside.size());
}

// The share of the silhouette whose pixels aTest accepts.
template <typename F>
double Share(const TPicture& aPicture, const std::vector<size_t>& aInside, F aTest) {
  const auto n = std::count_if(aInside.begin(), aInside.end(), [&](size_t i) { return aTest(aPicture.Pixels[i]); });
  return aInside.empty() ? 0 : static_cast<double>(n) / static_cast<double>(aInside.size());
}

bool IsBackground(const TRgb& p) { return p.R < 8 && p.G < 8 && p.B > 247; }

// One state a person sets in the window.
struct TStateCase {
  const char* Name;
  // The person's step, in the window.
  void (*Set)(TMainForm& aForm);
  // What the step does to the exported cube: aInside is its silhouette before the step.
  void (*Check)(const TPicture& aBefore, const TPicture& aAfter, const std::vector<size_t>& aInside);
};

void PrintTo(const TStateCase& aCase, std::ostream* aOs) { *aOs << aCase.Name; }

void Trigger(TMainForm& aForm, const char* aName) {
  QAction* action = aForm.findChild<QAction*>(aName);
  ASSERT_NE(action, nullptr) << aName;
  action->trigger();
}

void Click(TMainForm& aForm, const char* aName) {
  QToolButton* button = aForm.findChild<QToolButton*>(aName);
  ASSERT_NE(button, nullptr) << aName;
  button->click();
}

void ChooseColor(TMainForm& aForm, TColor aColor, const char* aCommand) {
  aForm.SetColorChooser([aColor](TColor& aChosen) {
    aChosen = aColor;
    return true;
  });
  Trigger(aForm, aCommand);
}

const TStateCase kCases[] = {
    // Polygon mode > Line: the faces' insides show the background, the edges stay.
    {"PolygonModeLine", [](TMainForm& f) { Trigger(f, "Line1"); },
     [](const TPicture& aBefore, const TPicture& aAfter, const std::vector<size_t>& aInside) {
       EXPECT_LT(Share(aBefore, aInside, IsBackground), 0.01);
       EXPECT_GT(Share(aAfter, aInside, IsBackground), 0.7);
       EXPECT_GT(Share(aAfter, aInside, [](const TRgb& p) { return !IsBackground(p); }), 0.02);
     }},
    // The colour mask without red: nothing red is written.
    {"ColourMaskWithoutRed",
     [](TMainForm& f) {
       emit f.findChild<QMenu*>("pmRGBAMask")->aboutToShow();
       Trigger(f, "Red1");
     },
     [](const TPicture& aBefore, const TPicture& aAfter, const std::vector<size_t>& aInside) {
       EXPECT_GT(Mean(aBefore, aInside, &TRgb::R), 60);
       EXPECT_LT(Mean(aAfter, aInside, &TRgb::R), 2);
       EXPECT_GT(Mean(aAfter, aInside, &TRgb::G), 30);
     }},
    // The transparency bar blends every model: the blue background shows through the cube, which still
    // shows.
    {"TransparencyBar", [](TMainForm& f) { f.AlphaTrackBar()->setValue(40); },
     [](const TPicture& aBefore, const TPicture& aAfter, const std::vector<size_t>& aInside) {
       EXPECT_GT(Mean(aAfter, aInside, &TRgb::B), Mean(aBefore, aInside, &TRgb::B) + 100);
       EXPECT_GT(Mean(aAfter, aInside, &TRgb::B), 150);
       EXPECT_LT(Share(aAfter, aInside, IsBackground), 0.05);
     }},
    // All lights off: only the global ambient light is left, grey and dim.
    {"AllLightsOff", [](TMainForm& f) { Trigger(f, "AllLightsOff1"); },
     [](const TPicture& aBefore, const TPicture& aAfter, const std::vector<size_t>& aInside) {
       const auto bright = [](const TPicture& p, const std::vector<size_t>& in) {
         return Mean(p, in, &TRgb::R) + Mean(p, in, &TRgb::G) + Mean(p, in, &TRgb::B);
       };
       EXPECT_LT(bright(aAfter, aInside), bright(aBefore, aInside) / 2);
       EXPECT_EQ(Share(aAfter, aInside, [](const TRgb& p) { return p.R == p.G && p.G == p.B && p.R > 20; }), 1.0);
     }},
    // The lights off and the global ambient light red: the cube is red and nothing else.
    {"GlobalAmbientRed",
     [](TMainForm& f) {
       Trigger(f, "AllLightsOff1");
       ChooseColor(f, kRed, "LightGlobalAmbientColor1");
     },
     [](const TPicture& aBefore, const TPicture& aAfter, const std::vector<size_t>& aInside) {
       EXPECT_GT(Mean(aBefore, aInside, &TRgb::G), 30);
       EXPECT_EQ(Share(aAfter, aInside, [](const TRgb& p) { return p.R > 40 && p.G == 0 && p.B == 0; }), 1.0);
     }},
    // Light On/Off: unlit, the cube is the material's plain white, as the window shows it.
    {"LightingSwitchedOff", [](TMainForm& f) { Click(f, "tbLighting"); },
     [](const TPicture& aBefore, const TPicture& aAfter, const std::vector<size_t>& aInside) {
       const auto white = [](const TRgb& p) { return p.R > 250 && p.G > 250 && p.B > 250; };
       EXPECT_LT(Share(aBefore, aInside, white), 0.5);
       EXPECT_EQ(Share(aAfter, aInside, white), 1.0);
     }},
};

class ExportTakesTheWindowsState : public testing::TestWithParam<TStateCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
    PrepareProgramFolder({"FontFile"});
    FDir = MakeTempDir("export-state");
    FPrevious = SetUiServices(&FUi);
    ASSERT_NO_FATAL_FAILURE(ShowHeldMainForm(FForm));
    ASSERT_TRUE(FForm->PaintBoxWidget()->MakeCurrent());
    ASSERT_TRUE(OpglPBufferManager->CreatePBuffer(kPictureWidth, kPictureHeight));
    // What the services keep beyond the window; the row's step changes them.
    FLightModelAmbient = OpglLighter->LightModelAmbient();
    // A known start: filled, every channel written, no blending.
    Trigger(*FForm, "Fill1");
    Click(*FForm, "tbMaskRGBA");
    Click(*FForm, "tbSettings");

    // A cube seen from a corner, lit grey-white, on a blue background.
    T3DModel cube;
    OpglModelCreator->CreateCube(cube, -10, -10, -10, 10, 10, 10);
    cube.Name = "Cube";
    for (TTriangle& f : cube.Faces) f.MatID = 0;
    TGLMaterial lit = DefaultGLMaterials[0];
    lit.mtName = "Lit";
    lit.mtAmbient = MakeGLColor(0.25f, 0.25f, 0.25f, 1);
    lit.mtDiffuse = MakeGLColor(0.75f, 0.75f, 0.75f, 1);
    lit.mtSpecular = lit.mtEmission = MakeGLColor(0, 0, 0, 1);
    lit.mtAlpha = 1;
    FForm->Models() = {cube};
    FForm->Materials() = {lit};
    TGLView& v = FForm->GLView();
    v.ViewSide = vsUser;
    v.EyePoint = Make3dPoint(40, 30, 50);
    v.ViewPoint = Make3dPoint(0, 0, 0);
    v.UpVector = Make3dPoint(0, 1, 0);
    ChooseColor(*FForm, kBlue, "BackgroundColor1");
    FForm->FormResize();
  }

  void TearDown() override {
    if (FForm != nullptr) {
      FForm->PaintBoxWidget()->MakeCurrent();
      Trigger(*FForm, "Fill1");
      Click(*FForm, "tbMaskRGBA");
      Click(*FForm, "tbSettings");
      OpglLighter->SetLightModelAmbient(FLightModelAmbient);
      OpglLighter->SetLighting(true);
      FForm->close();
      FForm.reset();
    }
    SetUiServices(FPrevious);
  }

  // The view exported as aName; the picture with rows from the top.
  void Export(const std::string& aName, TPicture& aPicture) {
    const std::string file = FDir + "/" + aName + ".bmp";
    FUi.Reset();
    TBitmap bmp;
    ASSERT_TRUE(ExportRasterImage(*FForm, FUi, file, bmp));
    ASSERT_EQ(bmp.Width(), kPictureWidth);
    ASSERT_EQ(bmp.Height(), kPictureHeight);
    aPicture.Width = bmp.Width();
    aPicture.Height = bmp.Height();
    aPicture.Pixels.clear();
    for (int32_t y = 0; y < bmp.Height(); ++y) {
      const uint8_t* p = bmp.ScanLine(y);
      for (int32_t x = 0; x < bmp.Width(); ++x, p += 3) aPicture.Pixels.push_back(TRgb{p[2], p[1], p[0]});
    }
  }

  std::string FDir;
  TScriptedUiServices FUi;
  TUiServices* FPrevious = nullptr;
  std::unique_ptr<TMainForm> FForm;
  TGLColor FLightModelAmbient{};
};

TEST_P(ExportTakesTheWindowsState, ThePictureShowsIt) {
  TPicture before, after;
  ASSERT_NO_FATAL_FAILURE(Export("before", before));
  const std::vector<size_t> inside = Silhouette(before);
  // The whole cube in the picture, with background around it.
  ASSERT_GT(inside.size(), static_cast<size_t>(kPictureWidth * kPictureHeight / 20));
  ASSERT_TRUE(IsBackground(before.At(0, 0)) && IsBackground(before.At(kPictureWidth - 1, kPictureHeight - 1)));

  ASSERT_NO_FATAL_FAILURE(GetParam().Set(*FForm));
  ASSERT_NO_FATAL_FAILURE(Export("after", after));
  EXPECT_TRUE(IsBackground(after.At(0, 0)));
  GetParam().Check(before, after, inside);
}

INSTANTIATE_TEST_SUITE_P(States, ExportTakesTheWindowsState, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TStateCase>& i) { return std::string(i.param.Name); });

}  // namespace
