/*
 * Checks the texture manager against a live GL context: bitmaps become textures and are read back,
 * parts of the frame become bitmaps or textures, and the list of textures is searched and emptied.
 * Small four-colour pictures and a frame painted by scissored clears make a flipped, skewed or
 * recoloured result show at fixed pixels. OpglTextureManager is shared by the tests, so the
 * fixture clears its list at both ends, in each case while the GL context exists. Where a test
 * takes the context away, it must bring it back before it ends.
 */
#include "scene/OpglTextureManage.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/GlFixture.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "scene/OpglMaterialManage.h"

namespace {

// The order of the bytes is that of a bitmap pixel, so copying the first 3 gives a 24-bit pixel
// and leaves the alpha out.
struct TBgra {
  uint8_t B, G, R, A;
};

// A picture given top row first, as the bitmap's rows are addressed.
void FillBitmap(TBitmap& aBmp, TPixelFormat aFormat, int32_t aWidth, const std::vector<TBgra>& aPixels) {
  // The height comes from the pixel count, which has to be a multiple of aWidth: 9 pixels at width
  // 3 give 3 rows, and a remainder would be dropped.
  const int32_t height = static_cast<int32_t>(aPixels.size()) / aWidth;
  aBmp.SetPixelFormat(aFormat);
  aBmp.SetSize(aWidth, height);
  const int32_t bpp = aFormat == pf32bit ? 4 : 3;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = aBmp.ScanLine(y);
    for (int32_t x = 0; x < aWidth; ++x) std::memcpy(row + x * bpp, &aPixels[size_t(y * aWidth + x)], size_t(bpp));
  }
}

// The alphas 255, 128, 0 and 64 all differ, so a lost or swapped alpha shows after blending over
// black.
constexpr TBgra kRed{0, 0, 255, 255}, kGreen{0, 255, 0, 128}, kBlue{255, 0, 0, 0}, kWhite{255, 255, 255, 64};

class OpglTextureTest : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    OpglTextureManager->Clear();
  }
  void TearDown() override {
    // Deleting GL textures needs a current context, so the list is emptied before the base class
    // takes it down.
    OpglTextureManager->Clear();
    TGlFixture::TearDown();
  }

  // Draws the bound texture over the whole surface, texel for pixel block (no filtering), replacing the
  // fragment colour; with aBlend the texture's alpha blends it over black.
  void DrawBoundTexture(bool aBlend) {
    // The default minifying filter reads mipmaps, and a texture that lacks them would draw as
    // untextured; GL_NEAREST also keeps colours from mixing at texel borders. This works on
    // whichever texture is bound, which in these tests is the one Add has just made.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    if (aBlend) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBegin(GL_QUADS);
    // Texture coordinate t is 0 at the bottom edge, so a picture shows upright just when its
    // bottom row is the first row of the texture.
    glTexCoord2f(0, 0), glVertex2f(-1, -1);
    glTexCoord2f(1, 0), glVertex2f(1, -1);
    glTexCoord2f(1, 1), glVertex2f(1, 1);
    glTexCoord2f(0, 1), glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glFinish();
  }

  // Lower half green, upper half blue, the ten leftmost columns red.
  void PaintFrame() {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // glClear obeys the scissor box, so each later clear paints a rectangle over what is there;
    // the red strip comes last because it crosses both halves.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, kHeight / 2, kWidth, kHeight / 2);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, 10, kHeight);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
  }
};

}  // namespace

// ---- upload and read-back ----

