// Splitting a folded face into its flat pieces: combs and other sheets folded a little and a lot, along one
// line and two, across their teeth and along them, split into flat pieces whose triangles cover the sheet as
// it lay flat, their areas adding up to its own; faces bent smoothly, twisted, flat, or folded where no
// corner marks the fold are left as they are.
#include "modelio/ModelPolygonFolds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "modelio/ModelPolygonTriangulate.h"
#include "modelio/PolygonCoverSupport.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Folds of a sheet drawn in (x, y): lines along the unit vector Along, at distances At (ascending) to its
// left from Origin; each turns what lies beyond it (further left) by its angle in degrees about it.
struct TFolds {
  TP2 Origin, Along;
  std::vector<double> At, Degrees;
};

double Across(const TP2& p, const TFolds& f) {
  return -(p.X - f.Origin.X) * f.Along.Y + (p.Y - f.Origin.Y) * f.Along.X;
}

// Where a point of the flat sheet lands once folded.
std::array<double, 3> Folded(const TP2& p, const TFolds& f) {
  const double r = (p.X - f.Origin.X) * f.Along.X + (p.Y - f.Origin.Y) * f.Along.Y, s = Across(p, f);
  double su = 0, sz = 0, angle = 0, from = 0;
  for (std::size_t i = 0; i < f.At.size() && f.At[i] < s; ++i) {
    su += (f.At[i] - from) * std::cos(angle);
    sz += (f.At[i] - from) * std::sin(angle);
    from = f.At[i];
    angle += f.Degrees[i] * kPi / 180;
  }
  su += (s - from) * std::cos(angle);
  sz += (s - from) * std::sin(angle);
  return {f.Origin.X + r * f.Along.X - su * f.Along.Y, f.Origin.Y + r * f.Along.Y + su * f.Along.X, sz};
}

// The sheet with a corner wherever a fold crosses an edge, but on the edges aBare lists (all where it holds
// -1): the folds are creases of the sheet itself.
TShape WithFoldCorners(const TShape& aSheet, const TFolds& f, std::vector<int> aBare = {}) {
  TShape out;
  const std::size_t n = aSheet.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TP2 &p = aSheet[i], &q = aSheet[(i + 1) % n];
    out.push_back(p);
    if (std::count(aBare.begin(), aBare.end(), static_cast<int>(i)) != 0 ||
        std::count(aBare.begin(), aBare.end(), -1) != 0)
      continue;
    const double sp = Across(p, f), sq = Across(q, f);
    std::vector<double> cuts;
    for (const double at : f.At)
      if (std::min(sp, sq) < at && at < std::max(sp, sq)) cuts.push_back((at - sp) / (sq - sp));
    std::sort(cuts.begin(), cuts.end());
    for (const double t : cuts) out.push_back({p.X + (q.X - p.X) * t, p.Y + (q.Y - p.Y) * t});
  }
  return out;
}

// Folded, scaled, turned 35 degrees about x and 20 about y (or left as it is), and rounded to float as a
// file's corners are.
std::vector<T3dPoint> Place(const TShape& aSheet, const TFolds& f, double aScale, bool aTurned) {
  const double c1 = std::cos(0.61), s1 = std::sin(0.61), c2 = std::cos(0.35), s2 = std::sin(0.35);
  std::vector<T3dPoint> out;
  for (const TP2& p : aSheet) {
    auto [x, y, z] = Folded(p, f);
    x *= aScale, y *= aScale, z *= aScale;
    if (aTurned) {
      const double y1 = y * c1 - z * s1, z1 = y * s1 + z * c1;
      const double x2 = x * c2 + z1 * s2, z2 = -x * s2 + z1 * c2;
      x = x2, y = y1, z = z2;
    }
    T3dPoint c{};
    c.X = static_cast<float>(x), c.Y = static_cast<float>(y), c.Z = static_cast<float>(z), c.W = 1;
    out.push_back(c);
  }
  return out;
}

double TriangleArea(const T3dPoint& a, const T3dPoint& b, const T3dPoint& c) {
  const double ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z, vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
  return std::hypot(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx) / 2;
}

