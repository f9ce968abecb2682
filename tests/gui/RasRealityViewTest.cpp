// The raster reality view without a window system or scene services: its square size on a given
// screen and the relief parameters it hands to the builder (the real relief: tests/app).
#include "gui/RasRealityView.h"

#include <gtest/gtest.h>

#include "gui/GuiFixture.h"
#include "platform/Bitmap.h"

namespace {

std::unique_ptr<TBitmap> Picture(int32_t aWidth, int32_t aHeight) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(aWidth, aHeight);
  // A ramp: dark on the left, bright on the right, so a relief has heights to build.
  for (int32_t y = 0; y < aHeight; ++y) {
    uint8_t* p = bmp->ScanLine(y);
    for (int32_t x = 0; x < aWidth; ++x, p += 3) p[0] = p[1] = p[2] = static_cast<uint8_t>(40 + 200 * x / aWidth);
  }
  return bmp;
}

struct TBuildCall {
  int32_t Width = 0, Height = 0;
  bool Texture = true;
  float Res = 0, HeightZ = 0, Base = 0;
  int32_t Avg = 0;
  bool Raise = false;
};

// A builder that records its arguments and builds nothing.
TRasRealityViewForm::TReliefBuilder Recorder(std::vector<TBuildCall>& aCalls) {
  return [&aCalls](TBitmap* aBmp, T3dModels&, TGLMaterials&, TBitmap* textureBmp, float aRes, float aHeightZ,
                   float aBase, int32_t aAvg, bool aRaise) {
    aCalls.push_back(
        TBuildCall{aBmp->Width(), aBmp->Height(), textureBmp != nullptr, aRes, aHeightZ, aBase, aAvg, aRaise});
    return false;
  };
}

using RasRealityViewTest = TGuiTest;

struct ScreenRow {
  const char* Name;
  QSize Screen;
  int Side;
};

class RealityViewSquare : public TGuiTest, public testing::WithParamInterface<ScreenRow> {};

TEST_P(RealityViewSquare, TakesTheScreensSmallerSide) {
  TRasRealityViewForm form;
  std::vector<TBuildCall> calls;
  form.SetReliefBuilder(Recorder(calls));
  form.SetScreenSize(GetParam().Screen);
  form.SetActBitmap(Picture(8, 8).get());
  EXPECT_EQ(form.size(), QSize(GetParam().Side, GetParam().Side));
}

INSTANTIATE_TEST_SUITE_P(Screens, RealityViewSquare,
                         testing::Values(ScreenRow{"Landscape", QSize(1920, 1080), 1080},
                                         ScreenRow{"Portrait", QSize(768, 1024), 768}),
                         [](const testing::TestParamInfo<ScreenRow>& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(RasRealityViewTest, BuilderGetsTheViewsReliefParameters) {
  TRasRealityViewForm form;
  std::vector<TBuildCall> calls;
  form.SetReliefBuilder(Recorder(calls));
  form.SetActBitmap(Picture(200, 100).get());
  ASSERT_EQ(calls.size(), 1u);
  const TBuildCall& call = calls[0];
  EXPECT_EQ(call.Width, 200);
  EXPECT_EQ(call.Height, 100);
  EXPECT_FALSE(call.Texture);
  EXPECT_FLOAT_EQ(call.Res, 0.5f);
  EXPECT_FLOAT_EQ(call.HeightZ, 2.0f);
  EXPECT_FLOAT_EQ(call.Base, 2.0f);
  EXPECT_EQ(call.Avg, 5);
  EXPECT_TRUE(call.Raise);
  ASSERT_NE(form.ActBitmap(), nullptr);
  EXPECT_EQ(form.ActBitmap()->Width(), 200);
}

TEST_F(RasRealityViewTest, EmptyPictureChangesNothing) {
  TRasRealityViewForm form;
  std::vector<TBuildCall> calls;
  form.SetReliefBuilder(Recorder(calls));
  const QSize before = form.size();
  TBitmap empty;
  form.SetActBitmap(&empty);
  form.SetActBitmap(nullptr);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(form.size(), before);
}

}  // namespace
