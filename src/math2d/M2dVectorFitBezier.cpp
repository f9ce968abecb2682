// Cubic Bezier fitting of traced point chains: a least-squares cubic per run with fixed end tangents,
// Newton reparameterisation, and a split at the worst point when that is not close enough.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"
#include "math2d/M2dVectorFit.h"

namespace {

TFPoint Add(const TFPoint& a, const TFPoint& b) { return {a.X + b.X, a.Y + b.Y}; }
TFPoint Sub(const TFPoint& a, const TFPoint& b) { return {a.X - b.X, a.Y - b.Y}; }
TFPoint Scale(const TFPoint& a, double s) { return {a.X * s, a.Y * s}; }
double Dot(const TFPoint& a, const TFPoint& b) { return a.X * b.X + a.Y * b.Y; }

// v over its length, or over 0.0001 for a shorter one, so that a zero vector stays zero.
TFPoint UnitVector(const TFPoint& v) {
  const double len = std::sqrt(Dot(v, v));
  return Scale(v, 1.0 / (len < 0.0001 ? 0.0001 : len));
}

// The unit tangent through a point from the steps back (to it from its predecessor, reversed) and
// fore (from it to its successor, reversed); back alone when the two cancel.
TFPoint CentreTangentOf(const TFPoint& back, const TFPoint& fore) {
  TFPoint t = Scale(Add(back, fore), 0.5);
  if (IsEqual(t.X, 0, 1e-8) && IsEqual(t.Y, 0, 1e-8)) t = back;
  return UnitVector(t);
}

// de Casteljau over the first aDegree + 1 points of aPts.
TFPoint BezierPointAt(const TFPoint* aPts, int aDegree, double t) {
  TFPoint v[4];
  for (int i = 0; i <= aDegree; ++i) v[i] = aPts[i];
  for (int level = 1; level <= aDegree; ++level)
    for (int i = 0; i <= aDegree - level; ++i) v[i] = Add(Scale(v[i], 1 - t), Scale(v[i + 1], t));
  return v[0];
}

double B0(double t) { return (1 - t) * (1 - t) * (1 - t); }
double B1(double t) { return 3 * t * (1 - t) * (1 - t); }
double B2(double t) { return 3 * t * t * (1 - t); }
double B3(double t) { return t * t * t; }

// Control points in the order XY1, CP1, CP2, XY2.
struct TCubic {
  TFPoint P[4];
};

class TBezierFitter {
 public:
  TBezierFitter(const std::vector<TFPoint>& aPts, double aError) : FPts(aPts), FError(aError) {}

  // Fits the whole list; the cubics come out in order along it.
  std::vector<TCubic> Fit(const TFPoint& tHat1, const TFPoint& tHat2) {
    std::vector<TCubic> cubics;
    // Runs still to fit, the next on top. Splits push the right half below the left one, so the
    // cubics are produced in the order a recursive fit gives, without its depth.
    std::vector<TRun> runs{{0, static_cast<int32_t>(FPts.size()) - 1, tHat1, tHat2}};
    while (!runs.empty()) {
      const TRun run = runs.back();
      runs.pop_back();
      FitCubicSegment(run, cubics, runs);
    }
    return cubics;
  }

 private:
  struct TRun {
    int32_t First, Last;
    TFPoint T1, T2;
  };

  void FitCubicSegment(const TRun& r, std::vector<TCubic>& cubics, std::vector<TRun>& runs) {
    if (r.Last < r.First || r.Last - r.First + 1 < 2) return;
    const TFPoint& p0 = FPts[r.First];
    const TFPoint& p3 = FPts[r.Last];
    if (r.Last - r.First + 1 == 2) {
      const double d = M2dQueryer->Distance(p0, p3) / 3;
      cubics.push_back({{p0, Add(p0, Scale(r.T1, d)), Add(p3, Scale(r.T2, d)), p3}});
      return;
    }
    // Squared distances are held against the tolerance itself first, then against its square.
    const double iterationError = FError * FError;
    const std::vector<double> u = ChordLengthParameters(r.First, r.Last);
    TCubic cubic = LeastSquaresBezier(r, u);
    int32_t split;
    double maxError = MaxFitError(r, cubic, u, split);
    if (maxError < FError) {
      cubics.push_back(cubic);
      return;
    }
    if (maxError < iterationError) {
      for (int pass = 0; pass < 4; ++pass) {
        const std::vector<double> uPrime = NewtonParameters(r, cubic, u);
        cubic = LeastSquaresBezier(r, uPrime);
        maxError = MaxFitError(r, cubic, uPrime, split);
        if (maxError < FError) {
          cubics.push_back(cubic);
          return;
        }
      }
    }
    const TFPoint tCentre = CentreTangentOf(Sub(FPts[split - 1], FPts[split]), Sub(FPts[split], FPts[split + 1]));
    runs.push_back({split, r.Last, Scale(tCentre, -1), r.T2});
    runs.push_back({r.First, split, r.T1, tCentre});
  }

