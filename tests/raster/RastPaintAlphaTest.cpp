// The alpha-blend kernels: the blend arithmetic and the choice of alpha on hand-worked pixels,
// transparent colours and the assertion texts, and every family against the per-pixel reference in
// every view case (which checks where pixels land; the worked rows check what they become).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// ---- Worked blends: one pixel per row, every expected byte worked out by hand ----
//
// T[a][b] = a * b / 255 rounded; a blended byte is T[S][a] + T[D][255 - a]. Every row paints a source
// of blue 200, green 10, red 255 (or white or black from a 1-bit image) over the canvas pixel
// (100, 250, 0, fourth byte 3), so only the alpha differs:
//   a = 64:  T[200][64] = 12800/255 = 50.2 -> 50    T[100][191] = 19100/255 = 74.9 -> 75    125
//            T[10][64]  =   640/255 =  2.5 -> 3     T[250][191] = 47750/255 = 187.3 -> 187  190
//            T[255][64] = 64                        T[0][191] = 0                           64
//   a = 100: T[200][100] = 20000/255 = 78.4 -> 78   T[100][155] = 15500/255 = 60.8 -> 61    139
//            T[10][100]  =  1000/255 =  3.9 -> 4    T[250][155] = 38750/255 = 152.0 -> 152  156
//            T[255][100] = 100                                                              100
//   a = 128: T[200][128] = 25600/255 = 100.4 -> 100 T[100][127] = 12700/255 = 49.8 -> 50    150
//            T[10][128]  =  1280/255 =   5.0 -> 5   T[250][127] = 31750/255 = 124.5 -> 125  130
//            T[255][128] = 128                                                              128
//   white at a = 64: 64 + 75 = 139, 64 + 187 = 251, 64 + 0 = 64; black: 75, 187, 0.
// Alphas that are products: T[128][200] = 25600/255 = 100.4 -> 100; T[255][100] = 100; T[128][255] = 128.
// A wrong weight (a and 255 - a swapped, >> 8 in place of / 255, an alpha source left out) moves
// at least one byte.

enum TWorkedEntry { weAlpha24, weAlpha32, weRawBlock };

struct TWorkedCase {
  const char* Name;
  TWorkedEntry Entry;
  int ImgBpp, CnvBpp;             // image 0: 1 bit
  std::array<uint8_t, 4> Source;  // 1 bit: the first byte of the row; 8 bit: the index
  int Const;                      // -1: none given
  int AlphaImage;                 // -1: none; else the alpha pixel's first byte
  bool Mirror;                    // a mirrored view in place of the plain one
  bool IgnoreOwnAlpha;            // the painter's switch for the 8-bit kernel
  std::array<uint8_t, 4> Expected;
};

void PrintTo(const TWorkedCase& k, std::ostream* os) { *os << k.Name; }

class RastPaintAlphaWorked : public testing::TestWithParam<TWorkedCase> {};