// A flat polygon's area in space, by Newell's normal.
double NewellArea(const std::vector<T3dPoint>& aPolygon) {
  double nx = 0, ny = 0, nz = 0;
  for (std::size_t i = 0; i < aPolygon.size(); ++i) {
    const T3dPoint &a = aPolygon[i], &b = aPolygon[(i + 1) % aPolygon.size()];
    nx += (static_cast<double>(a.Y) - b.Y) * (static_cast<double>(a.Z) + b.Z);
    ny += (static_cast<double>(a.Z) - b.Z) * (static_cast<double>(a.X) + b.X);
    nz += (static_cast<double>(a.X) - b.X) * (static_cast<double>(a.Y) + b.Y);
  }
  return std::hypot(nx, ny, nz) / 2;
}

// The unit normal of the plane nearest to points that lie in one, or all but: of the rows of their spread
// about their middle, which all lie in that plane, the longest cross product of two.
std::array<double, 3> PlaneNormal(const std::vector<std::array<double, 3>>& aPoints) {
  std::array<double, 3> mid{0, 0, 0};
  for (const auto& p : aPoints)
    for (int i = 0; i < 3; ++i) mid[i] += p[i] / static_cast<double>(aPoints.size());
  std::array<std::array<double, 3>, 3> spread{};
  for (const auto& p : aPoints)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) spread[i][j] += (p[i] - mid[i]) * (p[j] - mid[j]);
  std::array<double, 3> best{0, 0, 0};
  double longest = -1;
  for (int i = 0; i < 3; ++i) {
    const auto &a = spread[i], &b = spread[(i + 1) % 3];
    const std::array<double, 3> n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double length = std::hypot(n[0], n[1], n[2]);
    if (length > longest) longest = length, best = {n[0] / length, n[1] / length, n[2] / length};
  }
  return best;
}

struct TSplit {
  std::vector<uint32_t> Corners, Starts;
  std::size_t Pieces() const { return Starts.empty() ? 0 : Starts.size() - 1; }
};

