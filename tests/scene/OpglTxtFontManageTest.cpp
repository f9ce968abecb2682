/*
 * Checks the bitmap-font text service from its character sets down to the pixels it leaves in the
 * window. The first two groups need no drawing: one edits two-byte character strings in place, the
 * other covers the arithmetic of an atlas with 64-pixel cells and up to 16 columns. The remaining
 * tests share a fixture that makes a new font manager for every test, then build the lists with
 * CreateFontList before they draw or read anything. Atlases read back as bitmaps serve as the
 * reference for colour, mask and glyph position, while drawn text is judged by the window's pixels
 * and the GL state left behind.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/GlFixture.h"
#include "platform/Bitmap.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglTxtFontManage.h"

namespace {

const std::string kPreset = PresetChtCharacters;
// The trail byte A5 of 丰 equals the lead byte of 世, so a search by single bytes can hit across a
// character boundary. The tests below provoke this on purpose. The trail byte 40 of 世 is also
// ASCII '@', so a byte's value alone does not tell whether it is a character.
const std::string kShi = "\xA5\x40", kFeng = "\xA4\xA5";  // 世, 丰

// ---- character sets (no GL: both services edit strings only) ----

struct TDedupCase {
  const char* Name;
  std::string In, Out;
};

class FontDeleteSameCharacter : public testing::TestWithParam<TDedupCase> {};

// Both font services keep each character of a set once, compared whole, and drop zero bytes.
TEST_P(FontDeleteSameCharacter, KeepsEachWholeCharacterOnce) {
  const TDedupCase& c = GetParam();
  // DeleteSameCharacter edits its argument in place, so the services get separate copies; with one
  // shared string the second would see an already reduced set.
  std::string uni = c.In, txt = c.In;
  OpglUniFontManager->DeleteSameCharacter(uni);
  OpglTxtFontManager->DeleteSameCharacter(txt);
  EXPECT_EQ(uni, c.Out);
  EXPECT_EQ(txt, c.Out);
}

// Straddling holds the pairs A5 A4, A5 40, A4 A5, A5 40. Its second and third bytes already read
// A4 A5, so a byte search would take 丰 for a repeat; by whole characters just the second 世 goes.
// ZeroBytes passes the length 5 because a string built from the bare literal would end at its
// first zero.
INSTANTIATE_TEST_SUITE_P(Cases, FontDeleteSameCharacter,
                         testing::Values(TDedupCase{"Empty", "", ""}, TDedupCase{"Latin", "abcab", "abc"},
                                         // 丰 (A4 A5) straddles 弘 (A5 A4) and 世: it is a character of its own.
                                         TDedupCase{"Straddling", "\xA5\xA4" + kShi + kFeng + kShi,
                                                    "\xA5\xA4" + kShi + kFeng},
                                         TDedupCase{"ZeroBytes", std::string("a\0b\0a", 5) + kShi + kShi, "ab" + kShi},
                                         // A lone lead byte at the end: the text stays as it was.
                                         TDedupCase{"LoneLeadByte", kShi + kShi + "\xA4", kShi + kShi + "\xA4"}),
                         [](const testing::TestParamInfo<TDedupCase>& i) { return std::string(i.param.Name); });

// ---- atlas geometry ----

struct TAtlasCase {
  const char* Name;
  // At least 1: the test looks at glyph N - 1, which for 0 would wrap to a huge unsigned index.
  uint32_t N;
  int32_t Columns, Rows;
};

class TxtFontAtlasTest : public testing::TestWithParam<TAtlasCase> {};

// Columns grow with the count up to 16, then rows are added. Seventeen glyphs give 16 x 2 cells,
// or 1024 x 128 pixels. The last index, 16, falls in column 0 of row 1, so its cell runs from 0 to
// 1/16 across and from v = 0.5 down to 0.
TEST_P(TxtFontAtlasTest, GeometryFollowsTheGlyphCount) {
  const TAtlasCase& c = GetParam();
  const TFontAtlasGeometry g = FontAtlasGeometry(c.N);
  EXPECT_EQ(g.Columns, c.Columns);
  EXPECT_EQ(g.Rows, c.Rows);
  EXPECT_EQ(g.Width, c.Columns * 64);
  EXPECT_EQ(g.Height, c.Rows * 64);
  // The last glyph's cell: column and row from its index, v = 1 at the top row.
  const TFontAtlasCell last = FontAtlasCell(c.N, c.N - 1);
  const uint32_t col = (c.N - 1) % uint32_t(c.Columns), row = (c.N - 1) / uint32_t(c.Columns);
  EXPECT_FLOAT_EQ(last.Left, float(col) / c.Columns);
  EXPECT_FLOAT_EQ(last.Right, float(col + 1) / c.Columns);
  EXPECT_FLOAT_EQ(last.Top, 1 - float(row) / c.Rows);
  EXPECT_FLOAT_EQ(last.Bottom, 1 - float(row + 1) / c.Rows);
}

INSTANTIATE_TEST_SUITE_P(Counts, TxtFontAtlasTest,
                         testing::Values(TAtlasCase{"One", 1, 1, 1}, TAtlasCase{"Fifteen", 15, 15, 1},
                                         TAtlasCase{"Sixteen", 16, 16, 1}, TAtlasCase{"Seventeen", 17, 16, 2},
                                         TAtlasCase{"Latin", 256, 16, 16}, TAtlasCase{"Latin257", 257, 16, 17}),
                         [](const testing::TestParamInfo<TAtlasCase>& i) { return std::string(i.param.Name); });

// Gives every GL test a font manager of its own, so colour, size, mode and character lists set by
// one test do not reach the next.
class TxtFontTest : public TGlFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because the GL calls below need a current context.
    TGlFixture::SetUp();
    if (OpglTxtFontManager) OpglTxtFontManager->Free();
    OpglTxtFontManager = TOpglTxtFontManager::Create();
    Font = OpglTxtFontManager;
    // With both matrices at identity no earlier transform can shift the text. The modelview matrix
    // is selected last and so stays the current one.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void Clear(float aGrey) {
    glClearColor(aGrey, aGrey, aGrey, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // The same object as the global OpglTxtFontManager, not a second owner: the next SetUp frees it
  // through the global.
  TOpglTxtFontManager* Font = nullptr;
};

TEST_F(TxtFontTest, BuildsListsAndFourAtlases) {
  Font->CreateFontList("All English", (kShi + kFeng).c_str());
  EXPECT_EQ(Font->EngCharacters(), "All English");
  // The name "All English" stands for all 256 single-byte codes; its own length does not matter.
  // At 16 columns and 16 rows of 64 pixels they fill the 1024 x 1024 atlas checked below.
  EXPECT_EQ(Font->EngCharNum(), 256u);
  EXPECT_EQ(Font->ChtCharacters(), kPreset + kShi + kFeng);
  // Four preset characters plus the two passed in, counted as characters and not as bytes.
  EXPECT_EQ(Font->ChtCharNum(), 6u);
  EXPECT_EQ(Font->EngFontTexture().TxtName, "Eng");
  EXPECT_EQ(Font->EngFontTexture().TxtWidth, 1024);
  EXPECT_EQ(Font->EngFontTexture().TxtHeight, 1024);
  EXPECT_EQ(Font->EngFontMaskTexture().TxtName, "EngMask");
  EXPECT_EQ(Font->ChtFontTexture().TxtName, "Cht");
  EXPECT_EQ(Font->ChtFontMaskTexture().TxtName, "ChtMask");
  for (const TGLTexture* t :
       {&Font->EngFontTexture(), &Font->EngFontMaskTexture(), &Font->ChtFontTexture(), &Font->ChtFontMaskTexture()})
    EXPECT_NE(t->hTxtObj, 0u) << t->TxtName;
  // The default colour (0, 0.8, 0.8) brightened to at least half on every channel.
  EXPECT_EQ(Font->FontTextureColor(), RGB(0, 204, 204) | 0x808080);
  EXPECT_TRUE(NoGlError());
}

// The atlases are painted when first needed, in the colour the build was asked in.
TEST_F(TxtFontTest, AtlasesTakeTheColourOfTheirBuild) {
  Font->SetFontColor(clRed);
  Font->CreateFontList("All English", "");
  // Changed after the build but before the atlas is first read. If painting took the colour
  // current at that moment, green would win the comparison below.
  Font->SetFontColor(clLime);
  TBitmap atlas;
  ASSERT_TRUE(OpglTextureManager->TGLTextureToTBitmap(Font->EngFontTexture(), &atlas));
  const int32_t bpp = atlas.BitsPerPixel() / 8;
  ASSERT_GE(bpp, 3);
  int64_t red = 0, green = 0;
  for (int32_t y = 0; y < atlas.Height(); ++y) {
    const uint8_t* row = atlas.ScanLine(y);
    for (int32_t x = 0; x < atlas.Width(); ++x) {
      // Pixels are stored blue, green, red, so green is byte 1 and red byte 2.
      green += row[x * bpp + 1];
      red += row[x * bpp + 2];
    }
  }
  EXPECT_GT(red, 0);
  // A fully covered pixel adds 255 to red and 128 to green: 510 against 384. In lime it would be
  // 256 against 765, and equal sums would fail too.
  EXPECT_GT(2 * red, 3 * green);  // red | 0x808080: red at full strength, green at half
  EXPECT_EQ(Font->FontTextureColor(), clRed | 0x808080);
  EXPECT_TRUE(NoGlError());
}

TEST_F(TxtFontTest, MaskIsTheInverseOfTheGlyphCoverage) {
  Font->CreateFontList("All English", "");
  TBitmap glyphs, mask;
  ASSERT_TRUE(OpglTextureManager->TGLTextureToTBitmap(Font->EngFontTexture(), &glyphs));
  ASSERT_TRUE(OpglTextureManager->TGLTextureToTBitmap(Font->EngFontMaskTexture(), &mask));
  ASSERT_EQ(glyphs.Width(), mask.Width());
  ASSERT_EQ(glyphs.Height(), mask.Height());
  const int32_t bpp = glyphs.BitsPerPixel() / 8, mbpp = mask.BitsPerPixel() / 8;
  int64_t background = 0, inked = 0, wrong = 0;
  for (int32_t y = 0; y < glyphs.Height(); ++y) {
    const uint8_t* g = glyphs.ScanLine(y);
    const uint8_t* m = mask.ScanLine(y);
    // The two pointers advance by their own pixel sizes, since the bitmaps need not have the same
    // depth.
    for (int32_t x = 0; x < glyphs.Width(); ++x, g += bpp, m += mbpp) {
      const int ink = std::max({g[0], g[1], g[2]});
      // The minimum is 255 just when all three channels are, and the maximum is 0 just when all
      // three are, so one comparison covers the whole pixel.
      const int white = std::min({m[0], m[1], m[2]}), black = std::max({m[0], m[1], m[2]});
      if (ink == 0) {
        ++background;
        wrong += white != 255;
      } else if (ink >= 64) {
        ++inked;  // faint edge pixels may round to the background's entry; the glyph bodies may not
        wrong += black != 0;
      }
    }
  }
  // An average of more than 20 strong pixels per cell. Without this floor an empty atlas with a
  // white mask would pass.
  EXPECT_GT(inked, 256 * 20);
  EXPECT_GT(background, inked);
  EXPECT_EQ(wrong, 0);
}

// Where the first glyph pixel of code k lies in its 64 x 64 atlas cell (column from the left, row from
// the top) and its ink rows and columns.
struct TCellInk {
  // The limits start inverted, so a cell without ink keeps Right below Left; the caller checks for
  // that.
  int32_t Left = 64, Right = -1, Top = 64, Bottom = -1;
};

TCellInk InkOfCell(TBitmap& aAtlas, uint32_t k) {
  TCellInk ink;
  // Holds for an atlas of 16 columns. 'H' is code 72, hence column 8 and row 4, and its cell
  // starts at pixel (512, 256).
  const int32_t cx = int32_t(k % 16) * 64, cy = int32_t(k / 16) * 64, bpp = aAtlas.BitsPerPixel() / 8;
  for (int32_t y = 0; y < 64; ++y) {
    const uint8_t* row = aAtlas.ScanLine(cy + y);
    for (int32_t x = 0; x < 64; ++x) {
      const uint8_t* p = row + size_t(cx + x) * bpp;
      // Faint edge pixels are skipped here and, with the same threshold, in the window, so both
      // boxes measure the same part of the glyph.
      if (std::max({p[0], p[1], p[2]}) < 128) continue;
      ink.Left = std::min(ink.Left, x);
      ink.Right = std::max(ink.Right, x);
      ink.Top = std::min(ink.Top, y);
      ink.Bottom = std::max(ink.Bottom, y);
    }
  }
  return ink;
}

TEST_F(TxtFontTest, FontSize18DrawsAtScaleOneThirtySixPixelsBelowY) {
  Font->SetFontColor(clWhite);
  Font->CreateFontList("All English", "");
  Font->SetFontSize(18);
  TBitmap atlas;
  ASSERT_TRUE(OpglTextureManager->TGLTextureToTBitmap(Font->EngFontTexture(), &atlas));
  const TCellInk ink = InkOfCell(atlas, 'H');
  ASSERT_GE(ink.Right, ink.Left);

  Clear(0);
  Font->Write2DText(10, 30, "H");
  EXPECT_EQ(Font->Scale(), 1.0f);
  // One texel per pixel: the cell's row r from the top lands on y = (30 - 36) + 63 - r.
  const std::vector<uint8_t> rgba = ReadRgbaPixels(kWidth, kHeight);
  int32_t left = kWidth, right = -1, bottom = kHeight, top = -1;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint8_t* p = rgba.data() + (size_t(y) * kWidth + x) * 4;
      if (std::max({p[0], p[1], p[2]}) < 128) continue;
      left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
    }
  EXPECT_NEAR(left, 10 + ink.Left, 1);
  EXPECT_NEAR(right, 10 + ink.Right, 1);
  // Cell rows count downwards and window rows upwards, hence the minus sign: ink in row 10 lands
  // on y = 47. Rows 58 to 63 fall below the window's edge, so the glyph must end above them.
  EXPECT_NEAR(top, -6 + 63 - ink.Top, 1);
  EXPECT_NEAR(bottom, -6 + 63 - ink.Bottom, 1);
  EXPECT_TRUE(NoGlError());
}

struct TModeCase {
  const char* Name;
  TFontMode Mode;
  bool CutsToBlack;
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class TxtFontModeTest : public TxtFontTest, public testing::WithParamInterface<TModeCase> {};

TEST_P(TxtFontModeTest, OnWhiteOnlyTheMaskedModesShowTheGlyphs) {
  Font->SetFontColor(clBlue);
  Font->CreateFontList("All English", "");
  Font->SetFontSize(18);
  Font->SetFontMode(GetParam().Mode);
  Clear(1);
  Font->Write2DText(4, 30, "HH");
  const std::vector<uint8_t> rgba = ReadRgbaPixels(kWidth, kHeight);
  int32_t notWhite = 0, dark = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    notWhite += rgba[i] < 250 || rgba[i + 1] < 250 || rgba[i + 2] < 250;
    // Blue is left out because the blue glyph colour fills that channel again after the cut: a
    // glyph body ends near (0, 0, 255).
    dark += rgba[i] < 160 && rgba[i + 1] < 160;
  }
  if (GetParam().CutsToBlack) {
    // The glyph bodies are cut out before the glyph colour is added; the white around them stays.
    EXPECT_GT(dark, 40);
    // Two whole cells could cover up to 8192 pixels, so this limit fails if the cell backgrounds
    // are painted as well.
    EXPECT_LT(notWhite, 600);
  } else {
    // Added to white, the glyphs leave it white.
    EXPECT_EQ(notWhite, 0);
  }
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(Modes, TxtFontModeTest,
                         testing::Values(TModeCase{"Transparent", fmTransparent, false},
                                         TModeCase{"Opaque", fmOpaque, true},
                                         TModeCase{"TransparentBackground", fmTransparentBackground, true}),
                         [](const testing::TestParamInfo<TModeCase>& i) { return std::string(i.param.Name); });

TEST_F(TxtFontTest, TransparentTextAddsItsGlyphsOnBlack) {
  Font->SetFontColor(clRed);
  // The character must be in the set passed here to have a cell in the Chinese atlas.
  Font->CreateFontList("All English", (kShi).c_str());
  Font->SetFontSize(18);
  Clear(0);
  Font->Write2DText(4, 30, kShi);
  const std::vector<uint8_t> rgba = ReadRgbaPixels(kWidth, kHeight);
  int32_t red = 0, other = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    if (rgba[i] + rgba[i + 1] + rgba[i + 2] == 0) continue;
    // Painted in red | 0x808080, drawn through the font colour red: only red is left.
    (rgba[i] > 0 && rgba[i + 1] == 0 && rgba[i + 2] == 0 ? red : other) += 1;
  }
  EXPECT_GT(red, 30);
  EXPECT_EQ(other, 0);
}

TEST_F(TxtFontTest, DepthTestIsOnAfterwardsAndTheRestIsRestored) {
  Font->CreateFontList("All English", "");
  // These settings differ from what a textured, blended draw uses, so a missing restore shows up
  // in the checks below.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glBlendFunc(GL_ONE, GL_ZERO);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  Font->SetFontMode(fmOpaque);
  Font->Write2DText(2, 40, "Eye");
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // GL_POLYGON_MODE returns two values, front and back, so its array needs two elements.
  GLint src = 0, dst = 0, mode[2] = {0, 0};
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  glGetIntegerv(GL_POLYGON_MODE, mode);
  EXPECT_EQ(src, GL_ONE);
  EXPECT_EQ(dst, GL_ZERO);
  EXPECT_EQ(mode[0], GL_LINE);
  // Starts at ones so that a failed query cannot pass. GL's initial emission alpha is 1, so the
  // expected 0.5 has to be set by code.
  float emission[4] = {1, 1, 1, 1};
  glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
  EXPECT_EQ(emission[0], 0.0f);
  EXPECT_EQ(emission[3], 0.5f);
  EXPECT_TRUE(NoGlError());
}

TEST_F(TxtFontTest, EmptyTextChangesNoState) {
  Font->CreateFontList("All English", "");
  // A real draw leaves the depth test on, so finding it still off shows that empty text returns
  // before touching state.
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  std::array<GLboolean, 4> before{}, after{};
  const GLenum caps[] = {GL_DEPTH_TEST, GL_TEXTURE_2D, GL_BLEND, GL_LIGHTING};
  for (size_t i = 0; i < 4; ++i) before[i] = glIsEnabled(caps[i]);
  Font->Write2DText(1, 2, "");
  Font->Write2DText(1, 2, 2.0f, "");
  for (size_t i = 0; i < 4; ++i) after[i] = glIsEnabled(caps[i]);
  EXPECT_EQ(before, after);
  // Stays 0 although the second call passed 2.0f: empty text does not store its scale either.
  EXPECT_EQ(Font->Scale(), 0.0f);
}

TEST_F(TxtFontTest, CheckAndAddComparesWholeCharacters) {
  // 弘 (A5 A4) then 世 (A5 40): the bytes A4 A5 of 丰 lie across them.
  const std::string hong = "\xA5\xA4";
  Font->CreateFontList("All English", (hong + kShi).c_str());
  const uint32_t n = Font->ChtCharNum();
  // Confirms the trap is set: a plain byte search does find 丰 although it is not in the list.
  ASSERT_NE(Font->ChtCharacters().find(kFeng), std::string::npos);
  Font->CheckAndAddToFontList(kShi + kFeng);
  // 世 is already present and adds nothing; 丰 is new. Indexes count whole characters from 0, so it
  // sits at the old count n.
  EXPECT_EQ(Font->ChtCharNum(), n + 1);
  EXPECT_EQ(IndexOfCharacter(Font->ChtCharacters(), kFeng), n);
  EXPECT_NE(Font->ChtFontTexture().hTxtObj, 0u);
}

}  // namespace
