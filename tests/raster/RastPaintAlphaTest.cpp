// The alpha-blend kernels: the blend arithmetic, the choice of alpha, transparent colours and the
// assertion texts, and every family against the per-pixel reference in every view case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "raster/RastPaint.h"
#include "raster/RastPaintReference.h"

using namespace painttest;

namespace {

// a * b / 255 to the nearest integer.
int Mul(int a, int b) { return int(std::nearbyint(a * b / 255.0)); }
int Mix(int s, int d, int a) { return Mul(s, a) + Mul(d, 255 - a); }

// A 1:1 view of a w x h image on a w x h canvas.
TRastView OneToOne(int w, int h) {
  TRastView v;
  RastViewControler->InitialView(v);
  RastViewControler->RefreshView1(v, 0, 0, w - 1, h - 1, 0, 0, w - 1, h - 1);
  return v;
}

// ---- Blend arithmetic through the raw-block entry point ----

struct TMixCase {
  const char* Name;
  uint8_t Source, Canvas, Alpha, Result;
};

class RastPaintAlphaMix : public testing::TestWithParam<TMixCase> {};

TEST_P(RastPaintAlphaMix, EveryColourByte) {
  const TMixCase& k = GetParam();
  TTestBlock img(2, 2, 3, true, 0), cnv(2, 2, 3, true, 0);
  std::fill(img.Bytes.begin(), img.Bytes.end(), k.Source);
  std::fill(cnv.Bytes.begin(), cnv.Bytes.end(), k.Canvas);
  RastPainter->PaintScan0_AlphaBlend(nullptr, OneToOne(2, 2), cnv.Scan0(), cnv.RowBytes, 2, 2, img.Scan0(),
                                     img.RowBytes, 2, 2, 3, 3, true, true, &k.Alpha, nullptr);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int i = 0; i < 3; ++i) EXPECT_EQ(cnv.Pixel(x, y)[i], k.Result) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Alphas, RastPaintAlphaMix,
                         testing::Values(TMixCase{"HalfWay", 200, 100, 128, 150},
                                         TMixCase{"OpaqueIsTheSource", 77, 13, 255, 77},
                                         TMixCase{"TransparentKeepsTheCanvas", 77, 13, 0, 13},
                                         TMixCase{"WhiteOverBlack", 255, 0, 100, 100}),
                         [](const testing::TestParamInfo<TMixCase>& i) { return std::string(i.param.Name); });

TEST(RastPaintAlpha, TableIdentitiesHoldForEveryByte) {
  for (int x = 0; x < 256; ++x) {
    EXPECT_EQ(Mix(x, 200, 255), x);
    EXPECT_EQ(Mix(200, x, 0), x);
  }
}

TEST(RastPaintAlpha, TransparentColourLeavesTheCanvasAlsoAtFullAlpha) {
  TTestBlock img(2, 1, 3, true, 0), cnv(2, 1, 3, true, 0);
  const TBGR24 key{1, 2, 3};
  std::memcpy(img.Pixel(0, 0), &key, 3);
  std::memset(img.Pixel(1, 0), 200, 3);
  std::fill(cnv.Bytes.begin(), cnv.Bytes.end(), 9);
  const uint8_t alpha = 255;
  RastPainter->PaintScan0_AlphaBlend_24Bit(nullptr, OneToOne(2, 1), cnv.Scan0(), cnv.RowBytes, 2, 1, img.Scan0(),
                                           img.RowBytes, 2, 1, nullptr, 0, 0, 0, &alpha, &key, 3, 3, 0, true, true,
                                           nullptr);
  EXPECT_EQ(cnv.Pixel(0, 0)[0], 9);
  EXPECT_EQ(cnv.Pixel(1, 0)[0], 200);
}

TEST(RastPaintAlpha, OwnAlphaOfThirtyTwoBitImages) {
  TTestBlock img(2, 1, 4, true, 0), cnv(2, 1, 4, true, 0);
  const uint8_t seeThrough[4] = {10, 20, 30, 0}, solid[4] = {40, 50, 60, 255};
  std::memcpy(img.Pixel(0, 0), seeThrough, 4);
  std::memcpy(img.Pixel(1, 0), solid, 4);
  std::fill(cnv.Bytes.begin(), cnv.Bytes.end(), 7);
  RastPainter->PaintScan0_AlphaBlend_32Bit(nullptr, OneToOne(2, 1), cnv.Scan0(), cnv.RowBytes, 2, 1, img.Scan0(),
                                           img.RowBytes, 2, 1, 4, 4, true, true, nullptr, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(cnv.Pixel(0, 0), cnv.Pixel(0, 0) + 4), (std::vector<uint8_t>{7, 7, 7, 7}));
  EXPECT_EQ(std::vector<uint8_t>(cnv.Pixel(1, 0), cnv.Pixel(1, 0) + 4), (std::vector<uint8_t>{40, 50, 60, 7}));
}