// The pieces are the face's corners in its order, ascending, each corner in one at least, each piece of some
// area, going once round (aTurnsOnce: a piece that turns back on itself has no way round), and flat: every
// corner of a piece within a millionth of the face's extent of a plane.
testing::AssertionResult WellFormed(const std::vector<T3dPoint>& aFace, const TSplit& s, bool aTurnsOnce = true) {
  const std::size_t n = aFace.size();
  if (s.Starts.size() < 3 || s.Starts.front() != 0 || s.Starts.back() != s.Corners.size())
    return testing::AssertionFailure() << s.Starts.size() << " piece starts for " << s.Corners.size() << " corners";
  // d diagonals: d + 1 pieces of n + 2d corners, whose triangles add up to the face's n - 2.
  if (s.Corners.size() != n + 2 * (s.Pieces() - 1))
    return testing::AssertionFailure() << s.Corners.size() << " corners in " << s.Pieces() << " pieces";
  double extent = 0;
  for (const T3dPoint& c : aFace)
    extent =
        std::max({extent, std::fabs(static_cast<double>(c.X) - aFace[0].X),
                  std::fabs(static_cast<double>(c.Y) - aFace[0].Y), std::fabs(static_cast<double>(c.Z) - aFace[0].Z)});
  std::vector<char> used(n, 0);
  for (std::size_t p = 0; p < s.Pieces(); ++p) {
    const uint32_t* c = s.Corners.data() + s.Starts[p];
    const std::size_t size = s.Starts[p + 1] - s.Starts[p];
    if (size < 3) return testing::AssertionFailure() << "piece " << p << " of " << size << " corners";
    std::vector<std::array<double, 3>> at;
    for (std::size_t i = 0; i < size; ++i) {
      if (c[i] >= n || (i > 0 && c[i] <= c[i - 1]))
        return testing::AssertionFailure() << "piece " << p << " corner " << c[i] << " out of order";
      used[c[i]] = 1;
      const T3dPoint &a = aFace[c[i]], &o = aFace[c[0]];
      at.push_back({static_cast<double>(a.X) - o.X, static_cast<double>(a.Y) - o.Y, static_cast<double>(a.Z) - o.Z});
    }
    const std::array<double, 3> normal = PlaneNormal(at);
    // Seen along its normal, it goes round once: the turns between its edges add up to a whole turn.
    const auto& nn = normal;
    const std::array<double, 3> u =
        std::fabs(nn[0]) < 0.6 ? std::array<double, 3>{0, nn[2], -nn[1]} : std::array<double, 3>{-nn[2], 0, nn[0]};
    const std::array<double, 3> v = {nn[1] * u[2] - nn[2] * u[1], nn[2] * u[0] - nn[0] * u[2],
                                     nn[0] * u[1] - nn[1] * u[0]};
    auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
      return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    std::vector<std::array<double, 2>> edges;
    for (std::size_t i = 0; i < size; ++i) {
      const auto &a = at[i], &b = at[(i + 1) % size];
      const std::array<double, 3> e = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      if (e[0] != 0 || e[1] != 0 || e[2] != 0) edges.push_back({dot(e, u), dot(e, v)});
    }
    double turned = 0, area2 = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const auto &e = edges[i], &f = edges[(i + 1) % edges.size()];
      turned += std::atan2(e[0] * f[1] - e[1] * f[0], e[0] * f[0] + e[1] * f[1]);
    }
    for (std::size_t i = 1; i + 1 < size; ++i) {
      const std::array<double, 3>&a = at[i], &b = at[i + 1];
      area2 += dot(a, u) * dot(b, v) - dot(b, u) * dot(a, v);
    }
    double size2 = 0;
    for (const auto& a : at) size2 = std::max(size2, dot(a, a));
    if (!(std::fabs(area2) > 1e-9 * size2)) return testing::AssertionFailure() << "piece " << p << " has no area";
    if (aTurnsOnce && !(std::fabs(std::fabs(turned) - 2 * kPi) < 1e-6))
      return testing::AssertionFailure() << "piece " << p << " turns " << turned / (2 * kPi) << " times round";
    // Within the tolerance of the piece's own plane either side, its corners span twice it at most across it.
    double lo = 0, hi = 0;
    for (const auto& a : at) lo = std::min(lo, dot(a, normal)), hi = std::max(hi, dot(a, normal));
    if (!(hi - lo <= 2e-6 * extent))
      return testing::AssertionFailure() << "piece " << p << " is " << hi - lo << " thick";
  }
  if (std::count(used.begin(), used.end(), 0) != 0) return testing::AssertionFailure() << "a corner in no piece";
  return testing::AssertionSuccess();
}

// Each piece cut as a flat face by the polygon cutter, its triangles numbered as the face's corners.
TCut CutPieces(const std::vector<T3dPoint>& aFace, const TSplit& s) {
  TPolygonCutter cutter;
  TCut cut;
  std::vector<T3dPoint> piece;
  std::vector<uint32_t> out;
  for (std::size_t p = 0; p < s.Pieces(); ++p) {
    const uint32_t* c = s.Corners.data() + s.Starts[p];
    const std::size_t size = s.Starts[p + 1] - s.Starts[p];
    piece.clear();
    for (std::size_t i = 0; i < size; ++i) piece.push_back(aFace[c[i]]);
    out.assign(3 * (size - 2), 0);
    cutter.Cut(out.data(), piece.data(), size, TQuadForm::kHalves);
    for (std::size_t t = 0; t < out.size(); t += 3) cut.push_back({c[out[t]], c[out[t + 1]], c[out[t + 2]]});
  }
  return cut;
}

double Area3(const std::vector<T3dPoint>& aFace, const TCut& aCut) {
  double sum = 0;
  for (const auto& t : aCut) sum += TriangleArea(aFace[t[0]], aFace[t[1]], aFace[t[2]]);
  return sum;
}

struct TFoldRow {
  const char* Name;
  TShape Sheet;  // flat, before its fold corners are put in
  TFolds Folds;
  std::size_t Pieces;
  double Scale = 1;
  bool Turned = true;
};
void PrintTo(const TFoldRow& r, std::ostream* os) { *os << r.Name; }

class SplitFoldedFace : public testing::TestWithParam<TFoldRow> {};

