/*
 * Tests the material record and the service that builds, searches, renames and applies materials.
 * The first group turns records into bytes and back, which pins the stored layout down to single
 * offsets. The next checks list handling and the conversion of shine to GL's range, without a GL
 * context. The last groups use the GL fixture: they pass a material to SelectMaterial and read
 * shininess, colours and texture bindings back from GL. Presets are picked from DefaultGLMaterials
 * by index, so reordering that table breaks these tests.
 */
#include "scene/OpglMaterialManage.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/GlFixture.h"
#include "scene/OpglMaterialDefine.h"
#include "scene/OpglTextureManage.h"

namespace {

// MaterialToBytes gets a bare pointer and no size, so the buffer has to be as large as the record
// beforehand.
std::vector<uint8_t> Bytes(const TGLMaterial& m) {
  std::vector<uint8_t> b(sizeof(TGLMaterial));
  MaterialToBytes(m, b.data());
  return b;
}

// Takes two digits at a time. An odd last digit is ignored, and std::stoi throws if a pair does
// not begin with a number.
std::vector<uint8_t> Hex(const char* aHex) {
  std::vector<uint8_t> out;
  for (const char* p = aHex; p[0] && p[1]; p += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  return out;
}

// No bounds are checked: aOffset plus aCount must not exceed the size of b.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t aOffset, size_t aCount) {
  return std::vector<uint8_t>(b.begin() + aOffset, b.begin() + aOffset + aCount);
}

}  // namespace

// ---- the stored record ----

TEST(OpglMaterialRecord, BrassHasItsGoldenBytes) {
  const std::vector<uint8_t> b = Bytes(DefaultGLMaterials[0]);
  // One length byte, 5 letters and 250 zeros fill offsets 0 to 255, so the numbers start at 256.
  EXPECT_EQ(Slice(b, 0, 6), (std::vector<uint8_t>{5, 'B', 'r', 'a', 's', 's'}));
  EXPECT_EQ(Slice(b, 6, 250), std::vector<uint8_t>(250, 0));  // unused name bytes are zero
  EXPECT_EQ(Slice(b, 256, 16), Hex("0000803f"
                                   "aed58e3e"
                                   "00000000"
                                   "00000000"));
  // A colour takes 16 bytes as four floats: ambient starts at 272, diffuse at 288, specular at 304
  // and emission at 320. The specular alpha is the fourth float, at 304 + 12 = 316.
  EXPECT_EQ(Slice(b, 272, 4), Hex("b1a8a83e"));  // ambient red 0.329412
  EXPECT_EQ(Slice(b, 288, 4), Hex("c5c7473f"));  // diffuse red 0.780392
  EXPECT_EQ(Slice(b, 304, 4), Hex("00fe7d3f"));  // specular red 0.992157
  EXPECT_EQ(Slice(b, 316, 4), Hex("0000803f"));  // specular alpha 1
  EXPECT_EQ(Slice(b, 320, 16), Hex("00000000"
                                   "00000000"
                                   "00000000"
                                   "0000803f"));  // emission
}

TEST(OpglMaterialRecord, AnyStoredRecordRoundTripsByteForByte) {
  // The fixed seed gives the same 20 records on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  for (int i = 0; i < 20; ++i) {
    std::vector<uint8_t> stored(sizeof(TGLMaterial));
    for (uint8_t& c : stored) c = static_cast<uint8_t>(rng());
    TGLMaterial m;
    BytesToMaterial(stored.data(), m);
    // Bytes are compared instead of floats because a NaN never equals itself. A random length byte
    // usually leaves data behind the end of the name, and that has to survive too.
    ASSERT_EQ(Bytes(m), stored);  // bytes after the name, NaN patterns and all
  }
  TGLMaterial gold;
  // The temporary vector lives until the end of this statement, so its data stays valid during the
  // call.
  BytesToMaterial(Bytes(DefaultGLMaterials[6]).data(), gold);
  EXPECT_EQ(gold.mtName.str(), "Gold");
  EXPECT_EQ(gold.dG, 0.60648f);
  // A colour can be read by channel name or by index: dG and the second element of mtDiffuse have
  // to agree.
  EXPECT_EQ(gold.mtDiffuse[1], 0.60648f);
}