TEST_P(RastPaintAlphaWorked, CanvasPixelIsTheHandWorkedBlend) {
  const TWorkedCase& k = GetParam();
  TColorTable table{};
  table[5] = RGBQUAD{200, 10, 255, 0};
  TTestBlock img(1, 1, k.ImgBpp, true, 0), cnv(1, 1, k.CnvBpp, true, 0);
  TTestBlock alpha(1, 1, 3, true, 0);
  std::fill(img.Bytes.begin(), img.Bytes.end(), 0);
  std::memcpy(img.Row(0), k.Source.data(), size_t(std::max(k.ImgBpp, 1)));
  const uint8_t canvas[4] = {100, 250, 0, 3};
  std::memcpy(cnv.Pixel(0, 0), canvas, size_t(k.CnvBpp));
  // The alpha pixel's other bytes differ, so reading the wrong one shows.
  alpha.Pixel(0, 0)[0] = uint8_t(k.AlphaImage), alpha.Pixel(0, 0)[1] = 33, alpha.Pixel(0, 0)[2] = 222;
  TRastView v = OneToOne(1, 1);
  if (k.Mirror) v.ViewMirrorX = -1;
  const uint8_t constByte = uint8_t(k.Const);
  const uint8_t* pConst = k.Const >= 0 ? &constByte : nullptr;
  const bool wasIgnoring = RastPainter->IgnoreRgb32AlphaChannel();
  RastPainter->SetIgnoreRgb32AlphaChannel(k.IgnoreOwnAlpha);
  switch (k.Entry) {
    case weAlpha24:
      RastPainter->PaintScan0_AlphaBlend_24Bit(nullptr, v, cnv.Scan0(), cnv.RowBytes, 1, 1, img.Scan0(), img.RowBytes,
                                               1, 1, k.AlphaImage >= 0 ? alpha.Scan0() : nullptr, alpha.RowBytes, 1, 1,
                                               pConst, nullptr, k.CnvBpp, k.ImgBpp, 3, true, true, &table);
      break;
    case weAlpha32:
      RastPainter->PaintScan0_AlphaBlend_32Bit(nullptr, v, cnv.Scan0(), cnv.RowBytes, 1, 1, img.Scan0(), img.RowBytes,
                                               1, 1, k.CnvBpp, k.ImgBpp, true, true, nullptr, nullptr);
      break;
    case weRawBlock:
      RastPainter->PaintScan0_AlphaBlend(nullptr, v, cnv.Scan0(), cnv.RowBytes, 1, 1, img.Scan0(), img.RowBytes, 1, 1,
                                         k.CnvBpp, k.ImgBpp, true, true, pConst, &table);
      break;
  }
  RastPainter->SetIgnoreRgb32AlphaChannel(wasIgnoring);
  EXPECT_EQ(std::vector<uint8_t>(cnv.Pixel(0, 0), cnv.Pixel(0, 0) + k.CnvBpp),
            std::vector<uint8_t>(k.Expected.begin(), k.Expected.begin() + k.CnvBpp));
}