// Split into flat pieces whose triangles lie inside the flat sheet, turn as it does and cover it once: their
// areas, in space, add up to the sheet's, as folding keeps areas.
TEST_P(SplitFoldedFace, IntoFlatPiecesCoveringTheSheet) {
  const TFoldRow& r = GetParam();
  const TShape sheet = WithFoldCorners(r.Sheet, r.Folds);
  const std::vector<T3dPoint> face = Place(sheet, r.Folds, r.Scale, r.Turned);
  TSplit s;
  ASSERT_TRUE(SplitAtFolds(face.data(), face.size(), s.Corners, s.Starts));
  EXPECT_EQ(s.Pieces(), r.Pieces);
  ASSERT_TRUE(WellFormed(face, s));
  const TCut cut = CutPieces(face, s);
  EXPECT_TRUE(Covers(sheet, cut));
  const double area = std::fabs(ShapeArea2(sheet)) / 2 * r.Scale * r.Scale;
  EXPECT_NEAR(Area3(face, cut), area, 1e-6 * area);
}

// Comb(50, 40): teeth 40 high and 1 wide, 1 apart, on a bar 1 high; x from 0 to 99.
const TP2 kAlongX{1, 0}, kAlongY{0, 1};
// Across the teeth aslant, along y = 20 + x / 10.
const TP2 kAslant{0.9950371902099892, 0.09950371902099892};
// An L standing on a foot, folded along x + y = 24, which cuts off the foot's end and the L's top: one
// fold in two stretches, the notch between them.
const TShape kL = {{0, 0}, {20, 0}, {20, 8}, {8, 8}, {8, 20}, {0, 20}};
const TP2 kDiagonal{0.7071067811865476, -0.7071067811865476};
const TShape kStrip = {{0, 0}, {10, 0}, {10, 30}, {0, 30}};
// A square notched from its top down to its middle: the notch's tip touches the fold across the middle, which
// runs on past it both ways.
const TShape kNotchedSquare = {{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 5}, {4, 10}, {0, 10}};

