/*
 * Checks the placement service against a second, independent calculation. Random placements, with
 * and without mirror and turn, are turned into affine matrices, and mapping, merging and
 * collapsing must agree with them, while the reverse mapping and the recovery from point pairs
 * must give back what went in. Point sets are then compared with the single-point mapping, so a
 * fault there shows up in several tests at once. The later tests pin exact behaviour with small
 * worked cases: range limits, the text form and its errors, and the splitting of turned pieces
 * into copies placed by shifts. Test bodies use the global M2dStepRepeater and M2dManager, which
 * must exist by then.
 */
#include "math2d/M2dStepRepeat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstring>
#include <locale>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"

namespace {

// Coordinates stay within a few thousand, where double rounding is around 1e-12, so this leaves
// room for accumulated error and still catches a wrong formula.
constexpr double kTol = 1e-7;

// Goes through M2dManager, so call it from a running test and not from the initialiser of a
// parameter table; Record below serves that case.
TStepRepeat Placement(TFPoint aDatum, double aRot, bool aMirror, TFPoint aShift) {
  return M2dManager->StepRepeat(aDatum, aRot, aMirror, aShift);
}

// The placement as a 3x3 affine matrix (last row 0 0 1): x' = a x + b y + c, y' = d x + e y + f.
struct TAffine {
  double a, b, c, d, e, f;
  TFPoint Apply(const TFPoint& p) const { return {a * p.X + b * p.Y + c, d * p.X + e * p.Y + f}; }
  // this after q.
  TAffine After(const TAffine& q) const {
    // Row times column with the implied last row 0 0 1: that row is why only this matrix's own c
    // and f are added at the end, and not those of q.
    return {a * q.a + b * q.d, a * q.b + b * q.e, a * q.c + b * q.f + c,
            d * q.a + e * q.d, d * q.b + e * q.e, d * q.c + e * q.f + f};
  }
};

// Builds the reference without calling the service. Example: datum (10, 0), 90 degrees, mirrored,
// no shift gives a = 0, b = 1, c = 10, d = 1, e = 0, f = -10, so (11, 0) goes to (10, 1) and (10,
// 1) goes to (11, 0).
TAffine Matrix(const TStepRepeat& s) {
  const double r = s.srCcwRotDeg * M_PI / 180;
  // Any non-zero flag counts as a mirror. The factor goes into the first row only, so x is negated
  // after the turn; swapping the two steps would reverse the sense of the turn.
  const double m = s.srMirrorX != 0 ? -1 : 1;
  // L = mirror x rotation; t = datum + shift - L datum.
  const double a = m * std::cos(r), b = -m * std::sin(r), d = std::sin(r), e = std::cos(r);
  const TFPoint o = s.srDatumnXY;
  // The translation is chosen so that the datum itself lands on datum + shift, whatever the turn
  // and mirror are.
  return {a, b, o.X + s.srShiftXY.X - (a * o.X + b * o.Y), d, e, o.Y + s.srShiftXY.Y - (d * o.X + e * o.Y)};
}

void ExpectNear(const TFPoint& got, const TFPoint& want, double aTol = kTol) {
  EXPECT_NEAR(got.X, want.X, aTol);
  EXPECT_NEAR(got.Y, want.Y, aTol);
}

// The same placement: rotation equal modulo 360, the same mirror, the same shift.
void ExpectSamePlacement(const TStepRepeat& got, const TStepRepeat& want) {
  // The remainder lies in -180..180, so 359.9999999999 against 0 counts as a tiny difference and
  // not as a full turn.
  const double dRot = std::remainder(got.srCcwRotDeg - want.srCcwRotDeg, 360.0);
  EXPECT_NEAR(dRot, 0, 1e-9);
  // Equality modulo 360 is not enough: the angle under test must also come back normalised to 0 <=
  // angle < 360.
  EXPECT_GE(got.srCcwRotDeg, 0);
  EXPECT_LT(got.srCcwRotDeg, 360);
  EXPECT_EQ(got.srMirrorX != 0, want.srMirrorX != 0);
  // Looser than the default, because an error in a recovered angle is multiplied by the distance
  // from the datum. The datum is not compared here; callers check it or keep it at the origin.
  ExpectNear(got.srShiftXY, want.srShiftXY, 1e-6);
}

// Random placements; the rows decide about the mirror and the turn.
std::vector<TStepRepeat> RandomPlacements(unsigned aSeed, bool aMirror, bool aTurn, int aCount = 40) {
  // The fixed seed makes a failure repeatable. The angle is drawn from the same generator only
  // when aTurn is set, so one seed gives different coordinates with and without turns.
  std::mt19937 rng(aSeed);
  std::uniform_real_distribution<double> xy(-500, 500), rot(0, 360);
  std::vector<TStepRepeat> out;
  for (int i = 0; i < aCount; ++i)
    out.push_back(Placement({xy(rng), xy(rng)}, aTurn ? rot(rng) : 0, aMirror, {xy(rng), xy(rng)}));
  return out;
}

struct TPlacementKind {
  const char* Name;
  bool Mirror;
  bool Turn;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages in
// place of the raw bytes of the struct.
void PrintTo(const TPlacementKind& k, std::ostream* os) { *os << k.Name; }

class PlacementKinds : public testing::TestWithParam<TPlacementKind> {};

TEST_P(PlacementKinds, MatchesTheAffineMatrixAndReverses) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> xy(-1000, 1000);
  for (const TStepRepeat& s : RandomPlacements(11, GetParam().Mirror, GetParam().Turn)) {
    const TFPoint p{xy(rng), xy(rng)};
    // The inverse is fed the service's own output, so this pair of checks covers the forward
    // mapping against the matrix first and then the round trip.
    const TFPoint placed = M2dStepRepeater->GetStepRepeatXY1(p, s);
    ExpectNear(placed, Matrix(s).Apply(p));
    ExpectNear(M2dStepRepeater->GetReverseStepRepeatXY1(placed, s), p);
  }
}

TEST_P(PlacementKinds, ThreePointPairsRecoverThePlacement) {
  // With these points the images show the matrix directly: o1 gives the translation, o2 - o1 gives
  // 1000 (a, d) and o3 - o1 gives 1000 (b, e). The sign of a e - b d then tells whether there is a
  // mirror.
  const TFPoint o1{0, 0}, o2{1000, 0}, o3{0, 1000};
  for (const TStepRepeat& s : RandomPlacements(12, GetParam().Mirror, GetParam().Turn)) {
    const TStepRepeat got = M2dStepRepeater->GetStepRepeatInfo1(
        s.srDatumnXY, o1, o2, o3, M2dStepRepeater->GetStepRepeatXY1(o1, s), M2dStepRepeater->GetStepRepeatXY1(o2, s),
        M2dStepRepeater->GetStepRepeatXY1(o3, s));
    ExpectSamePlacement(got, s);
    // The datum is an input to the recovery, so it must come back exactly and not merely within a
    // tolerance.
    EXPECT_EQ(got.srDatumnXY.X, s.srDatumnXY.X);
    EXPECT_EQ(got.srNX, 1);
    EXPECT_EQ(got.srNY, 1);
  }
  // Other triangles work as well.
  const TFPoint p1{3, -7}, p2{20, 5}, p3{-4, 30};
  for (const TStepRepeat& s : RandomPlacements(13, GetParam().Mirror, GetParam().Turn)) {
    const TStepRepeat got = M2dStepRepeater->GetStepRepeatInfo1(
        s.srDatumnXY, p1, p2, p3, M2dStepRepeater->GetStepRepeatXY1(p1, s), M2dStepRepeater->GetStepRepeatXY1(p2, s),
        M2dStepRepeater->GetStepRepeatXY1(p3, s));
    ExpectSamePlacement(got, s);
  }
}

TEST_P(PlacementKinds, MergeAndCollapseEqualTheMatrixProduct) {
  const std::vector<TStepRepeat> fr = RandomPlacements(21, GetParam().Mirror, GetParam().Turn);
  // The mirror is the opposite of the first list's, so exactly one placement of each pair is
  // mirrored. That is the case where the turns no longer simply add up. The second list is turned
  // for each kind.
  const std::vector<TStepRepeat> to = RandomPlacements(22, !GetParam().Mirror, true);
  const TFPoint probes[] = {{0, 0}, {123.5, -40}, {-700, 350}};
  for (size_t i = 0; i < fr.size(); ++i) {
    const TStepRepeat merged = M2dStepRepeater->MergeTwoStepRepeats(fr[i], to[i]);
    // The order matters: fr is applied to the point first and to afterwards, so fr stands on the
    // right of the product.
    const TAffine product = Matrix(to[i]).After(Matrix(fr[i]));
    for (const TFPoint& p : probes) ExpectNear(M2dStepRepeater->GetStepRepeatXY1(p, merged), product.Apply(p), 1e-6);
    // A merged record keeps the datum of the first placement; the shift has to absorb the effect
    // of the second datum.
    EXPECT_EQ(merged.srDatumnXY.X, fr[i].srDatumnXY.X);
    EXPECT_EQ(merged.srNX, 1);
    EXPECT_EQ(merged.srDX, 0);
  }

  TConstStepRepeats levels{};
  const std::vector<TStepRepeat> more = RandomPlacements(23, true, true, 3);
  levels[0] = fr[0];
  levels[1] = more[0];
  levels[2] = more[1];
  TAffine product = Matrix(levels[0]);
  // Level 0 is the innermost and acts on the point first. Each further level is multiplied on from
  // the left, giving M2 M1 M0.
  for (int k = 1; k < 3; ++k) product = Matrix(levels[k]).After(product);
  TStepRepeat simple{};
  M2dStepRepeater->GetSimpleStepRepeat(levels, 3, simple);
  EXPECT_EQ(simple.srDatumnXY.X, levels[0].srDatumnXY.X);
  EXPECT_EQ(simple.srNX, 0);  // the collapse carries no array
  for (const TFPoint& p : probes) {
    ExpectNear(M2dStepRepeater->GetStepRepeatXY1(p, simple), product.Apply(p), 1e-6);
    // The same three levels without collapsing them first, so a mistake in the collapse and one in
    // the level loop can be told apart.
    ExpectNear(M2dStepRepeater->GetStepRepeatXY2(p, levels, 3), product.Apply(p), 1e-6);
    // The reverse has to undo level 2 first and level 0 last; in any other order the point would
    // not return, since turns about different datums do not commute.
    ExpectNear(M2dStepRepeater->GetReverseStepRepeatXY2(product.Apply(p), levels, 3), p, 1e-6);
  }
}

TEST_P(PlacementKinds, PointSetsArePlacedPointByPoint) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> xy(-100, 100);
  TDynFPoints pts(25);
  for (TFPoint& p : pts) p = {xy(rng), xy(rng)};
  const TStepRepeat s = RandomPlacements(31, GetParam().Mirror, GetParam().Turn, 1)[0];

