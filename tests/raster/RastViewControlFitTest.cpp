// Fitting views into canvases, fixed scales, zoom, pan and image transforms folded into views.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "platform/Errors.h"
#include "raster/RastViewControl.h"
#include "raster/RastViewTestSupport.h"

namespace {

// The invariants every operation leaves behind.
void ExpectConsistent(const TRastView& v) {
  EXPECT_LE(v.VMinX, v.VMaxX);
  EXPECT_LE(v.VMinY, v.VMaxY);
  EXPECT_LE(v.ZCnvMinX, v.ZCnvMaxX);
  EXPECT_LE(v.ZCnvMinY, v.ZCnvMaxY);
  // Centres are cut to whole pixels: a canvas of 0 to 399 has its centre at 199.
  EXPECT_EQ(v.ZCnvCX, (v.ZCnvMinX + v.ZCnvMaxX) / 2);
  EXPECT_EQ(v.ZCnvCY, (v.ZCnvMinY + v.ZCnvMaxY) / 2);
  // Both ends belong to the range, so 0 to 99 is 100 pixels wide.
  EXPECT_EQ(v.ZCnvW, v.ZCnvMaxX - v.ZCnvMinX + 1);
  EXPECT_EQ(v.ZCnvH, v.ZCnvMaxY - v.ZCnvMinY + 1);
  EXPECT_GE(v.ZCnvW, 1);
  EXPECT_GE(v.ZCnvH, 1);
  EXPECT_TRUE(std::isfinite(v.ScaleCanvasDivReal) && v.ScaleCanvasDivReal > 0) << v.ScaleCanvasDivReal;
}

TEST(RastViewFit, InitialView) {
  const TRastView v = Initial();
  EXPECT_EQ(v.ScaleCanvasDivReal, 1.0f);
  EXPECT_EQ(v.ViewDegree, 0.0f);
  EXPECT_EQ(v.ViewMirrorX, 0);
  EXPECT_EQ(v.ZCXY, (TPoint{400, 300}));
  EXPECT_EQ(v.ZCnvCXY, (TPoint{400, 300}));
  EXPECT_EQ(v.ZCnvWH, (TPoint{801, 601}));
  EXPECT_EQ(v.ZWH, (TPoint{801, 601}));
  // The overlays read Left = min x, Top = max y, Right = max x, Bottom = min y.
  EXPECT_EQ(v.ZMinMax, (TRect{0, 600, 800, 0}));
  EXPECT_EQ(v.VMinMax, (TRect{0, 600, 800, 0}));
  EXPECT_EQ(v.ZCnvMinMax, (TRect{0, 600, 800, 0}));
}

TEST(RastViewFit, FitsAWideWindowIntoASquareCanvas) {
  TRastView v;
  Ctl().RefreshView1(v, 0, 0, 799, 599, 0, 0, 399, 399);
  // Sizes count both ends: 400 / 800 = 0.5 across and 400 / 600 = 0.67 down. The smaller scale
  // wins, so that the whole window fits.
  EXPECT_EQ(v.ScaleCanvasDivReal, 0.5f);
  EXPECT_EQ(v.ZCXY, (TPoint{399, 299}));
  EXPECT_EQ(v.ZCnvCXY, (TPoint{199, 199}));
  // The canvas edges seen from the centres: 399 + (0 - 199) / 0.5 = 1 and 399 + (399 - 199) / 0.5
  // = 799 across, 299 - 398 = -99 and 299 + 400 = 699 down. The Z box is all that the canvas
  // shows, the V box just the window asked for.
  EXPECT_EQ((TRect{v.ZMinX, v.ZMinY, v.ZMaxX, v.ZMaxY}), (TRect{1, -99, 799, 699}));
  EXPECT_EQ(v.ZWH, (TPoint{799, 799}));
  EXPECT_EQ((TRect{v.VMinX, v.VMinY, v.VMaxX, v.VMaxY}), (TRect{0, 0, 799, 599}));
  ExpectConsistent(v);

  TRastView reversed;
  Ctl().RefreshView1(reversed, 799, 599, 0, 0, 399, 399, 0, 0);
  EXPECT_EQ(reversed, v);
  TRastView single;
  // Fractional canvas corners are brought to whole pixels: 0.4 becomes 0 and 399.2 becomes 399.
  Ctl().RefreshView1(single, 0, 0, 799, 599, 0.4f, 0.0f, 399.2f, 399.0f);
  EXPECT_EQ(single, v);
}

TEST(RastViewFit, FractionalWindowFit) {
  TRastView v;
  Ctl().RefreshView1_FloatIn(v, 0.0, 0.0, 99.0, 49.0, 0, 0, 199, 99);
  EXPECT_EQ(v.ScaleCanvasDivReal, 2.0f);
  EXPECT_EQ(v.ZCXY, (TPoint{50, 24}));  // 49.5 and 24.5 to even
  EXPECT_EQ((TRect{v.VMinX, v.VMinY, v.VMaxX, v.VMaxY}), (TRect{0, 0, 100, 50}));
  ExpectConsistent(v);
}

TEST(RastViewFit, FixedScaleKeepsTheCentreAndStoresTheScaleExactly) {
  TRastView v = Initial();
  Ctl().RefreshView4(v, 2);
  EXPECT_EQ((TRect{v.VMinX, v.VMinY, v.VMaxX, v.VMaxY}), (TRect{200, 150, 600, 450}));
  EXPECT_EQ(v.ZCXY, (TPoint{400, 300}));
  // Counting both ends, the fit gives the smaller of 801 / 401 and 601 / 301, so the scale asked
  // for has to replace the fitted one.
  EXPECT_EQ(v.ScaleCanvasDivReal, 2.0f);  // the fit alone gives about 1.9967

  Ctl().RefreshView4(v, 1.0 / 3.0);
  EXPECT_EQ(v.ScaleCanvasDivReal, static_cast<float>(1.0 / 3.0));  // single precision, nothing more
  ExpectConsistent(v);
}

TEST(RastViewFit, ScalesThatCannotBeUsedChangeNothing) {
  for (double s :
       {0.0, 1e-9, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    TRastView v = Initial();
    Ctl().RefreshView4(v, s);
    EXPECT_EQ(v, Initial()) << s;
    Ctl().RefreshView5(v, s, 100, 100, nullptr);
    EXPECT_EQ(v, Initial()) << s;
  }
}

TEST(RastViewFit, FixedScaleOnACanvasSize) {
  TRastView v = Initial();
  const TPoint c{10, 10};
  Ctl().RefreshView5(v, 2, 100, 50, &c);
  // At scale 2 the canvas shows 50 by 25 units, that is 25 and 12.5 on each side of (10, 10).
  EXPECT_EQ((TRect{v.VMinX, v.VMinY, v.VMaxX, v.VMaxY}), (TRect{-15, -2, 35, 22}));  // -2.5 and 22.5 to even
  EXPECT_EQ((TRect{v.ZCnvMinX, v.ZCnvMinY, v.ZCnvMaxX, v.ZCnvMaxY}), (TRect{0, 0, 99, 49}));
  EXPECT_EQ(v.ScaleCanvasDivReal, 2.0f);

  TRastView other;
  Ctl().RefreshView1(other, 0, 0, 9, 9, 0, 0, 99, 49);
  Ctl().RefreshView6(other, v);
  EXPECT_EQ(other.ScaleCanvasDivReal, 2.0f);
  EXPECT_EQ(other.ZCXY, v.ZCXY);
  Ctl().RefreshView6(other, other);  // its own reference
  ExpectConsistent(other);
}

TEST(RastViewFit, ViewAtKeepsTheVisibleSize) {
  TRastView v = Initial();
  // A width of 800 set by hand differs from the 801 that counting 0 to 800 gives. It must survive
  // the move, so ViewAt may not recount it from the new limits.
  v.ZW = 800;
  Ctl().ViewAt(v, TPoint{1000, -40});
  EXPECT_EQ(v.ZMaxX - v.ZMinX, 800);
  EXPECT_EQ(v.ZW, 800);
  EXPECT_EQ(v.ZCXY, (TPoint{1000, -40}));
  EXPECT_EQ((TRect{v.VMinX, v.VMinY, v.VMaxX, v.VMaxY}), (TRect{v.ZMinX, v.ZMinY, v.ZMaxX, v.ZMaxY}));
}

TEST(RastViewFit, PansByAShareOfTheVisibleWindow) {
  TRastView v = Initial();
  Ctl().ViewLeft(v, 0.25);
  // A quarter of the 801 visible units is 200.25, a step of 200 from 400. Each later centre starts
  // from the one before, and the vertical steps take their share of 601.
  EXPECT_EQ(v.ZCXY, (TPoint{200, 300}));  // 200.25
  Ctl().ViewRight(v, 0.5);
  EXPECT_EQ(v.ZCXY, (TPoint{600, 300}));  // 400.5 to even
  Ctl().ViewDown(v, 0.1);
  EXPECT_EQ(v.ZCXY, (TPoint{600, 360}));  // 60.1
  Ctl().ViewUp(v, 0.2);
  EXPECT_EQ(v.ZCXY, (TPoint{600, 240}));
}

TEST(RastViewFit, LimitClampsTheCentreWhateverTheCornerOrder) {
  for (bool reversed : {false, true}) {
    TRastView v = Initial();
    Ctl().ViewAt(v, TPoint{150, -20});
    if (reversed)
      Ctl().ViewLimit(v, 100, 100, 0, 0);
    else
      Ctl().ViewLimit(v, 0, 0, 100, 100);
    // X is cut from 150 to 100 and Y raised from -20 to 0. Just the centre is limited, so the
    // visible window may still reach beyond the corners.
    EXPECT_EQ(v.ZCXY, (TPoint{100, 0})) << reversed;
    EXPECT_EQ(v.ZWH, (TPoint{801, 601}));
  }
}

TEST(RastViewFit, ZoomInMagnifiesAboutTheCentre) {
  TRastView v = Initial();
  Ctl().ViewZoomIn(v);
  // 800 / 1.2 and 600 / 1.2 leave 333.3 and 250 on each side of the centre.
  EXPECT_EQ((TRect{v.VMinX, v.VMinY, v.VMaxX, v.VMaxY}), (TRect{67, 50, 733, 550}));
  EXPECT_EQ(v.ZCXY, (TPoint{400, 300}));
  // The fit to whole units gives 601 / 501 = 1.1996 and not exactly 1.2, hence the tolerance.
  EXPECT_NEAR(v.ScaleCanvasDivReal, 1.2, 0.01);
  ExpectConsistent(v);
}

TEST(RastViewFit, ZoomInStopsAtAFewUnitsButZoomOutDoesNot) {
  TRastView v = Initial();
  Ctl().RefreshView2(v, 0, 0, 1, 1);
  // The test needs a view already too small to zoom into; two units fitted to 601 pixels show
  // fewer than five across.
  ASSERT_LT(v.ZW, 5);
  const TRastView before = v;
  Ctl().ViewZoomIn(v);
  EXPECT_EQ(v, before);
  Ctl().ViewZoomOut(v);  // the deep zoom can be undone
  EXPECT_LT(v.ScaleCanvasDivReal, before.ScaleCanvasDivReal);
  EXPECT_GT(v.ZW, before.ZW);
  ExpectConsistent(v);
}

TEST(RastViewFit, EndlessZoomOutNeverBreaksTheView) {
  TRastView v = Initial();
  // One zoom in changes the scale by about 1.2. Two hundred unchecked steps of that size would
  // multiply to about 7e15, far outside 32 bit coordinates, so the view has to stop growing
  // without raising.
  for (int i = 0; i < 200; ++i) ASSERT_NO_THROW(Ctl().ViewZoomOut(v)) << i;
  ExpectConsistent(v);
  TRastView w = Initial();
  for (int i = 0; i < 200; ++i) ASSERT_NO_THROW(Ctl().ViewZoomIn(w)) << i;
  ExpectConsistent(w);
  EXPECT_GE(w.ZW, 1);
}

TEST(RastViewFit, OverflowLeavesTheViewAsItWas) {
  TRastView v = Initial();
  const TRastView before = v;
  // The distance between the corners is 2 to the power 32 less one, too much for 32 bits. The
  // error must come before any field is stored, or the view would be left half changed.
  EXPECT_THROW(Ctl().RefreshView3(v, std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max(), 10),
               EIntOverflow);
  EXPECT_EQ(v, before);
  // The centre itself fits, but the right edge 400 units further on does not.
  EXPECT_THROW(Ctl().ViewAt(v, TPoint{std::numeric_limits<int32_t>::max(), 0}), EIntOverflow);
  EXPECT_EQ(v, before);
}

TEST(RastViewFit, TransformsAndTheirMerge) {
  TImageTransform t;
  Ctl().InitialTransform(t);
  EXPECT_FALSE(Ctl().HasTransformData(t));
  const TRastView v = Initial();
  EXPECT_EQ(Ctl().Merge_TRastView_TImageTransForm0(t, v), v);

  Ctl().SetTransform1(t, 0, 2, 0, false, 0, 0, 7, 8);
  EXPECT_EQ(t.ImgScaleX, 1.0f);            // a zero scale is stored as 1
  EXPECT_TRUE(Ctl().HasTransformData(t));  // scaling alone counts here
  Ctl().SetTransform2(t, 3, 4);
  EXPECT_EQ(t.ImgRotMrCX, 3);
  EXPECT_EQ(t.ImgRotMrCY, 4);
  Ctl().SetTransform1(t, 1, 1, 0, true, 0, 0, 0, 0);
  EXPECT_EQ(t.ImgMirrorX, -1);
}

TEST(RastViewFit, MergedViewShowsTheShiftedAndScaledImage) {
  const TRastView v = Initial();
  for (double scale : {1.0, 2.0}) {
    TImageTransform t;
    Ctl().SetTransform1(t, scale, scale, 0, false, 10, -6, 0, 0);
    const TRastView m = Ctl().Merge_TRastView_TImageTransForm0(t, v);
    for (int32_t y = 0; y < 300; y += 37) {
      for (int32_t x = 0; x < 400; x += 41) {
        // The two-step mapping is the reference for the merged one. At scale 2, image point (41,
        // 37) lies at real (2 * 41 + 10, 2 * 37 - 6) = (92, 68), and the initial view shows it at
        // the same canvas point.
        const TPoint want = Ctl().ImageToCanvasXY(t, v, x, y);
        const TPoint got = Ctl().RealToCanvasXY(m, x, y);
        // The merged view keeps its centre in whole units, and half a unit off is already a full
        // pixel at scale 2.
        ASSERT_LE(std::abs(got.X - want.X), 2) << scale << ": " << x << "," << y;
        ASSERT_LE(std::abs(got.Y - want.Y), 2) << scale << ": " << x << "," << y;
      }
    }
  }
}

TEST(RastViewFit, RandomOperationsKeepTheInvariants) {
  // The fixed seed repeats the run with the same standard library; another library may draw other
  // numbers from the distributions.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int32_t> coord(-5000, 5000), size(1, 2000), pick(0, 9);
  std::uniform_real_distribution<double> ratio(0.05, 0.9), scale(0.05, 8);
  TRastView v = Initial();
  for (int i = 0; i < 3000; ++i) {
    switch (pick(rng)) {
      case 0: Ctl().RefreshView1(v, coord(rng), coord(rng), coord(rng), coord(rng), 0, 0, size(rng), size(rng)); break;
      case 1: Ctl().RefreshView2(v, coord(rng), coord(rng), coord(rng), coord(rng)); break;
      case 2: Ctl().RefreshView3(v, size(rng), size(rng), 0, 0); break;
      case 3: Ctl().RefreshView4(v, scale(rng)); break;
      case 4: Ctl().ViewAt(v, TPoint{coord(rng), coord(rng)}); break;
      case 5:
        Ctl().ViewLeft(v, ratio(rng));
        Ctl().ViewDown(v, ratio(rng));
        break;
      case 6: Ctl().ViewZoomIn(v); break;
      case 7: Ctl().ViewZoomOut(v); break;
      case 8: Ctl().ViewLimit(v, coord(rng), coord(rng), coord(rng), coord(rng)); break;
      default: {
        const TPoint c{coord(rng), coord(rng)};
        Ctl().RefreshView5(v, scale(rng), size(rng), size(rng), &c);
      }
    }
    ExpectConsistent(v);
    // The EXPECT lines do not stop the loop, so the first bad step ends it here and its number is
    // reported.
    if (testing::Test::HasFailure()) FAIL() << "after step " << i;
  }
}

}  // namespace