TEST_F(OpglTextureTest, Bitmap24ShowsItsTexelsUpright) {
  TBitmap bmp;
  FillBitmap(bmp, pf24bit, 2, {kRed, kGreen, kBlue, kWhite});
  uint32_t h = 0;
  ASSERT_TRUE(OpglTextureManager->Add(&bmp, h));
  ASSERT_NE(h, 0u);
  DrawBoundTexture(false);
  // Surface rows count from the bottom while bitmap rows count from the top, so the first pixel of
  // the list is expected at y 48.
  EXPECT_TRUE(PixelNear(16, 48, 255, 0, 0));  // top left
  EXPECT_TRUE(PixelNear(48, 48, 0, 255, 0));
  EXPECT_TRUE(PixelNear(16, 16, 0, 0, 255));
  EXPECT_TRUE(PixelNear(48, 16, 255, 255, 255));

  // 2 pixels of 3 bytes: rows padded to 8 bytes in the read-back buffer.
  TBitmap back;
  ASSERT_TRUE(OpglTextureManager->TGLTextureToTBitmap(*OpglTextureManager->GetTexture(0), &back));
  EXPECT_EQ(back.PixelFormat(), pf24bit);
  EXPECT_EQ(back.Canvas().Pixels(0, 0), clRed);
  EXPECT_EQ(back.Canvas().Pixels(1, 0), clLime);
  EXPECT_EQ(back.Canvas().Pixels(0, 1), clBlue);
  EXPECT_EQ(back.Canvas().Pixels(1, 1), clWhite);
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglTextureTest, Bitmap32KeepsByteOrderAndAlpha) {
  TBitmap bmp;
  FillBitmap(bmp, pf32bit, 2, {kRed, kGreen, kBlue, kWhite});
  uint32_t h = 0;
  ASSERT_TRUE(OpglTextureManager->Add(&bmp, h));
  GLint alphaBits = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
  EXPECT_GT(alphaBits, 0);

  DrawBoundTexture(true);
  EXPECT_TRUE(PixelNear(16, 48, 255, 0, 0));
  EXPECT_TRUE(PixelNear(48, 48, 0, 128, 0));  // green at alpha 128
  EXPECT_TRUE(PixelNear(16, 16, 0, 0, 0));    // blue at alpha 0
  EXPECT_TRUE(PixelNear(48, 16, 64, 64, 64));

  TBitmap back;
  ASSERT_TRUE(OpglTextureManager->TGLTextureToTBitmap(*OpglTextureManager->GetTexture(0), &back));
  ASSERT_EQ(back.PixelFormat(), pf32bit);
  ASSERT_EQ(back.Width(), 2);
  ASSERT_EQ(back.Height(), 2);
  for (int32_t y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(back.ScanLine(y), bmp.ScanLine(y), 8), 0) << "row " << y;
}

TEST_F(OpglTextureTest, BitmapSidesGoToNearestPowersOfTwoAndNamesCount) {
  TBitmap a, b;
  a.SetPixelFormat(pf24bit);
  a.SetSize(300, 200);
  b.SetPixelFormat(pf24bit);
  b.SetSize(4, 4);
  uint32_t ha = 0, hb = 0;
  ASSERT_TRUE(OpglTextureManager->Add(&a, ha));
  ASSERT_TRUE(OpglTextureManager->Add(&b, hb));
  EXPECT_NE(ha, hb);
  ASSERT_EQ(OpglTextureManager->Count(), 2);
  const pGLTexture t0 = OpglTextureManager->GetTexture(0);
  // 300 is 44 away from 256 and 212 from 512; 200 is 56 away from 256 and 72 from 128, so both
  // sides become 256.
  EXPECT_EQ(t0->TxtWidth, 256);
  EXPECT_EQ(t0->TxtHeight, 256);
  // The number in the name is the count of entries listed before this one.
  EXPECT_EQ(t0->TxtName, "TBitmap0");
  EXPECT_EQ(t0->ImageFn, "TBitmap");
  EXPECT_EQ(t0->hTxtObj, ha);
  EXPECT_EQ(OpglTextureManager->GetTexture(1)->TxtName, "TBitmap1");
  EXPECT_EQ(a.Width(), 256);  // the caller's bitmap is resized in place
  EXPECT_EQ(a.Height(), 256);
}