  TDynFPoints placed = pts;
  M2dStepRepeater->StepRepeat_TDynFPoints(placed, s);
  for (size_t i = 0; i < pts.size(); ++i) ExpectNear(placed[i], M2dStepRepeater->GetStepRepeatXY1(pts[i], s), 1e-9);

  // The empty set in the middle must stay empty and must not stop the set behind it from being
  // placed.
  TDynDynFPoints sets{pts, {}, pts};
  M2dStepRepeater->StepRepeat_TDynDynFPoints(sets, s);
  EXPECT_TRUE(sets[1].empty());
  // Tolerance 0: the nested form must give the same values as the flat one.
  ExpectNear(sets[2][7], placed[7], 0);

  TDynFPoints buffer = pts;
  // Both indices are inclusive: 3 to 5 changes three points, and the neighbours 2 and 6 are
  // checked to be untouched.
  M2dStepRepeater->StepRepeat_TConstFPoints(TOpenArray<TFPoint>(buffer), 3, 5, s);
  ExpectNear(buffer[2], pts[2], 0);
  ExpectNear(buffer[3], placed[3], 0);
  ExpectNear(buffer[5], placed[5], 0);
  ExpectNear(buffer[6], pts[6], 0);
  buffer = pts;
  // The form with a single number takes a count, so 4 places the indices 0 to 3 and leaves index 4
  // alone.
  M2dStepRepeater->StepRepeat_TConstFPoints(TOpenArray<TFPoint>(buffer), 4, s);
  ExpectNear(buffer[3], placed[3], 0);
  ExpectNear(buffer[4], pts[4], 0);