// A 32-bit image whose fourth bytes are 0, at constant alpha 255: its own alpha weighs the blend into
// a 24-bit canvas, but not into a 32-bit canvas in the plain case.
TEST(RastPaintAlpha, ZeroOwnAlphaAtConstantAlphaFull) {
  const uint8_t alpha = 255;
  for (int cnvBpp : {3, 4}) {
    TTestBlock img(2, 1, 4, true, 0), cnv(2, 1, cnvBpp, true, 0);
    for (int x = 0; x < 2; ++x) std::memcpy(img.Pixel(x, 0), "\x50\x60\x70\x00", 4);
    std::fill(cnv.Bytes.begin(), cnv.Bytes.end(), 5);
    RastPainter->PaintScan0_AlphaBlend_24Bit(nullptr, OneToOne(2, 1), cnv.Scan0(), cnv.RowBytes, 2, 1, img.Scan0(),
                                             img.RowBytes, 2, 1, nullptr, 0, 0, 0, &alpha, nullptr, cnvBpp, 4, 0,
                                             true, true, nullptr);
    EXPECT_EQ(cnv.Pixel(1, 0)[2], cnvBpp == 3 ? 5 : 0x70) << cnvBpp;
  }
}

// ---- Assertion texts ----

std::string AssertionText(const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (const EAssertionFailed& e) {
    return e.Message;
  }
  return "";
}

TEST(RastPaintAlpha, SizeAssertionTexts) {
  TTestBlock img(4, 4, 3, true, 0), cnv(4, 4, 3, true, 0), alpha(4, 3, 3, true, 0);
  const std::vector<uint8_t> before = cnv.Bytes;
  const TRastView v = OneToOne(4, 4);
  EXPECT_EQ(AssertionText([&] {
              RastPainter->PaintScan0_AlphaBlend_24Bit(nullptr, v, cnv.Scan0(), cnv.RowBytes, 4, 4, img.Scan0(),
                                                       img.RowBytes, 4, 4, alpha.Scan0(), alpha.RowBytes, 4, 3,
                                                       nullptr, nullptr, 3, 3, 3, true, true, nullptr);
            }),
            "Alpha Bitmap and Image Bimtap must be same size");
  // Widths are checked before any pixel is read.
  EXPECT_EQ(AssertionText([&] {
              RastPainter->PaintScan0_AlphaBlend_24Bit(nullptr, v, cnv.Scan0(), cnv.RowBytes, 4, 4, img.Scan0(),
                                                       img.RowBytes, 5000001, 4, nullptr, 0, 0, 0, nullptr, nullptr,
                                                       3, 3, 0, true, true, nullptr);
            }),
            "5000000 (ImageWidth-1) must <= 4999999 (High(TConstBGR24s))");
  EXPECT_EQ(AssertionText([&] {
              RastPainter->PaintScan0_AlphaBlend_32Bit(nullptr, v, cnv.Scan0(), cnv.RowBytes, 4, 4, img.Scan0(),
                                                       img.RowBytes, 5000001, 4, 3, 4, true, true, nullptr, nullptr);
            }),
            "5000000 (ImageWidth-1) must <= 4999999 (High(TConstBGR32s))");
  TTestBlock cnv32(4, 4, 4, true, 0);
  EXPECT_EQ(AssertionText([&] {
              RastPainter->PaintScan0_AlphaBlend(nullptr, v, cnv32.Scan0(), cnv32.RowBytes, 4, 4, img.Scan0(),
                                                 img.RowBytes, 5000001, 4, 4, 1, true, true, nullptr, nullptr);
            }),
            "5000000 (ImageWidth-1) must <= 4999999 (High(TConstBGR32s))");
  EXPECT_EQ(cnv.Bytes, before);
}

// ---- Every family against the reference ----

enum TAlphaMode { amConst, amAlphaImage, amConstAndAlphaImage, amTransparent, amTransparentAndConst, amOwn32, amConst8 };

struct TAlphaCase {
  std::string Name;
  int ImgBpp, CnvBpp;  // image 0: 1 bit
  TAlphaMode Mode;
};