std::vector<TFoldRow> FoldRows() {
  std::vector<TFoldRow> rows;
  static const char* const kAcross[] = {"CombFoldedAcrossItsTeethBy1", "CombFoldedAcrossItsTeethBy5",
                                        "CombFoldedAcrossItsTeethBy30", "CombFoldedAcrossItsTeethBy90"};
  static const char* const kSameWay[] = {"CombFoldedTwiceTheSameWayBy1", "CombFoldedTwiceTheSameWayBy5",
                                         "CombFoldedTwiceTheSameWayBy30", "CombFoldedIntoAUChannel"};
  static const char* const kOpposite[] = {"CombFoldedTwiceOppositeWaysBy1", "CombFoldedTwiceOppositeWaysBy5",
                                          "CombFoldedTwiceOppositeWaysBy30", "CombFoldedTwiceOppositeWaysBy90"};
  const double degrees[] = {1, 5, 30, 90};
  for (int i = 0; i < 4; ++i) {
    const double a = degrees[i];
    // Every tooth's top its own piece, or its middle and its top.
    rows.push_back({kAcross[i], Comb(50, 40), {{0, 0}, kAlongX, {20}, {a}}, 51});
    rows.push_back({kSameWay[i], Comb(50, 40), {{0, 0}, kAlongX, {10, 25}, {a, a}}, 101});
    rows.push_back({kOpposite[i], Comb(50, 40), {{0, 0}, kAlongX, {10, 25}, {a, -a}}, 101});
  }
  rows.push_back({"CombFoldedAslantAcrossItsTeeth", Comb(50, 40), {{0, 20}, kAslant, {0}, {30}}, 51});
  // Along the teeth: through a tooth's middle, and along a tooth's side (an edge of the outline on the fold).
  rows.push_back({"CombFoldedAlongItsTeeth", Comb(50, 40), {{50.5, 0}, kAlongY, {0}, {-20}}, 2});
  rows.push_back({"CombFoldedAlongAToothSide", Comb(50, 40), {{50, 0}, kAlongY, {0}, {60}}, 2});
  // Along the bar's top: the outline runs along the fold between teeth and only touches it there.
  rows.push_back({"CombFoldedAlongTheBarTop", Comb(50, 40), {{0, 0}, kAlongX, {1}, {45}}, 51});
  // A plain strip folded across its length: its long sides lie in planes across the folds, which with the
  // plane of its two ends make a box of the same outline, of more area.
  rows.push_back({"StripFoldedTwice", kStrip, {{0, 0}, kAlongX, {10, 20}, {30, 30}}, 3});
  rows.push_back({"StripFoldedToAndFro", kStrip, {{0, 0}, kAlongX, {10, 20}, {40, -40}}, 3});
  rows.push_back({"StripFoldedIntoAUOfUnequalArms",
                  {{0, 0}, {10, 0}, {10, 27}, {0, 27}},
                  {{0, 0}, kAlongX, {10, 20}, {90, 90}},
                  3});
  rows.push_back({"StripFoldedThreeTimes",
                  {{0, 0}, {10, 0}, {10, 40}, {0, 40}},
                  {{0, 0}, kAlongX, {10, 20, 30}, {25, 25, 25}},
                  4});
  // Seven times to and fro, eight planes: across the strip each band's sides make a plane, along it every
  // other band's sides do too, of no piece.
  rows.push_back({"StripFoldedToAndFroSevenTimes",
                  {{0, 0}, {10, 0}, {10, 80}, {0, 80}},
                  {{0, 0}, kAlongX, {10, 20, 30, 40, 50, 60, 70}, {40, -40, 40, -40, 40, -40, 40}},
                  8});
  rows.push_back({"LFoldedAcrossItsNotch", kL, {{24, 0}, kDiagonal, {0}, {40}}, 3});
  rows.push_back({"NotchTipOnTheFold", kNotchedSquare, {{0, 0}, kAlongX, {5}, {30}}, 3});
  // Two notches' tips meeting on the fold, from either side: four pieces, two of them meeting at a point.
  rows.push_back({"NotchTipsMeetingOnTheFold",
                  {{0, 0}, {4, 0}, {5, 5}, {6, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 5}, {4, 10}, {0, 10}},
                  {{0, 0}, kAlongX, {5}, {30}},
                  4});
  // A spike of no width along the fold, into the face and back: its two sides in either piece.
  rows.push_back({"SpikeAlongTheFold",
                  {{0, 0}, {10, 0}, {10, 5}, {7, 5}, {10, 5}, {10, 10}, {0, 10}},
                  {{0, 0}, kAlongX, {5}, {30}},
                  2});
  // Its tolerance follows its size: a thousandth as large, and a thousand times.
  rows.push_back({"CombFoldedBy5AThousandthAsLarge", Comb(50, 40), {{0, 0}, kAlongX, {20}, {5}}, 51, 1e-3});
  rows.push_back({"CombFoldedBy5AThousandTimesAsLarge", Comb(50, 40), {{0, 0}, kAlongX, {20}, {5}}, 51, 1e3});
  // As drawn, along the axes.
  rows.push_back({"CombFoldedTwiceUnturned", Comb(50, 40), {{0, 0}, kAlongX, {10, 25}, {30, 30}}, 101, 1, false});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, SplitFoldedFace, testing::ValuesIn(FoldRows()),
                         [](const testing::TestParamInfo<TFoldRow>& i) { return std::string(i.param.Name); });

// Faces that are not folded from flat pieces with corners on their folds: not split, nothing written.
struct TNotFoldedRow {
  const char* Name;
  std::vector<T3dPoint> Face;
};
void PrintTo(const TNotFoldedRow& r, std::ostream* os) { *os << r.Name; }

class LeaveUnsplit : public testing::TestWithParam<TNotFoldedRow> {};

TEST_P(LeaveUnsplit, NotSplit) {
  const std::vector<T3dPoint>& face = GetParam().Face;
  TSplit s;
  s.Corners = {7, 7};
  s.Starts = {7};
  EXPECT_FALSE(SplitAtFolds(face.data(), face.size(), s.Corners, s.Starts));
  EXPECT_TRUE(s.Corners.empty());
  EXPECT_TRUE(s.Starts.empty());
}