  // The placed rectangle's box bounds its placed corners exactly.
  const TFRect box{{{-10, 20, 30, -5}}};
  double c = 0, sn = 0;
  const TFRect placedBox = M2dStepRepeater->GetStepRepeatMinMax(box, s, c, sn);
  // The rectangle lists left, top, right, bottom, so it spans x -10..30 and y -5..20. All four
  // corners are needed, since after a turn any of them can be the extreme one.
  TDynFPoints corners{{-10, 20}, {30, 20}, {30, -5}, {-10, -5}};
  M2dStepRepeater->StepRepeat_TDynFPoints(corners, s);
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (const TFPoint& p : corners) {
    minX = std::fmin(minX, p.X), maxX = std::fmax(maxX, p.X);
    minY = std::fmin(minY, p.Y), maxY = std::fmax(maxY, p.Y);
  }
  EXPECT_NEAR(placedBox.Left, minX, 1e-9);
  EXPECT_NEAR(placedBox.Right, maxX, 1e-9);
  EXPECT_NEAR(placedBox.Bottom, minY, 1e-9);
  EXPECT_NEAR(placedBox.Top, maxY, 1e-9);
  // The box call also hands back the cosine and sine of the turn. They belong to the plain angle;
  // the mirror does not change their sign.
  EXPECT_NEAR(c, std::cos(s.srCcwRotDeg * M_PI / 180), 1e-15);
  EXPECT_NEAR(sn, std::sin(s.srCcwRotDeg * M_PI / 180), 1e-15);
}

