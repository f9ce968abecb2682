/*
 * Draws a tiny picture with six distinct colours through OpglRasPainter and reads the window back
 * to see where each picture pixel landed. The cases cover byte orders, window and world anchors,
 * zoom and mirroring, copying and reading back, and the GL state that has to survive a draw. The
 * fixture sets a -1..1 orthographic view over a black window, so world points translate to pixels
 * by simple arithmetic. Image buffers come from RastManager and are held by TRawImage, which gives
 * them back when the test ends.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "common/FixtureRoot.h"
#include "common/GlFixture.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglManage.h"
#include "scene/OpglRasPaint.h"
#include "scene/OpglTextureManage.h"

namespace {

// A 3 x 2 picture, every pixel its own colour; row 0 is the bottom row.
constexpr uint8_t kPicture[2][3][3] = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
    {{255, 255, 0}, {0, 255, 255}, {255, 0, 255}},
};

// An owned raw buffer, freed by the raster service.
struct TRawImage {
  // Starts with a null pointer and zero sizes, so an image that is never filled can still be
  // handed to a loader or to the destructor.
  TImageRaw Dib{itRGB24, 0, 0, nullptr, 0};
  TRawImage() = default;
  TRawImage(TImageType aType, int32_t aWidth, int32_t aHeight) {
    RastManager->CreateDIB(Dib, aWidth, aHeight, aType);
    Dib.ImgTp = aType;
  }
  // Frees whatever Dib holds at the end, which may be a buffer that LoadRasterFile or GetImage put
  // there in place of the first one.
  ~TRawImage() { RastManager->FreeDIB(Dib); }
  // A copy would share pData, and both destructors would free it.
  TRawImage(const TRawImage&) = delete;
  TRawImage& operator=(const TRawImage&) = delete;
};

// kPicture in the buffer's own byte order: red, green, blue; or blue, green, red, alpha.
void FillPicture(TRawImage& aImage) {
  const bool bgra = aImage.Dib.ImgTp == itRGBA32;
  // Both formats come to 12 bytes only because the picture is 3 wide: 9 bytes of RGB round up to
  // 12, and 3 x 4 is 12 already. A picture of another width needs a stride for each format.
  const int32_t stride = 12;  // 3 x 3 bytes padded to 4, or 3 x 4
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      const uint8_t* c = kPicture[y][x];
      uint8_t* p = aImage.Dib.pData + y * stride + x * (bgra ? 4 : 3);
      if (bgra) {
        // Alpha 255 keeps the pixel opaque under the source-alpha blending set up by the fixture,
        // so both formats must show the same colours.
        p[0] = c[2], p[1] = c[1], p[2] = c[0], p[3] = 255;
      } else {
        p[0] = c[0], p[1] = c[1], p[2] = c[2];
      }
    }
}

class OpglRasPaintGl : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glClearColor(0, 0, 0, 1);
    // The far value 1 is what the depth test further down expects to find where nothing wrote
    // depth.
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OpglManager->SetBlendSrc(GL_SRC_ALPHA);
    OpglManager->SetBlendDst(GL_ONE_MINUS_SRC_ALPHA);
    // The fonts leave byte alignment behind; the images' rows are padded to 4 all the same.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
  }

  // Whether the picture's pixel (x, y) shows at window pixel (wx, wy).
  testing::AssertionResult ShowsPicturePixel(int32_t wx, int32_t wy, int32_t x, int32_t y) const {
    const uint8_t* c = kPicture[y][x];
    return PixelNear(wx, wy, c[0], c[1], c[2], 1);
  }
  // Zero tolerance: even a faint trace of the image outside its rectangle fails.
  testing::AssertionResult IsBlack(int32_t wx, int32_t wy) const { return PixelNear(wx, wy, 0, 0, 0, 0); }
};

bool Enabled(GLenum aCap) { return glIsEnabled(aCap) == GL_TRUE; }

// The enable flag belongs to the active unit, so the unit has to be selected to read it. The
// previous one is selected again afterwards, because the state test also checks which unit a draw
// left active.
bool TextureUnitEnabled(uint32_t aUnit) {
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  SelectTextureUnit(aUnit);
  const bool on = Enabled(GL_TEXTURE_2D);
  // GL reports the active unit as GL_TEXTURE0 + n, while SelectTextureUnit takes the bare index n.
  SelectTextureUnit(static_cast<uint32_t>(active - GL_TEXTURE0));
  return on;
}

float PixelZoom(GLenum aWhich) {
  GLfloat v = 0;
  glGetFloatv(aWhich, &v);
  return v;
}

// ---- colour and row order ----

class OpglRasPaintTypes : public OpglRasPaintGl, public testing::WithParamInterface<TImageType> {};

TEST_P(OpglRasPaintTypes, ImageAtWindowPixelReadsBackUnchanged) {
  TRawImage img(GetParam(), 3, 2);
  FillPicture(img);
  OpglRasPainter->DrawImage(img.Dib, Point(10, 20), true);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_TRUE(ShowsPicturePixel(10 + x, 20 + y, x, y)) << x << "," << y;
  // The four neighbours just outside the 3 x 2 rectangle catch an offset or a row that is too
  // long.
  EXPECT_TRUE(IsBlack(9, 20));
  EXPECT_TRUE(IsBlack(13, 20));
  EXPECT_TRUE(IsBlack(10, 22));
  EXPECT_TRUE(IsBlack(10, 19));
  EXPECT_TRUE(NoGlError());
}

TEST_P(OpglRasPaintTypes, ImageAtWorldPointStartsWhereThePointProjects) {
  TRawImage img(GetParam(), 3, 2);
  FillPicture(img);
  // -1..1 over 64 pixels: (0, 0.5) lies at pixel (32, 48).
  OpglRasPainter->DrawImage(img.Dib, Make3dPoint(0, 0.5f, 0), true);
  EXPECT_TRUE(ShowsPicturePixel(32, 48, 0, 0));
  // Two columns right of the anchor and one row up, 32 + 2 and 48 + 1, is the picture's last
  // pixel.
  EXPECT_TRUE(ShowsPicturePixel(34, 49, 2, 1));
  EXPECT_TRUE(IsBlack(31, 48));
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(Types, OpglRasPaintTypes, testing::Values(itRGB24, itRGBA32),
                         [](const testing::TestParamInfo<TImageType>& i) {
                           return std::string(i.param == itRGB24 ? "RGB24" : "BGRA32");
                         });

TEST_F(OpglRasPaintGl, WorldPointOutsideTheViewDrawsNothing) {
  TRawImage img(itRGB24, 3, 2);
  FillPicture(img);
  // x = 3 lies outside the -1..1 view. GL marks such a raster position invalid and skips the
  // pixels, so not even a part of the picture may appear.
  OpglRasPainter->DrawImage(img.Dib, Make3dPoint(3, 0, 0), true);
  EXPECT_EQ(CountPixelsNear(0, 0, 0, 0), kWidth * kHeight);
  EXPECT_TRUE(NoGlError());
}

// ---- zoom and mirror ----

struct TZoomCase {
  const char* Name;
  float ScaleX, ScaleY;
  bool FlipX, FlipY;
};
void PrintTo(const TZoomCase& c, std::ostream* os) { *os << c.Name; }

// The first window pixel (lowest x or y) covered by the picture's column or row i from anchor a.
int32_t Covered(int32_t a, int32_t i, float aScale, bool aFlip) {
  // The sign of the scale is dropped; the flip flag alone chooses the direction. From anchor 40 at
  // scale 2, unflipped column 1 covers 42 and 43. Flipped, column 0 covers 38 and 39 and column 2
  // covers 34 and 35, so the anchor pixel itself stays free.
  const int32_t z = static_cast<int32_t>(std::abs(aScale));
  return aFlip ? a - (i + 1) * z : a + i * z;
}

class OpglRasPaintZoom : public OpglRasPaintGl, public testing::WithParamInterface<TZoomCase> {};

TEST_P(OpglRasPaintZoom, PicturePixelsLandOnZoomedPlacesAndZoomIsReset) {
  const TZoomCase& c = GetParam();
  TRawImage img(itRGB24, 3, 2);
  FillPicture(img);
  const TPoint anchor = Point(40, 20);
  OpglRasPainter->DrawImage(img.Dib, anchor, c.ScaleX, c.ScaleY, c.FlipX, c.FlipY, true);
  const int32_t zx = static_cast<int32_t>(std::abs(c.ScaleX)), zy = static_cast<int32_t>(std::abs(c.ScaleY));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      const int32_t wx = Covered(anchor.X, x, c.ScaleX, c.FlipX), wy = Covered(anchor.Y, y, c.ScaleY, c.FlipY);
      // Both corners of the block this picture pixel became.
      EXPECT_TRUE(ShowsPicturePixel(wx, wy, x, y)) << x << "," << y;
      EXPECT_TRUE(ShowsPicturePixel(wx + zx - 1, wy + zy - 1, x, y)) << x << "," << y;
    }
  // None of the six colours is black, so the covered area can be counted: at zoom 3 x 3 exactly 54
  // window pixels may differ from black. This catches stray pixels that the corner probes miss.
  EXPECT_EQ(CountPixelsNear(0, 0, 0, 0), kWidth * kHeight - 6 * zx * zy);
  // Pixel zoom is context state, so a leftover factor would scale whatever is drawn with pixels
  // next.
  EXPECT_EQ(PixelZoom(GL_ZOOM_X), 1);
  EXPECT_EQ(PixelZoom(GL_ZOOM_Y), 1);
  EXPECT_TRUE(NoGlError());
}

// The negative scales are expected to act like 2 and 3: the picture stays upright and grows right
// and up from the anchor.
INSTANTIATE_TEST_SUITE_P(Cases, OpglRasPaintZoom,
                         testing::Values(TZoomCase{"MirroredTwiceAsWide", 2, 1, true, false},
                                         TZoomCase{"UpsideDown", 1, 1, false, true},
                                         TZoomCase{"NegativeScaleWithoutFlipIsUpright", -2, -3, false, false},
                                         TZoomCase{"BothFlipsThreeTimes", 3, 3, true, true}),
                         [](const testing::TestParamInfo<TZoomCase>& i) { return std::string(i.param.Name); });

// ---- state ----

struct TStateCase {
  const char* Name;
  bool Blend;
  bool DepthWrites;
  bool StayBehind;
};
void PrintTo(const TStateCase& c, std::ostream* os) { *os << c.Name; }

class OpglRasPaintState : public OpglRasPaintGl, public testing::WithParamInterface<TStateCase> {};

TEST_P(OpglRasPaintState, EveryDrawRestoresBlendDepthWritesAndSwitchesTextureUnitsOn) {
  const TStateCase& c = GetParam();
  TRawImage img(itRGB24, 3, 2);
  FillPicture(img);
  // All four DrawImage forms and both CopyImage forms, so that a state leak in any one of them
  // shows up. The lambdas refer to img and c, which outlive the loop.
  const std::function<void()> draws[] = {
      [&] { OpglRasPainter->DrawImage(img.Dib, Make3dPoint(0, 0, 0), c.StayBehind); },
      [&] { OpglRasPainter->DrawImage(img.Dib, Point(5, 5), c.StayBehind); },
      [&] { OpglRasPainter->DrawImage(img.Dib, Make3dPoint(0, 0, 0), 2, 2, true, false, c.StayBehind); },
      [&] { OpglRasPainter->DrawImage(img.Dib, Point(5, 5), 2, 2, false, true, c.StayBehind); },
      [&] { OpglRasPainter->CopyImage(Point(5, 5), 3, 2, Point(20, 20)); },
      [&] { OpglRasPainter->CopyImage(Point(5, 5), 3, 2, Point(20, 20), 2, 2, true, true); },
  };
  // The state is set afresh for each draw, since the draw before it has switched the texture units
  // on.
  for (size_t i = 0; i < std::size(draws); ++i) {
    SCOPED_TRACE("draw " + std::to_string(i));
    OpglManager->SetBlend(c.Blend);
    // Set directly in GL, past OpglManager, whose setters were given other factors in SetUp. A
    // draw that restored those instead of what GL held before would fail below.
    glBlendFunc(GL_ONE, GL_DST_COLOR);  // factors of the caller's own
    OpglManager->SetDepthWritable(c.DepthWrites);
    glEnable(GL_DEPTH_TEST);
    // Both units start disabled, so finding them enabled afterwards is the work of the draw.
    OpglTextureManager->DisableTextureUnit(1);
    OpglTextureManager->DisableTextureUnit(0);
    glMatrixMode(GL_MODELVIEW);

    draws[i]();

    EXPECT_EQ(OpglManager->Blend(), c.Blend);
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_DST_COLOR);
    EXPECT_EQ(OpglManager->DepthWritable(), c.DepthWrites);
    EXPECT_TRUE(Enabled(GL_DEPTH_TEST));
    // The units are not put back as they were: a draw leaves both enabled, and a caller who wants
    // them off has to disable them again.
    EXPECT_TRUE(TextureUnitEnabled(0));
    EXPECT_TRUE(TextureUnitEnabled(1));
    GLint active = 0, mode = 0, unpack = 0, pack = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // SetUp chose 1. The images' rows are padded to 4, so a draw may change the alignment for
    // itself but has to put it back.
    EXPECT_EQ(unpack, 1);
    EXPECT_EQ(pack, 1);
    EXPECT_TRUE(NoGlError());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OpglRasPaintState,
                         testing::Values(TStateCase{"BlendOffDepthWritesOnStayBehind", false, true, true},
                                         TStateCase{"BlendOnDepthWritesOffDrawInFront", true, false, false}),
                         [](const testing::TestParamInfo<TStateCase>& i) { return std::string(i.param.Name); });

TEST_F(OpglRasPaintGl, EmptyOrShortImagesDrawNothingAndChangeNoState) {
  TRawImage noWidth(itRGB24, 3, 2);
  // Only the width is cleared; pData still points to the allocated buffer, which the destructor
  // frees.
  noWidth.Dib.ImgW = 0;
  TRawImage shortBuffer(itRGB24, 3, 2);
  FillPicture(shortBuffer);
  // Two rows of 12 bytes need 24, so drawing this image would read past the size it states.
  shortBuffer.Dib.DataByte = 12;  // one row of two
  // A bare TImageRaw with a plausible size but no pixels; it owns nothing, so nothing has to free
  // it.
  TImageRaw noPixels{itRGB24, 3, 2, nullptr, 24};
  OpglManager->SetBlend(false);
  OpglTextureManager->DisableTextureUnit(0);
  for (const TImageRaw* dib : {&noWidth.Dib, &shortBuffer.Dib, &noPixels}) {
    OpglRasPainter->DrawImage(*dib, Point(10, 10), true);
    OpglRasPainter->DrawImage(*dib, Make3dPoint(0, 0, 0), 2, 2, true, true, false);
  }
  EXPECT_EQ(CountPixelsNear(0, 0, 0, 0), kWidth * kHeight);
  EXPECT_FALSE(OpglManager->Blend());
  // An accepted draw would have enabled this unit, so the refusal must come before any state is
  // touched.
  EXPECT_FALSE(TextureUnitEnabled(0));
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglRasPaintGl, StayBehindLeavesTheDepthBufferAlone) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  TRawImage img(itRGB24, 3, 2);
  FillPicture(img);
  OpglRasPainter->DrawImage(img.Dib, Make3dPoint(0, 0, 0), true);
  // x = -0.5 is window column 16, clear of the first image, which starts at column 32.
  OpglRasPainter->DrawImage(img.Dib, Make3dPoint(-0.5f, 0, 0), false);
  GLfloat behind = 0, inFront = 0;
  glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &behind);
  glReadPixels(16, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &inFront);
  EXPECT_FLOAT_EQ(behind, 1);
  // The view runs from -1 to 1 in depth, so z = 0 lands halfway, at 0.5. The image that stays
  // behind wrote nothing and left the cleared 1.
  EXPECT_NEAR(inFront, 0.5f, 1e-3);
  EXPECT_TRUE(ShowsPicturePixel(32, 32, 0, 0));
  EXPECT_TRUE(ShowsPicturePixel(16, 32, 0, 0));
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglRasPaintGl, ShippedTestPictureDrawsThroughItsAlpha) {
  const std::string data = FixtureRoot() + "/../../data/";
  TRawImage img;
  // Colour and alpha come from two separate files and are joined into one RGBA image; the test
  // stops here if loading fails, as the rest needs its pixels.
  ASSERT_TRUE(RastFileManager->LoadRasterFile(data + "GLRasPainterTest.jpg", data + "GLRasPainterTest_Alpha.jpg",
                                              img.Dib, false));
  ASSERT_EQ(img.Dib.ImgTp, itRGBA32);
  ASSERT_EQ(img.Dib.ImgW, 128);
  ASSERT_EQ(img.Dib.ImgH, 128);
  // A grey background tells transparent (128) from opaque white (255), which black would not do
  // for dark picture parts. The wide tolerances allow for JPEG's lossy pixels.
  glClearColor(0.5f, 0.5f, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The buffer shows the picture's lower-left quarter: a transparent corner, the white ring, and the
  // transparent hole around the middle.
  OpglRasPainter->DrawImage(img.Dib, Point(0, 0), true);
  EXPECT_TRUE(PixelNear(2, 2, 128, 128, 128, 8));
  EXPECT_TRUE(PixelNear(28, 28, 255, 255, 255, 24));
  EXPECT_TRUE(PixelNear(62, 62, 128, 128, 128, 8));
  EXPECT_TRUE(NoGlError());
}

// ---- reading back and copying ----

TEST_F(OpglRasPaintGl, GetImageReadsBottomRowFirstWithRowsPaddedToFourBytes) {
  TRawImage img(itRGB24, 3, 2);
  FillPicture(img);
  OpglRasPainter->DrawImage(img.Dib, Point(10, 20), true);
  TRawImage got(itRGB24, 7, 7);  // its old pixels are replaced
  OpglRasPainter->GetImage(got.Dib, Point(10, 20), 5, 2);
  ASSERT_FALSE(RastQueryer->IsEmpty(got.Dib));
  EXPECT_EQ(got.Dib.ImgTp, itRGB24);
  EXPECT_EQ(got.Dib.ImgW, 5);
  EXPECT_EQ(got.Dib.ImgH, 2);
  // Five pixels take 15 bytes, rounded up to 16, and two rows make 32. The rounding must hold
  // although SetUp left the pack alignment at 1.
  ASSERT_EQ(got.Dib.DataByte, 32u);  // 15 pixel bytes and 1 pad byte a row
  for (int32_t y = 0; y < 2; ++y) {
    const uint8_t* row = got.Dib.pData + 16 * y;
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(0, std::memcmp(row + 3 * x, kPicture[y][x], 3)) << x << "," << y;
    // Columns 3 and 4 lie right of the picture and read as background. The pad byte at offset 15
    // is not compared, as its value carries no meaning.
    const uint8_t black[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(row + 9, black, 6)) << y;
  }
  // What it read draws back as it was.
  glClear(GL_COLOR_BUFFER_BIT);
  OpglRasPainter->DrawImage(got.Dib, Point(30, 5), false);
  // Picture pixel (2, 1) drawn from anchor (30, 5) lands at (32, 6).
  EXPECT_TRUE(ShowsPicturePixel(32, 6, 2, 1));
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglRasPaintGl, GetImageOfNoSizeGivesAnEmptyImage) {
  TRawImage got(itRGB24, 4, 4);
  // The image holds pixels beforehand, so it has to be emptied and not merely left alone when the
  // width is zero; the next call does the same for a negative height.
  OpglRasPainter->GetImage(got.Dib, Point(0, 0), 0, 5);
  EXPECT_TRUE(RastQueryer->IsEmpty(got.Dib));
  OpglRasPainter->GetImage(got.Dib, Point(0, 0), 5, -1);
  EXPECT_TRUE(RastQueryer->IsEmpty(got.Dib));
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglRasPaintGl, CopyImageCopiesTheRectangleAndMirrorsWhenAsked) {
  TRawImage img(itRGB24, 3, 2);
  FillPicture(img);
  OpglRasPainter->DrawImage(img.Dib, Point(5, 5), true);
  OpglRasPainter->CopyImage(Point(5, 5), 3, 2, Point(20, 30));
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_TRUE(ShowsPicturePixel(20 + x, 30 + y, x, y)) << x << "," << y;
  // Mirrored at twice the width, the copy grows left from x = 50: column 0 covers 48 and 49,
  // column 2 covers 44 and 45. The rows are not flipped, so row 1 is at y = 11.
  OpglRasPainter->CopyImage(Point(5, 5), 3, 2, Point(50, 10), 2, 1, true, false);
  EXPECT_TRUE(ShowsPicturePixel(49, 10, 0, 0));
  EXPECT_TRUE(ShowsPicturePixel(44, 11, 2, 1));
  // The mirrored copy ends just left of its anchor, so the anchor pixel keeps the background.
  EXPECT_TRUE(IsBlack(50, 10));
  EXPECT_EQ(PixelZoom(GL_ZOOM_X), 1);
  EXPECT_TRUE(NoGlError());
}

}  // namespace
