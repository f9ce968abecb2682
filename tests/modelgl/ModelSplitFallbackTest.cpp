// The split draw when a helper cannot do its part, and the wait that keeps helpers from drawing into
// textures the last merge has not read yet: the frame keeps the pixels and depths of one context.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/OpglModelPaint.h"
#include "model/OpglModelSplitDraw.h"
#include "model/OpglModelSplitHelpers.h"
#include "modelgl/ModelBufferFixture.h"
#include "platform/EglContext.h"

namespace {

// A bumpy sheet in bands of two opaque materials (one textured), so that every drawer gets runs of its
// own, and a sheet bent the other way through it, so that the shares meet at many depths.
TScene CrossingSheets() {
  TScene s;
  s.Materials = DefaultMaterials();
  s.Materials[2].mtTexture = CheckerTexture();
  T3DModel bands = Grid("Bands", 40);
  for (size_t f = 0; f < bands.Faces.size(); ++f) bands.Faces[f].MatID = (f / 120) % 2 == 0 ? 0 : 2;
  T3DModel bent = Grid("Bent", 40);
  for (TTriangle& f : bent.Faces) f.MatID = 0;
  OpglModelManager->ScaleModel(bent, 0.9f, 0.9f, -1.0f);
  s.Models = {bands, bent};
  return s;
}

class ModelSplitFallback : public ModelBufferGl {
 protected:
  void TearDown() override {
    TSplitHelpers::FailAt = TSplitFault::None;
    TSplitHelpers::OwnerTakesFront = true;
    ModelBufferGl::TearDown();
  }
};

struct TFaultCase {
  const char* Name;
  TSplitFault Fault;
  const char* Why;  // in StoppedBecause and on stderr
};

class ModelSplitFaults : public ModelSplitFallback, public testing::WithParamInterface<TFaultCase> {};

// Whichever step of a helper fails, the frame shows the pixels and depths of one context, says why, and
// the context draws alone from then on.
TEST_P(ModelSplitFaults, FrameKeepsTheOneContextPixelsAndDepths) {
  const TFaultCase& c = GetParam();
  TScene s = CrossingSheets();
  SetUpView(s);
  UseSplit(true);
  TModelSplitDrawer& split = OpglModelPainter->SplitDrawer();
  TSplitHelpers::FailAt = c.Fault;
  // Every chunk past the owner's first share goes to a (failing) helper, however the threads run.
  TSplitHelpers::OwnerTakesFront = false;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(SameAsWalk(s, kAll, false, c.Name));
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(split.StoppedBecause().find(c.Why), std::string::npos) << split.StoppedBecause();
  EXPECT_NE(told.find(c.Why), std::string::npos) << told;
  EXPECT_EQ(split.Running(), 0);

  TSplitHelpers::FailAt = TSplitFault::None;
  const uint64_t passes = split.Passes();
  EXPECT_TRUE(SameAsWalk(s, kAll, false, std::string(c.Name) + "-after"));
  EXPECT_EQ(split.Passes(), passes) << "a context whose helpers failed split again";
  EXPECT_EQ(split.Running(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ModelSplitFaults,
    testing::Values(TFaultCase{"Thread", TSplitFault::Thread, "could not start: no thread"},
                    TFaultCase{"Context", TSplitFault::Context, "could not start: no context"},
                    TFaultCase{"Pbuffer", TSplitFault::Target, "no pbuffer"},
                    TFaultCase{"DepthStencil", TSplitFault::DepthStencil, "no 24-bit depth and stencil"},
                    TFaultCase{"TextureStorage", TSplitFault::Texture, "no storage for its textures"},
                    TFaultCase{"Draw", TSplitFault::Draw, "drawing its share raised a GL error"},
                    TFaultCase{"Throw", TSplitFault::Throw, "drawing its share threw: std::bad_alloc"},
                    TFaultCase{"ReadBack", TSplitFault::ReadBack, "reading its share back raised a GL error"}),
    [](const testing::TestParamInfo<TFaultCase>& i) { return std::string(i.param.Name); });

// Two frames of different pictures back to back on two pbuffers of one size, one context, nothing waited
// for between: the helpers draw the second frame's shares into the textures the first frame's merge
// reads. Each frame still shows its own picture and depths. (On Mesa 22.3 this holds even without the
// wait, see OpglModelSplitMerge.h; on a driver whose contexts rasterise apart it is the wait's test.)
TEST_F(ModelSplitFallback, NextPassWaitsUntilTheMergeHasReadTheTextures) {
  TScene scenes[2] = {CrossingSheets(), CrossingSheets()};
  scenes[1].Materials[0] = LitMaterial(0.1f, 0.9f, 0.8f, 1);
  for (T3DModel& m : scenes[1].Models) OpglModelManager->TranslateModel(m, 0.25f, -0.2f, 0.1f);
  TEglConfigRequest request;
  request.DepthBits = 24;
  request.Pbuffer = true;
  const TEglConfig config = EglChooseConfig(Display(), request);
  TEglSurface surfaces[2];
  for (TEglSurface& surface : surfaces) {
    surface = EglCreatePbufferSurface(Display(), config, kW, kH);
    ASSERT_NE(surface, nullptr);
  }
  struct TPicture {
    std::vector<uint8_t> Rgba;
    std::vector<uint32_t> Depth;
  };
  // Both frames drawn, then both read.
  auto frames = [&](bool aSplit) {
    UseSplit(aSplit);
    for (int k = 0; k < 2; ++k) {
      EXPECT_TRUE(EglMakeCurrent(surfaces[k], Context()));
      glViewport(0, 0, kW, kH);
      SetUpView(scenes[k]);
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      OpglModelPainter->DrawModels(scenes[k].Models, scenes[k].Materials, kAll - TShowModes{asTransparent});
    }
    std::vector<TPicture> read(2);
    for (int k = 0; k < 2; ++k) {
      EXPECT_TRUE(EglMakeCurrent(surfaces[k], Context()));
      read[k].Rgba = ReadRgbaPixels(kW, kH);
      read[k].Depth.resize(static_cast<size_t>(kW) * kH);
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      glReadPixels(0, 0, kW, kH, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, read[k].Depth.data());
    }
    return read;
  };
  const std::vector<TPicture> alone = frames(false);
  EXPECT_NE(alone[0].Rgba, alone[1].Rgba);
  TModelSplitDrawer& split = OpglModelPainter->SplitDrawer();
  for (int round = 0; round < 4; ++round) {
    const uint64_t passes = split.Passes();
    const std::vector<TPicture> split2 = frames(true);
    EXPECT_EQ(split.Passes(), passes + 4) << "round " << round;
    for (int k = 0; k < 2; ++k) {
      EXPECT_TRUE(split2[k].Rgba == alone[k].Rgba) << "frame " << k << ", round " << round << ": "
                                                   << SavePicture(split2[k].Rgba, kW, kH, "Fence" + std::to_string(k));
      EXPECT_TRUE(split2[k].Depth == alone[k].Depth) << "frame " << k << ", round " << round;
    }
  }
  MakeCurrent();
  for (TEglSurface surface : surfaces) EglDestroySurface(surface);
}

}  // namespace