// Covers the four combinations of mirror and turn. The lambda's result becomes the test name
// suffix, which GoogleTest requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(M2dStepRepeat, PlacementKinds,
                         testing::Values(TPlacementKind{"ShiftOnly", false, false},
                                         TPlacementKind{"Mirrored", true, false}, TPlacementKind{"Turned", false, true},
                                         TPlacementKind{"TurnedMirrored", true, true}),
                         [](const testing::TestParamInfo<TPlacementKind>& i) { return std::string(i.param.Name); });

TEST(M2dStepRepeat, QuarterTurnAboutADatumWithAndWithoutMirror) {
  const TStepRepeat s = Placement({10, 0}, 90, false, {0, 0});
  // The point lies 1 to the right of the datum, and a counter-clockwise quarter turn moves it to 1
  // above.
  ExpectNear(M2dStepRepeater->GetStepRepeatXY1({11, 0}, s), {10, 1}, 1e-12);
  const TStepRepeat m = Placement({10, 0}, 90, true, {0, 0});
  ExpectNear(M2dStepRepeater->GetStepRepeatXY1({11, 0}, m), {10, 1}, 1e-12);
  // This point tells the order of the steps. The offset (0, 1) is turned to (-1, 0) and then
  // mirrored to (1, 0), giving (11, 0); mirroring first would give (9, 0).
  ExpectNear(M2dStepRepeater->GetStepRepeatXY1({10, 1}, m), {11, 0}, 1e-12);
  // Mirror and shift only.
  const TFPoint got = M2dStepRepeater->GetShiftXY({3, 4}, {1, 0}, true, {10, 20});
  // x is 1 - (3 - 1) + 10 = 9. The mirror leaves y alone, so it is 4 + 20 = 24.
  EXPECT_EQ(got.X, 9);
  EXPECT_EQ(got.Y, 24);
}

TEST(M2dStepRepeat, MergeWithTheIdentityGivesThePlacementBack) {
  // The datum is at the origin because the shift alone is compared, and the same mapping written
  // about another datum has another shift.
  const TStepRepeat s = Placement({0, 0}, 33, true, {5, -6});
  ExpectSamePlacement(M2dStepRepeater->MergeTwoStepRepeats(s, DefaultStepRepeat), s);
  ExpectSamePlacement(M2dStepRepeater->MergeTwoStepRepeats(DefaultStepRepeat, s), s);
}

TEST(M2dStepRepeat, CollapseOfNoLevelIsAllZeroAndTooManyLevelsAreARangeError) {
  auto levels = std::make_unique<TConstStepRepeats>();
  (*levels)[0] = Placement({1, 2}, 10, true, {3, 4});
  TStepRepeat simple = DefaultStepRepeat;
  M2dStepRepeater->GetSimpleStepRepeat(*levels, 0, simple);
  EXPECT_EQ(simple.srNX, 0);
  EXPECT_EQ(simple.srDatumnXY.X, 0);
  EXPECT_EQ(simple.srMirrorX, 0);
  // Fifty levels are the limit: 51 must be refused, while 50 passes. Levels 1 to 49 hold what
  // make_unique's value initialisation left there.
  EXPECT_THROW(M2dStepRepeater->GetSimpleStepRepeat(*levels, 51, simple), ERangeError);
  EXPECT_NO_THROW(M2dStepRepeater->GetSimpleStepRepeat(*levels, 50, simple));
  const TFPoint p{7, 8};
  // With no level to undo, the point must come back unchanged.
  ExpectNear(M2dStepRepeater->GetReverseStepRepeatXY2(p, *levels, 0), p, 0);
}

TEST(M2dStepRepeat, QuarterTurnSwapsTheBoxSides) {
  const TFRect box{{{0, 10, 40, 0}}};  // 40 wide, 10 high
  double c = 0, s = 0;
  // The corners (0, 0) and (40, 10) turn to (0, 0) and (-10, 40), so the width becomes 10 and the
  // height 40.
  const TFRect r = M2dStepRepeater->GetStepRepeatMinMax(box, Placement({0, 0}, 90, false, {0, 0}), c, s);
  EXPECT_NEAR(r.Right - r.Left, 10, 1e-9);
  EXPECT_NEAR(r.Top - r.Bottom, 40, 1e-9);
  const TFRect same = M2dStepRepeater->GetStepRepeatMinMax(box, Placement({0, 0}, 0, false, {1, 1}), c, s);
  // Compared exactly: without a turn the cosine and sine must be 1 and 0, so the edges are only
  // shifted by 1.
  EXPECT_EQ(c, 1);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(same.Left, 1);
  EXPECT_EQ(same.Top, 11);
}