std::vector<T3dPoint> Points(const std::vector<std::array<double, 3>>& aPoints) {
  std::vector<T3dPoint> out;
  for (const auto& p : aPoints) {
    T3dPoint c{};
    c.X = static_cast<float>(p[0]), c.Y = static_cast<float>(p[1]), c.Z = static_cast<float>(p[2]), c.W = 1;
    out.push_back(c);
  }
  return out;
}

// A strip 40 long and 10 wide, its long sides of aSide corners each, twisted half a turn about its length.
std::vector<T3dPoint> TwistedStrip(int aSide) {
  std::vector<std::array<double, 3>> p;
  auto put = [&](double x, double y) {
    const double a = kPi * x / 40;
    p.push_back({x, (y - 5) * std::cos(a), (y - 5) * std::sin(a)});
  };
  const double step = 40.0 / (aSide - 1);
  for (int k = 0; k < aSide; ++k) put(k * step, 0);
  for (int k = aSide - 1; k >= 0; --k) put(k * step, 10);
  return Points(p);
}

// A square of side 20, a corner every 2 along its sides, laid round a cylinder of radius 10 whose axis runs
// along the square's diagonal: no two of its sides' stretches between corners lie in a plane.
std::vector<T3dPoint> SquareBentAslant() {
  std::vector<std::array<double, 3>> p;
  const TShape square = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
  for (std::size_t i = 0; i < 4; ++i)
    for (int k = 0; k < 10; ++k) {
      const TP2 &a = square[i], &b = square[(i + 1) % 4];
      const double x = a.X + (b.X - a.X) * k / 10, y = a.Y + (b.Y - a.Y) * k / 10;
      const double u = (x + y) / std::sqrt(2.0), v = (y - x) / std::sqrt(2.0);
      p.push_back({10 * std::sin(u / 10), v, 10 - 10 * std::cos(u / 10)});
    }
  return Points(p);
}

std::vector<TNotFoldedRow> NotFoldedRows() {
  const TFolds across{{0, 0}, kAlongX, {20}, {30}}, aslant{{0, 20}, kAslant, {0}, {30}};
  std::vector<T3dPoint> withNaN = Place(WithFoldCorners(Comb(5, 40), across), across, 1, true);
  withNaN[7].Y = std::numeric_limits<float>::quiet_NaN();
  return {
      {"FlatComb", Place(Comb(50, 40), {{0, 0}, kAlongX, {}, {}}, 1, true)},
      // Folded aslant with no corner where the fold crosses the teeth: each tooth, foot to tip, is four corners
      // out of a plane. (Folded square to them, a tooth would be four corners in a plane, a piece of another
      // surface its outline bounds.)
      {"CombFoldedAslantWithoutCornersOnTheFold", Place(WithFoldCorners(Comb(50, 40), aslant, {-1}), aslant, 1, true)},
      // One tooth's side crosses the fold between corners.
      {"CombFoldedWithoutOneCornerOnTheFold", Place(WithFoldCorners(Comb(50, 40), across, {9}), across, 1, true)},
      {"SquareBentAslantOnACylinder", SquareBentAslant()},
      {"TwistedStrip", TwistedStrip(41)},
      // The U whose right arm is turned half round about its own axis.
      {"TwistedU", Points({{0, 0, 0},
                           {30, 0, 0},
                           {30, 20, 0},
                           {20.67, 30, 2.5},
                           {29.33, 30, -2.5},
                           {20, 20, 0},
                           {20, 10, 0},
                           {10, 10, 0},
                           {10, 30, 0},
                           {0, 30, 0}})},
      // Corners a little either side of a plane, every other one.
      {"UOutOfPlaneByAHair", Points({{0, 0, 0.05},
                                     {4, 0, -0.05},
                                     {4, 3, 0.05},
                                     {3, 3, -0.05},
                                     {3, 1, 0.05},
                                     {1, 1, -0.05},
                                     {1, 3, 0.05},
                                     {0, 3, -0.05}})},
      {"NotAFiniteCorner", withNaN},
      {"Triangle", Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 1}})},
      {"AllAtOnePlace", Points({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}})},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, LeaveUnsplit, testing::ValuesIn(NotFoldedRows()),
                         [](const testing::TestParamInfo<TNotFoldedRow>& i) { return std::string(i.param.Name); });

