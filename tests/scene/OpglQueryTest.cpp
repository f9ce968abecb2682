/*
 * Compares the answers of OpglQueryer with GL's guaranteed minimums, with direct glGet calls and
 * with the known layout of the fixture's surface. Most tests need the context that TGlFixture
 * makes current; one releases it to see that the answers turn empty or zero. The point comparison
 * at the end is table-driven and uses no fixture context.
 */
#include "scene/OpglQuery.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/GlFixture.h"

namespace {

using OpglQueryTest = TGlFixture;

TEST_F(OpglQueryTest, ReportsTheDriverAndItsLimits) {
  EXPECT_FALSE(OpglQueryer->Vendor().empty());
  EXPECT_FALSE(OpglQueryer->Render().empty());
  // The suite draws with fixed-function calls such as glBegin and glTranslatef, which need a
  // compatibility context.
  EXPECT_NE(OpglQueryer->Version().find("Compatibility"), std::string::npos) << OpglQueryer->Version();
  EXPECT_NE(OpglQueryer->GLExtensions().find("GL_ARB_multitexture"), std::string::npos);
  EXPECT_NE(OpglQueryer->WGLExtensions().find("EGL_"), std::string::npos);
  EXPECT_TRUE(OpglQueryer->SupportPBuffer());
  // The minimums GL guarantees; llvmpipe reports more.
  EXPECT_GE(OpglQueryer->ProjectionStackMatrixNum(), 2);
  EXPECT_GE(OpglQueryer->ModelViewStackMatrixNum(), 32);
  EXPECT_GE(OpglQueryer->TextureStackMatrixNum(), 2);
  EXPECT_GE(OpglQueryer->MaxNestedListLevel(), 64);
  EXPECT_GE(OpglQueryer->MaxViewPortWidth(), 4096);
  EXPECT_GE(OpglQueryer->MaxViewPortHeight(), 4096);
  GLint dims[2] = {};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  EXPECT_EQ(OpglQueryer->MaxViewPortWidth(), dims[0]);
  EXPECT_EQ(OpglQueryer->MaxViewPortHeight(), dims[1]);
  // This exact value holds for one driver only, so other renderers are left with the minimum
  // above.
  if (OpglQueryer->Render().find("llvmpipe") != std::string::npos) {
    EXPECT_EQ(OpglQueryer->MaxViewPortWidth(), 16384);
  }
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglQueryTest, UnknownQueryAnswersZeroAndLeavesNoError) {
  // The colour-matrix stack belongs to the imaging subset, which Mesa does not offer.
  GLint probe = -7;
  glGetIntegerv(GL_MAX_COLOR_MATRIX_STACK_DEPTH, &probe);
  // Reading the error also clears it, so the final NoGlError judges the queryer's call and not
  // this probe.
  const bool known = glGetError() == GL_NO_ERROR;
  const int32_t n = OpglQueryer->ColorStackMatrixNum();
  if (known)
    EXPECT_EQ(n, probe);
  else
    EXPECT_EQ(n, 0);
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglQueryTest, DescribesTheBuffersOfTheCurrentSurface) {
  // The checked outputs start at values their checks would reject, such as aux = -1 and stereo =
  // true, so an output left unwritten fails.
  int32_t r = 0, g = 0, b = 0, a = 0, index = -1, aux = -1, depth = 0, stencil = -1;
  bool stereo = true, doubleBuffer = true;
  OpglQueryer->GetColorBufferInfo(r, g, b, a, index, aux, stereo, doubleBuffer);
  EXPECT_EQ(r, 8);
  EXPECT_EQ(g, 8);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(a, 8);
  EXPECT_EQ(aux, 0);
  EXPECT_FALSE(stereo);
  EXPECT_FALSE(doubleBuffer);  // a pbuffer is single-buffered
  OpglQueryer->GetDepthBufferInfo(depth);
  EXPECT_EQ(depth, 24);
  OpglQueryer->GetStencilBufferInfo(stencil);
  EXPECT_GE(stencil, 0);
  int32_t ar = -1, ag = -1, ab = -1, aa = -1;
  OpglQueryer->GetAccumulationBufferInfo(ar, ag, ab, aa);
  EXPECT_GE(ar, 0);
  EXPECT_GE(aa, 0);
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglQueryTest, ReadsTheCurrentMatrices) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(2, 4, 8);
  glMatrixMode(GL_MODELVIEW);
  T16GLFloats mv = {}, pj = {}, tx = {};
  OpglQueryer->GetModelViewMatrix(mv);
  OpglQueryer->GetProjectionMatrix(pj);
  OpglQueryer->GetTextureMatrix(tx);
  EXPECT_EQ(mv[12], 1);  // column after column: the translation is the fourth column
  EXPECT_EQ(mv[13], 2);
  EXPECT_EQ(mv[14], 3);
  EXPECT_EQ(pj[0], 2);
  EXPECT_EQ(pj[5], 4);
  EXPECT_EQ(pj[10], 8);
  // The texture matrix was not touched, so it must be identity: indices 0, 5, 10 and 15 form the
  // diagonal.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(tx[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST(OpglQuery, WithoutACurrentContextEverythingIsEmpty) {
  // This is a plain TEST without the fixture; releasing first keeps it independent of any context
  // an earlier test left current.
  EglReleaseCurrent();
  EXPECT_EQ(OpglQueryer->Render(), "");
  EXPECT_EQ(OpglQueryer->GLExtensions(), "");
  EXPECT_EQ(OpglQueryer->WGLExtensions(), "");
  EXPECT_FALSE(OpglQueryer->SupportPBuffer());
  EXPECT_EQ(OpglQueryer->MaxViewPortWidth(), 0);
  EXPECT_EQ(OpglQueryer->MaxNestedListLevel(), 0);
}