TEST(M2dStepRepeat, IdentityAndEmptyRangesLeavePointsAlone) {
  TDynFPoints pts{{1.25, 2.5}, {-3, 4}};
  const TDynFPoints before = pts;
  M2dStepRepeater->StepRepeat_TDynFPoints(pts, DefaultStepRepeat);
  // Comparing bytes is stricter than comparing numbers, as it would also notice a 0 that became
  // -0.
  EXPECT_EQ(std::memcmp(pts.data(), before.data(), sizeof(TFPoint) * pts.size()), 0);

  const TStepRepeat s = Placement({0, 0}, 30, false, {1, 1});
  // A last index below the first is an empty range and no error.
  M2dStepRepeater->StepRepeat_TConstFPoints(TOpenArray<TFPoint>(pts), 1, 0, s);
  EXPECT_EQ(std::memcmp(pts.data(), before.data(), sizeof(TFPoint) * pts.size()), 0);
  // A range past the buffer fails before anything is written.
  EXPECT_THROW(M2dStepRepeater->StepRepeat_TConstFPoints(TOpenArray<TFPoint>(pts), 0, 2, s), ERangeError);
  EXPECT_THROW(M2dStepRepeater->StepRepeat_TConstFPoints(TOpenArray<TFPoint>(pts), -1, 0, s), ERangeError);
  // In the range 0 to 2 the first two indices are valid. A loop that failed only on reaching index
  // 2 would already have moved both points, which this comparison would show.
  EXPECT_EQ(std::memcmp(pts.data(), before.data(), sizeof(TFPoint) * pts.size()), 0);
}

TEST(M2dStepRepeat, LoopPreparationPicksTheCheapestTransform) {
  TGetStepRepeatXYFunc f;
  // The outputs start with values no placement here would produce, so the checks below show which
  // of them the call writes and which it leaves.
  double c = 5, s = 5, rot = 77;
  TFPoint d{9, 9}, sh{9, 9};
  bool m = true;
  M2dStepRepeater->UpdateStepRepeatValue(nullptr, f, c, s, d, sh, rot, m);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(s, 0);
  EXPECT_FALSE(m);
  // The function chosen for a null placement must ignore its other arguments. If it applied the
  // mirror about (1, 1) and the shift (5, 5), the result would be (4, 9).
  ExpectNear(f({3, 4}, {1, 1}, 0, 1, true, {5, 5}), {3, 4}, 0);

  const TStepRepeat shiftOnly = Placement({2, 0}, 0, true, {10, 0});
  M2dStepRepeater->UpdateStepRepeatValue(&shiftOnly, f, c, s, d, sh, rot, m);
  EXPECT_EQ(rot, 77);  // left as the caller had it
  EXPECT_TRUE(m);
  // The mirror turns x = 3 about 2 into 1, and the shift makes it 11; y stays 4. The match must be
  // exact, as no sine or cosine is involved.
  ExpectNear(f({3, 4}, d, c, s, m, sh), M2dStepRepeater->GetStepRepeatXY1({3, 4}, shiftOnly), 0);

  const TStepRepeat turned = Placement({2, 3}, 135, true, {10, -4});
  M2dStepRepeater->UpdateStepRepeatValue(&turned, f, c, s, d, sh, rot, m);
  EXPECT_EQ(rot, 135);
  // The loop form takes the prepared values in the order point, datum, cosine, sine, mirror,
  // shift, and must match the call that works from the record.
  ExpectNear(f({3, 4}, d, c, s, m, sh), M2dStepRepeater->GetStepRepeatXY1({3, 4}, turned), 1e-12);

  double qc = 0, qs = 0;
  // The true sine of 1e-9 degrees is about 1.7e-11, so an exact 0 shows that very small angles are
  // treated as no turn.
  EXPECT_TRUE(M2dStepRepeater->GetQuickStepRepeatCosSin(Placement({0, 0}, 1e-9, false, {0, 0}), qc, qs));
  EXPECT_EQ(qc, 1);
  EXPECT_EQ(qs, 0);
}

TEST(M2dStepRepeat, TurnOrMirrorIsFoundInRecordsArraysAndPieces) {
  const TStepRepeat plain = Placement({0, 0}, 0, false, {5, 5});
  // Here 1e-6 degrees already counts as a turn.
  const TStepRepeat turned = Placement({0, 0}, 1e-6, false, {0, 0});
  EXPECT_FALSE(M2dStepRepeater->Has_MrX_Rotate_TStepRepeat(plain));
  EXPECT_TRUE(M2dStepRepeater->Has_MrX_Rotate_TStepRepeat(turned));
  EXPECT_TRUE(M2dStepRepeater->Has_MrX_Rotate_TStepRepeat(Placement({0, 0}, 0, true, {0, 0})));
  TEditStepRepeat a{}, b{};
  a.esStepRepeats = {plain, plain};
  b.esStepRepeats = {plain, turned};
  EXPECT_FALSE(M2dStepRepeater->Has_MrX_Rotate_TEditStepRepeat(a));
  // One turned record among plain ones is enough, and the same holds for one such piece in a list.
  EXPECT_TRUE(M2dStepRepeater->Has_MrX_Rotate_TEditStepRepeat(b));
  EXPECT_FALSE(M2dStepRepeater->Has_MrX_Rotate_TDynEditStepRepeats({a, a}));
  EXPECT_TRUE(M2dStepRepeater->Has_MrX_Rotate_TDynEditStepRepeats({a, b}));
}