// Label names the test, because Name can be empty, which GoogleTest does not accept as a test
// name.
struct TNameRow {
  const char* Label;
  std::string Name;
  std::string Stored;
};

class OpglMaterialName : public testing::TestWithParam<TNameRow> {};

TEST_P(OpglMaterialName, IsCutToTheShortStringForm) {
  const TGLMaterial m = OpglMaterialManager->GetTGLMaterial(GetParam().Name, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f);
  EXPECT_EQ(m.mtName.str(), GetParam().Stored);
  // Len is the single length byte at the front of the record, hence the limit of 255.
  EXPECT_EQ(m.mtName.Len, GetParam().Stored.size());
}

// The last row has 254 + 2 = 256 bytes, one over the limit. A plain cut at 255 would keep the
// first byte of the final character, so the expected result is 254 bytes.
INSTANTIATE_TEST_SUITE_P(Names, OpglMaterialName,
                         testing::Values(TNameRow{"Short", "Brass", "Brass"}, TNameRow{"Empty", "", ""},
                                         TNameRow{"Exactly255", std::string(255, 'x'), std::string(255, 'x')},
                                         TNameRow{"LongIsCut", std::string(300, 'y'), std::string(255, 'y')},
                                         // a two-byte character across the limit is dropped whole, never halved
                                         TNameRow{"CutKeepsWholeCharacters", std::string(254, 'z') + "\xC3\xA9",
                                                  std::string(254, 'z')}),
                         [](const testing::TestParamInfo<TNameRow>& i) { return i.param.Label; });