struct PointCase {
  const char* Name;
  T3dPoint A, B;
  bool CompareW;
  bool Expected;
};
// Test names show the row name, not the bytes.
void PrintTo(const PointCase& c, std::ostream* os) { *os << c.Name; }

class IsEqualT3dPointTest : public testing::TestWithParam<PointCase> {};

TEST_P(IsEqualT3dPointTest, ComparesWidenedCoordinatesWithin1e8) {
  const PointCase& c = GetParam();
  EXPECT_EQ(OpglQueryer->IsEqual_T3dPoint(c.A, c.B, c.CompareW), c.Expected);
}

// One float step above 1 is about 1.2e-7, already more than the 1e-8 tolerance. Near 1 and above,
// only identical floats count as equal.
const float kNextAfterOne = std::nextafter(1.0f, 2.0f);
// Every ordered comparison with NaN is false. The expected true therefore holds only while the
// comparison rejects differences above the tolerance; rewriting it to accept differences below
// would flip this row.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The first two rows share their points: x differs by 5e-9, inside the tolerance, and W by 1, so
// CompareW alone decides the result.
INSTANTIATE_TEST_SUITE_P(
    Table, IsEqualT3dPointTest,
    testing::Values(
        PointCase{"XWithinTolerance", Make3dPoint4(0, 2, 3, 1), Make3dPoint4(5e-9f, 2, 3, 0), false, true},
        PointCase{"WComparedOnRequest", Make3dPoint4(0, 2, 3, 1), Make3dPoint4(5e-9f, 2, 3, 0), true, false},
        PointCase{"OneUlpNearOneDiffers", Make3dPoint(1, 1, 1), Make3dPoint(1, kNextAfterOne, 1), false, false},
        PointCase{"ZDiffers", Make3dPoint(1, 2, 3), Make3dPoint(1, 2, 3.001f), false, false},
        PointCase{"NaNDifferenceCountsAsEqual", Make3dPoint(kNaN, 2, 3), Make3dPoint(1, 2, 3), true, true},
        PointCase{"Identical", Make3dPoint4(-4, 5, 6, 0), Make3dPoint4(-4, 5, 6, 0), true, true}),
    [](const testing::TestParamInfo<PointCase>& info) { return std::string(info.param.Name); });

}  // namespace
