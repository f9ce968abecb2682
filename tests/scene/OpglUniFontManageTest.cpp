#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "common/FixtureRoot.h"
#include "common/GlFixture.h"
#include "common/TestEnv.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglUniFontManage.h"

namespace {

const std::string kPreset = PresetChtCharacters;

// "中", "世", "丰" in Big5: the bytes of 丰 (A4 A5) occur across 中 and 世 (A4 A4 A5 40).
const std::string kZhong = "\xA4\xA4", kShi = "\xA5\x40", kFeng = "\xA4\xA5";

// A box of pixels, origin bottom left; empty when Right < Left.
struct TBox {
  int32_t Left = 1 << 30, Bottom = 1 << 30, Right = -1, Top = -1;
  bool Empty() const { return Right < Left; }
};

// The bounding box of the pixels that are not the background (black) and the number of them.
TBox InkBox(int32_t& aCount) {
  const std::vector<uint8_t> rgba = ReadRgbaPixels(TGlFixture::kWidth, TGlFixture::kHeight);
  TBox box;
  aCount = 0;
  for (int32_t y = 0; y < TGlFixture::kHeight; ++y)
    for (int32_t x = 0; x < TGlFixture::kWidth; ++x) {
      const uint8_t* p = rgba.data() + (size_t(y) * TGlFixture::kWidth + x) * 4;
      if (p[0] + p[1] + p[2] == 0) continue;
      ++aCount;
      box.Left = std::min(box.Left, x);
      box.Right = std::max(box.Right, x);
      box.Bottom = std::min(box.Bottom, y);
      box.Top = std::max(box.Top, y);
    }
  return box;
}

// Big5 characters from 一 (A440) on, skipping the preset's, as many as asked.
std::string Big5Run(size_t aCount) {
  std::string s;
  for (int lead = 0xA4; lead <= 0xC6 && s.size() < 2 * aCount; ++lead)
    for (int trail : {0x40, 0xA1})
      for (int t = trail; t < trail + (trail == 0x40 ? 63 : 94) && s.size() < 2 * aCount; ++t) {
        const std::string c{static_cast<char>(lead), static_cast<char>(t)};
        if (!ContainsCharacter(kPreset, c)) s += c;
      }
  return s;
}

class UniFontTest : public TGlFixture {
 protected:
  void SetUp() override {
    TGlFixture::SetUp();
    // A fresh service for every test: its lists belong to the context of the test that built them.
    if (OpglUniFontManager) OpglUniFontManager->Free();
    OpglUniFontManager = TOpglUniFontManager::Create();
    Font = OpglUniFontManager;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // And a fresh one afterwards (its lists freed while their context is current): the tests change its
  // colour, size and thickness, which later users of the service (light and axis labels) would meet.
  void TearDown() override {
    OpglUniFontManageShutdown();
    OpglUniFontManageStartup();
    TGlFixture::TearDown();
  }
  TOpglUniFontManager* Font = nullptr;
};

// ---- character sets and the code page (no GL needed, but cheap enough inside the fixture) ----

TEST(OpglUniFontCodePage, RoundTripsBig5ThroughIconv) {
  const std::string utf8 = "中文 ABC 白日依山盡";
  const std::string cp = Utf8ToCodePage(utf8);
  EXPECT_EQ(cp.substr(0, 4), "\xA4\xA4\xA4\xE5");
  EXPECT_EQ(CodePageCharCount(cp), 12u);
  EXPECT_EQ(CodePageToUtf8(cp), utf8);
  EXPECT_EQ(CodePageCharToUnicode("\xA4\xA4"), 0x4E2Du);
  EXPECT_EQ(CodePageCharToUnicode("A"), uint32_t('A'));
  // Characters Big5 lacks become '?', and so do broken input bytes.
  EXPECT_EQ(Utf8ToCodePage("a\xC3\xA9z"), "a?z");
  EXPECT_EQ(CodePageToUtf8("a\xA4"), "a?");
}

TEST(OpglUniFontCodePage, ComparesWholeCharacters) {
  // 丰's bytes straddle 中 and 世: a byte-wise search finds it, a whole-character one does not.
  const std::string set = kZhong + kShi;
  EXPECT_NE(set.find(kFeng), std::string::npos);
  EXPECT_FALSE(ContainsCharacter(set, kFeng));
  std::string deduped;
  ASSERT_TRUE(RemoveRepeatedCharacters(set + kFeng + kZhong + "a" + std::string(1, '\0') + "a", deduped));
  EXPECT_EQ(deduped, set + kFeng + "a");
  EXPECT_EQ(IndexOfCharacter(deduped, kFeng), 2u);
  EXPECT_EQ(IndexOfCharacter(deduped, "a"), 3u);
  // Absent characters give position 0.
  EXPECT_EQ(IndexOfCharacter(deduped, "\xA4\x40"), 0u);
  // A lone lead byte at the end leaves the result as it was.
  std::string keep = "x";
  EXPECT_FALSE(RemoveRepeatedCharacters(kZhong + "\xA4", keep));
  EXPECT_EQ(keep, "x");
}

TEST_F(UniFontTest, GathersTheDistinctDoubleByteCharactersOfAFile) {
  const std::string fn = MakeTempDir("font") + "/Cht.font";
  {
    std::ofstream out(fn, std::ios::binary);
    out << "Latin only line\r\n" << Utf8ToCodePage("白日依山盡，白日\r\n") << kZhong << kShi << kFeng << "\r\n";
  }
  const std::string missing = fn + ".none";
  EXPECT_FALSE(Font->CreateFontListFromFile(1, missing));
  EXPECT_EQ(Font->ChtCharNum(), 0u);
  EXPECT_EQ(Font->FontBaseEng2D, 0u);

  ASSERT_TRUE(Font->CreateFontListFromFile(1, fn));
  EXPECT_EQ(CodePageToUtf8(Font->ChtCharacters()), "中文字型白日依山盡，世丰");
  EXPECT_EQ(Font->ChtCharNum(), 12u);
  // A line ending in a lone lead byte ends the gathering; what came before is kept.
  const std::string cut = fn + ".cut";
  {
    std::ofstream out(cut, std::ios::binary);
    out << kShi << "x\xA4\r\n" << kFeng << "\r\n";
  }
  ASSERT_TRUE(Font->CreateFontListFromFile(1, cut));
  EXPECT_EQ(Font->ChtCharacters(), kPreset + kShi);
  EXPECT_EQ(Font->EngCharacters(), "All English");
  EXPECT_EQ(Font->EngCharNum(), 256u);
  EXPECT_NE(Font->FontBaseCht3D, 0u);
  EXPECT_TRUE(NoGlError());
}

TEST_F(UniFontTest, ShippedFontListCoversTheProgramsTexts) {
  const std::string fn = FixtureRoot() + "/../../data/FontFile/Cht.font";
  ASSERT_TRUE(Font->CreateFontListFromFile(1, fn));
  EXPECT_GT(Font->ChtCharNum(), 300u);
  EXPECT_EQ(Font->ChtCharacters().substr(0, kPreset.size()), kPreset);
  const std::string sample = Utf8ToCodePage("更新目前字形庫. 白日依山盡，黃河入海流，欲窮千里目，更上一層樓。");
  ASSERT_EQ(CodePageToUtf8(sample).find('?'), std::string::npos);
  for (size_t i = 0; i < sample.size(); i += std::max<size_t>(1, CodePageCharLength(sample, i))) {
    const std::string c = sample.substr(i, CodePageCharLength(sample, i));
    if (c.size() == 2) {
      EXPECT_TRUE(ContainsCharacter(Font->ChtCharacters(), c)) << CodePageToUtf8(c);
    }
  }
  EXPECT_TRUE(NoGlError());
}

TEST_F(UniFontTest, OutlineMetricsAreLiberationSansBoldInEmUnits) {
  Font->CreateFontList(1, "All English", "");
  // Liberation Sans Bold 'A': advance 1479 and cap height 1409 of 2048 font units.
  const GLYPHMETRICSFLOAT& a = FontGlyphMetrics[uint8_t('A')];
  EXPECT_NEAR(a.gmfCellIncX, 1479.0f / 2048, 1e-4f);
  EXPECT_NEAR(a.gmfBlackBoxY, 1409.0f / 2048, 2e-3f);
  EXPECT_NEAR(a.gmfptGlyphOrigin.y, a.gmfBlackBoxY, 1e-4f);  // sits on the baseline
  EXPECT_EQ(a.gmfCellIncY, 0.0f);
  EXPECT_GT(FontGlyphMetrics[1].gmfCellIncX, 0.0f);  // the missing-glyph shape, which centring reads
}

TEST_F(UniFontTest, BitmapTextCoversItsBoxAtThePosition) {
  Font->SetFontSize(16);
  Font->CreateFontList(1, "All English", "");
  Font->SetFontColor(clRed);
  glDisable(GL_LIGHTING);
  Font->Write2DText(10, 20, "HH");
  int32_t count = 0;
  const TBox box = InkBox(count);
  // Two thin 'H' of a 16-pixel em: about 12 pixels each and 11.5 high, on the baseline y = 20.
  EXPECT_GT(count, 40);
  EXPECT_GE(box.Left, 10);
  EXPECT_LE(box.Left, 12);
  EXPECT_GE(box.Right, 28);
  EXPECT_LE(box.Right, 34);
  EXPECT_EQ(box.Bottom, 20);
  EXPECT_GE(box.Top, 30);
  EXPECT_LE(box.Top, 32);
  // The font colour, also with lighting off.
  EXPECT_TRUE(PixelNear(box.Left, 25, 255, 0, 0, 2));
  EXPECT_TRUE(NoGlError());
}

TEST_F(UniFontTest, FontSizeRebuildsTheBitmapGlyphsInPlace) {
  Font->CreateFontList(1, "All English", "");
  const uint32_t base = Font->FontBaseEng2D;
  glDisable(GL_LIGHTING);
  Font->Write2DText(2, 2, "H");
  int32_t small = 0;
  const TBox a = InkBox(small);
  Font->SetFontSize(24);
  EXPECT_EQ(Font->FontBaseEng2D, base);
  glClear(GL_COLOR_BUFFER_BIT);
  Font->Write2DText(2, 2, "H");
  int32_t large = 0;
  const TBox b = InkBox(large);
  EXPECT_GT(b.Top - b.Bottom, a.Top - a.Bottom + 4);
  EXPECT_GT(large, small);
}

TEST_F(UniFontTest, DoubleByteTextDrawsItsOwnGlyph) {
  Font->CreateFontList(1, "All English", (kShi + kFeng).c_str());
  glDisable(GL_LIGHTING);
  Font->SetFontColor(clWhite);
  std::array<std::vector<uint8_t>, 3> pictures;
  const std::string texts[] = {kShi, kFeng, "\xA4\x40"};  // 一 is not in the set: drawn as position 0
  for (int i = 0; i < 3; ++i) {
    glClear(GL_COLOR_BUFFER_BIT);
    Font->Write2DText(4, 4, texts[i]);
    int32_t count = 0;
    InkBox(count);
    EXPECT_GT(count, 10) << i;
    pictures[i] = ReadRgbaPixels(kWidth, kHeight);
  }
  EXPECT_NE(pictures[0], pictures[1]);
  glClear(GL_COLOR_BUFFER_BIT);
  Font->Write2DText(4, 4, kZhong);  // position 0 of the set
  EXPECT_EQ(ReadRgbaPixels(kWidth, kHeight), pictures[2]);
}

// The double-byte set once stopped at 254 bytes; every character now gets its glyphs.
struct TSetSizeCase {
  const char* Name;
  size_t Bytes;  // the whole set, preset included
};

class UniFontSetSizeTest : public UniFontTest, public testing::WithParamInterface<TSetSizeCase> {};

TEST_P(UniFontSetSizeTest, TheLastCharacterHasItsGlyphs) {
  const size_t chars = GetParam().Bytes / 2 - kPreset.size() / 2;
  const std::string run = Big5Run(chars);
  ASSERT_EQ(run.size(), chars * 2);
  Font->CreateFontList(1, std::string("All English"), run);
  ASSERT_EQ(Font->ChtCharacters().size(), GetParam().Bytes);
  ASSERT_EQ(Font->ChtCharNum(), GetParam().Bytes / 2);
  const std::string last = run.substr(run.size() - 2);
  EXPECT_EQ(IndexOfCharacter(Font->ChtCharacters(), last), Font->ChtCharNum() - 1);

  glDisable(GL_LIGHTING);
  Font->Write2DText(4, 4, last);
  int32_t flat = 0;
  InkBox(flat);
  EXPECT_GT(flat, 10);

  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, 0, kHeight, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(4, 8, 0);
  Font->Write3DText(last, 48.0f, false, &WhiteMaterial);
  int32_t solid = 0;
  InkBox(solid);
  EXPECT_GT(solid, 100);
  EXPECT_TRUE(NoGlError());
}

INSTANTIATE_TEST_SUITE_P(Boundary, UniFontSetSizeTest,
                         testing::Values(TSetSizeCase{"Exactly254Bytes", 254}, TSetSizeCase{"OneCharacterMore", 256},
                                         TSetSizeCase{"TwiceAsLong", 520}),
                         [](const testing::TestParamInfo<TSetSizeCase>& i) { return std::string(i.param.Name); });

TEST_F(UniFontTest, OutlineGlyphIsFilledAndLit) {
  Font->CreateFontList(1, "All English", "");
  Font->SetFontColor(clLime);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, 0, kHeight, -10, 10);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  const float ambient[4] = {0, 0, 0, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const float white[4] = {1, 1, 1, 1}, front[4] = {0, 0, 1, 0}, back[4] = {0, 0, -1, 0};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glEnable(GL_LIGHT0);

  // 'H' 48 pixels per em from (8, 8): stems at x 11..17 and 32..37, the bar at y 22..27.
  auto draw = [&](const float* aLightDir) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, aLightDir);
    glTranslatef(8, 8, 0);
    Font->Write3DText("H", 48.0f, false, nullptr);
  };
  draw(front);
  const TRgba8 lit = Pixel(14, 32);
  EXPECT_GT(lit.G, 200);  // the diffuse font colour: the normals stay unit length under the scale
  EXPECT_LT(lit.R, 60);
  EXPECT_TRUE(PixelNear(14, 12, lit.R, lit.G, lit.B, 4));  // filled all the way down
  EXPECT_TRUE(PixelNear(26, 25, lit.R, lit.G, lit.B, 4));  // the cross bar
  EXPECT_TRUE(PixelNear(26, 36, 0, 0, 0, 0));              // between the stems above the bar: empty
  // Lit from behind, the front face gets no diffuse light.
  draw(back);
  EXPECT_LT(Pixel(14, 32).G, 30);
  EXPECT_TRUE(NoGlError());
}

