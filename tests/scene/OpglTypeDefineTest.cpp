/*
 * Pins down the conversions between float colours, packed integers and byte triples, including
 * rounding, range errors and the clamped variant, and then the small helpers for mixing, polygon
 * modes, points and name tables. One row type feeds both parameterised colour suites, so the plain
 * and the clamped conversion are held to the same form of input and result. The tests make no GL
 * context and use GL just for its constants.
 */
#include "scene/OpglTypeDefine.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Errors.h"
#include "scene/OpglGVariable.h"

namespace {

struct ColorCase {
  const char* Name;
  TGLColor In;
  // Packed with red in the lowest byte, then green, then blue: 0x0080FF is red 255, green 128,
  // blue 0.
  TColor Expected;
};
// Test names show the row name, not the bytes.
void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.Name; }

class GLColorToColorTest : public testing::TestWithParam<ColorCase> {};

TEST_P(GLColorToColorTest, RoundsEachChannelToNearestEven) {
  const ColorCase& c = GetParam();
  EXPECT_EQ(GLColorToColor(c.In), c.Expected);
  EXPECT_EQ(RGBToColor(c.In[0], c.In[1], c.In[2], c.In[3]), c.Expected);
  // Filled with 9, which no row expects, so a channel left unwritten is noticed.
  TRGBBytes rgb{9, 9, 9};
  GLColorToRGBBytes(c.In, rgb);
  EXPECT_EQ(rgb.R, c.Expected & 0xFF);
  EXPECT_EQ(rgb.G, (c.Expected >> 8) & 0xFF);
  EXPECT_EQ(rgb.B, (c.Expected >> 16) & 0xFF);
}

// The two edge rows stay within half a step of the range: 1.0019 * 255 is about 255.48 and gives
// 255, -0.0019 * 255 is about -0.48 and gives 0. The range is thus tested after rounding, not
// before.
INSTANTIATE_TEST_SUITE_P(
    Table, GLColorToColorTest,
    testing::Values(ColorCase{"HalfGreenTiesToEven128", {{1, 0.5f, 0, 0.3f}}, 0x0080FF},  // 127.5 -> 128
                    ColorCase{"Black", {{0, 0, 0, 1}}, 0}, ColorCase{"WhiteAlphaIgnored", {{1, 1, 1, -7}}, 0xFFFFFF},
                    ColorCase{"BlueOnly", {{0, 0, 1, 1}}, 0xFF0000},
                    ColorCase{"JustBelowTopStillRounds255", {{1.0019f, 0, 0, 1}}, 0x0000FF},
                    ColorCase{"SlightlyNegativeRoundsToZero", {{-0.0019f, 0, 0, 1}}, 0}),
    [](const testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.Name); });

TEST(GLColorToColor, ChannelOutsideByteRangeRaisesRangeError) {
  EXPECT_THROW(GLColorToColor(MakeGLColor(1.01f, 0, 0, 1)), ERangeError);  // 257.55 -> 258
  // -0.01 * 255 is -2.55, which rounds to -3 and so lies below the byte range.
  EXPECT_THROW(RGBToColor(0, -0.01f, 0, 1), ERangeError);
  TRGBBytes rgb{1, 2, 3};
  EXPECT_THROW(GLColorToRGBBytes(MakeGLColor(0, 0, std::nanf(""), 1), rgb), ERangeError);
  // Red itself was valid here; blue failed. All channels must therefore be converted before the
  // first one is stored.
  EXPECT_EQ(rgb.R, 1);  // nothing is returned on failure
}

class ClampedGLColorToColorTest : public testing::TestWithParam<ColorCase> {};

// What the plain conversion refuses is kept within 0..1 first; what it takes comes out the same.
TEST_P(ClampedGLColorToColorTest, KeepsChannelsInRangeInsteadOfRaising) {
  EXPECT_EQ(ClampedGLColorToColor(GetParam().In), GetParam().Expected);
}

// NaN needs its own row because it compares false with both limits, so a simple clamp can let it
// through to the conversion that raises.
INSTANTIATE_TEST_SUITE_P(Table, ClampedGLColorToColorTest,
                         testing::Values(ColorCase{"InRangeAsPlain", {{1, 0.5f, 0, 0.3f}}, 0x0080FF},
                                         ColorCase{"AboveOneIs255", {{7, 0, 1.01f, 1}}, 0xFF00FF},
                                         ColorCase{"NegativeIsZero", {{-3, 1, -0.01f, 1}}, 0x00FF00},
                                         ColorCase{"NaNIsZero", {{std::nanf(""), 1, 1, 1}}, 0xFFFF00},
                                         ColorCase{"InfinitiesClamp", {{INFINITY, -INFINITY, 0, 1}}, 0x0000FF},
                                         ColorCase{"AlphaIgnored", {{0, 0, 1, std::nanf("")}}, 0xFF0000}),
                         [](const testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.Name); });

TEST(ColorToGLColor, UsesLowThreeBytesAndHalfAlpha) {
  const TGLColor red = ColorToGLColor(0x0000FF);
  EXPECT_EQ(red[0], 1.0f);
  EXPECT_EQ(red[1], 0.0f);
  EXPECT_EQ(red[2], 0.0f);
  EXPECT_EQ(red[3], 0.5f);
  // A system colour is not resolved: the top byte is ignored.
  const TGLColor sys = ColorToGLColor(static_cast<TColor>(0xFF00000Fu));
  EXPECT_EQ(sys[0], 15.0f / 255.0f);
  EXPECT_EQ(sys[1], 0.0f);
  float r, g, b, a;
  // The lowest byte is red: 0x20 is 32, 0x40 is 64 and 0x80 is 128.
  ColorToRGBAFloats(0x804020, r, g, b, a);
  EXPECT_EQ(r, 32.0f / 255.0f);
  EXPECT_EQ(g, 64.0f / 255.0f);
  EXPECT_EQ(b, 128.0f / 255.0f);
  EXPECT_EQ(a, 0.5f);
}