// ---- Text form ----

// A record built without the services (table rows are made before the modules start).
constexpr TStepRepeat Record(TFPoint aDatum, double aRot, bool aMirror, TFPoint aShift) {
  // A set mirror flag is stored as -1, which is also how it appears in the text form. The array is
  // 1 x 1 with no step.
  return TStepRepeat{aDatum, aRot, aMirror ? -1 : 0, aShift, {{1, 1}}, 0, 0};
}

// One row: the record, the separator, the decimals for datum and shift, and the exact text
// expected.
struct TTextCase {
  const char* Name;
  TStepRepeat Record;
  const char* Split;
  uint8_t Decimals;
  const char* Text;
};

class M2dStepRepeatText : public testing::TestWithParam<TTextCase> {};

// The rotation always has one decimal; every field, the last too, is followed by the separator.
TEST_P(M2dStepRepeatText, WritesTheRotationWithOneDecimal) {
  std::string text;
  EXPECT_TRUE(M2dStepRepeater->TStepRepeatToString(GetParam().Record, text, GetParam().Split, GetParam().Decimals));
  EXPECT_EQ(text, GetParam().Text);
}

// The rows fix the rounding: 45.25 becomes 45.3 and 2.5 becomes 3, so halves go away from zero.
// 359.96 is written as 360.0, not folded back to 0.0. The decimals setting affects neither the
// rotation nor the flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, M2dStepRepeatText,
    testing::Values(TTextCase{"ThreeDecimalsSemicolon", Record({1, -2.5}, 45.25, true, {3.1234, 4}), ";", 3,
                              "1.000;-2.500;45.3;-1;3.123;4.000;"},
                    TTextCase{"OneDecimalComma", Record({1.5, 2}, 0, false, {0, 0}), ",", 1, "1.5,2.0,0.0,0,0.0,0.0,"},
                    TTextCase{"NoDecimals", Record({2.5, -7}, 271.125, false, {0.4, 9.6}), ";", 0,
                              "3;-7;271.1;0;0;10;"},
                    TTextCase{"FiveDecimalsBlank", Record({0.125, 0}, 359.96, true, {1, -1}), " ", 5,
                              "0.12500 0.00000 360.0 -1 1.00000 -1.00000 "}),
    [](const testing::TestParamInfo<TTextCase>& i) { return std::string(i.param.Name); });

TEST(M2dStepRepeat, TextKeepsThePointUnderADecimalCommaLocale) {
  // A record written where the user's numbers use ',' reads back anywhere: the text always has '.'.
  const char savedSeparator = FormatSettings.DecimalSeparator;
  // Copied into a string, because later setlocale calls may overwrite the storage the pointer
  // refers to.
  const std::string savedC = std::setlocale(LC_ALL, nullptr);
  struct TCommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  FormatSettings.DecimalSeparator = ',';
  // The German locale may not be installed. setlocale then returns null and changes nothing, and
  // the two other comma settings still apply; the flag goes into the failure message.
  const bool haveGerman = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  // The new locale owns the facet by reference count, so there is no delete for it.
  const std::locale savedCpp = std::locale::global(std::locale(std::locale::classic(), new TCommaPoint));
  std::string text;
  M2dStepRepeater->TStepRepeatToString(Placement({1.5, -2.25}, 30.5, true, {0.75, 4}), text, ",", 2);
  TStepRepeat back{};
  const bool read = M2dStepRepeater->StringToTStepRepeat(text, back, ",");
  std::locale::global(savedCpp);
  // Must follow the line above: making a named C++ locale global also sets the C locale, which
  // would overwrite this one. All settings are restored before the first assertion, as a failed
  // ASSERT leaves the test at once.
  std::setlocale(LC_ALL, savedC.c_str());
  FormatSettings.DecimalSeparator = savedSeparator;
  EXPECT_EQ(text, "1.50,-2.25,30.5,-1,0.75,4.00,") << "german C locale: " << haveGerman;
  ASSERT_TRUE(read);
  EXPECT_EQ(back.srDatumnXY.X, 1.5);
  EXPECT_EQ(back.srDatumnXY.Y, -2.25);
  EXPECT_EQ(back.srCcwRotDeg, 30.5);
  EXPECT_EQ(back.srShiftXY.X, 0.75);
  EXPECT_EQ(back.srShiftXY.Y, 4);
}

