// The special-effects service and its mapping effects (fish-eye, ripple, twist, melt, shear), checked
// on coordinate-coded pictures: red = column, green = row, so each result pixel tells where it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "raster/RastManage.h"
#include "rasterfx/RastProcessImages.h"
#include "rasterfx/RastSFX.h"
#include "utility/MscUtility.h"

namespace {

using namespace rastfxtest;

// Red = x, green = y, blue = x + y (mod 256), fourth byte = 7; 8-bit: index = x.
void Coded(TBitmap& b, TPixelFormat f, int w, int h) {
  if (f == pf8bit) {
    Make(b, f, w, h, [](int x, int) { return TBgra{uint8_t(x), 0, 0, 0}; });
    RastManager->AssignGrayLevePalette(&b);
    return;
  }
  Make(b, f, w, h, [](int x, int y) { return TBgra{uint8_t(x + y), uint8_t(y), uint8_t(x), 7}; });
}

std::pair<int, int> From(TBitmap& b, int x, int y) {
  const TBgra c = Px(b, x, y);
  return {c[2], c[1]};
}

using TEffect = std::function<bool(TBitmap*)>;

struct TMapRow {
  std::string name;
  int w, h;
  TEffect effect;
  std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> targetFromSource;
};

TShearSet Both() { return TShearSet{stHorizontal, stVertical}; }

std::vector<TMapRow> MapRows() {
  auto fish = [](uint8_t a) { return [a](TBitmap* b) { return RastSFXer->FishEye_TBitmap(b, a, nullptr); }; };
  auto shear = [](uint8_t h, uint8_t v, TShearSet s) {
    return [=](TBitmap* b) { return RastSFXer->Shear_TBitmap(b, h, v, s, nullptr); };
  };
  return {
      {"FishEye255",
       100,
       100,
       fish(255),
       {{{75, 50}, {56, 50}}, {{50, 25}, {50, 44}}, {{50, 50}, {50, 50}}, {{99, 99}, {99, 99}}, {{0, 0}, {0, 0}}}},
      {"Ripple2x5",
       100,
       100,
       [](TBitmap* b) { return RastSFXer->Ripple_TBitmap(b, 2, 5, nullptr); },
       {{{60, 50}, {63, 50}}, {{50, 40}, {50, 37}}}},
      {"Twist246",
       101,
       101,
       [](TBitmap* b) { return RastSFXer->Twist_TBitmap(b, 246, nullptr); },
       {{{50, 50}, {50, 50}}, {{60, 50}, {58, 55}}, {{100, 50}, {2, 64}}}},
      {"MeltSine1x10",
       100,
       100,
       [](TBitmap* b) { return RastSFXer->Melt_TBitmap(b, 1, 10, mmSine, nullptr); },
       {{{50, 20}, {50, 30}}, {{0, 20}, {0, 20}}, {{25, 20}, {25, 27}}, {{50, 95}, {50, 99}}}},
      {"ShearH254", 100, 100, shear(254, 127, TShearSet{stHorizontal}), {{{50, 40}, {60, 40}}, {{50, 60}, {40, 60}}}},
      {"ShearH0", 100, 100, shear(0, 127, TShearSet{stHorizontal}), {{{50, 40}, {40, 40}}}},
      {"ShearV254", 100, 100, shear(127, 254, TShearSet{stVertical}), {{{60, 50}, {60, 40}}}},
      {"ShearBoth254", 100, 100, shear(254, 254, Both()), {{{60, 40}, {70, 30}}}},
      {"ShearNone", 100, 100, shear(0, 0, TShearSet{}), {{{60, 40}, {60, 40}}, {{3, 97}, {3, 97}}}},
  };
}

class SfxMapping : public ::testing::TestWithParam<std::tuple<TMapRow, TPixelFormat>> {};

TEST_P(SfxMapping, TargetTakesSourcePixel) {
  const auto& [row, format] = GetParam();
  TBitmap b;
  Coded(b, format, row.w, row.h);
  ASSERT_TRUE(row.effect(&b));
  for (const auto& [t, s] : row.targetFromSource) {
    EXPECT_EQ(From(b, t.first, t.second), s) << "target " << t.first << "," << t.second;
    if (format == pf32bit) {
      EXPECT_EQ(Px(b, t.first, t.second)[3], 7);  // the whole pixel moves
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, SfxMapping,
                         ::testing::Combine(::testing::ValuesIn(MapRows()), ::testing::Values(pf24bit, pf32bit)),
                         [](const auto& i) {
                           return std::get<0>(i.param).name + (std::get<1>(i.param) == pf24bit ? "_24" : "_32");
                         });

// 8-bit images move indices only; the colour table stays.
TEST(RastSFX, EightBitMovesIndicesAndKeepsPalette) {
  for (const auto& row : MapRows()) {
    TBitmap b;
    Coded(b, pf8bit, row.w, row.h);
    TColorTable before{}, after{};
    int32_t n = 0;
    RastManager->GetTColorTable(&b, before, n);
    ASSERT_TRUE(row.effect(&b)) << row.name;
    RastManager->GetTColorTable(&b, after, n);
    EXPECT_EQ(0, std::memcmp(before.data(), after.data(), sizeof before)) << row.name;
    for (const auto& [t, s] : row.targetFromSource) EXPECT_EQ(Px(b, t.first, t.second)[0], s.first) << row.name;
  }
}

TEST(RastSFX, PolarAngle) {
  EXPECT_FLOAT_EQ(TRastSFXer::PolarAngle(0, 5), 1.5707964f);
  EXPECT_FLOAT_EQ(TRastSFXer::PolarAngle(0, -5), -1.5707964f);
  EXPECT_FLOAT_EQ(TRastSFXer::PolarAngle(1, 1), float(M_PI / 4));
  EXPECT_FLOAT_EQ(TRastSFXer::PolarAngle(-1, -1), float(5 * M_PI / 4));
  EXPECT_FLOAT_EQ(TRastSFXer::PolarAngle(0, NAN), 1.5707964f);
}

TEST(RastSFX, ServiceIsStarted) {
  ASSERT_NE(RastSFXer, nullptr);
  EXPECT_EQ(TRastSFXer::RefCount(), 1);
  EXPECT_EQ(RastSFXer->UnitFileName(), "RastSFX");
  EXPECT_FALSE(RastSFXer->UseInterpolation());
}

// Bad input: false, image unchanged, active rectangle cleared.
TEST(RastSFX, RefusesBadBitmapsAndZeroAmounts) {
  TRect r{0, 0, 1, 1};
  EXPECT_FALSE(RastSFXer->FishEye_TBitmap(nullptr, 9, &r));
  TBitmap empty;
  EXPECT_FALSE(RastSFXer->Twist_TBitmap(&empty, 9, &r));
  for (TPixelFormat f : {pf1bit, pf16bit}) {
    TBitmap b;
    b.SetPixelFormat(f);
    b.SetSize(8, 8);
    const auto bytes = Bytes(b);
    EXPECT_FALSE(RastSFXer->Shear_TBitmap(&b, 0, 0, Both(), &r));
    EXPECT_EQ(Bytes(b), bytes);
  }
  TBitmap b;
  Coded(b, pf24bit, 20, 10);
  const auto bytes = Bytes(b);
  EXPECT_FALSE(RastSFXer->FishEye_TBitmap(&b, 0, &r));
  EXPECT_FALSE(RastSFXer->Twist_TBitmap(&b, 0, &r));
  EXPECT_TRUE(RastSFXer->Ripple_TBitmap(&b, 0, 9, &r));
  EXPECT_TRUE(RastSFXer->Melt_TBitmap(&b, 0, 9, mmSine, &r));
  EXPECT_EQ(Bytes(b), bytes);
  EXPECT_EQ(RastSFXer->PActImageProcessMinMax(), nullptr);
  // The per-format forms refuse another format.
  EXPECT_FALSE(RastSFXer->Ripple_TBitmap32(&b, 2, 2));
}

// The rectangle plays no part and the interpolating sampler changes nothing at whole-pixel positions.
TEST(RastSFX, RectangleAndInterpolationDoNotChangeResult) {
  TBitmap a, b, c;
  for (TBitmap* p : {&a, &b, &c}) Coded(*p, pf24bit, 60, 40);
  TRect one{3, 3, 3, 3};
  ASSERT_TRUE(RastSFXer->Twist_TBitmap(&a, 200, nullptr));
  ASSERT_TRUE(RastSFXer->Twist_TBitmap(&b, 200, &one));
  RastSFXer->SetUseInterpolation(true);
  const bool ok = RastSFXer->Twist_TBitmap(&c, 200, nullptr);
  RastSFXer->SetUseInterpolation(false);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Bytes(a), Bytes(b));
  EXPECT_EQ(Bytes(a), Bytes(c));
}

// A tall narrow picture overflows the fish-eye power far from the centre: the edge rule takes over
// instead of a range error.
TEST(RastSFX, FishEyeOnTallNarrowImage) {
  TBitmap b;
  Coded(b, pf24bit, 10, 200);
  ASSERT_TRUE(RastSFXer->FishEye_TBitmap(&b, 255, nullptr));
  EXPECT_EQ(From(b, 0, 0), std::make_pair(0, 0));
  EXPECT_EQ(From(b, 9, 199), std::make_pair(9, 199));
  EXPECT_EQ(From(b, 5, 100), std::make_pair(5, 100));
}

// Twist wraps positions left of column 0 round from the right: column -1 gives W - 2.
TEST(RastSFX, TwistWrapsRoundTheImage) {
  TBitmap b;
  Coded(b, pf24bit, 41, 11);
  ASSERT_TRUE(RastSFXer->Twist_TBitmap(&b, 1, nullptr));
  // Weakest twist: offset (ex, ey) takes about (-ey, ex). Target (40, 5): (21.57, 24.94) -> row 24
  // wraps to 24 mod 11 = 2. Target (0, 5): (18.43, -14.94) -> row -14 wraps to 10 - 14 mod 11 = 7.
  EXPECT_EQ(From(b, 40, 5), std::make_pair(21, 2));
  EXPECT_EQ(From(b, 0, 5), std::make_pair(18, 7));
}

// Random melt moves whole columns: frequency 1 moves the whole picture by one offset in 0..9;
// frequency 0 does the same instead of failing.
class SfxRandomMelt : public ::testing::TestWithParam<int> {};

TEST_P(SfxRandomMelt, MovesImageAsOne) {
  SetRandomSeed(1234);
  TBitmap b;
  Coded(b, pf24bit, 30, 40);
  ASSERT_TRUE(RastSFXer->Melt_TBitmap(&b, uint8_t(GetParam()), 50, mmRandom, nullptr));
  const int shift = From(b, 0, 0).second;
  EXPECT_GE(shift, 0);
  EXPECT_LE(shift, 9);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(From(b, x, y), std::make_pair(x, std::min(39, y + shift)));
}

INSTANTIATE_TEST_SUITE_P(Frequencies, SfxRandomMelt, ::testing::Values(0, 1));

TEST(RastSFX, RandomMeltKeepsEachColumnWhole) {
  SetRandomSeed(99);
  for (TPixelFormat f : {pf8bit, pf24bit}) {
    TBitmap b;
    Make(b, f, 50, 60, [](int x, int y) { return TBgra{uint8_t(y), uint8_t(y), uint8_t(x), 0}; });
    ASSERT_TRUE(RastSFXer->Melt_TBitmap(&b, 6, 0, mmRandom, nullptr));
    bool moved = false;
    for (int x = 0; x < 50; ++x) {
      // The column's offset, read from an end that the edge rule did not clamp.
      const int top = Px(b, x, 0)[0], bottom = Px(b, x, 59)[0];
      const int shift = top > 0 ? top : (bottom < 59 ? bottom - 59 : 0);
      moved = moved || top != Px(b, 0, 0)[0];
      for (int y = 0; y < 60; ++y) {
        const int expected = std::max(0, std::min(59, y + shift));
        ASSERT_EQ(Px(b, x, y)[0], expected) << x << "," << y;
      }
    }
    EXPECT_TRUE(moved);
  }
}

}  // namespace