  std::vector<double> ChordLengthParameters(int32_t first, int32_t last) const {
    std::vector<double> u(last - first + 1);
    u[0] = 0;
    for (int32_t k = 1; k <= last - first; ++k)
      u[k] = u[k - 1] + M2dQueryer->Distance(FPts[first + k], FPts[first + k - 1]);
    const double total = u[last - first];
    for (int32_t k = 1; k <= last - first; ++k) u[k] /= total;
    return u;
  }

  TCubic LeastSquaresBezier(const TRun& r, const std::vector<double>& u) const {
    const TFPoint& p0 = FPts[r.First];
    const TFPoint& p3 = FPts[r.Last];
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (int32_t i = 0; i <= r.Last - r.First; ++i) {
      const double t = u[i];
      const TFPoint a0 = Scale(r.T1, B1(t));
      const TFPoint a1 = Scale(r.T2, B2(t));
      c00 += Dot(a0, a0);
      c01 += Dot(a0, a1);
      c11 += Dot(a1, a1);
      const TFPoint tmp = Sub(FPts[r.First + i], Add(Scale(p0, B0(t) + B1(t)), Scale(p3, B2(t) + B3(t))));
      x0 += Dot(a0, tmp);
      x1 += Dot(a1, tmp);
    }
    const double det = c00 * c11 - c01 * c01;
    double alphaL = 0, alphaR = 0;
    if (!IsEqual(det, 0, 1e-8)) {
      alphaL = (c11 * x0 - c01 * x1) / det;
      alphaR = (c00 * x1 - c01 * x0) / det;
    }
    // A control point on or behind its end point (or an unsolvable system) falls back to the
    // classic third of the chord.
    const double segLength = M2dQueryer->Distance(p0, p3);
    const double eps = segLength * 1e-6;
    if (!(alphaL >= eps) || !(alphaR >= eps)) alphaL = alphaR = segLength / 3;
    return {{p0, Add(p0, Scale(r.T1, alphaL)), Add(p3, Scale(r.T2, alphaR)), p3}};
  }

  // The largest squared distance of an inner point from its place on the cubic, and that point's
  // index (the last of equal maxima). The split starts in the middle of the run, so a run whose
  // distances are all NaN still halves.
  double MaxFitError(const TRun& r, const TCubic& c, const std::vector<double>& u, int32_t& split) const {
    split = r.First + (r.Last - r.First + 1) / 2;
    double maxDist = 0;
    for (int32_t i = r.First + 1; i <= r.Last - 1; ++i) {
      const TFPoint d = Sub(BezierPointAt(c.P, 3, u[i - r.First]), FPts[i]);
      const double dist = Dot(d, d);
      if (dist >= maxDist) {
        maxDist = dist;
        split = i;
      }
    }
    return maxDist;
  }

  std::vector<double> NewtonParameters(const TRun& r, const TCubic& c, const std::vector<double>& u) const {
    std::vector<double> uPrime(u.size());
    for (size_t k = 0; k < u.size(); ++k) uPrime[k] = NewtonStep(c, FPts[r.First + k], u[k]);
    return uPrime;
  }

  static double NewtonStep(const TCubic& q, const TFPoint& p, double t) {
    TFPoint q1[3], q2[2];
    for (int j = 0; j < 3; ++j) q1[j] = Scale(Sub(q.P[j + 1], q.P[j]), 3);
    for (int j = 0; j < 2; ++j) q2[j] = Scale(Sub(q1[j + 1], q1[j]), 2);
    const TFPoint qt = BezierPointAt(q.P, 3, t);
    const TFPoint q1t = BezierPointAt(q1, 2, t);
    const TFPoint q2t = BezierPointAt(q2, 1, t);
    const TFPoint diff = Sub(qt, p);
    const double numerator = Dot(diff, q1t);
    const double denominator = Dot(q1t, q1t) + Dot(diff, q2t);
    return denominator != 0 ? t - numerator / denominator : t;
  }