// Copies of one bitmap: each listed and named as one Add after another would make it, with the texels
// of the bitmap as it is brought to power-of-two sides.
TEST_F(OpglTextureTest, CopiesOfOneBitmapAreListedAsSeparateAdds) {
  TBitmap one, two;
  FillBitmap(one, pf24bit, 3, {kRed, kGreen, kBlue, kWhite, kRed, kBlue, kGreen, kWhite, kRed});
  // A second, equal bitmap is needed because Add resizes the one it gets. The side 3 lies midway
  // between 2 and 4, so the expected size is taken from the single Add instead of being written
  // here.
  FillBitmap(two, pf24bit, 3, {kRed, kGreen, kBlue, kWhite, kRed, kBlue, kGreen, kWhite, kRed});
  uint32_t alone = 0;
  ASSERT_TRUE(OpglTextureManager->Add(&one, alone));
  uint32_t h[2] = {0, 0};
  ASSERT_TRUE(OpglTextureManager->Add(&two, h, 2));
  EXPECT_NE(h[0], 0u);
  EXPECT_NE(h[1], 0u);
  EXPECT_NE(h[0], h[1]);
  ASSERT_EQ(OpglTextureManager->Count(), 3);
  EXPECT_EQ(two.Width(), one.Width());  // brought to power-of-two sides in place, as Add does
  TBitmap first;
  ASSERT_TRUE(OpglTextureManager->TGLTextureToTBitmap(*OpglTextureManager->GetTexture(0), &first));
  for (int32_t i = 1; i <= 2; ++i) {
    const pGLTexture t = OpglTextureManager->GetTexture(i);
    EXPECT_EQ(t->TxtName, "TBitmap" + std::to_string(i));
    EXPECT_EQ(t->ImageFn, "TBitmap");
    EXPECT_EQ(t->hTxtObj, h[i - 1]);
    EXPECT_EQ(t->TxtWidth, first.Width());
    TBitmap back;
    ASSERT_TRUE(OpglTextureManager->TGLTextureToTBitmap(*t, &back));
    ASSERT_EQ(back.Height(), first.Height());
    for (int32_t y = 0; y < back.Height(); ++y)
      EXPECT_EQ(std::memcmp(back.ScanLine(y), first.ScanLine(y), static_cast<size_t>(back.Width()) * 3), 0) << y;
  }
  // Nothing to copy: no texture is made or listed, and every handle says so.
  TBitmap empty;
  h[0] = h[1] = 5;
  EXPECT_FALSE(OpglTextureManager->Add(&empty, h, 2));
  EXPECT_EQ(h[0], 0u);
  EXPECT_EQ(h[1], 0u);
  EXPECT_EQ(OpglTextureManager->Count(), 3);
}

TEST_F(OpglTextureTest, BitmapToRecordIsNotListed) {
  TBitmap bmp;
  FillBitmap(bmp, pf24bit, 2, {kRed, kGreen, kBlue, kWhite});
  TGLTexture t;
  t.hTxtObj = 77;
  ASSERT_TRUE(OpglTextureManager->TBitmapToTGLTexture(&bmp, "Atlas", t));
  EXPECT_EQ(t.TxtName, "Atlas");
  EXPECT_EQ(t.TxtWidth, 2);
  EXPECT_NE(t.hTxtObj, 77u);
  // The texture belongs to the caller, since Clear cannot reach what is not listed; hence the
  // Delete at the end of the test.
  EXPECT_EQ(OpglTextureManager->Count(), 0);

  TBitmap flat;  // one side 0: not "empty", but it gives no pixels
  flat.SetPixelFormat(pf24bit);
  flat.SetSize(0, 5);
  const TGLTexture before = t;
  EXPECT_FALSE(OpglTextureManager->TBitmapToTGLTexture(&flat, "Other", t));
  EXPECT_EQ(t.TxtName, "Atlas");
  EXPECT_EQ(t.hTxtObj, before.hTxtObj);
  OpglTextureManager->Delete(t);
  EXPECT_EQ(t.hTxtObj, 0u);
  EXPECT_TRUE(t.TxtName.empty());
}

TEST_F(OpglTextureTest, WithoutCurrentContextNothingIsMade) {
  TBitmap bmp;
  FillBitmap(bmp, pf24bit, 2, {kRed, kGreen, kBlue, kWhite});
  EglReleaseCurrent();
  uint32_t h = 99;
  TGLTexture t;
  TBitmap shot;
  shot.SetSize(5, 5);
  EXPECT_FALSE(OpglTextureManager->Add(&bmp, h));
  EXPECT_EQ(h, 0u);
  EXPECT_FALSE(OpglTextureManager->TBitmapToTGLTexture(&bmp, "x", t));
  EXPECT_FALSE(OpglTextureManager->CaptureToTBitmap(0, 0, 4, 4, &shot));
  EXPECT_FALSE(OpglTextureManager->CaptureToTGLTexture(0, 0, 4, 4, t));
  EXPECT_EQ(shot.Width(), 5);
  MakeCurrent();
  EXPECT_EQ(OpglTextureManager->Count(), 0);
}

TEST_F(OpglTextureTest, EmptyBitmapsAreRefused) {
  TBitmap empty;
  uint32_t h = 5;
  EXPECT_FALSE(OpglTextureManager->Add(&empty, h));
  EXPECT_EQ(h, 0u);
  // A bare nullptr could also pass for a file name, so the cast picks the bitmap overload.
  EXPECT_FALSE(OpglTextureManager->Add(static_cast<TBitmap*>(nullptr), h));
  EXPECT_EQ(OpglTextureManager->Count(), 0);
}

