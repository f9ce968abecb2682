#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/GlFixture.h"
#include "scene/OpglManage.h"
#include "scene/OpglPaint.h"

namespace {

// Lighting off and an orthographic view of -1..1: the material's white colour shows as it is.
class OpglPaintGl : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    OpglManager->SetBlendSrc(GL_SRC_ALPHA);
    OpglManager->SetBlendDst(GL_ONE_MINUS_SRC_ALPHA);
  }
  void DrawBox(const T3dPoint& a, const T3dPoint& b, float aAlpha, uint16_t aMode) {
    OpglPainter->DrawCube(a, b, WhiteMaterial, aAlpha, aMode);
    glFinish();
  }
};

struct TCubeCase {
  const char* Name;
  float Alpha;
  uint16_t Mode;
  bool BlendBefore;
  int Centre;  // grey level at the box's centre
  int Edge;    // grey level on its left edge
};
// Test names show the row name, not the bytes.
void PrintTo(const TCubeCase& c, std::ostream* os) { *os << c.Name; }

class OpglPaintCube : public OpglPaintGl, public testing::WithParamInterface<TCubeCase> {};

TEST_P(OpglPaintCube, DrawsTheBoxAndRestoresPolygonModeAndBlending) {
  const TCubeCase& c = GetParam();
  OpglManager->SetPolygonMode(GL_FILL);
  OpglManager->SetBlend(c.BlendBefore);
  DrawBox(Make3dPoint(-0.49f, -0.49f, -0.49f), Make3dPoint(0.49f, 0.49f, 0.49f), c.Alpha, c.Mode);
  EXPECT_TRUE(PixelNear(32, 32, c.Centre, c.Centre, c.Centre, 3));
  EXPECT_TRUE(PixelNear(16, 32, c.Edge, c.Edge, c.Edge, 3));
  EXPECT_TRUE(PixelNear(4, 4, 0, 0, 0, 0));
  EXPECT_EQ(OpglManager->GetPolygonMode(), GL_FILL);
  EXPECT_EQ(OpglManager->Blend(), c.BlendBefore);
  EXPECT_TRUE(NoGlError());
}

// A translucent box is blended: its two overlapping faces give 1 - 0.5 x 0.5 of white.
INSTANTIATE_TEST_SUITE_P(Boxes, OpglPaintCube,
                         testing::Values(TCubeCase{"OpaqueFill", 1, GL_FILL, false, 255, 255},
                                         TCubeCase{"TranslucentFill", 0.5f, GL_FILL, false, 191, 191},
                                         TCubeCase{"WireFrame", 1, GL_LINE, false, 0, 255},
                                         TCubeCase{"BlendStaysOnAfterAnOpaqueBox", 1, GL_FILL, true, 255, 255}),
                         [](const testing::TestParamInfo<TCubeCase>& i) { return std::string(i.param.Name); });

TEST_F(OpglPaintGl, CornersInAnyOrderDrawTheSameBox) {
  DrawBox(Make3dPoint(0.5f, -0.25f, 0.5f), Make3dPoint(-0.25f, 0.5f, -0.5f), 1, GL_LINE);
  const std::vector<uint8_t> first = ReadRgbaPixels(kWidth, kHeight);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawBox(Make3dPoint(-0.25f, 0.5f, -0.5f), Make3dPoint(0.5f, -0.25f, 0.5f), 1, GL_LINE);
  EXPECT_EQ(ReadRgbaPixels(kWidth, kHeight), first);
  EXPECT_GT(CountPixelsNear(255, 255, 255), 0);
}

TEST_F(OpglPaintGl, PlacedBoxIsMovedAndTheMatrixKept) {
  // Turned 90 degrees about Z and moved right by 0.5: the tall box lies flat right of the centre.
  OpglPainter->DrawCube(Make3dPoint(-0.1f, -0.4f, -0.1f), Make3dPoint(0.1f, 0.4f, 0.1f), 0, 0, 90,
                        Make3dPoint(0.5f, 0, 0), WhiteMaterial, 1, GL_FILL);
  glFinish();
  EXPECT_TRUE(PixelNear(48, 32, 255, 255, 255));  // x = 0.5
  EXPECT_TRUE(PixelNear(60, 32, 255, 255, 255));  // x = 0.89, inside the turned length
  EXPECT_TRUE(PixelNear(48, 46, 0, 0, 0, 0));     // y = 0.45, outside the turned width
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(m[12], 0);
  EXPECT_EQ(m[0], 1);
}

TEST_F(OpglPaintGl, LineTakesItsWidthAndRestoresThePrevious) {
  OpglManager->SetLineWidth(1);
  glColor3f(1, 1, 1);
  OpglPainter->DrawLine(Make3dPoint(-1, 0.01f, 0), Make3dPoint(1, 0.01f, 0), 1);
  glFinish();
  const int32_t thin = CountPixelsNear(255, 255, 255);
  glClear(GL_COLOR_BUFFER_BIT);
  OpglPainter->DrawLine(Make3dPoint(-1, 0.01f, 0), Make3dPoint(1, 0.01f, 0), 3);
  glFinish();
  const int32_t wide = CountPixelsNear(255, 255, 255);
  EXPECT_NEAR(thin, kWidth, 2);
  EXPECT_NEAR(wide, 3 * kWidth, 6);
  EXPECT_EQ(OpglManager->LineWidth(), 1);
  EXPECT_TRUE(NoGlError());
}

}  // namespace
