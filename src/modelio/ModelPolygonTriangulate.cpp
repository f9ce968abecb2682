// Cutting polygon faces into triangles, the dispatcher: the quad's two diagonals, the fan, the face seen
// in its plane and the plan for it there (straight corners, ears, sweep), and for a face off its plane the
// cuts weighed against each other (flipped along the surface, seen along the normal, split at its folds).
#include "modelio/ModelPolygonTriangulate.h"
#include "modelio/ModelSpaceVector.h"

#include "modelio/ModelPolygonFolds.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace {

// Twice the area below which a face counts as flat, against the square of its extent: only a face
// whose corners lie on a line, or all but, has no plane to be seen in.
constexpr double kFlat = 1e-12;
// How far from its plane a corner may lie, against the largest coordinate of the face's corners, for
// the face to count as flat: twice float's rounding of a coordinate, so that a flat face rounded to
// float, wherever it lies, makes no flips; a fold of any size float still keeps is seen.
constexpr double kFlatToFloat = 0x1p-23;
// A face whose flipped cut still covers more than this part above its shadow's area is cut again as
// seen straight along its normal; there, one of up to kLeastCorners corners is cut to the least area
// of all (a cube of its corners' count in steps).
constexpr double kAlongNormalAbove = 1e-4;
constexpr std::size_t kLeastCorners = 96;
// A face of more corners than this that splits into flat pieces is cut so without the cut in its
// projection to weigh it against.
constexpr std::size_t kFoldsFirst = 4096;

using spacevec::Cross;
using spacevec::Dot;
using spacevec::Sub;
using spacevec::TVec;

// Whether the quad q[0..3] is cut along 1-3: only when 1 and 3 lie strictly on one side of 0-2 (so that
// 0-2 runs outside it) and 0 and 2 on either side of 1-3; a bow-tie has neither and keeps 0-2. The
// sides of a diagonal are told by the normals of the triangles it makes with the other corners, which
// point one way for corners on one side. Most quads are convex: the first test alone settles them.
bool TakesSecondDiagonal(const T3dPoint* q) {
  const TVec d02 = Sub(q[2], q[0]);
  if (!(Dot(Cross(d02, Sub(q[1], q[0])), Cross(d02, Sub(q[3], q[0]))) > 0)) return false;
  const TVec d13 = Sub(q[3], q[1]);
  return Dot(Cross(d13, Sub(q[0], q[1])), Cross(d13, Sub(q[2], q[1]))) < 0;
}

void WriteFan(uint32_t* aOut, std::size_t aCount) {
  for (std::size_t i = 1; i + 1 < aCount; ++i)
    PutTriangle(aOut, 0, static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1));
}

// A quad cut along k0-k2 in its form.
void Quad(uint32_t* aOut, uint32_t k0, TQuadForm aQuadForm) {
  const uint32_t k1 = k0 + 1, k2 = k0 + 2, k3 = (k0 + 3) & 3;
  PutTriangle(aOut, k0, k1, k2);
  if (aQuadForm == TQuadForm::kFan)
    PutTriangle(aOut, k0, k2, k3);
  else
    PutTriangle(aOut, k2, k3, k0);
}

}  // namespace