TEST_F(OpglTextureTest, ImageTooLargeForGLIsAFailure) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  ASSERT_GT(maxSize, 0);
  TBitmap wide;
  wide.SetPixelFormat(pf24bit);
  // Twice the largest side is refused by GL itself; the manager has to notice and give back 0
  // instead of a name without an image.
  wide.SetSize(maxSize * 2, 2);
  uint32_t h = 5;
  EXPECT_FALSE(OpglTextureManager->Add(&wide, h));
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(OpglTextureManager->Count(), 0);
  NoGlError();  // takes GL's own complaint off
}

// ---- frame buffer captures ----

TEST_F(OpglTextureTest, CaptureOfAnOddWidthIsUprightAndUnskewed) {
  PaintFrame();
  TBitmap shot;
  // 37 pixels x 3 bytes are 111, padded to 112 under GL's usual 4-byte alignment. Ignoring the pad
  // byte would shift each row by one byte more and bend the red edge checked at columns 9 and 10.
  ASSERT_TRUE(OpglTextureManager->CaptureToTBitmap(0, 0, 37, kHeight, &shot));
  ASSERT_EQ(shot.PixelFormat(), pf24bit);
  ASSERT_EQ(shot.Width(), 37);
  for (int32_t y : {0, 20, 40, 63}) {
    EXPECT_EQ(shot.Canvas().Pixels(9, y), clRed) << y;
    // Bitmap row 0 is the top of the frame, so rows 0 to 31 belong to the blue upper half.
    EXPECT_EQ(shot.Canvas().Pixels(10, y), y < 32 ? clBlue : clLime) << y;
    EXPECT_EQ(shot.Canvas().Pixels(36, y), y < 32 ? clBlue : clLime) << y;
  }
}

TEST_F(OpglTextureTest, CaptureWithNoAreaLeavesTheBitmap) {
  TBitmap shot;
  shot.SetPixelFormat(pf32bit);
  shot.SetSize(5, 5);
  EXPECT_FALSE(OpglTextureManager->CaptureToTBitmap(0, 0, 0, 10, &shot));
  EXPECT_FALSE(OpglTextureManager->CaptureToTBitmap(0, 0, 10, -1, &shot));
  EXPECT_EQ(shot.Width(), 5);
  EXPECT_EQ(shot.PixelFormat(), pf32bit);
}

TEST_F(OpglTextureTest, CaptureToTextureHoldsTheFrameWithLinearFilters) {
  PaintFrame();
  TGLTexture t;
  ASSERT_TRUE(OpglTextureManager->CaptureToTGLTexture(0, 0, 16, 64, t));
  EXPECT_TRUE(NoGlError());
  EXPECT_EQ(t.TxtName, "Capture-1");
  EXPECT_EQ(t.ImageFn, "RenderCanvas");
  GLint minFilter = 0, magFilter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
  EXPECT_EQ(minFilter, GL_LINEAR);
  EXPECT_EQ(magFilter, GL_LINEAR);

  TBitmap back;
  ASSERT_TRUE(OpglTextureManager->TGLTextureToTBitmap(t, &back));
  ASSERT_EQ(back.Width(), 16);
  EXPECT_EQ(back.Canvas().Pixels(0, 0), clRed);
  EXPECT_EQ(back.Canvas().Pixels(15, 0), clBlue);
  EXPECT_EQ(back.Canvas().Pixels(15, 63), clLime);
  OpglTextureManager->Delete(t);
}

TEST_F(OpglTextureTest, CaptureFromAPictureCopiesTheRectangle) {
  TBitmap src;
  FillBitmap(src, pf24bit, 2, {kRed, kGreen, kBlue, kWhite});
  TBitmap shot;
  // A bitmap source counts y from the top: x 1, y 0, 1 wide and 2 high is the right column, green
  // over white.
  ASSERT_TRUE(OpglTextureManager->CaptureToTBitmap(&src, 1, 0, 1, 2, &shot));
  EXPECT_EQ(shot.Width(), 1);
  EXPECT_EQ(shot.Canvas().Pixels(0, 0), clLime);
  EXPECT_EQ(shot.Canvas().Pixels(0, 1), clWhite);
}

// ---- the list ----