TEST(OpglMaterialManage, BuildersDifferOnlyInEmission) {
  // The arguments count from 1 to 12, so a swapped channel shows up: ambient is 1 to 4, diffuse 5
  // to 8 and specular 9 to 12, which puts dG at 6 and sB at 11.
  const TGLMaterial a = OpglMaterialManager->GetTGLMaterial("a", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0.25f);
  // The overload taking whole colours gives a faint emission of 0.1, while the one taking separate
  // numbers gives none.
  const TGLMaterial b = OpglMaterialManager->GetTGLMaterial("a", a.mtAmbient, a.mtDiffuse, a.mtSpecular, 0.25f);
  EXPECT_EQ((std::vector<float>{a.aR, a.aA, a.dG, a.sB, a.mtShinePercent, a.mtAlpha}),
            (std::vector<float>{1, 4, 6, 11, 0.25f, 1}));
  EXPECT_EQ((std::vector<float>{a.eR, a.eG, a.eB, a.eA}), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ((std::vector<float>{b.eR, b.eG, b.eB, b.eA}), (std::vector<float>{0.1f, 0.1f, 0.1f, 1}));
  // Compares the bytes in front of mtEmission, so name, textures and the other three colours have
  // to match exactly.
  EXPECT_EQ(std::memcmp(&a, &b, offsetof(TGLMaterial, mtEmission)), 0);
  EXPECT_EQ(a.mtTexture + a.mtTexture2, 0u);
}

TEST(OpglMaterialManage, InitialMaterialsAreAllWhitePlastic) {
  // Starting with five red entries shows that the list is both cut to the count and overwritten,
  // not merely resized.
  TGLMaterials list(5, RedMaterial);
  OpglMaterialManager->InitialGLMaterials(list, 3);
  ASSERT_EQ(list.size(), 3u);
  for (const TGLMaterial& m : list) {
    EXPECT_EQ(m.mtName.str(), "WhitePlastic");
    EXPECT_EQ(m.aB, 0.25f);
    // 0.8 * 128 = 102.4, rounded to 102.
    EXPECT_EQ(OpglMaterialManager->GLShininess(m.mtShinePercent), 102);
  }
  OpglMaterialManager->InitialGLMaterials(list, 0);
  EXPECT_TRUE(OpglMaterialManager->IsEmpty(list));
  // A null list counts as empty, just like a list without entries.
  EXPECT_TRUE(OpglMaterialManager->IsEmpty(static_cast<pGLMaterials>(nullptr)));
}

TEST(OpglMaterialManage, IndexOfMaterialNameIgnoresAsciiCase) {
  TGLMaterials list;
  for (const char* n : {"", "Brass", "Chrome", "BRASS"}) {
    TGLMaterial m = WhiteMaterial;
    m.mtName = n;
    OpglMaterialManager->Add(list, m);
  }
  // Entries 1 and 3 both match, and the first one wins.
  EXPECT_EQ(OpglMaterialManager->IndexOfMaterialName(list, "brass"), 1);
  EXPECT_EQ(OpglMaterialManager->IndexOfMaterialName(list, "chrome"), 2);
  // Entry 0 has an empty name, yet searching for an empty name finds nothing.
  EXPECT_EQ(OpglMaterialManager->IndexOfMaterialName(list, ""), -1);
  EXPECT_EQ(OpglMaterialManager->IndexOfMaterialName(list, "Gold"), -1);
  EXPECT_EQ(OpglMaterialManager->IndexOfMaterialName(TGLMaterials{}, "Brass"), -1);
}

struct TRenameRow {
  const char* Label;
  std::vector<std::string> Before;
  std::vector<std::string> After;
};

class OpglMaterialRename : public testing::TestWithParam<TRenameRow> {};

TEST_P(OpglMaterialRename, RenamesLaterDuplicatesByPosition) {
  TGLMaterials list;
  for (const std::string& n : GetParam().Before) {
    TGLMaterial m = GrayMaterial;
    m.mtName = n;
    list.push_back(m);
  }
  OpglMaterialManager->RenameDuplicateName(list);
  std::vector<std::string> after;
  for (const TGLMaterial& m : list) after.push_back(m.mtName.str());
  EXPECT_EQ(after, GetParam().After);
}

// A later duplicate becomes Mat plus its zero-based position. In A, a, A case is ignored, so the
// first stays, index 1 becomes Mat1 and index 2 becomes Mat2. In B, Mat2, B the entry at index 2
// becomes Mat2 although index 1 already has that name.
INSTANTIATE_TEST_SUITE_P(Names, OpglMaterialRename,
                         testing::Values(TRenameRow{"CaseVariants", {"A", "a", "A"}, {"A", "Mat1", "Mat2"}},
                                         TRenameRow{"NewNameMayRepeat", {"B", "Mat2", "B"}, {"B", "Mat2", "Mat2"}},
                                         TRenameRow{"EmptyNamesAreEqual", {"", ""}, {"", "Mat1"}}),
                         [](const testing::TestParamInfo<TRenameRow>& i) { return i.param.Label; });

struct TShineRow {
  const char* Label;
  float Shine;
  int32_t GL;
};

class OpglMaterialShine : public testing::TestWithParam<TShineRow> {};

TEST_P(OpglMaterialShine, IsRoundedAndKeptInsideTheGLRange) {
  EXPECT_EQ(TOpglMaterialManager::GLShininess(GetParam().Shine), GetParam().GL);
}

// The shine is multiplied by 128, rounded and held between 0 and 128: 0.078125 gives 10,
// 0.01171875 gives 1.5 and so 2, 1.5 gives 192 and so 128, and -0.25 gives -32 and so 0. NaN has
// no place in that order and is given 0.
INSTANTIATE_TEST_SUITE_P(Values, OpglMaterialShine,
                         testing::Values(TShineRow{"WhitePlastic", 0.8f, 102}, TShineRow{"ExactTen", 0.078125f, 10},
                                         TShineRow{"TieToEven", 0.01171875f, 2}, TShineRow{"Full", 1.0f, 128},
                                         TShineRow{"AboveFullIsClamped", 1.5f, 128},
                                         TShineRow{"NegativeIsClamped", -0.25f, 0},
                                         TShineRow{"NaNIsZero", std::numeric_limits<float>::quiet_NaN(), 0}),
                         [](const testing::TestParamInfo<TShineRow>& i) { return i.param.Label; });

// ---- presets ----

struct TPresetRow {
  int32_t Index;
  const char* Name;
  // The expected shininess after conversion to GL's range of 0 to 128.
  int32_t GL;
};

class OpglMaterialPreset : public TGlFixture, public testing::WithParamInterface<TPresetRow> {};

TEST_P(OpglMaterialPreset, AppliedToGLReadsBack) {
  const TGLMaterial& m = DefaultGLMaterials[GetParam().Index];
  EXPECT_EQ(m.mtName.str(), GetParam().Name);
  EXPECT_EQ(m.mtAlpha, 1);
  EXPECT_EQ((std::vector<float>{m.eR, m.eG, m.eB, m.eA}), (std::vector<float>{0, 0, 0, 1}));

  OpglMaterialManager->SelectMaterial(m, false);
  ASSERT_TRUE(NoGlError());
  GLfloat shine = -1;
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shine);
  EXPECT_EQ(shine, static_cast<float>(GetParam().GL));
  const struct {
    GLenum Param;
    const TGLColor& Colour;
  } colours[] = {
      {GL_AMBIENT, m.mtAmbient}, {GL_DIFFUSE, m.mtDiffuse}, {GL_SPECULAR, m.mtSpecular}, {GL_EMISSION, m.mtEmission}};
  for (const auto& c : colours) {
    GLfloat v[4] = {-1, -1, -1, -1};
    // The colours are read from the back face and the shininess above from the front, so a
    // material applied to one face only would fail.
    glGetMaterialfv(GL_BACK, c.Param, v);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(v[k], c.Colour[k]) << c.Param << " channel " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Presets, OpglMaterialPreset,
    testing::Values(TPresetRow{0, "Brass", 36}, TPresetRow{1, "Bronze", 33}, TPresetRow{2, "Polished_Bronze", 98},
                    TPresetRow{3, "Chrome", 98}, TPresetRow{4, "Copper", 16}, TPresetRow{5, "Polished_Copper", 66},
                    TPresetRow{6, "Gold", 66}, TPresetRow{7, "Polished_Gold", 106}, TPresetRow{8, "Pewter", 13},
                    TPresetRow{9, "Silver", 66}, TPresetRow{10, "Polished_Silver", 115}, TPresetRow{11, "Emerald", 98},
                    TPresetRow{12, "Jade", 16}, TPresetRow{13, "Obsidian", 49}, TPresetRow{14, "Pearl", 14},
                    TPresetRow{15, "Ruby", 98}, TPresetRow{16, "Turquoise", 16}, TPresetRow{17, "Black_Plastic", 41},
                    TPresetRow{18, "Black_Rubber", 13}, TPresetRow{19, "Yellow Rubber", 10},
                    TPresetRow{20, "Red Plastic", 32}, TPresetRow{21, "cyan rubber", 10}),
    [](const testing::TestParamInfo<TPresetRow>& i) {
      // GoogleTest allows only letters, digits and underscores in generated names, so the spaces
      // in some preset names are replaced.
      std::string s = i.param.Name;
      for (char& c : s)
        if (c == ' ') c = '_';
      return s;
    });

// ---- applying materials ----

class OpglMaterialSelect : public TGlFixture {
 protected:
  // The order is ambient, diffuse, specular, emission, and the expected lists below rely on it.
  static std::vector<float> Alphas() {
    std::vector<float> a;
    for (GLenum p : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION}) {
      GLfloat v[4];
      glGetMaterialfv(GL_FRONT, p, v);
      a.push_back(v[3]);
    }
    return a;
  }
};