// Sees the face along its normal, turning counter-clockwise, corners relative to the first (so that a
// face far from the origin keeps its digits): along the axis nearest to the normal, exact on the
// float corners. False for a face without area: one whose twice area is below kFlat of its extent
// squared, a measure of its own size alone. Finds whether the face is flat as float gives it (FFlat),
// its unit normal and twice its area.
bool TPolygonCutter::Project(const T3dPoint* aCorners, std::size_t aCount) {
  double n[3] = {0, 0, 0};
  double extent = 0;
  TVec p{0, 0, 0};
  for (std::size_t i = 0; i < aCount; ++i) {
    const TVec q = Sub(aCorners[i + 1 == aCount ? 0 : i + 1], aCorners[0]);
    n[0] += (p.Y - q.Y) * (p.Z + q.Z);
    n[1] += (p.Z - q.Z) * (p.X + q.X);
    n[2] += (p.X - q.X) * (p.Y + q.Y);
    extent = std::max({extent, std::fabs(q.X), std::fabs(q.Y), std::fabs(q.Z)});
    p = q;
  }
  const int axis = std::fabs(n[0]) >= std::fabs(n[1]) ? (std::fabs(n[0]) >= std::fabs(n[2]) ? 0 : 2)
                                                      : (std::fabs(n[1]) >= std::fabs(n[2]) ? 1 : 2);
  // Flat, or not finite (NaN fails the test too).
  const double flat = kFlat * extent * extent;
  if (!std::isfinite(extent) || !(std::fabs(n[axis]) > flat)) return false;
  // Newell's component along an axis is twice the area seen along it, in the axes that follow it.
  const double flip = n[axis] < 0 ? -1 : 1;
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  FNewell2 = length;
  const TVec unit{n[0] / length, n[1] / length, n[2] / length};
  double off = 0, reach = 0;
  FPoints.resize(aCount);
  for (std::size_t i = 0; i < aCount; ++i) {
    const TVec d = Sub(aCorners[i], aCorners[0]);
    FPoints[i] = axis == 0   ? TPlanePoint{d.Y, flip * d.Z}
                 : axis == 1 ? TPlanePoint{d.Z, flip * d.X}
                             : TPlanePoint{d.X, flip * d.Y};
    off = std::max(off, std::fabs(Dot(d, unit)));
    const T3dPoint& c = aCorners[i];
    reach = std::max({reach, std::fabs(static_cast<double>(c.X)), std::fabs(static_cast<double>(c.Y)),
                      std::fabs(static_cast<double>(c.Z))});
  }
  FFlat = off <= kFlatToFloat * reach;
  FNormal = {unit.X, unit.Y, unit.Z};
  return true;
}

// Sees the face straight along its normal (the unit FNormal Project found) instead of along an axis,
// turning counter-clockwise, corners relative to the first: each flat piece of a folded face shows its
// own area turned by its own angle there, where along an axis one may show none. Rounded: for a face
// off its plane alone.
void TPolygonCutter::ProjectAlongNormal(const T3dPoint* aCorners, std::size_t aCount) {
  const TVec unit{FNormal.X, FNormal.Y, FNormal.Z};
  const double pick[3] = {std::fabs(unit.X), std::fabs(unit.Y), std::fabs(unit.Z)};
  const int least = pick[0] <= pick[1] ? (pick[0] <= pick[2] ? 0 : 2) : (pick[1] <= pick[2] ? 1 : 2);
  const TVec across = Cross(unit, least == 0 ? TVec{1, 0, 0} : least == 1 ? TVec{0, 1, 0} : TVec{0, 0, 1});
  const double acrossLength = std::sqrt(Dot(across, across));
  const TVec u{across.X / acrossLength, across.Y / acrossLength, across.Z / acrossLength};
  const TVec v = Cross(unit, u);
  for (std::size_t i = 0; i < aCount; ++i) {
    const TVec d = Sub(aCorners[i], aCorners[0]);
    FPoints[i] = {Dot(d, u), Dot(d, v)};
  }
}

// Every turn to the left or straight on, and the edges' directions going round once: the U of the
// directions changes sign at most twice (a pentagram's turns all go left too). Edges of no length are
// passed over.
bool TPolygonCutter::IsConvex() const {
  const std::size_t n = FPoints.size();
  auto next = [n](std::size_t i) { return i + 1 == n ? 0 : i + 1; };
  auto moves = [&](std::size_t i) {
    const TPlanePoint &a = FPoints[i], &b = FPoints[next(i)];
    return a.U != b.U || a.V != b.V;
  };
  auto uSign = [&](std::size_t i) {
    const double a = FPoints[i].U, b = FPoints[next(i)].U;
    return b > a ? 1 : b < a ? -1 : 0;
  };
  // The last edge of some length, by the corner it starts at.
  std::size_t last = n;
  for (std::size_t i = n; i-- > 0 && last == n;)
    if (moves(i)) last = i;
  if (last == n) return true;
  int lastSign = 0;
  for (std::size_t i = n; i-- > 0 && lastSign == 0;) lastSign = uSign(i);
  int changes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!moves(i)) continue;
    // The edges of no length between the two leave the last one ending where this one starts.
    const TPlanePoint &a = FPoints[last], &b = FPoints[i], &c = FPoints[next(i)];
    const double cross = PlaneTurn(a, b, c);
    if (cross < 0 || (cross == 0 && TurnsBack(a, b, c))) return false;
    const int sign = uSign(i);
    if (sign != 0 && sign != lastSign) {
      lastSign = sign;
      if (++changes > 2) return false;
    }
    last = i;
  }
  return true;
}