std::vector<TAlphaCase> AlphaCases() {
  const std::pair<const char*, std::pair<int, int>> pairs[] = {{"1To24", {0, 3}},  {"8To24", {1, 3}},
                                                               {"24To24", {3, 3}}, {"32To24", {4, 3}},
                                                               {"24To32", {3, 4}}, {"32To32", {4, 4}}};
  const std::pair<const char*, TAlphaMode> modes[] = {{"Const", amConst},
                                                      {"AlphaImage", amAlphaImage},
                                                      {"ConstAndAlphaImage", amConstAndAlphaImage},
                                                      {"Transparent", amTransparent},
                                                      {"TransparentAndConst", amTransparentAndConst}};
  std::vector<TAlphaCase> rows;
  for (const auto& [pairName, bpp] : pairs)
    for (const auto& [modeName, mode] : modes)
      rows.push_back({std::string(pairName) + modeName, bpp.first, bpp.second, mode});
  rows.push_back({"OwnAlpha32To24", 4, 3, amOwn32});
  rows.push_back({"OwnAlpha32To32", 4, 4, amOwn32});
  rows.push_back({"ConstAlpha8To32", 1, 4, amConst8});
  return rows;
}

// The reference blend of one pixel by the rules of the 24-bit family (plain marks the plain case).
struct TRefBlend {
  const TAlphaCase& K;
  const TColorTable& Table;
  TTestBlock& Img;
  TTestBlock* Alpha;
  std::optional<int> Const;
  const TBGR24* Transparent;
  bool Plain;

  void operator()(TTestBlock& cnv, int x, int y, int c, int r) const {
    int s[3], sa = 255;
    if (K.ImgBpp == 0) {
      s[0] = s[1] = s[2] = Img.Bit(c, r) ? 255 : 0;
    } else if (K.ImgBpp == 1) {
      const RGBQUAD& e = Table[*Img.Pixel(c, r)];
      s[0] = e.rgbBlue, s[1] = e.rgbGreen, s[2] = e.rgbRed;
    } else {
      for (int i = 0; i < 3; ++i) s[i] = Img.Pixel(c, r)[i];
      if (K.ImgBpp == 4) sa = Img.Pixel(c, r)[3];
    }
    if (Transparent && s[0] == Transparent->B && s[1] == Transparent->G && s[2] == Transparent->R) return;
    std::optional<int> a;
    const bool alphaGiven = Const || Alpha;
    if (K.Mode == amOwn32) {
      a = sa;
    } else if (K.Mode == amConst8) {
      a = *Const;
    } else if (alphaGiven || Plain) {
      const int k = Const.value_or(255);
      const int ab = Alpha ? Alpha->Pixel(c, r)[0] : -1;
      if (K.ImgBpp == 4)
        a = Mul(k, Alpha ? Mul(ab, sa) : (Plain && K.CnvBpp == 4 ? 255 : sa));
      else if (K.ImgBpp == 3 && K.CnvBpp == 4)
        a = Alpha ? std::optional<int>(Mul(k, ab)) : Const;
      else
        a = Alpha ? std::optional<int>(ab) : Const;
    }
    uint8_t* d = cnv.Pixel(x, y);
    if (Plain && K.ImgBpp == 4 && K.CnvBpp == 4 && K.Mode != amOwn32) d[3] |= uint8_t(sa);
    for (int i = 0; i < 3; ++i) d[i] = uint8_t(a ? Mix(s[i], d[i], *a) : s[i]);
  }
};

class RastPaintAlphaFamilies : public testing::TestWithParam<TAlphaCase> {};