TEST_F(OpglMaterialSelect, AlphaReplacesAllFourColoursUpToOne) {
  const TGLMaterial& emerald = DefaultGLMaterials[11];
  OpglMaterialManager->SelectMaterial(emerald, false);
  // Without an alpha argument the material's own values go through: emerald has 0.55 in three
  // colours and 1 in its emission.
  EXPECT_EQ(Alphas(), (std::vector<float>{0.55f, 0.55f, 0.55f, 1}));
  OpglMaterialManager->SelectMaterial(emerald, 0.3f, false);
  EXPECT_EQ(Alphas(), (std::vector<float>{0.3f, 0.3f, 0.3f, 0.3f}));
  // An alpha above one ends at 1, and so does NaN below, instead of falling back to emerald's own
  // 0.55.
  OpglMaterialManager->SelectMaterial(emerald, 1.5f, false);
  EXPECT_EQ(Alphas(), (std::vector<float>{1, 1, 1, 1}));
  OpglMaterialManager->SelectMaterial(emerald, std::numeric_limits<float>::quiet_NaN(), false);
  EXPECT_EQ(Alphas(), (std::vector<float>{1, 1, 1, 1}));

  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ((std::vector<float>(colour, colour + 4)), (std::vector<float>{1, 1, 1, 0.5f}));
  // While GL_COLOR_MATERIAL is on, the current colour overwrites the material colours it tracks,
  // so it has to be off for the selected material to hold.
  EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
  EXPECT_TRUE(NoGlError());
}