void TPolygonCutter::Cut(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount, TQuadForm aQuadForm) {
  CutFace(aTriangles, aCorners, aCount, aQuadForm, true);
}

void TPolygonCutter::CutFace(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount, TQuadForm aQuadForm,
                             bool aFolds) {
  assert(aCount >= 3);
  FWay = TCutWay::kFan;
  FFlips = 0;
  FEars = 0;
  if (aCount == 3) {
    PutTriangle(aTriangles, 0, 1, 2);
    return;
  }
  if (aCount == 4) {
    Quad(aTriangles, TakesSecondDiagonal(aCorners) ? 1 : 0, aQuadForm);
    return;
  }
  if (aCount > std::numeric_limits<uint32_t>::max() || !Project(aCorners, aCount)) {
    WriteFan(aTriangles, aCount);
    return;
  }
  if (!FFlat) {
    FSurface.Place(aCorners, aCount);
    // A big face folded from flat pieces is split first: the cut it would be weighed against costs
    // more than the split.
    if (aFolds && aCount > kFoldsFirst && CutFolded(aTriangles, aCorners, aCount, aQuadForm)) {
      if (FSurface.NotAboveFan(aTriangles, aCount)) FWay = TCutWay::kFan;
      return;
    }
    FWay = TCutWay::kFan;
  }
  // A face off its plane (folded, bent, or a hair off) is cut as seen along an axis, then its triangles
  // are laid along its own surface by flips. Only a cut whose triangles all turn the face's way and
  // cover it once can be: a convex face's fan or a simple face's sweep, not a crossing face's.
  bool covers = true;
  if (IsConvex()) {
    WriteFan(aTriangles, aCount);
  } else {
    CutInPlane(aTriangles, aCount, TPlan::kEarsFirst);
    covers = FWay == TCutWay::kSwept;
  }
  if (FFlat) return;
  if (covers) FFlips += FSurface.FlipToSurface(FPoints, aTriangles, aCount, false);
  LaidOnSurface(aTriangles, aCorners, aCount, aQuadForm, covers, aFolds && aCount <= kFoldsFirst);
  // The fan is what a reader without a cutter gives: no cut of a face off its plane covers more.
  if (FSurface.NotAboveFan(aTriangles, aCount)) FWay = TCutWay::kFan;
}