TEST(ColorToGLColorOpaque, MultipliesByTheFloatReciprocal) {
  const TGLColor c = ColorToGLColorOpaque(TRGBBytes{255, 0, 128});
  const float inv = 1.0f / 255.0f;  // 0.0039215688...
  // The exact comparison repeats the same steps, a product in double and then one rounding to
  // float. Dividing by 255 instead may differ in the last bit; the looser checks just show the
  // expected size.
  EXPECT_EQ(c[0], static_cast<float>(255 * double{inv}));
  EXPECT_NEAR(c[0], 1.0f, 1e-7);
  EXPECT_EQ(c[1], 0.0f);
  EXPECT_EQ(c[2], static_cast<float>(128 * double{inv}));
  EXPECT_NEAR(c[2], 0.50196f, 1e-5);
  EXPECT_EQ(c[3], 1.0f);
  const TGLColor d = RGBBytesToGLColor(255, 0, 128);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i], c[i]);
}

TEST(MixGLColors, WeightsAreNormalisedAndAlphaIsHalf) {
  // Red is 3 / (3 + 1) = 0.75 and blue 1 / 4. Alpha is fixed at 0.5, although both inputs have 1.
  const TGLColor m = MixGLColors(MakeGLColor(1, 0, 0, 1), MakeGLColor(0, 0, 1, 1), 3, 1);
  EXPECT_EQ(m[0], 0.75f);
  EXPECT_EQ(m[1], 0.0f);
  EXPECT_EQ(m[2], 0.25f);
  EXPECT_EQ(m[3], 0.5f);
  // Weights summing to zero give no number rather than an exception.
  const TGLColor z = MixGLColors(MakeGLColor(1, 0, 0, 1), MakeGLColor(0, 0, 1, 1), 1, -1);
  EXPECT_FALSE(std::isfinite(z[0]));
}

// The cycle must close: fill leads back to point, so repeated calls visit all three modes.
TEST(NextPolygonMode, CyclesPointLineFill) {
  EXPECT_EQ(NextPolygonMode(GL_POINT), GL_LINE);
  EXPECT_EQ(NextPolygonMode(GL_LINE), GL_FILL);
  EXPECT_EQ(NextPolygonMode(GL_FILL), GL_POINT);
}

TEST(PointBuilders, SetWAndConvertToNearestFloat) {
  // Second point minus first: 4 - 1, 6 - 2, 8 - 3. W is set to 1 and not subtracted, which would
  // give 0 here.
  const T3dPoint v = GetVector3d(Make3dPoint4(1, 2, 3, 0), Make3dPoint4(4, 6, 8, 0));
  EXPECT_EQ(v.X, 3);
  EXPECT_EQ(v.Y, 4);
  EXPECT_EQ(v.Z, 5);
  EXPECT_EQ(v.W, 1);
  // The value lies midway between two floats, 16777216 and 16777218, and the tie goes to the even
  // one. W is taken from the argument here, unlike in the vector above.
  const T3dPoint p = IntsTo3dPoint(16777217, -3, 0, 7);  // 2^24 + 1 has no float
  EXPECT_EQ(p.X, 16777216.0f);
  EXPECT_EQ(p.Y, -3);
  EXPECT_EQ(p.W, 7);
  const T3dPoint q = Make3dPoint(1, 2, 3);
  // Values is a second view of the coordinates; index 2 is Z.
  EXPECT_EQ(q.Values[2], 3);
  EXPECT_EQ(q.W, 1);
  EXPECT_EQ(Origin3dPoint.W, 1);
}

TEST(SceneConstants, ColoursCarryHalfAlphaAndNameTablesFollowTheEnums) {
  for (const TGLColor& c : {GLColorRed, GLColorGreen, GLColorBlue, GLColorBlack, GLColorWhite, GLColorGray})
    EXPECT_EQ(c[3], 0.5f);
  // The tables are indexed directly by enum value, so reordering an enum without its table shifts
  // the names.
  EXPECT_STREQ(BoxSideNames[bsTop], "Top");
  EXPECT_STREQ(ViewSideNames[vsBottom], "Bottom");
  EXPECT_STREQ(ProjectionModeNames[pmPerspective], "Perspective");
  EXPECT_STREQ(LightTypeNames[ltFinal], "");
  EXPECT_EQ(GLBufferBits[bAccumBuffer], GL_ACCUM_BUFFER_BIT);
  // This table starts at GL_AMBIENT, so a GL constant must have that base subtracted before it is
  // used as an index.
  EXPECT_STREQ(GLLightParamNames[GL_QUADRATIC_ATTENUATION - GL_AMBIENT], "Light Quaratic Attenuation");
  // Two members of the set occupy bits 0 and 3: 1 + 8 = 9.
  EXPECT_EQ(TGLRGBAs({glR, glA}).Bits(), 0x09);
}

// The quadric is set up before any test body runs, and creating one needs no current context.
TEST(GlobalQuadric, ExistsWithoutAnyContext) { EXPECT_NE(GlobalQuadric, nullptr); }

}  // namespace