// Big combs folded: split into well-formed pieces whose areas in space add up to their sheets', and cut as those
// pieces, covered (checked by area, in time linear in their corners). Ten thousand corners folded along the
// teeth by 5 degrees (cut along the face's normal, they cover several times the sheet); fifteen thousand folded
// across them and turned, their corners rounded to float by far more than a plane through three corners of one
// tooth reaches across the comb; a million folded across them.
struct TBigFoldRow {
  const char* Name;
  int Teeth;
  TFolds Folds;
  std::size_t Corners, Pieces;
  bool Turned;
};
void PrintTo(const TBigFoldRow& r, std::ostream* os) { *os << r.Name; }

class SplitBigFoldedFace : public testing::TestWithParam<TBigFoldRow> {};

TEST_P(SplitBigFoldedFace, IntoPiecesCoveringTheSheet) {
  const TBigFoldRow& r = GetParam();
  const TShape sheet = WithFoldCorners(Comb(r.Teeth, 40), r.Folds);
  ASSERT_EQ(sheet.size(), r.Corners);
  const std::vector<T3dPoint> face = Place(sheet, r.Folds, 1, r.Turned);
  TSplit s;
  ASSERT_TRUE(SplitAtFolds(face.data(), face.size(), s.Corners, s.Starts));
  EXPECT_EQ(s.Pieces(), r.Pieces);
  ASSERT_TRUE(WellFormed(face, s));
  // Thousands of teeth folded or turned and rounded to float, their corners thousands from the origin and more:
  // their areas move by some millionths.
  const double area = std::fabs(ShapeArea2(sheet)) / 2;
  double pieces = 0;
  for (std::size_t p = 0; p < s.Pieces(); ++p) {
    std::vector<T3dPoint> piece;
    for (uint32_t i = s.Starts[p]; i < s.Starts[p + 1]; ++i) piece.push_back(face[s.Corners[i]]);
    pieces += NewellArea(piece);
  }
  EXPECT_NEAR(pieces, area, 1e-5 * area);
  // Turned, float's rounding moves corners in line off their line, and the cutter's triangles of no area
  // along such lines take some area: the cut is checked as drawn.
  if (r.Turned) return;
  const TCut cut = CutPieces(face, s);
  EXPECT_TRUE(CoversByArea(sheet, cut));
  EXPECT_NEAR(Area3(face, cut), area, 1e-5 * area);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SplitBigFoldedFace,
    testing::Values(
        TBigFoldRow{"TenThousandCornersAlongTheTeeth", 2500, {{2500.5, 0}, kAlongY, {0}, {5}}, 10002, 2, false},
        TBigFoldRow{
            "FifteenThousandCornersAcrossTheTeethTurned", 2500, {{0, 0}, kAlongX, {20}, {30}}, 15000, 2501, true},
        TBigFoldRow{"AMillionCornersAcrossTheTeeth", 166667, {{0, 0}, kAlongX, {20}, {30}}, 1000002, 166668, false}),
    [](const testing::TestParamInfo<TBigFoldRow>& i) { return std::string(i.param.Name); });

// Corners at random in a box, on two planes and on three, at any place or on a small grid (where corners lie
// in line and at one place, and a piece may turn back on itself, which has no way round): any face that is
// split comes out in pieces as any split face does.
TEST(SplitAtFolds, RandomCornersSplitIntoWellFormedPiecesOrNotAtAll) {
  TShapeRandom random(5);
  int split[2] = {0, 0};
  for (int k = 0; k < 8000; ++k) {
    const bool grid = k % 2 == 1;
    std::vector<std::array<double, 3>> p(5 + random.Next(10));
    for (auto& c : p) {
      const uint32_t fine = grid ? 1 : 200000;
      const double x = random.Next(5 * fine) / static_cast<double>(fine),
                   y = random.Next(5 * fine) / static_cast<double>(fine),
                   z = random.Next(3 * fine) / static_cast<double>(fine);
      const double fold = (x > 2 ? x - 2 : 0) + ((k / 2) % 3 == 2 && y > 2 ? y - 2 : 0);
      c = {x, y, (k / 2) % 3 == 0 ? z : fold};
    }
    const std::vector<T3dPoint> face = Points(p);
    TSplit s;
    if (!SplitAtFolds(face.data(), face.size(), s.Corners, s.Starts)) continue;
    ++split[grid ? 1 : 0];
    ASSERT_TRUE(WellFormed(face, s, !grid)) << "face " << k;
  }
  EXPECT_GT(split[0], 100);
  EXPECT_GT(split[1], 100);
}