void TPolygonCutter::LaidOnSurface(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount,
                                   TQuadForm aQuadForm, bool aCovers, bool aFolds) {
  double area = FSurface.SpaceArea2(aTriangles, aCount);
  if (!(area > (1 + kAlongNormalAbove) * FNewell2)) return;
  // A folded face's own area is above its shadow's: a big face is cut again only where a triangle is
  // left standing across it (none of its area seen along the axis) or reaching across a fold, or there
  // was no cut to flip.
  if (aCovers && aCount > kLeastCorners && !FSurface.Standing(FPoints, aTriangles, aCount) &&
      !FSurface.Straddling(aTriangles, aCount))
    return;
  // Still well above its shadow's area: seen along an axis, a piece of a folded face may show no area
  // or fold over another, and no flip takes a triangle off it, or there is no cut to flip (the face
  // crosses itself seen so: the ears' cut stays unless this one covers less). Straight along the normal
  // each piece of a face folded less than half round shows some; where the face is simple seen so,
  // that cut is laid along the surface, and a small face's is the cut of least area of all there:
  // flips find the least area only near where they start, and a face folded to and fro, its corners on
  // the folds straight between their neighbours, keeps triangles across its folds that no flip or two
  // beside each other take away.
  const TCutWay way = FWay;
  const std::size_t flips = FFlips;
  FAlong.resize(3 * (aCount - 2));
  ProjectAlongNormal(aCorners, aCount);
  if (IsConvex()) {
    WriteFan(FAlong.data(), aCount);
    FWay = TCutWay::kFan;
  } else {
    CutInPlane(FAlong.data(), aCount, TPlan::kEarsFirst);
  }
  if (FWay == TCutWay::kFan || FWay == TCutWay::kSwept) {
    FFlips += FSurface.FlipToSurface(FPoints, FAlong.data(), aCount, true);
    if (aCount <= kLeastCorners) FSurface.CutLeastArea(FPoints, FAlong.data(), static_cast<uint32_t>(aCount));
    if (const double along = FSurface.SpaceArea2(FAlong.data(), aCount); along < area) {
      std::copy(FAlong.begin(), FAlong.end(), aTriangles);
      FFlips += flips;
      area = along;
    } else {
      FWay = way;
      FFlips = flips;
    }
  } else {
    FWay = way;
    FFlips = flips;
  }
  // Folded from flat pieces, the folds' ends corners, where a triangle still leaves the plane of a flat
  // stretch of the outline: each piece cut in its own plane, where that covers less (a fold guessed
  // where there is none fills a notch). A piece seen along an axis or the normal may show no area, or
  // lie over another: a channel's walls face either way. A small face's least-area cut needs no split,
  // which would cost more than the rest of its read.
  if (!aFolds || aCount <= kLeastCorners || !(area > (1 + kAlongNormalAbove) * FNewell2) ||
      !FSurface.Straddling(aTriangles, aCount))
    return;
  const TCutWay kept = FWay;
  if (CutFolded(FAlong.data(), aCorners, aCount, aQuadForm) && FSurface.SpaceArea2(FAlong.data(), aCount) < area) {
    std::copy(FAlong.begin(), FAlong.end(), aTriangles);
    return;
  }
  FWay = kept;
}

// Splits a face folded from flat pieces along its folds and cuts each piece in its own plane (pieces
// are not split again). False where it is not such a face.
bool TPolygonCutter::CutFolded(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount,
                               TQuadForm aQuadForm) {
  if (!SplitAtFolds(aCorners, aCount, FPieceCorners, FPieceStarts)) return false;
  std::size_t triangles = 0;
  for (std::size_t p = 0; p + 1 < FPieceStarts.size(); ++p) {
    const std::size_t m = FPieceStarts[p + 1] - FPieceStarts[p];
    if (m < 3) return false;
    triangles += m - 2;
  }
  if (triangles != aCount - 2) return false;
  if (!FPieces) FPieces = std::make_unique<TPolygonCutter>();
  uint32_t* out = aTriangles;
  for (std::size_t p = 0; p + 1 < FPieceStarts.size(); ++p) {
    const uint32_t* corners = FPieceCorners.data() + FPieceStarts[p];
    const std::size_t m = FPieceStarts[p + 1] - FPieceStarts[p];
    FPieceFace.clear();
    for (std::size_t i = 0; i < m; ++i) FPieceFace.push_back(aCorners[corners[i]]);
    FPieceOut.resize(3 * (m - 2));
    FPieces->CutFace(FPieceOut.data(), FPieceFace.data(), m, aQuadForm, false);
    for (const uint32_t k : FPieceOut) *out++ = corners[k];
  }
  FWay = TCutWay::kFolded;
  return true;
}