TEST_F(OpglMaterialSelect, ShineAboveTheGLRangeStillReplacesThePreviousShininess) {
  // Sets a known value to be replaced. GL rejects a shininess above 128 and keeps the old one, so
  // passing on 1.6 * 128 = 204.8 unclamped would leave the 10 in place.
  OpglMaterialManager->SelectMaterial(DefaultGLMaterials[19], false);  // shininess 10
  TGLMaterial glossy = WhiteMaterial;
  glossy.mtShinePercent = 1.6f;  // "Ns 205" from another tool's MTL file
  OpglMaterialManager->SelectMaterial(glossy, false);
  EXPECT_TRUE(NoGlError());
  GLfloat shine = -1;
  glGetMaterialfv(GL_FRONT, GL_SHININESS, &shine);
  EXPECT_EQ(shine, 128);
}

TEST_F(OpglMaterialSelect, TexturesAreBoundOnTheirUnits) {
  // Multitexturing, once announced, stays announced for the process: start from a fresh service.
  OpglTextureManageShutdown();
  OpglTextureManageStartup();
  // An assertion that stops the test, because the first half proves nothing if multitexturing is
  // already announced.
  ASSERT_FALSE(OpglTextureManager->SupportMultiTexture());
  ASSERT_TRUE(SelectTextureUnit(0));
  GLuint names[2];
  glGenTextures(2, names);
  TGLMaterial m = WhiteMaterial;
  m.mtTexture = names[0];
  m.mtTexture2 = names[1];

  OpglMaterialManager->SelectMaterial(m, true);
  // GL keeps the enable switch and the binding per texture unit, so the unit is chosen before each
  // is read.
  SelectTextureUnit(0);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), names[0]);
  SelectTextureUnit(1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "unit 1 stays off until multitexturing is announced";

  // From here on SelectMaterial is expected to set up unit 1 with mtTexture2 as well.
  OpglTextureManager->LoadMultiTextureFunctions();
  OpglMaterialManager->SelectMaterial(m, true);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));  // unit 1 is left active
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), names[1]);

  // The flag alone turns texturing off on both units, although m still carries its two texture
  // names.
  OpglMaterialManager->SelectMaterial(m, false);
  for (uint32_t unit : {0u, 1u}) {
    SelectTextureUnit(unit);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit;
  }
  EXPECT_TRUE(NoGlError());
  glDeleteTextures(2, names);
}