// Glyphs are compiled when first drawn. Text drawn while the caller compiles a list of its own cannot
// compile one then: the caller's list stays whole and, as it calls the glyph lists by name, draws the
// glyph once it exists.
TEST_F(UniFontTest, TextInACallersListDrawsOnceItsGlyphIsBuilt) {
  Font->CreateFontList(1, "All English", "");
  glDisable(GL_LIGHTING);
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  Font->Write2DText(6, 6, "H");
  glEndList();
  ASSERT_TRUE(NoGlError());
  glCallList(list);
  int32_t before = 0;
  InkBox(before);
  EXPECT_EQ(before, 0);

  Font->Write2DText(6, 6, "H");
  const std::vector<uint8_t> direct = ReadRgbaPixels(kWidth, kHeight);
  int32_t drawn = 0;
  InkBox(drawn);
  EXPECT_GT(drawn, 20);
  glClear(GL_COLOR_BUFFER_BIT);
  glCallList(list);
  EXPECT_EQ(ReadRgbaPixels(kWidth, kHeight), direct);
  glDeleteLists(list, 1);
  EXPECT_TRUE(NoGlError());
}

// The outline glyphs keep the thickness of their build, whenever they are first drawn.
TEST_F(UniFontTest, OutlinesKeepTheThicknessOfTheirBuild) {
  Font->SetFontThickness(0.5f);
  Font->CreateFontList(1, "All English", "");
  Font->SetFontThickness(0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, 0, kHeight, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Turned about the vertical axis, an extruded 'I' shows its side; a flat one is a line.
  glTranslatef(20, 8, 0);
  glRotatef(80, 0, 1, 0);
  glDisable(GL_LIGHTING);
  glColor3f(1, 1, 1);
  Font->Write3DText("I", 48.0f, false, &WhiteMaterial);
  int32_t ink = 0;
  const TBox box = InkBox(ink);
  ASSERT_FALSE(box.Empty());
  EXPECT_GT(box.Right - box.Left, 12);  // 0.5 em of 48 pixels seen nearly edge on
  EXPECT_TRUE(NoGlError());
}

TEST_F(UniFontTest, CentredTextOfOneCharacterIsNotShifted) {
  Font->CreateFontList(1, "All English", "");
  std::array<float, 16> plain{}, centred{}, two{};
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  Font->Write3DText("W", false, nullptr);
  glGetFloatv(GL_MODELVIEW_MATRIX, plain.data());
  glLoadIdentity();
  Font->Write3DText("W", true, nullptr);
  glGetFloatv(GL_MODELVIEW_MATRIX, centred.data());
  EXPECT_EQ(plain, centred);
  EXPECT_NEAR(plain[12], FontGlyphMetrics[uint8_t('W')].gmfCellIncX, 1e-6f);  // the lists advance the origin
  glLoadIdentity();
  Font->Write3DText("WW", true, nullptr);
  glGetFloatv(GL_MODELVIEW_MATRIX, two.data());
  EXPECT_NEAR(two[12], 2 * plain[12] - 1.5f * FontGlyphMetrics[1].gmfCellIncX / 2, 1e-5f);
}

TEST_F(UniFontTest, CheckAndAddRebuildsOnlyForNewCharacters) {
  Font->CreateFontList(1, "All English", kShi.c_str());
  const std::string before = Font->ChtCharacters();
  FontGlyphMetrics[0].gmfCellIncX = -1;  // every rebuild overwrites entry 0
  Font->CheckAndAddToFontList("All " + kShi + kZhong);
  EXPECT_EQ(Font->ChtCharacters(), before);
  EXPECT_EQ(FontGlyphMetrics[0].gmfCellIncX, -1);

  // 丰 only straddles characters of the set: it is new and goes to the end.
  Font->CheckAndAddToFontList(kFeng);
  EXPECT_EQ(Font->ChtCharacters(), before + kFeng);
  EXPECT_EQ(Font->ChtCharNum(), CodePageCharCount(before) + 1);
  EXPECT_NE(FontGlyphMetrics[0].gmfCellIncX, -1);
  // A text ending in a lone lead byte adds nothing.
  Font->CheckAndAddToFontList("\xA4\x40\xA4");
  EXPECT_EQ(Font->ChtCharacters(), before + kFeng);
}

TEST_F(UniFontTest, ReNewFontListNeedsADeviceContextAndADifference) {
  Font->CreateFontList(0, "All English", "");
  Font->ReNewFontList("All English", kPreset + kShi);
  EXPECT_EQ(Font->ChtCharacters(), kPreset);  // no device context remembered
  Font->CreateFontList(7, "All English", "");
  EXPECT_EQ(Font->ActiveHDC(), 7u);
  Font->ReNewFontList("All English", kPreset + kShi);
  EXPECT_EQ(Font->ChtCharacters(), kPreset + kShi);
}

TEST_F(UniFontTest, FontColorDerivesAmbientAndSpecularWithHalfAlpha) {
  Font->SetFontColor(RGB(255, 128, 0));
  EXPECT_EQ(Font->FontColor(), RGB(255, 128, 0));
  EXPECT_FLOAT_EQ(Font->FontColorAmbient()[0], 0.2f);
  EXPECT_FLOAT_EQ(Font->FontColorSpecular()[0], 1.0f);
  EXPECT_NEAR(Font->FontColorSpecular()[1], 1.2f * 128 / 255, 1e-6f);
  for (const TGLColor* c : {&Font->FontColorGL(), &Font->FontColorAmbient(), &Font->FontColorSpecular()})
    EXPECT_EQ((*c)[3], 0.5f);
}

// ---- GL state around the writes ----

struct TGlState {
  std::array<float, 16> ModelView{}, Projection{};
  std::array<float, 4> Color{};
  std::array<GLboolean, 8> Enabled{};
  GLint FrontFace = 0;
  bool operator==(const TGlState&) const = default;
};

TGlState ReadState() {
  TGlState s;
  glGetFloatv(GL_MODELVIEW_MATRIX, s.ModelView.data());
  glGetFloatv(GL_PROJECTION_MATRIX, s.Projection.data());
  glGetFloatv(GL_CURRENT_COLOR, s.Color.data());
  const GLenum caps[] = {GL_TEXTURE_2D,     GL_DEPTH_TEST, GL_LIGHTING,  GL_CULL_FACE,
                         GL_COLOR_MATERIAL, GL_BLEND,      GL_NORMALIZE, GL_TEXTURE_GEN_S};
  for (size_t i = 0; i < 8; ++i) s.Enabled[i] = glIsEnabled(caps[i]);
  glGetIntegerv(GL_FRONT_FACE, &s.FrontFace);
  return s;
}

TEST_F(UniFontTest, BeforeTheFirstBuildNothingIsDrawn) {
  // Another service's lists under the names a base of 0 would reach ('H' = 72).
  const GLuint base = glGenLists(300);
  ASSERT_EQ(base, 1u);
  glNewList(72, GL_COMPILE);
  glRecti(-1, -1, 1, 1);
  glEndList();
  glDisable(GL_LIGHTING);
  glColor3f(1, 1, 1);
  Font->Write2DText(2, 2, "H");
  Font->Write3DText("H", true, nullptr);
  int32_t count = 0;
  InkBox(count);
  EXPECT_EQ(count, 0);
  glDeleteLists(base, 300);
}

TEST_F(UniFontTest, EmptyTextChangesNoState) {
  Font->CreateFontList(1, "All English", "");
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glFrontFace(GL_CW);
  glColor4f(0.25f, 0.5f, 0.75f, 1);
  const TGlState before = ReadState();
  Font->Write2DText(3, 4, "");
  Font->Write3DText("", true, nullptr);
  Font->Write3DText("", 2.0f, true, &WhiteMaterial);
  Font->Write3DText(1, 2, 1.0f, 30, 0, 0, 1, "");
  EXPECT_TRUE(ReadState() == before);
  EXPECT_TRUE(NoGlError());
}

TEST_F(UniFontTest, BitmapTextRestoresTheStateItChanges) {
  Font->CreateFontList(1, "All English", "");
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  GLint alignment = 0;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  const TGlState before = ReadState();
  Font->Write2DText(3, 4, "Light 1");
  TGlState after = ReadState();
  EXPECT_EQ(after.ModelView, before.ModelView);
  EXPECT_EQ(after.Projection, before.Projection);
  EXPECT_EQ(after.Color, before.Color);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4);
  EXPECT_TRUE(NoGlError());
}

}  // namespace