TEST(M2dStepRepeat, TextRoundTripsWithEitherSeparator) {
  for (const char* split : {",", ";", " "}) {
    TStepRepeat s = Placement({12.5, -7.25}, 271.125, true, {-0.5, 1000.75});
    s.srNX = 4;  // the array is not written
    std::string text;
    M2dStepRepeater->TStepRepeatToString(s, text, split, 3);
    TStepRepeat back{};
    EXPECT_TRUE(M2dStepRepeater->StringToTStepRepeat(text, back, split)) << text;
    // Exact comparison works because these values have at most three decimals and survive the text
    // unchanged.
    EXPECT_EQ(back.srDatumnXY.X, 12.5);
    EXPECT_EQ(back.srDatumnXY.Y, -7.25);
    EXPECT_EQ(back.srCcwRotDeg, 271.1);  // the rotation is written with one decimal
    EXPECT_EQ(back.srMirrorX, -1);
    EXPECT_EQ(back.srShiftXY.X, -0.5);
    EXPECT_EQ(back.srShiftXY.Y, 1000.75);
    // The array count is not in the text, so the reader supplies its default of 1 and not the 4
    // set above.
    EXPECT_EQ(back.srNX, 1);
  }
}

TEST(M2dStepRepeat, TextWithFewerFieldsKeepsTheDefaults) {
  TStepRepeat r{};
  // The fifth field is a shift x without its y. Such a half pair is dropped, so the shift stays 0.
  EXPECT_TRUE(M2dStepRepeater->StringToTStepRepeat("1;2;30;1;5", r, ";"));
  EXPECT_EQ(r.srDatumnXY.Y, 2);
  EXPECT_EQ(r.srCcwRotDeg, 30);
  EXPECT_EQ(r.srMirrorX, -1);
  EXPECT_EQ(r.srShiftXY.X, 0);
  EXPECT_EQ(r.srNX, 1);

  // A flag written with any non-zero value reads back as set.
  EXPECT_TRUE(M2dStepRepeater->StringToTStepRepeat("0;0;0;256;", r, ";"));
  EXPECT_EQ(r.srMirrorX, -1);

  // A single number is half a datum: the call returns false and the 7 is not kept.
  EXPECT_FALSE(M2dStepRepeater->StringToTStepRepeat("7;", r, ";"));
  EXPECT_EQ(r.srDatumnXY.X, 0);
  // Set to a value the reader does not produce, to show that a false return still resets the
  // record to its defaults.
  r.srNX = 9;
  EXPECT_FALSE(M2dStepRepeater->StringToTStepRepeat("", r, ";"));
  EXPECT_EQ(r.srNX, 1);
}

TEST(M2dStepRepeat, TextWithABadNumberRaisesAndLeavesTheRecord) {
  TStepRepeat r = Placement({1, 2}, 3, false, {4, 5});
  EXPECT_THROW(M2dStepRepeater->StringToTStepRepeat("1;2;x;0;0;0;", r, ";"), EConvertError);
  EXPECT_THROW(M2dStepRepeater->StringToTStepRepeat("1,,2,0,0,0,", r, ","), EConvertError);  // a blank field
  // If the blank were skipped, the later fields would move up by one and read as rotation 0, flag
  // 5 and shift x 6: a plausible but wrong record. Hence the error.
  EXPECT_THROW(M2dStepRepeater->StringToTStepRepeat("1;;2;0;5;6;", r, ";"), EConvertError);  // with any separator
  EXPECT_THROW(M2dStepRepeater->StringToTStepRepeat("1,2,,,0,0,", r, ","), EConvertError);   // a run of blanks
  // Unlike a false return, an exception leaves the caller's record as it was, even when fields
  // before the bad one were readable.
  EXPECT_EQ(r.srCcwRotDeg, 3);
  EXPECT_EQ(r.srShiftXY.Y, 5);
}

// ---- Pieces placed by shifts only ----

// Every placed polygon of every piece, in a canonical order.
std::vector<TDynFPoints> PlacedPolygons(const TDynEditStepRepeats& aPieces) {
  // Polygons with placements must have at least one point, as the sort key reads the first.
  // Polygons whose first points coincide would tie, and std::sort leaves their order open.
  std::vector<TDynFPoints> out;
  for (const TEditStepRepeat& e : aPieces)
    for (const TStepRepeat& s : e.esStepRepeats) {
      TDynFPoints p = e.esPiecePoints;
      for (TFPoint& q : p) q = M2dStepRepeater->GetStepRepeatXY1(q, s);
      out.push_back(p);
    }
  // Rounding to 1e-6 keeps tiny differences between two ways of computing the same polygon from
  // changing the order.
  auto key = [](const TDynFPoints& p) { return std::make_pair(std::round(p[0].X * 1e6), std::round(p[0].Y * 1e6)); };
  std::sort(out.begin(), out.end(), [&](const TDynFPoints& a, const TDynFPoints& b) { return key(a) < key(b); });
  return out;
}