TEST_F(OpglTextureTest, ListLookupAndDeletion) {
  TBitmap a, b;
  a.SetPixelFormat(pf24bit);
  a.SetSize(2, 2);
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 2);
  uint32_t ha = 0, hb = 0, hc = 0;
  ASSERT_TRUE(OpglTextureManager->Add(&a, ha));
  ASSERT_TRUE(OpglTextureManager->Add(&b, hb));
  TGLTexture finished;
  finished.hTxtObj = 4242;  // listed as it is: no GL call
  ASSERT_TRUE(OpglTextureManager->Add(finished, hc));
  EXPECT_EQ(hc, 4242u);

  EXPECT_EQ(OpglTextureManager->IndexOf(hb), 1);
  EXPECT_EQ(OpglTextureManager->IndexOf(4242), 2);
  EXPECT_EQ(OpglTextureManager->IndexOf(0xFFFFFFu), -1);
  // An index past the end gives null, a negative one throws; a caller has to handle the two
  // differently.
  EXPECT_EQ(OpglTextureManager->GetTexture(3), nullptr);
  EXPECT_THROW(OpglTextureManager->GetTexture(-1), ERangeError);

  OpglTextureManager->Delete(0);
  EXPECT_FALSE(glIsTexture(ha));
  // Deleting an entry moves the later ones down, so positions kept from before go stale while
  // handles still find their entry.
  EXPECT_EQ(OpglTextureManager->IndexOf(hb), 0);
  OpglTextureManager->Delete(7);  // past the end: nothing
  EXPECT_EQ(OpglTextureManager->Count(), 2);

  TGLTexture unnamed;
  unnamed.TxtName = "x";
  unnamed.TxtWidth = 3;
  OpglTextureManager->Delete(unnamed);
  EXPECT_TRUE(unnamed.TxtName.empty());
  EXPECT_EQ(unnamed.TxtWidth, 0);

  // The made-up name 4242 is still listed here; GL ignores names that are no textures when it
  // deletes.
  OpglTextureManager->Clear();
  EXPECT_EQ(OpglTextureManager->Count(), 0);
  EXPECT_FALSE(glIsTexture(hb));
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglTextureTest, ReleasingMaterialsDeletesSharedTexturesOnce) {
  TBitmap a, b;
  a.SetPixelFormat(pf24bit);
  a.SetSize(2, 2);
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 2);
  uint32_t shared = 0, other = 0;
  ASSERT_TRUE(OpglTextureManager->Add(&a, shared));
  ASSERT_TRUE(OpglTextureManager->Add(&b, other));
  TGLTexture cleared;  // a caller's record listed while it holds no texture
  uint32_t none = 1;
  ASSERT_TRUE(OpglTextureManager->Add(cleared, none));
  ASSERT_EQ(none, 0u);
  TGLMaterials mats(2, WhiteMaterial);
  mats[0].mtTexture = shared;
  mats[1].mtTexture2 = shared;

  // ReleaseMaterials empties the list it gets, so the call with false works on a copy. It drops
  // the materials and leaves the textures, as the count of 3 shows.
  TGLMaterials kept = mats;
  OpglMaterialManager->ReleaseMaterials(kept, false);
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(OpglTextureManager->Count(), 3);

  // Two materials name the shared texture, one in each texture slot, yet just one entry may go: 3
  // entries become 2.
  OpglMaterialManager->ReleaseMaterials(mats, true);
  EXPECT_TRUE(mats.empty());
  ASSERT_EQ(OpglTextureManager->Count(), 2);  // texture name 0 is "none", never an entry
  EXPECT_EQ(OpglTextureManager->GetTexture(0)->hTxtObj, other);
  EXPECT_FALSE(glIsTexture(shared));
}

TEST_F(OpglTextureTest, UnitsAndEnvironment) {
  EXPECT_GE(OpglTextureManager->MaxTextureUnit(), 2);
  // EnableTextureUnit leaves its unit active, and glIsEnabled answers for the active unit, so the
  // check after it speaks of unit 1.
  OpglTextureManager->EnableTextureUnit(1);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE1);
  OpglTextureManager->DisableTextureUnit(1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  // The texture environment belongs to the active unit, so unit 0 is chosen before the settings
  // below.
  SelectTextureUnit(0);

  OpglTextureManager->SetTextureEnvironmentMode(GL_DECAL);
  EXPECT_EQ(OpglTextureManager->TextureEnvironmentMode(), GL_DECAL);
  OpglTextureManager->SetTextureEnvironmentCOLOR(TGLColor{{0.25f, 0.5f, 0.75f, 1}});
  const TGLColor c = OpglTextureManager->TextureEnvironmentCOLOR();
  EXPECT_EQ((std::vector<float>{c[0], c[1], c[2], c[3]}), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
  EXPECT_TRUE(NoGlError());
}