// Cuts the face in its plane (FPoints) by aPlan; FWay says how it went, FEars how many ears went first.
void TPolygonCutter::CutInPlane(uint32_t* aTriangles, std::size_t aCount, TPlan aPlan) {
  uint32_t* out = aTriangles;
  FEars = 0;
  FStraight.Cut(FPoints, FOutline, out);
  FWay = aPlan == TPlan::kEarsOnly ? TCutWay::kEars : TCutWay::kSwept;
  if (FOutline.Left == 3) {
    const uint32_t start = FOutline.Start;
    PutTriangle(out, FOutline.Prev[start], start, FOutline.Next[start]);
    return;
  }
  if (aPlan == TPlan::kEarsFirst) {
    // The ears a few walks find first (a star's spikes, a comb's teeth): the sweep's line would cross
    // them all at once.
    uint32_t* swept = out;
    const uint32_t left = FOutline.Left;
    FEarClipper.CutEmptyEars(FPoints, FOutline, swept);
    FEars = left - FOutline.Left;
    if (FOutline.Left == 0 || FSweep.Cut(FPoints, FOutline, swept)) return;
    FEars = 0;
    // An ear held a far corner, or the face is not simple after all: the sweep alone, then ears.
    out = aTriangles;
    FStraight.Cut(FPoints, FOutline, out);
  }
  if (aPlan != TPlan::kEarsOnly) {
    if (FSweep.Cut(FPoints, FOutline, out)) return;
    FWay = TCutWay::kEars;
  }
  if (FEarClipper.CutAllEars(FPoints, FOutline, out)) FWay = TCutWay::kForcedEars;
  if (aPlan == TPlan::kEarsOnly) return;
  // Where the fan covers less, the fan, its triangles that turn back turned round as the ears' are.
  double ears = 0, fan = 0;
  for (std::size_t t = 0; t + 2 < aCount; ++t) {
    const uint32_t* k = aTriangles + 3 * t;
    ears += std::fabs(PlaneTurn(FPoints[k[0]], FPoints[k[1]], FPoints[k[2]]));
    fan += std::fabs(PlaneTurn(FPoints[0], FPoints[t + 1], FPoints[t + 2]));
  }
  if (fan < ears) {
    out = aTriangles;
    for (uint32_t i = 1; i + 1 < aCount; ++i)
      if (PlaneTurn(FPoints[0], FPoints[i], FPoints[i + 1]) < 0)
        PutTriangle(out, 0, i + 1, i);
      else
        PutTriangle(out, 0, i, i + 1);
    FWay = TCutWay::kFan;
  }
}

void TPolygonCutter::CutByEars(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount) {
  CutOnly(aTriangles, aCorners, aCount, TPlan::kEarsOnly);
}

void TPolygonCutter::CutBySweep(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount) {
  CutOnly(aTriangles, aCorners, aCount, TPlan::kSweepOnly);
}

void TPolygonCutter::CutOnly(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount, TPlan aPlan) {
  assert(aCount >= 3);
  FWay = TCutWay::kFan;
  FFlips = 0;
  FEars = 0;
  if (aCount == 3 || aCount > std::numeric_limits<uint32_t>::max() || !Project(aCorners, aCount)) {
    WriteFan(aTriangles, aCount);
    return;
  }
  CutInPlane(aTriangles, aCount, aPlan);
}

namespace {

// A quad's triangles by form and by first corner of the diagonal (0 or 1), as Quad writes them.
constexpr uint32_t kQuads[2][2][6] = {{{0, 1, 2, 0, 2, 3}, {1, 2, 3, 1, 3, 0}},
                                      {{0, 1, 2, 2, 3, 0}, {1, 2, 3, 3, 0, 1}}};

}  // namespace

const uint32_t* TPolygonCutter::QuadTriangles(const T3dPoint* aQuad, TQuadForm aQuadForm) {
  return kQuads[aQuadForm == TQuadForm::kFan ? 0 : 1][TakesSecondDiagonal(aQuad) ? 1 : 0];
}

const uint32_t* TPolygonCutter::Fan(std::size_t aCount, TQuadForm aQuadForm) {
  if (aCount == 3) return kTriangle;
  if (aCount == 4) return kQuads[aQuadForm == TQuadForm::kFan ? 0 : 1][0];
  FOut.resize(3 * (aCount - 2));
  WriteFan(FOut.data(), aCount);
  return FOut.data();
}
