// The view controller's mappings between canvas, real and image coordinates.
#include "raster/RastViewControl.h"
#include "raster/RastViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "math2d/M2dManage.h"
#include "platform/Errors.h"

namespace {

// The view of the worked example: real 0..799 x 0..599 fitted into a 400 x 400 canvas (scale 0.5,
// real centre (399, 299), canvas centre (199, 199)).
TRastView HalfScale() {
  TRastView v;
  Ctl().RefreshView1(v, 0, 0, 799, 599, 0, 0, 399, 399);
  return v;
}

TImageTransform Transform(double aScale, double aDegree, bool aMirror, int32_t aShiftX, int32_t aShiftY,
                          int32_t aCX = 0, int32_t aCY = 0) {
  TImageTransform t;
  Ctl().SetTransform1(t, aScale, aScale, aDegree, aMirror, aShiftX, aShiftY, aCX, aCY);
  return t;
}

// The cosine and sine a caller of the Quick forms computes once per angle.
double CosOf(double aDegree) { return double(std::cos((long double)M2dManager->DegreeToRadian(aDegree))); }
// The angle becomes long double before the call, so the sine is worked out in that precision and
// narrowed once.
double SinOf(double aDegree) { return double(std::sin((long double)M2dManager->DegreeToRadian(aDegree))); }

// ---- The worked examples ----

struct TExample {
  const char* Name;
  // A function and not a value, so that the mapping runs inside the test instead of while the
  // parameter list is built.
  std::function<TPoint()> Map;
  TPoint Want;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const TExample& e, std::ostream* os) { *os << e.Name; }

class ViewExamples : public testing::TestWithParam<TExample> {};

TEST_P(ViewExamples, MapAsWorkedOut) { EXPECT_EQ(GetParam().Map(), GetParam().Want); }

// The half scale cases go through the centres: canvas 0 is real 399 + (0 - 199) / 0.5 = 1 across
// and 299 - 398 = -99 down. An image point is scaled before it is shifted, so (3, 4) at scale 2
// with shift 10 goes to (2 * 3 + 10, 2 * 4) = (16, 8). A mirror about 100 takes 30 to 2 * 100 - 30
// = 170.
INSTANTIATE_TEST_SUITE_P(
    Parts, ViewExamples,
    testing::Values(
        TExample{"InitialOriginToCanvasOrigin", [] { return Ctl().RealToCanvasXY(Initial(), 0, 0); }, {0, 0}},
        TExample{"InitialFarCornerToFarCorner", [] { return Ctl().RealToCanvasXY(Initial(), 800, 600); }, {800, 600}},
        TExample{"MirroredOriginToRightEdge",
                 [] {
                   TRastView v = Initial();
                   // The mirror is about the canvas centre 400, so x = 0 goes to 2 * 400 - 0 =
                   // 800.
                   v.ViewMirrorX = -1;
                   return Ctl().RealToCanvasXY(v, 0, 0);
                 },
                 {800, 0}},
        TExample{"Turned90RightOfCentreGoesBelow",
                 [] {
                   TRastView v = Initial();
                   // With y growing downwards a positive turn is clockwise: 100 to the right of
                   // (400, 300) becomes 100 below it.
                   v.ViewDegree = 90;
                   return Ctl().RealToCanvasXY(v, 500, 300);
                 },
                 {400, 400}},
        TExample{"HalfScaleCanvasOriginToReal", [] { return Ctl().CanvasToRealXY(HalfScale(), 0, 0); }, {1, -99}},
        TExample{"HalfScaleCanvasDeltaToReal", [] { return Ctl().CanvasToRealDXY(HalfScale(), -3, 0); }, {-6, 0}},
        TExample{"ImageScaledAndShiftedToReal",
                 [] { return Ctl().ImageToRealXY(Transform(2, 0, false, 10, 0), 3, 4); },
                 {16, 8}},
        TExample{"RealBackToImage", [] { return Ctl().RealToImageXY(Transform(2, 0, false, 10, 0), 16, 8); }, {3, 4}},
        TExample{"ImageMirroredAbout100",
                 [] { return Ctl().ImageToRealXY(Transform(1, 0, true, 0, 0, 100, 0), 30, 0); },
                 {170, 0}}),
    [](const testing::TestParamInfo<TExample>& i) { return std::string(i.param.Name); });

TEST(RastViewControl, SizesRoundHalvesToEven) {
  const TRastView v = HalfScale();
  ASSERT_FLOAT_EQ(v.ScaleCanvasDivReal, 0.5f);
  EXPECT_EQ(Ctl().RealToCanvasSize(v, 3), 2);  // 1.5
  EXPECT_EQ(Ctl().RealToCanvasSize(v, 5), 2);  // 2.5
  EXPECT_EQ(Ctl().CanvasToRealSize(v, 3), 6);
  EXPECT_EQ(Ctl().RealToCanvasSizeA(v, 4.6), 2);  // 5 -> 2.5 -> 2
  EXPECT_DOUBLE_EQ(Ctl().CanvasToRealSize_TFloat(v, 3), 6.0);
  EXPECT_EQ(Ctl().CanvasToRealDXY(v, 0, -1), (TPoint{0, -2}));
}

// ---- Round trips for every rotation and mirror case ----

struct TTurnCase {
  const char* Name;
  float ViewDegree;
  bool ViewMirror;
  float ImgDegree;
  bool ImgMirror;
};

void PrintTo(const TTurnCase& c, std::ostream* os) { *os << c.Name; }

class ViewRoundTrip : public testing::TestWithParam<TTurnCase> {
 protected:
  // A view of the given turn on a 640 x 480 canvas at aScale canvas pixels per real unit.
  TRastView View(double aScale) {
    TRastView v;
    Ctl().RefreshView5(v, aScale, 640, 480, nullptr);
    // Turn and mirror are written straight into the finished view and no refresh follows, so scale
    // and centres stay as fitted. The mirror is held as -1 for on and 0 for off.
    v.ViewDegree = GetParam().ViewDegree;
    v.ViewMirrorX = GetParam().ViewMirror ? -1 : 0;
    return v;
  }
  TImageTransform Img(double aScale) {
    return Transform(aScale, GetParam().ImgDegree, GetParam().ImgMirror, 37, -12, 150, 90);
  }
};

TEST_P(ViewRoundTrip, RealToCanvasToRealWithinOneUnit) {
  // At 2.5 canvas pixels per real unit, rounding to a pixel loses at most half a pixel on each
  // axis, or 0.2 units, so the way back can miss by one unit at most.
  const TRastView v = View(2.5);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> x(-50, 300), y(-50, 250);
  for (int i = 0; i < 500; ++i) {
    const TPoint p{x(rng), y(rng)};
    const TPoint c = Ctl().RealToCanvasXY(v, p.X, p.Y);
    const TPoint q = Ctl().CanvasToRealXY(v, c.X, c.Y);
    ASSERT_LE(std::abs(q.X - p.X), 1) << p.X << "," << p.Y;
    ASSERT_LE(std::abs(q.Y - p.Y), 1) << p.X << "," << p.Y;
  }
}

TEST_P(ViewRoundTrip, CanvasToImageToCanvasWithinOneUnit) {
  // Canvas pixels per image pixel 0.5 * 2 = 1: an image pixel is no coarser than a canvas pixel.
  const TRastView v = View(0.5);
  const TImageTransform t = Img(2);
  for (int32_t cy = 0; cy < 480; cy += 7) {
    for (int32_t cx = 0; cx < 640; cx += 11) {
      const TPoint i = Ctl().CanvasToImageXY(v, t, cx, cy);
      const TPoint c = Ctl().ImageToCanvasXY(t, v, i.X, i.Y);
      ASSERT_LE(std::abs(c.X - cx), 1) << cx << "," << cy;
      ASSERT_LE(std::abs(c.Y - cy), 1) << cx << "," << cy;
    }
  }
}

TEST_P(ViewRoundTrip, QuickFormsEqualPlainForms) {
  const TRastView v = View(1.5);
  const TImageTransform t = Img(1.25);
  const double dv = v.ViewDegree, di = t.ImgZRotateDegree;
  // A mirror about c takes x to 2 * c - x, so twice the centre can be worked out once for all
  // points. This canvas has its centre at 319, which gives 638.
  const int32_t twoViewCX = 2 * v.ZCnvCX, twoCX = 2 * t.ImgRotMrCX;
  for (int32_t y = -20; y < 300; y += 13) {
    for (int32_t x = -20; x < 400; x += 17) {
      ASSERT_EQ(Ctl().RealToCanvasXY_Quick(v, x, y, twoViewCX, CosOf(dv), SinOf(dv)), Ctl().RealToCanvasXY(v, x, y));
      // The way back takes the cosine and sine of the negated angle; those of the angle itself
      // would turn the point a second time instead of undoing the turn.
      ASSERT_EQ(Ctl().CanvasToRealXY_Quick(v, x, y, twoViewCX, CosOf(-dv), SinOf(-dv)), Ctl().CanvasToRealXY(v, x, y));
      ASSERT_EQ(Ctl().ImageToCanvasXY_Quick(t, v, x, y, twoCX, CosOf(di), SinOf(di), twoViewCX, CosOf(dv), SinOf(dv)),
                Ctl().ImageToCanvasXY(t, v, x, y));
      // Both angles are negated, but the arguments stay image first and view second, although the
      // view is the first to be undone.
      ASSERT_EQ(
          Ctl().CanvasToImageXY_Quick(v, t, x, y, twoCX, CosOf(-di), SinOf(-di), twoViewCX, CosOf(-dv), SinOf(-dv)),
          Ctl().CanvasToImageXY(v, t, x, y));
    }
  }
}

TEST_P(ViewRoundTrip, ImageToRealToImageIsExactAtScaleOne) {
  const TImageTransform t = Img(1);
  // Multiples of 90 degrees take whole numbers to whole numbers at scale 1, so nothing is lost in
  // rounding. At 17 or 45 degrees both directions round, hence the looser bound.
  const bool rightAngle = std::fmod(GetParam().ImgDegree, 90.0f) == 0;
  for (int32_t y = -5; y < 60; y += 3) {
    for (int32_t x = -5; x < 80; x += 3) {
      const TPoint r = Ctl().ImageToRealXY(t, x, y);
      const TPoint i = Ctl().RealToImageXY(t, r.X, r.Y);
      if (rightAngle) {
        ASSERT_EQ(i, (TPoint{x, y}));
      } else {
        ASSERT_LE(std::abs(i.X - x) + std::abs(i.Y - y), 2);
      }
    }
  }
}

TEST_P(ViewRoundTrip, ZeroCanvasDeltaIsZeroImageDelta) {
  const TRastView v = View(0.75);
  const TImageTransform t = Img(3);
  // Shift and centre must drop out of a delta; mapping (0, 0) as a point would bring them in.
  EXPECT_EQ(Ctl().CanvasToImageDXY(v, &t, 0, 0), (TPoint{0, 0}));
  EXPECT_EQ(Ctl().CanvasToImageDXY(v, nullptr, 0, 0), (TPoint{0, 0}));
  // A delta maps like the difference of two mapped points.
  const TPoint a = Ctl().CanvasToImageXY(v, t, 300, 200), b = Ctl().CanvasToImageXY(v, t, 390, 260);
  const TPoint d = Ctl().CanvasToImageDXY(v, &t, 90, 60);
  // The points a and b are each rounded, so their difference can be up to one off the exact delta,
  // which is itself rounded just once.
  EXPECT_LE(std::abs(d.X - (b.X - a.X)), 1);
  EXPECT_LE(std::abs(d.Y - (b.Y - a.Y)), 1);
}

TEST_P(ViewRoundTrip, CanvasBoxHoldsEveryMappedCorner) {
  const TRastView v = View(1.5);
  const TImageTransform t = Img(1.25);
  int32_t minX, minY, maxX, maxY;
  Ctl().ImageToCanvasMinMax(t, v, 10, 20, 110, 70, minX, minY, maxX, maxY);
  // After a turn any corner can be the outermost, so all four are held against the box.
  for (const TPoint& p : {TPoint{10, 20}, TPoint{110, 20}, TPoint{110, 70}, TPoint{10, 70}}) {
    const TPoint c = Ctl().ImageToCanvasXY(t, v, p.X, p.Y);
    EXPECT_TRUE(c.X >= minX && c.X <= maxX && c.Y >= minY && c.Y <= maxY) << c.X << "," << c.Y;
  }
  TRect r;
  Ctl().RealToCanvasMinMax(v, TRect{0, 0, 100, 50}, r);
  // Top is the smaller y here, unlike in the ZMinMax and VMinMax rectangles of a view, where Top
  // holds the largest y.
  EXPECT_LE(r.Left, r.Right);
  EXPECT_LE(r.Top, r.Bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, ViewRoundTrip,
    testing::Values(TTurnCase{"Plain", 0, false, 0, false}, TTurnCase{"ViewMirror", 0, true, 0, false},
                    TTurnCase{"View90", 90, false, 0, false}, TTurnCase{"View180Mirror", 180, true, 0, false},
                    TTurnCase{"View270", 270, false, 0, false}, TTurnCase{"View33Mirror", 33, true, 0, false},
                    TTurnCase{"ImageMirror", 0, false, 0, true}, TTurnCase{"Image90", 0, false, 90, false},
                    TTurnCase{"Image270Mirror", 0, false, 270, true}, TTurnCase{"Image17", 0, false, 17, false},
                    TTurnCase{"BothTurnedAndMirrored", 120, true, 45, true}),
    [](const testing::TestParamInfo<TTurnCase>& i) { return std::string(i.param.Name); });

// ---- Faults mended ----

TEST(RastViewControl, CanvasToRealClampsInsteadOfRaising) {
  TRastView v = Initial();
  v.ScaleCanvasDivReal = 1e-6f;
  // (5000 - 400) / 1e-6 is 4.6e9 and (-5000 - 300) / 1e-6 is -5.3e9. Both lie outside 32 bits, so
  // each axis ends at its own limit.
  const TPoint far = Ctl().CanvasToRealXY(v, 5000, -5000);
  EXPECT_EQ(far, (TPoint{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}));
  EXPECT_EQ(Ctl().CanvasToRealXY(v, 5000.4f, 400.0f).X, std::numeric_limits<int32_t>::max());
  v.ScaleCanvasDivReal = 0;  // a view no refresh made: the canvas centre is 0 / 0
  // The NaN from 0 / 0 must count as no offset, which leaves the real centre (400, 300).
  EXPECT_EQ(Ctl().CanvasToRealXY(v, 400, 300), (TPoint{400, 300}));
  // The other mappings keep their range errors.
  EXPECT_THROW(Ctl().CanvasToRealX(v, 500), ERangeError);
}

TEST(RastViewControl, ImageToRealMinMaxIsOrderedAlsoWithATurn) {
  const TImageTransform t = Transform(2, 90, true, 10, -4, 50, 40);
  int32_t minX, minY, maxX, maxY;
  Ctl().ImageToRealMinMax(t, 0, 0, 30, 20, minX, minY, maxX, maxY);
  EXPECT_LE(minX, maxX);
  EXPECT_LE(minY, maxY);
}

TEST(RastViewControl, RealToImageMinMaxLeavesItsOutputs) {
  for (const TImageTransform& t : {Transform(1, 0, false, 0, 0), Transform(2, 90, true, 10, -4, 50, 40)}) {
    int32_t minX = -7, minY = 8, maxX = -9, maxY = 10;
    Ctl().RealToImageMinMax(t, 0, 0, 30, 20, minX, minY, maxX, maxY);
    EXPECT_EQ((TRect{minX, minY, maxX, maxY}), (TRect{-7, 8, -9, 10}));
  }
}

TEST(RastViewControl, ImageToRealMinMaxWithoutTurnKeepsTheBox) {
  const TImageTransform t = Transform(1, 0, false, 5, 6);
  int32_t minX, minY, maxX, maxY;
  Ctl().ImageToRealMinMax(t, 1, 2, 11, 22, minX, minY, maxX, maxY);
  // Just the shift acts: 1 + 5 = 6, 2 + 6 = 8, 11 + 5 = 16 and 22 + 6 = 28.
  EXPECT_EQ((TRect{minX, minY, maxX, maxY}), (TRect{6, 8, 16, 28}));
}

TEST(RastViewControl, OverflowingDifferencesRaise) {
  TRastView v = Initial();
  // The distance from the centre, the smallest integer less 400, does not fit in 32 bits.
  EXPECT_THROW(Ctl().RealToCanvasXY(v, std::numeric_limits<int32_t>::min(), 0), EIntOverflow);
  EXPECT_THROW(Ctl().RealToCanvasXYA(v, 1e12, 0), ERangeError);
}

TEST(RastViewControl, FloatAndRectFormsAgreeWithTheIntegerForms) {
  TRastView v = HalfScale();
  v.ViewDegree = 30;
  const TFPoint f = Ctl().RealToCanvasXY_TFPoint(v, 123, 45);
  EXPECT_EQ(M2dManager->ToTPoint(f.X, f.Y), Ctl().RealToCanvasXY(v, 123, 45));
  const TPointF pf = Ctl().RealToCanvasXY_TPointF(v, 123, 45);
  // The cast cuts fractions off. Unrounded, X would be about 142.99 and come out as 142 against
  // 143, so this form has to return whole numbers already.
  EXPECT_EQ((TPoint{int32_t(pf.X), int32_t(pf.Y)}), Ctl().RealToCanvasXY(v, 123, 45));
  // The unrounded f goes back in, which is why the result comes within 1e-6; a rounded point could
  // miss by a unit.
  const TFPoint back = Ctl().CanvasToRealXY_TFPoint(v, f.X, f.Y);
  EXPECT_NEAR(back.X, 123, 1e-6);
  EXPECT_NEAR(back.Y, 45, 1e-6);

  TRect r;
  Ctl().RealToCanvasMinMax(v, TRect{0, 0, 100, 50}, r);
  TFRect fr;
  Ctl().RealToCanvasMinMax_TFRect(v, TRect{0, 0, 100, 50}, fr);
  EXPECT_EQ(M2dManager->TFRect_To_TRect(fr), r);
  TRectF rf;
  Ctl().RealToCanvasMinMax_TRectF1(v, M2dManager->TRect_To_TFRect(TRect{0, 0, 100, 50}), rf);
  EXPECT_EQ((TRect{int32_t(rf.Left), int32_t(rf.Top), int32_t(rf.Right), int32_t(rf.Bottom)}), r);
  TRect back2;
  Ctl().CanvasToRealMinMax(v, r, back2);
  // The upright box round a turned box is larger than the box itself, so the way back covers 0 to
  // 100 apart from rounding. The slack of 2 units is one canvas pixel at scale 0.5.
  EXPECT_LE(back2.Left, 0 + 2);
  EXPECT_GE(back2.Right, 100 - 2);
}

TEST(RastViewControl, SingleAxesIgnoreTurnAndMirror) {
  TRastView v = HalfScale();
  v.ViewDegree = 90;
  v.ViewMirrorX = -1;
  // The result is that of a plain view, (0 - 199) / 0.5 + 399 = 1. A turned x would depend on y
  // too, which a single axis form is not given.
  EXPECT_EQ(Ctl().CanvasToRealX(v, 0), 1);
  EXPECT_EQ(Ctl().CanvasToRealY(v, 0), -99);
  EXPECT_EQ(Ctl().RealToCanvasX(v, 1), 0);
  EXPECT_EQ(Ctl().RealToCanvasY(v, -99), 0);
}

TEST(RastViewControl, IsARegisteredServiceWithAbstractBase) {
  ASSERT_NE(RastViewControler, nullptr);
  EXPECT_EQ(RastViewControler->UnitFileName(), "RastViewControl");
  TAbstractRastViewControler& base = *RastViewControler;
  EXPECT_THROW(base.RastViewControlerProc(0), EAbstractError);
  EXPECT_THROW(base.RastViewControlerFunc(0), EAbstractError);
}

}  // namespace
