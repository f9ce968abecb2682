// The material dialog's preview draws a material as the scene's passes do, on a headless GL context.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "common/GlFixture.h"
#include "gui/MaterialSetting.h"
#include "scene/OpglMaterialDefine.h"

namespace {

// Checks that drawing a material preview puts the right GL blending and depth-write state in force
// while the shape callback runs, and gives the caller's state back afterwards, even when the
// callback throws. Each case first sets the opposite state, then compares what the callback read
// and what remains after the call. The GL queries need a current context, which the fixture
// provides.
bool Blending() { return glIsEnabled(GL_BLEND) == GL_TRUE; }

bool DepthWrites() {
  GLboolean v = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &v);
  return v == GL_TRUE;
}

void SetState(bool aBlend, bool aDepthWrites) {
  if (aBlend)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  glDepthMask(aDepthWrites ? GL_TRUE : GL_FALSE);
}

struct TPreviewStateCase {
  const char* Name;
  float Alpha;
  bool Drawn, Blend, DepthWrites;  // while the shape draws
};

class MaterialPreviewDraw : public TGlFixture, public testing::WithParamInterface<TPreviewStateCase> {
 protected:
  TGLMaterial Material() const {
    TGLMaterial m = DefaultGLMaterials[0];
    m.mtAlpha = GetParam().Alpha;
    return m;
  }
};

TEST_P(MaterialPreviewDraw, ShapeDrawsUnderTheScenesPassStateWhichComesBack) {
  const TPreviewStateCase& c = GetParam();
  // The state before is the opposite of the pass's, so that a state left behind shows.
  SetState(!c.Blend, !c.DepthWrites);
  bool drawn = false, blend = false, depthWrites = false;
  DrawMaterialPreview(Material(), [&] {
    drawn = true;
    blend = Blending();
    depthWrites = DepthWrites();
  });
  EXPECT_EQ(drawn, c.Drawn);
  // When nothing is drawn the callback never runs and the recorded flags mean nothing, so only the
  // restored state is checked.
  if (c.Drawn) {
    EXPECT_EQ(blend, c.Blend);
    EXPECT_EQ(depthWrites, c.DepthWrites);
  }
  EXPECT_EQ(Blending(), !c.Blend);
  EXPECT_EQ(DepthWrites(), !c.DepthWrites);
  EXPECT_TRUE(NoGlError());
}

TEST_P(MaterialPreviewDraw, StateComesBackWhenTheShapeThrows) {
  const TPreviewStateCase& c = GetParam();
  // Without a draw the callback is not called, so there would be no exception to expect.
  if (!c.Drawn) GTEST_SKIP() << "nothing is drawn";
  SetState(!c.Blend, !c.DepthWrites);
  EXPECT_THROW(DrawMaterialPreview(Material(), [] { throw std::runtime_error("draw failed"); }), std::runtime_error);
  EXPECT_EQ(Blending(), !c.Blend);
  EXPECT_EQ(DepthWrites(), !c.DepthWrites);
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(Alphas, MaterialPreviewDraw,
                         testing::Values(TPreviewStateCase{"Half", 0.5f, true, true, false},
                                         TPreviewStateCase{"NotANumber", std::nanf(""), true, true, false},
                                         TPreviewStateCase{"One", 1.0f, true, false, true},
                                         TPreviewStateCase{"AboveOne", 1.5f, false, false, false}),
                         [](const testing::TestParamInfo<TPreviewStateCase>& i) { return std::string(i.param.Name); });

}  // namespace
