// The nearest-neighbour kernels against the per-pixel reference, in every view case, for every image
// and canvas format; rounding at half-way columns; the integer-scale painter.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "raster/RastPaint.h"
#include "raster/RastPaintReference.h"
#include "raster/RastViewControl.h"

using namespace painttest;

namespace {

// The kind picks both the painter call in Paint and the expected result in ExpectedPixel, so a new
// kind needs a branch in each.
enum TFamilyKind { fkCopy, fkTable, fkBits };

struct TFamily {
  const char* Name;
  TFamilyKind Kind;
  int ImgBpp;  // 0: 1 bit
  int CnvBpp;  // 0: 1 bit
  bool CnvUpWard;
};

// Where two canvases first differ, as "canvas row y, byte x"; empty when they are equal.
std::string FirstDifference(TTestBlock& a, TTestBlock& b) {
  // Whole rows are compared, padding included, so a kernel that writes past the last pixel of a
  // row is caught. Both blocks must have the same height and row size; only a's are read.
  for (int y = 0; y < a.H; ++y)
    for (int x = 0; x < a.RowBytes; ++x)
      if (a.Row(y)[x] != b.Row(y)[x]) return "canvas row " + std::to_string(y) + ", byte " + std::to_string(x);
  return "";
}

TColorTable RandomTable(uint32_t aSeed) {
  std::mt19937 rng(aSeed);
  TColorTable t;
  // Braced initialisers run left to right, so a seed gives the same table on each run. The fourth
  // byte is random too, which shows whether a 32-bit canvas receives it.
  for (RGBQUAD& q : t) q = RGBQUAD{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
  return t;
}

// The expected canvas pixel for image pixel (c, r), family by family.
void ExpectedPixel(const TFamily& f, const TColorTable& table, TTestBlock& img, TTestBlock& cnv, int x, int y, int c,
                   int r) {
  if (f.Kind == fkBits) {
    const bool bit = img.Bit(c, r);
    // A 1-bit canvas shares each byte among eight pixels, so one bit is changed and the other
    // seven are kept. For x = 10 that is byte 1 with mask 0x80 >> 2 = 0x20.
    if (f.CnvBpp == 0) {
      uint8_t& b = cnv.Row(y)[x / 8];
      const uint8_t mask = uint8_t(0x80 >> (x % 8));
      b = bit ? uint8_t(b | mask) : uint8_t(b & ~mask);
      return;
    }
    // On a 32-bit canvas a set bit ends in 0x7F and a clear bit in 0. Narrower canvases copy only
    // their first CnvBpp bytes from these arrays.
    const uint8_t fore[4] = {255, 255, 255, f.CnvBpp == 1 ? uint8_t(255) : uint8_t(0x7F)};
    const uint8_t back[4] = {0, 0, 0, 0};
    std::memcpy(cnv.Pixel(x, y), bit ? fore : back, size_t(f.CnvBpp));
    return;
  }
  // The fourth byte starts at 255, which is what a 24-bit image leaves on a 32-bit canvas. A
  // 32-bit image or a table entry overwrites it.
  uint8_t px[4] = {0, 0, 0, 255};
  if (f.ImgBpp == 1) {
    // An 8-bit image goes through the table even for an 8-bit canvas, which then gets the entry's
    // blue byte. With a grey table that byte equals the index, so the index seems to be kept.
    const RGBQUAD& e = table[*img.Pixel(c, r)];
    px[0] = e.rgbBlue, px[1] = e.rgbGreen, px[2] = e.rgbRed, px[3] = e.rgbReserved;
  } else {
    std::memcpy(px, img.Pixel(c, r), size_t(f.ImgBpp));
  }
  std::memcpy(cnv.Pixel(x, y), px, size_t(f.CnvBpp));
}

void Paint(const TFamily& f, const TColorTable& table, const TImageTransform* t, const TRastView& v, TTestBlock& img,
           TTestBlock& cnv) {
  switch (f.Kind) {
    case fkCopy:
      // PaintScan0 has no table parameter and reads the painter's active one, so it must be set
      // before the call. This changes shared state; the calling test holds a TActTableKeeper to
      // put it back.
      RastPainter->Assign_ActColorTable(table);
      RastPainter->PaintScan0(t, v, cnv.Scan0(), cnv.RowBytes, cnv.W, cnv.H, img.Scan0(), img.RowBytes, img.W, img.H,
                              cnv.Bpp, img.Bpp, cnv.UpWard, img.UpWard, nullptr);
      break;
    case fkTable:
      RastPainter->PaintScan0_TColorTable(t, v, cnv.Scan0(), cnv.RowBytes, cnv.W, cnv.H, img.Scan0(), img.RowBytes,
                                          img.W, img.H, table, cnv.Bpp, img.Bpp, cnv.UpWard, img.UpWard);
      break;
    case fkBits:
      // The canvas pixel size comes straight after the canvas height here, not near the end as in
      // the other two calls.
      RastPainter->PaintScan0_1Bit(t, v, cnv.Scan0(), cnv.RowBytes, cnv.W, cnv.H, cnv.Bpp, img.Scan0(), img.RowBytes,
                                   img.W, img.H, cnv.UpWard, img.UpWard);
      break;
  }
}

// Random views: any angle, mirror, zoom and centre, half of them with a transform.
std::vector<TViewCaseDef> RandomViewCases(uint32_t aSeed, int aCount) {
  std::mt19937 rng(aSeed);
  std::uniform_real_distribution<double> deg(0, 360), zoom(0.3, 4), tscale(0.5, 2);
  std::uniform_int_distribution<int> shift(-5, 5), centre(0, 12), coin(0, 1);
  std::vector<TViewCaseDef> v;
  for (int i = 0; i < aCount; ++i) {
    TViewCaseDef d{"Random"};
    // Half the views take a free angle and the rest exactly 0 or 90. A random angle would
    // practically never be 0, so unturned views would otherwise be missing.
    d.Degree = coin(rng) ? deg(rng) : 90.0 * coin(rng);
    d.Mirror = coin(rng);
    d.Scale = zoom(rng);
    if (coin(rng)) {
      d.HasTransform = true;
      d.Transform = Transform(tscale(rng), tscale(rng), coin(rng) ? deg(rng) : 0, coin(rng), shift(rng), shift(rng),
                              centre(rng), centre(rng));
    }
    v.push_back(d);
  }
  return v;
}

class RastPaintKernels : public testing::TestWithParam<TFamily> {};

// Transforms are painted as such (not merged), so all four view cases run.
TEST_P(RastPaintKernels, EveryViewCaseMatchesTheReference) {
  const TFamily f = GetParam();
  // Both guards must be named objects: a temporary would restore the old state at once, before the
  // first case is painted.
  const TMergeFlag noMerge(false);
  const TActTableKeeper keepTable;
  const TColorTable table = RandomTable(7);
  std::vector<TViewCaseDef> cases = ViewCases();
  // The 15 fixed cases and these 40 make 55 views for each family.
  const std::vector<TViewCaseDef> randoms = RandomViewCases(11, 40);
  cases.insert(cases.end(), randoms.begin(), randoms.end());
  int index = 0;
  for (const TViewCaseDef& d : cases) {
    // The index goes up inside the trace text, so the case reported as #0 uses seeds 101 and 201.
    SCOPED_TRACE(std::string(d.Name) + " #" + std::to_string(index++));
    TTestBlock img(13, 9, f.ImgBpp, true, 100 + index);
    TTestBlock cnv(23, 17, f.CnvBpp, f.CnvUpWard, 200 + index);
    // The copy is taken before painting, so pixels outside the view and the row padding must also
    // come through unchanged.
    TTestBlock expected = cnv;
    const TRastView v = MakeView(d, img.W, img.H, cnv.W, cnv.H);
    const TImageTransform* t = d.HasTransform ? &d.Transform : nullptr;
    RefPaint(v, t, cnv.W, cnv.H, img.W, img.H,
             [&](int x, int y, int c, int r) { ExpectedPixel(f, table, img, expected, x, y, c, r); });
    Paint(f, table, t, v, img, cnv);
    // Stops at the first view that differs, with its name and number in the trace.
    ASSERT_EQ(FirstDifference(cnv, expected), "");
  }
}

// The image block is built upward in each case, so a family with false for the canvas also makes
// the kernel reverse the row order in memory.
INSTANTIATE_TEST_SUITE_P(
    Families, RastPaintKernels,
    testing::Values(TFamily{"Copy8To8", fkCopy, 1, 1, true}, TFamily{"Copy8To24", fkCopy, 1, 3, false},
                    TFamily{"Copy8To32", fkCopy, 1, 4, true}, TFamily{"Copy24To24", fkCopy, 3, 3, true},
                    TFamily{"Copy24To24TopDown", fkCopy, 3, 3, false}, TFamily{"Copy24To32", fkCopy, 3, 4, true},
                    TFamily{"Copy32To24", fkCopy, 4, 3, false}, TFamily{"Copy32To32", fkCopy, 4, 4, true},
                    TFamily{"Table8To24", fkTable, 1, 3, true}, TFamily{"Table8To32", fkTable, 1, 4, false},
                    TFamily{"Bits1To1", fkBits, 0, 0, true}, TFamily{"Bits1To8", fkBits, 0, 1, false},
                    TFamily{"Bits1To24", fkBits, 0, 3, true}, TFamily{"Bits1To32", fkBits, 0, 4, true}),
    [](const testing::TestParamInfo<TFamily>& i) { return std::string(i.param.Name); });

TEST(RastPaintKernels, MergedTransformPaintsThroughTheMergedView) {
  // The default: the transform is folded into the view, so a turned transform on an unturned view is
  // painted by the rotated-view case.
  ASSERT_TRUE(RastPainter->Merge_View_Transform());
  const TFamily f{"Copy24To24", fkCopy, 3, 3, true};
  TTestBlock img(13, 9, 3, true, 1), cnv(23, 17, 3, true, 2);
  TTestBlock expected = cnv;
  const TImageTransform t = Transform(1, 1, 90, false, 2, 1, 6, 4);
  const TRastView v = MakeView(TViewCaseDef{"Fit"}, img.W, img.H, cnv.W, cnv.H);
  // The reference is given the merged view and no transform. Passing the transform as well would
  // apply it twice.
  const TRastView merged = RastViewControler->Merge_TRastView_TImageTransForm0(t, v);
  ASSERT_FALSE(merged.ViewDegree == 0.0f);
  RefPaint(merged, nullptr, cnv.W, cnv.H, img.W, img.H,
           [&](int x, int y, int c, int r) { ExpectedPixel(f, TColorTable{}, img, expected, x, y, c, r); });
  RastPainter->PaintScan0(&t, v, cnv.Scan0(), cnv.RowBytes, cnv.W, cnv.H, img.Scan0(), img.RowBytes, img.W, img.H, 3, 3,
                          true, true, nullptr);
  EXPECT_EQ(FirstDifference(cnv, expected), "");
  // A block built again from seed 2 has the canvas's starting bytes, so this proves that something
  // was painted; two untouched canvases would also be equal.
  EXPECT_NE(cnv.Bytes, TTestBlock(23, 17, 3, true, 2).Bytes);
}

// A view that maps canvas column x to real x / 2: canvas 5 is 2.5 and canvas 7 is 3.5.
TRastView HalfView() {
  TRastView v;
  RastViewControler->InitialView(v);
  // Both centres are 0, so real = 0 + (x - 0) / 2. The canvas window runs to 15, which lets all 16
  // columns take part.
  v.ScaleCanvasDivReal = 2;
  v.ZCX = v.ZCY = 0;
  v.ZCnvCX = v.ZCnvCY = 0;
  v.ZCnvMinX = v.ZCnvMinY = 0;
  v.ZCnvMaxX = v.ZCnvMaxY = 15;
  return v;
}

TEST(RastPaintKernels, HalfWayColumnsRoundToEven) {
  TTestBlock img(8, 1, 3, true, 0), cnv(16, 1, 3, true, 0);
  // Column c holds 10 * c, so a painted value names the column it came from. The highest is 70,
  // well clear of the 0xEE background.
  for (int c = 0; c < 8; ++c) std::memset(img.Pixel(c, 0), 10 * c, 3);
  std::fill(cnv.Bytes.begin(), cnv.Bytes.end(), 0xEE);
  RastPainter->PaintScan0(nullptr, HalfView(), cnv.Scan0(), cnv.RowBytes, cnv.W, cnv.H, img.Scan0(), img.RowBytes,
                          img.W, img.H, 3, 3, true, true, nullptr);
  EXPECT_EQ(*cnv.Pixel(5, 0), 20);  // 2.5 -> 2
  EXPECT_EQ(*cnv.Pixel(7, 0), 40);  // 3.5 -> 4
  // 14 / 2 is 7, the last column. The next canvas column gives 7.5, which rounds to 8 and has no
  // image pixel.
  EXPECT_EQ(*cnv.Pixel(14, 0), 70);
  EXPECT_EQ(*cnv.Pixel(15, 0), 0xEE);  // beyond the image's last column
}

TEST(RastPaintKernels, UnturnedViewAtScaleOneShowsPixelForPixel) {
  // The image is stored bottom row first and the canvas top row first, so equal picture rows lie
  // at opposite ends of the two buffers.
  TTestBlock img(6, 5, 4, true, 3), cnv(6, 5, 4, false, 4);
  TRastView v;
  RastViewControler->InitialView(v);
  RastViewControler->RefreshView1(v, 0, 0, 5, 4, 0, 0, 5, 4);
  ASSERT_EQ(v.ScaleCanvasDivReal, 1.0f);
  RastPainter->PaintScan0(nullptr, v, cnv.Scan0(), cnv.RowBytes, cnv.W, cnv.H, img.Scan0(), img.RowBytes, img.W, img.H,
                          4, 4, false, true, nullptr);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(std::memcmp(cnv.Pixel(x, y), img.Pixel(x, y), 4), 0) << x << "," << y;
}

TEST(RastPaintKernels, OnePixelWideCanvasAndImageArePainted) {
  TTestBlock img(1, 7, 3, true, 5), cnv(1, 7, 3, true, 6);
  TRastView v;
  RastViewControler->InitialView(v);
  // The range 0 to 0 holds one pixel although its ends differ by zero, so the view must stay
  // usable when an extent works out as 0.
  RastViewControler->RefreshView1(v, 0, 0, 0, 6, 0, 0, 0, 6);
  RastPainter->PaintScan0(nullptr, v, cnv.Scan0(), cnv.RowBytes, cnv.W, cnv.H, img.Scan0(), img.RowBytes, img.W, img.H,
                          3, 3, true, true, nullptr);
  for (int y = 0; y < 7; ++y) EXPECT_EQ(std::memcmp(cnv.Pixel(0, y), img.Pixel(0, y), 3), 0) << y;
}

TEST(RastPaintKernels, CanvasRectangleOfASingleRowIsNotEmpty) {
  TRastView v;
  RastViewControler->InitialView(v);
  RastViewControler->RefreshView1(v, 0, 0, 9, 0, 0, 0, 9, 0);
  int32_t minX, minY, maxX, maxY;
  // The bounds are inclusive: minY = maxY = 0 means one row. A size of 0, as in the last call, is
  // what makes the rectangle empty.
  ASSERT_TRUE(RastPainter->GetPaintCanvasRect(v, 10, 1, 10, 1, minX, minY, maxX, maxY));
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxY, 0);
  EXPECT_FALSE(RastPainter->GetPaintCanvasRect(v, 10, 1, 0, 1, minX, minY, maxX, maxY));
}

TEST(RastPaintKernels, BadBlocksPaintNothing) {
  TTestBlock img(6, 5, 3, true, 7), cnv(6, 5, 3, true, 8);
  const std::vector<uint8_t> before = cnv.Bytes;
  TRastView v = MakeView(TViewCaseDef{"Fit"}, 6, 5, 6, 5);
  // Each call spoils one argument of an otherwise valid paint. The canvas is compared once, after
  // the last call.
  auto paint = [&](const TRastView& view, int cnvRowBytes, int imgBpp, int cnvBpp) {
    RastPainter->PaintScan0(nullptr, view, cnv.Scan0(), cnvRowBytes, cnv.W, cnv.H, img.Scan0(), img.RowBytes, img.W,
                            img.H, cnvBpp, imgBpp, true, true, nullptr);
  };
  // A row needs 6 * 3 = 18 bytes and is padded to 20, so 16 is too short.
  paint(v, cnv.RowBytes - 4, 3, 3);  // a stride shorter than a row
  paint(v, cnv.RowBytes, 0, 3);
  paint(v, cnv.RowBytes, 3, 5);
  TRastView zero = v;
  // The mapping divides by this scale, so zero has to be refused before any pixel is worked out.
  zero.ScaleCanvasDivReal = 0;
  paint(zero, cnv.RowBytes, 3, 3);
  RastPainter->PaintScan0(nullptr, v, nullptr, cnv.RowBytes, cnv.W, cnv.H, img.Scan0(), img.RowBytes, img.W, img.H, 3,
                          3, true, true, nullptr);
  EXPECT_EQ(cnv.Bytes, before);
}

// ---- Integer-scale painter ----

struct TScaleCase {
  const char* Name;
  // A positive scale repeats pixels, a negative one skips them, and 0 lets the painter choose from
  // the sizes.
  int Scale;
  int ImgW, ImgH, CnvW, CnvH;
  int Repeat, Step;  // image steps: 1 after every Repeat canvas pixels, Step at a time
};

class RastPaintScale : public testing::TestWithParam<TScaleCase> {};

TEST_P(RastPaintScale, RepeatsOrSkipsWholePixels) {
  const TScaleCase& k = GetParam();
  TTestBlock img(k.ImgW, k.ImgH, 3, true, 9), cnv(k.CnvW, k.CnvH, 3, true, 10);
  std::fill(cnv.Bytes.begin(), cnv.Bytes.end(), 0);
  for (int y = 0; y < img.H; ++y)
    for (int x = 0; x < img.W; ++x) {
      uint8_t* p = img.Pixel(x, y);
      // Each pixel stores its own column and row, which fit a byte because no image is wider or
      // higher than 60. The 1 marks a painted pixel, even for image pixel (0, 0).
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 1;  // never the canvas's 0, 0, 0
    }
  // Not initialised here: the painter fills it, and the test reads from it where the image was
  // placed.
  TRastView got;
  RastPainter->PaintScan0_Scale(k.Scale, got, cnv.Scan0(), cnv.RowBytes, cnv.W, cnv.H, img.Scan0(), img.RowBytes, img.W,
                                img.H, 3, 3, true, true, nullptr);
  // The returned view: the painted image range on the painted canvas range.
  const int imgX0 = got.VMinX, imgY0 = got.VMinY, cnvX0 = got.ZCnvMinX, cnvY0 = got.ZCnvMinY;
  // An empty canvas range would put all pixels outside, and the loop would then accept a blank
  // canvas.
  ASSERT_LE(cnvX0, got.ZCnvMaxX);
  for (int y = 0; y < cnv.H; ++y)
    for (int x = 0; x < cnv.W; ++x) {
      const uint8_t* p = cnv.Pixel(x, y);
      const bool inside = x >= cnvX0 && x <= got.ZCnvMaxX && y >= cnvY0 && y <= got.ZCnvMaxY;
      if (!inside) {
        EXPECT_EQ(p[2], 0) << x << "," << y;
        continue;
      }
      // The integer division comes first, so a group of Repeat canvas pixels shares one image
      // pixel. Offset 7 gives 7 / 3 * 1 = 2 at zoom 3, and 7 / 1 * 3 = 21 when every third pixel
      // is taken.
      const int c = imgX0 + (x - cnvX0) / k.Repeat * k.Step, r = imgY0 + (y - cnvY0) / k.Repeat * k.Step;
      if (c > got.VMaxX || r > got.VMaxY) {  // stepped past the last image pixel
        EXPECT_EQ(p[2], 0) << x << "," << y;
        continue;
      }
      ASSERT_EQ(p[0], c) << x << "," << y;
      ASSERT_EQ(p[1], r) << x << "," << y;
    }
}

// With scale 0, 5 x 4 on 20 x 20 fits 4 times across and 5 times down, and the smaller wins. For
// 60 x 50 the ratios are 3 and 2.5, so the step is 3. The 10 x 40 image is expected at one to one
// although its 40 rows exceed the canvas.
INSTANTIATE_TEST_SUITE_P(Scales, RastPaintScale,
                         testing::Values(TScaleCase{"ZoomIn3", 3, 4, 3, 20, 20, 3, 1},
                                         TScaleCase{"ZoomOut3", -3, 30, 30, 20, 20, 1, 3},
                                         TScaleCase{"AutoZoomIn", 0, 5, 4, 20, 20, 4, 1},
                                         TScaleCase{"AutoZoomOut", 0, 60, 50, 20, 20, 1, 3},
                                         TScaleCase{"MinusOneIsOneToOne", -1, 8, 8, 20, 20, 1, 1},
                                         TScaleCase{"AutoOfNarrowTallImageIsOneToOne", 0, 10, 40, 20, 20, 1, 1}),
                         [](const testing::TestParamInfo<TScaleCase>& i) { return std::string(i.param.Name); });

}  // namespace