// Random simple sheets on a small grid folded along one to three parallel lines at random, by up to 170
// degrees either way: split into pieces that tile the sheet as it lay flat (each turning its way without
// crossing itself, their areas adding up to its own) and whose areas in space add up to it too, or not split
// at all; and split, nearly all of them that a fold crosses.
TEST(SplitAtFolds, RandomFoldedSheetsSplitRightOrNotAtAll) {
  TShapeRandom random(11);
  int folded = 0, split = 0;
  for (int k = 0; k < 600; ++k) {
    const TShape shape =
        RandomSimpleShape(random, 6 + static_cast<int>(random.Next(20)), 8 + static_cast<int>(random.Next(4)));
    const double angle = kPi * random.Next(2000) / 1000;
    TFolds f{{random.Next(800) / 100.0, random.Next(800) / 100.0}, {std::cos(angle), std::sin(angle)}, {}, {}};
    const int folds = 1 + static_cast<int>(random.Next(3));
    for (int i = 0; i < folds; ++i) {
      f.At.push_back(-3 + random.Next(600) / 100.0 + 3 * i);
      f.Degrees.push_back(-170 + static_cast<double>(random.Next(340)));
    }
    std::sort(f.At.begin(), f.At.end());
    if (shape.empty()) continue;
    const TShape sheet = WithFoldCorners(shape, f);
    const std::vector<T3dPoint> face = Place(sheet, f, 1, true);
    bool crossed = false;
    for (std::size_t i = 0; i < f.At.size(); ++i) {
      const auto [lo, hi] = std::minmax_element(
          sheet.begin(), sheet.end(), [&](const TP2& a, const TP2& b) { return Across(a, f) < Across(b, f); });
      crossed = crossed || (Across(*lo, f) < f.At[i] && f.At[i] < Across(*hi, f) && std::fabs(f.Degrees[i]) >= 1);
    }
    TSplit s;
    const bool ok = SplitAtFolds(face.data(), face.size(), s.Corners, s.Starts);
    folded += crossed ? 1 : 0;
    if (!ok) continue;
    split += crossed ? 1 : 0;
    ASSERT_TRUE(WellFormed(face, s)) << "sheet " << k;
    const double whole = ShapeArea2(sheet);
    double flat = 0, inSpace = 0;
    for (std::size_t p = 0; p < s.Pieces(); ++p) {
      TShape piece;
      std::vector<T3dPoint> corners;
      for (uint32_t i = s.Starts[p]; i < s.Starts[p + 1]; ++i) {
        piece.push_back(sheet[s.Corners[i]]);
        corners.push_back(face[s.Corners[i]]);
      }
      const double area = ShapeArea2(piece);
      ASSERT_GT(area * whole, 0) << "sheet " << k << " piece " << p << " turns the other way";
      for (std::size_t i = 0; i < piece.size(); ++i)
        for (std::size_t j = i + 1; j < piece.size(); ++j)
          ASSERT_FALSE(Cross(piece[i], piece[(i + 1) % piece.size()], piece[j], piece[(j + 1) % piece.size()]))
              << "sheet " << k << " piece " << p << " crosses itself";
      flat += area / 2;
      inSpace += NewellArea(corners);
    }
    EXPECT_NEAR(flat, whole / 2, 1e-9 * std::fabs(whole)) << "sheet " << k;
    EXPECT_NEAR(inSpace, std::fabs(whole) / 2, 1e-5 * std::fabs(whole)) << "sheet " << k;
  }
  EXPECT_GT(folded, 400);
  EXPECT_GT(split, folded * 95 / 100);
}

}  // namespace