TEST_P(RastPaintAlphaFamilies, EveryViewCaseMatchesTheReference) {
  const TAlphaCase& k = GetParam();
  const TMergeFlag noMerge(false);
  TColorTable table;
  for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3), 0};
  int index = 0;
  for (const TViewCaseDef& d : ViewCases()) {
    SCOPED_TRACE(std::string(d.Name));
    ++index;
    TTestBlock img(13, 9, k.ImgBpp, index % 2 == 0, 300 + index), cnv(23, 17, k.CnvBpp, true, 400 + index);
    TTestBlock alpha(13, 9, 3, img.UpWard, 500 + index);
    const bool useAlphaImage = k.Mode == amAlphaImage || k.Mode == amConstAndAlphaImage;
    std::optional<int> constant;
    if (k.Mode == amConst || k.Mode == amConstAndAlphaImage || k.Mode == amTransparentAndConst) constant = 180;
    if (k.Mode == amConst8) constant = 90;
    // The transparent colour: the colour of image pixel (0, 0), which the pixel paints in.
    std::optional<TBGR24> transparent;
    if (k.Mode == amTransparent || k.Mode == amTransparentAndConst) {
      TTestBlock probe(1, 1, 3, true, 0);
      TTestBlock scratch = probe;
      TRefBlend{k, table, img, nullptr, std::nullopt, nullptr, false}(scratch, 0, 0, 0, 0);
      transparent = TBGR24{scratch.Pixel(0, 0)[0], scratch.Pixel(0, 0)[1], scratch.Pixel(0, 0)[2]};
    }
    const TRastView v = MakeView(d, img.W, img.H, cnv.W, cnv.H);
    const TImageTransform* t = d.HasTransform ? &d.Transform : nullptr;
    const bool plain = !t && v.ViewDegree == 0 && v.ViewMirrorX == 0;
    TTestBlock expected = cnv;
    const TRefBlend ref{k, table, img, useAlphaImage ? &alpha : nullptr, constant,
                        transparent ? &*transparent : nullptr, plain};
    RefPaint(v, t, cnv.W, cnv.H, img.W, img.H, [&](int x, int y, int c, int r) { ref(expected, x, y, c, r); });

    const uint8_t constByte = uint8_t(constant.value_or(0));
    if (k.Mode == amOwn32)
      RastPainter->PaintScan0_AlphaBlend_32Bit(t, v, cnv.Scan0(), cnv.RowBytes, cnv.W, cnv.H, img.Scan0(),
                                               img.RowBytes, img.W, img.H, cnv.Bpp, img.Bpp, cnv.UpWard, img.UpWard,
                                               nullptr, nullptr);
    else if (k.Mode == amConst8)
      RastPainter->PaintScan0_AlphaBlend(t, v, cnv.Scan0(), cnv.RowBytes, cnv.W, cnv.H, img.Scan0(), img.RowBytes,
                                         img.W, img.H, cnv.Bpp, img.Bpp, cnv.UpWard, img.UpWard, &constByte, &table);
    else
      RastPainter->PaintScan0_AlphaBlend_24Bit(
          t, v, cnv.Scan0(), cnv.RowBytes, cnv.W, cnv.H, img.Scan0(), img.RowBytes, img.W, img.H,
          useAlphaImage ? alpha.Scan0() : nullptr, alpha.RowBytes, alpha.W, alpha.H, constant ? &constByte : nullptr,
          transparent ? &*transparent : nullptr, cnv.Bpp, img.Bpp, alpha.Bpp, cnv.UpWard, img.UpWard, &table);
    ASSERT_EQ(cnv.Bytes, expected.Bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, RastPaintAlphaFamilies, testing::ValuesIn(AlphaCases()),
                         [](const testing::TestParamInfo<TAlphaCase>& i) { return i.param.Name; });

// Without an alpha and a transparent colour the opaque kernels paint, each format through its own
// family: 8-bit images through the colour table given, 1-bit images in white and black.
TEST(RastPaintAlpha, NoAlphaNoTransparentPaintsOpaquely) {
  TColorTable table{};
  for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{uint8_t(i), 1, 2, 0};
  for (int imgBpp : {0, 1, 3, 4}) {
    SCOPED_TRACE(imgBpp);
    TTestBlock img(7, 5, imgBpp, true, 1), cnv(9, 8, 3, true, 2);
    TTestBlock expected = cnv;
    const TRastView v = MakeView(TViewCaseDef{"Turn90", 90}, 7, 5, 9, 8);
    if (imgBpp == 0)
      RastPainter->PaintScan0_1Bit(nullptr, v, expected.Scan0(), expected.RowBytes, 9, 8, 3, img.Scan0(), img.RowBytes,
                                   7, 5, true, true);
    else if (imgBpp == 1)
      RastPainter->PaintScan0_TColorTable(nullptr, v, expected.Scan0(), expected.RowBytes, 9, 8, img.Scan0(),
                                          img.RowBytes, 7, 5, table, 3, 1, true, true);
    else
      RastPainter->PaintScan0(nullptr, v, expected.Scan0(), expected.RowBytes, 9, 8, img.Scan0(), img.RowBytes, 7, 5,
                              3, imgBpp, true, true, nullptr);
    RastPainter->PaintScan0_AlphaBlend_24Bit(nullptr, v, cnv.Scan0(), cnv.RowBytes, 9, 8, img.Scan0(), img.RowBytes,
                                             7, 5, nullptr, 0, 0, 0, nullptr, nullptr, 3, imgBpp, 0, true, true,
                                             &table);
    EXPECT_EQ(cnv.Bytes, expected.Bytes);
    EXPECT_NE(cnv.Bytes, TTestBlock(9, 8, 3, true, 2).Bytes);
  }
}

}  // namespace