TEST(M2dStepRepeat, BreakingTurnsKeepsEveryPlacedPolygonAndSharesCopies) {
  TEditStepRepeat a{};
  a.esPieceName = "a";
  a.esPiecePoints = {{0, 0}, {4, 0}, {4, 1}};
  a.esPieceMinMax = TFRect{{{0, 1, 4, 0}}};
  const TFPoint datum{2, 0.5};
  // Seven placements: two plain ones, two quarter turns that differ only in shift, a mirror, a
  // mirrored quarter turn, and a quarter turn about another datum. Only the pair that differs in
  // shift alone can share a copy.
  a.esStepRepeats = {Placement(datum, 0, false, {0, 0}),   Placement(datum, 90, false, {10, 0}),
                     Placement(datum, 90, false, {20, 5}), Placement(datum, 0, true, {0, 30}),
                     Placement(datum, 90, true, {40, 0}),  Placement({7, 7}, 90, false, {0, 50}),
                     Placement(datum, 0, false, {60, 60})};
  TEditStepRepeat b{};
  b.esPiecePoints = {{-1, -1}, {1, -1}, {0, 2}};
  b.esStepRepeats = {Placement({0, 0}, 45, false, {100, 0}), Placement({0, 0}, 45, false, {200, 0})};
  const TDynEditStepRepeats pieces{a, b};

  // The output starts with a piece in it, so the count below also shows that old content is
  // replaced.
  TDynEditStepRepeats broken{a};
  ASSERT_TRUE(M2dStepRepeater->Convert_Break_MirrorRotate(pieces, broken));
  for (const TEditStepRepeat& e : broken)
    EXPECT_FALSE(M2dStepRepeater->Has_MrX_Rotate_TEditStepRepeat(e)) << e.esPieceName;

  const std::vector<TDynFPoints> want = PlacedPolygons(pieces), got = PlacedPolygons(broken);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    for (size_t k = 0; k < want[i].size(); ++k) ExpectNear(got[i][k], want[i][k], 1e-9);

  // Piece a: its base, one copy each for (90, datum), (mirror), (90 mirrored) and (90 about (7, 7));
  // piece b: its empty base and one copy for 45.
  ASSERT_EQ(broken.size(), 7u);
  EXPECT_EQ(broken[0].esStepRepeats.size(), 2u);
  EXPECT_EQ(broken[1].esStepRepeats.size(), 2u);  // the second quarter turn is shared
  // The shared copy remembers the first placement that called for it, with shift x 10 and not 20,
  // along with the box and datum from before the turn.
  EXPECT_EQ(broken[1].esOldPieceStpRpt.srShiftXY.X, 10);
  EXPECT_EQ(broken[1].esOldPieceMinMax.Right, 4);
  EXPECT_EQ(broken[1].esPieceDatumn.X, 2);
  // The piece is 4 wide and 1 high, so its turned copy is 1 wide.
  EXPECT_NEAR(broken[1].esPieceMinMax.Right - broken[1].esPieceMinMax.Left, 1, 1e-9);
  EXPECT_EQ(broken[1].esPieceName, "a");
  // Both placements of b are turned, so its base keeps none, but it still holds its place in the
  // list.
  EXPECT_TRUE(broken[5].esStepRepeats.empty());
  EXPECT_EQ(broken[6].esStepRepeats.size(), 2u);

  // In place.
  TDynEditStepRepeats same = pieces;
  // Input and output are the same object here, so clearing the output before the input has been
  // read would lose the pieces.
  ASSERT_TRUE(M2dStepRepeater->Convert_Break_MirrorRotate(same, same));
  EXPECT_EQ(same.size(), 7u);
}

TEST(M2dStepRepeat, BreakingWithoutTurnsGivesNothing) {
  TEditStepRepeat a{};
  a.esPiecePoints = {{0, 0}, {1, 1}};
  a.esStepRepeats = {Placement({0, 0}, 0, false, {5, 5})};
  TDynEditStepRepeats out{a};
  // False means there was nothing to break. The output is emptied all the same, so a caller has to
  // go on with its own input.
  EXPECT_FALSE(M2dStepRepeater->Convert_Break_MirrorRotate({a, a}, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(M2dStepRepeater->Convert_Break_MirrorRotate({}, out));
}

TEST(M2dStepRepeat, AbstractOperationsRaise) {
  // Called through the base type to reach the operations that have no implementation for this
  // service.
  TAbstractM2dStepRepeater* base = M2dStepRepeater;
  EXPECT_THROW(base->M2dStepRepeaterProc(0), EAbstractError);
  EXPECT_THROW(base->M2dStepRepeaterFunc(0), EAbstractError);
  EXPECT_EQ(M2dStepRepeater->UnitFileName(), "M2dStepRepeat");
}

}  // namespace