  const std::vector<TFPoint>& FPts;
  double FError;
};

// The chain's points from aHead along next; with aKeepShape a point beside each step longer than
// 2 * aErrorTol, on the side aSide (-1 right, +1 left of the step), holds the fit to that step.
std::vector<TFPoint> WorkingPoints(PVecPoint aHead, PVecPoint aTail, double aErrorTol, bool aKeepShape) {
  std::vector<TFPoint> pts;
  double side = 0;
  if (aKeepShape) {
    double area;
    side = M2dPolygonManager->GetPolygonOrientation_TVecPoints(aHead, aTail, area) == oCCW ? -1 : 1;
  }
  const double limit = 2 * aErrorTol;
  const double tan45 = std::tan(M2dManager->DegreeToRadian(45));
  for (PVecPoint p = aHead; p; p = p->next) {
    pts.push_back(p->XY);
    if (!aKeepShape || !p->next) continue;
    const double dist = M2dQueryer->Distance(p->XY, p->next->XY);
    if (!(dist > limit)) continue;
    const double half = dist / 2 * tan45;
    const double offset = limit < half ? limit : half;
    TFPoint mid, sidePt;
    M2dManager->LineSidePoint(p->XY, p->next->XY, std::fabs(offset) * side, mid, sidePt);
    pts.push_back(sidePt);
  }
  return pts;
}

// Releases a segment chain however the caller leaves.
struct TBzChainGuard {
  PBzPoint Head = nullptr, Tail = nullptr;
  ~TBzChainGuard() { M2dManager->Release_TBzPointList(Head, Tail); }
};

}  // namespace

bool TM2dVectorFitter::FitBezierCurves(PVecPoint aPixelHead, PVecPoint aPixelTail, double aErrorTol,
                                       PBzPoint& aBzCurveHead, PBzPoint& aBzCurveTail, bool aIsClosedShape,
                                       bool aKeepShape) {
  aBzCurveHead = nullptr;
  aBzCurveTail = nullptr;
  if (!aPixelHead || M2dQueryer->IsEqual_Float(aErrorTol, 0)) return false;
  std::vector<TFPoint> pts = WorkingPoints(aPixelHead, aPixelTail, aErrorTol, aKeepShape);
  if (pts.size() < 2) return false;

  TFPoint tHat1, tHat2;
  if (aIsClosedShape) {
    TFPoint prev;
    if (M2dQueryer->IsEqual_TFPoint(pts.front(), pts.back())) {
      prev = pts[pts.size() - 2];
    } else {
      prev = pts.back();
      pts.push_back(pts.front());
    }
    tHat1 = CentreTangentOf(Sub(pts[1], pts[0]), Sub(pts[0], prev));
    tHat2 = Scale(tHat1, -1);
  } else {
    const TFPoint a = Sub(pts[1], pts[0]);
    const TFPoint b = Sub(pts[pts.size() - 2], pts.back());
    M2dManager->VectorNormalize(a.X, a.Y, tHat1.X, tHat1.Y);
    M2dManager->VectorNormalize(b.X, b.Y, tHat2.X, tHat2.Y);
  }

  const std::vector<TCubic> cubics = TBezierFitter(pts, aErrorTol).Fit(tHat1, tHat2);
  TBzChainGuard chain;
  for (const TCubic& c : cubics) M2dManager->Add_TBzPointList(chain.Head, chain.Tail, c.P[0], c.P[1], c.P[2], c.P[3]);
  std::swap(aBzCurveHead, chain.Head);
  std::swap(aBzCurveTail, chain.Tail);
  return aBzCurveHead != nullptr;
}

bool TM2dVectorFitter::FitBezierCuvesA(PVecPoint aPixelHead, PVecPoint aPixelTail, double aErrorTol,
                                       PVecPoint& nPixelHead, PVecPoint& nPixelTail, bool aIsClosedShape,
                                       bool aKeepShape) {
  M2dManager->Release_VecPointList(nPixelHead, nPixelTail);
  TBzChainGuard chain;
  if (!FitBezierCurves(aPixelHead, aPixelTail, aErrorTol, chain.Head, chain.Tail, aIsClosedShape, aKeepShape))
    return false;
  int32_t count = 0;
  M2dShapeDecoder->BezierPolyLineToPolyLines(chain.Head, chain.Tail, 0, GlobalFPoints, count);
  for (int32_t i = 0; i < count; ++i)
    M2dManager->Add_VecPointList(nPixelHead, nPixelTail, GlobalFPoints[i].X, GlobalFPoints[i].Y);
  return nPixelHead != nullptr;
}