constexpr std::array<uint8_t, 4> kSrc24{200, 10, 255, 0}, kIndex5{5, 0, 0, 0}, kSetBit{0x80, 0, 0, 0},
    kClearBit{0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Rows, RastPaintAlphaWorked,
    testing::Values(
        // a = the constant 64
        TWorkedCase{"Const24To24", weAlpha24, 3, 3, kSrc24, 64, -1, false, false, {125, 190, 64}},
        TWorkedCase{"ConstMirrored24To24", weAlpha24, 3, 3, kSrc24, 64, -1, true, false, {125, 190, 64}},
        // The alpha image's 64 is the alpha; the constant 128 is not used beside it.
        TWorkedCase{"AlphaImageBeforeConst24To24", weAlpha24, 3, 3, kSrc24, 128, 64, false, false, {125, 190, 64}},
        TWorkedCase{"Palette8To24", weAlpha24, 1, 3, kIndex5, 64, -1, false, false, {125, 190, 64}},
        TWorkedCase{"SetBit1To24", weAlpha24, 0, 3, kSetBit, 64, -1, false, false, {139, 251, 64}},
        TWorkedCase{"ClearBit1To24", weAlpha24, 0, 3, kClearBit, 64, -1, false, false, {75, 187, 0}},
        // a = the raw-block form's default 100
        TWorkedCase{"RawBlockDefault100", weRawBlock, 3, 3, kSrc24, -1, -1, false, false, {139, 156, 100}},
        // a = T[128][200] = 100: constant times own alpha
        TWorkedCase{
            "ConstTimesOwn32To24", weAlpha24, 4, 3, {200, 10, 255, 200}, 128, -1, false, false, {139, 156, 100}},
        // a = T[255][T[128][200]] = 100: constant times alpha image times own alpha
        TWorkedCase{"ConstTimesAlphaImageTimesOwn32To24",
                    weAlpha24,
                    4,
                    3,
                    {200, 10, 255, 200},
                    255,
                    128,
                    false,
                    false,
                    {139, 156, 100}},
        // The plain case does not weigh by the own alpha: a = T[128][255] = 128, fourth byte 3 | 200 = 203.
        TWorkedCase{
            "PlainConst32To32", weAlpha24, 4, 4, {200, 10, 255, 200}, 128, -1, false, false, {150, 130, 128, 203}},
        // Mirrored it does: a = T[128][200] = 100, fourth byte kept.
        TWorkedCase{"MirroredConstTimesOwn32To32",
                    weAlpha24,
                    4,
                    4,
                    {200, 10, 255, 200},
                    128,
                    -1,
                    true,
                    false,
                    {139, 156, 100, 3}},
        TWorkedCase{"Const24To32", weAlpha24, 3, 4, kSrc24, 128, -1, false, false, {150, 130, 128, 3}},
        // The 32-bit family: a = the own alpha 64, fourth byte kept.
        TWorkedCase{"OwnAlpha32To24", weAlpha32, 4, 3, {200, 10, 255, 64}, -1, -1, false, false, {125, 190, 64}},
        TWorkedCase{"OwnAlpha32To32", weAlpha32, 4, 4, {200, 10, 255, 64}, -1, -1, false, false, {125, 190, 64, 3}},
        // The 8-bit constant-alpha kernel: a = the constant 64 when mirrored, and in the plain case when the
        // image's own (zero) fourth byte is ignored.
        TWorkedCase{"Const8To32Mirrored", weRawBlock, 1, 4, kIndex5, 64, -1, true, false, {125, 190, 64, 3}},
        TWorkedCase{"Const8To32IgnoringOwnAlpha", weRawBlock, 1, 4, kIndex5, 64, -1, false, true, {125, 190, 64, 3}}),
    [](const testing::TestParamInfo<TWorkedCase>& i) { return std::string(i.param.Name); });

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
                                             img.RowBytes, 2, 1, nullptr, 0, 0, 0, &alpha, nullptr, cnvBpp, 4, 0, true,
                                             true, nullptr);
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
                                                       img.RowBytes, 4, 4, alpha.Scan0(), alpha.RowBytes, 4, 3, nullptr,
                                                       nullptr, 3, 3, 3, true, true, nullptr);
            }),
            "Alpha Bitmap and Image Bimtap must be same size");
  // Widths are checked before any pixel is read.
  EXPECT_EQ(AssertionText([&] {
              RastPainter->PaintScan0_AlphaBlend_24Bit(nullptr, v, cnv.Scan0(), cnv.RowBytes, 4, 4, img.Scan0(),
                                                       img.RowBytes, 5000001, 4, nullptr, 0, 0, 0, nullptr, nullptr, 3,
                                                       3, 0, true, true, nullptr);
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

enum TAlphaMode {
  amConst,
  amAlphaImage,
  amConstAndAlphaImage,
  amTransparent,
  amTransparentAndConst,
  amOwn32,
  amConst8
};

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
    const TRefBlend ref{
        k, table, img, useAlphaImage ? &alpha : nullptr, constant, transparent ? &*transparent : nullptr, plain};
    RefPaint(v, t, cnv.W, cnv.H, img.W, img.H, [&](int x, int y, int c, int r) { ref(expected, x, y, c, r); });

    const uint8_t constByte = uint8_t(constant.value_or(0));
    if (k.Mode == amOwn32)
      RastPainter->PaintScan0_AlphaBlend_32Bit(t, v, cnv.Scan0(), cnv.RowBytes, cnv.W, cnv.H, img.Scan0(), img.RowBytes,
                                               img.W, img.H, cnv.Bpp, img.Bpp, cnv.UpWard, img.UpWard, nullptr,
                                               nullptr);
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
      RastPainter->PaintScan0(nullptr, v, expected.Scan0(), expected.RowBytes, 9, 8, img.Scan0(), img.RowBytes, 7, 5, 3,
                              imgBpp, true, true, nullptr);
    RastPainter->PaintScan0_AlphaBlend_24Bit(nullptr, v, cnv.Scan0(), cnv.RowBytes, 9, 8, img.Scan0(), img.RowBytes, 7,
                                             5, nullptr, 0, 0, 0, nullptr, nullptr, 3, imgBpp, 0, true, true, &table);
    EXPECT_EQ(cnv.Bytes, expected.Bytes);
    EXPECT_NE(cnv.Bytes, TTestBlock(9, 8, 3, true, 2).Bytes);
  }
}

}  // namespace
