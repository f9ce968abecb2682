// Concave split and convex decomposition of the polygon service: a ring of point pointers is cut along
// chords from its concave vertices, or at its crossings, into pieces.
//
// The cuts run from an explicit work list rather than nested calls, so a ring with many notches cannot
// exhaust the stack; the list is last-in first-out, which keeps the order of nested calls: every piece
// of a cut's first half comes out before any of its second half.
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "platform/List.h"
#include "utility/UtyDataManage.h"

namespace {

constexpr double kDefaultSplitGap = 0.0001;
constexpr double kNoDistance = 2147483647.0;

TFPoint& PtAt(const TList* aList, int32_t i) { return *static_cast<TFPoint*>(aList->Get(i)); }
PIntSortItem ItemAt(const TList* aList, int32_t i) { return static_cast<PIntSortItem>(aList->Get(i)); }

// A sort list of TIntSortItem records released with the scope.
struct TOwnedSortList {
  TList L;
  TOwnedSortList() = default;
  ~TOwnedSortList() { UtyDataManager->Clear_TIntSortList(&L); }
  TOwnedSortList(const TOwnedSortList&) = delete;
  TOwnedSortList& operator=(const TOwnedSortList&) = delete;
  void Add(int32_t aIndex, void* pObj, double aKey) {
    UtyDataManager->Add_TIntSortList(&L, aIndex, pObj);
    ItemAt(&L, L.Count() - 1)->FloatKey1 = aKey;
  }
};

// A list of point lists whose lists and records are released with the scope.
struct TOwnedPieces {
  TList L;
  TOwnedPieces() = default;
  ~TOwnedPieces() { M2dManager->Clear_TFPointListList(&L, true); }
  TOwnedPieces(const TOwnedPieces&) = delete;
  TOwnedPieces& operator=(const TOwnedPieces&) = delete;
};

// The number of vertices on the shorter way round a ring of last+1 vertices, both ends counted.
int32_t VertexDistance(int32_t a, int32_t b, int32_t last) {
  if (a == b) return 0;
  const int32_t d = std::abs(a - b);
  return std::min(d + 1, last - d + 2);
}

// Pointers to aPts[0] and to every later point that differs from the point just before it.
template <class Get>
void AddDistinctPointers(TList& aOut, int32_t n, Get aPtr) {
  for (int32_t i = 0; i < n; ++i)
    if (i == 0 || !M2dQueryer->IsEqual_TFPoint(*aPtr(i), *aPtr(i - 1))) aOut.Add(aPtr(i));
}

void PiecesToArrays(const TList& aPieces, TDynDynFPoints& aOut) {
  aOut.resize(size_t(aPieces.Count()));
  for (int32_t k = 0; k < aPieces.Count(); ++k) {
    const auto* piece = static_cast<const TList*>(aPieces.Get(k));
    TDynFPoints& dst = aOut[size_t(k)];
    dst.clear();
    dst.reserve(size_t(piece->Count()));
    for (int32_t i = 0; i < piece->Count(); ++i) dst.push_back(PtAt(piece, i));
  }
}

// Coordinates written to the caller's records: chord ends moved for a split gap, or their saved
// values written back.
struct TPointWrites {
  std::vector<std::pair<TFPoint*, TFPoint>> W;
  bool Restore;
};

struct TSplitJob {
  std::unique_ptr<TList> Polygon;
  int32_t Depth;
};

class TSplitter {
 public:
  TSplitter(TM2dPolygonManager& aOwner, TList* aPieces, bool aCheckSelf, double aMaxDegree, double aRatio,
            const double* pGap)
      : FOwner(aOwner),
        FPieces(aPieces),
        FCheckSelf(aCheckSelf),
        FMaxDegree(aMaxDegree),
        FRatio(aRatio),
        FRatioOn(!M2dQueryer->IsEqual_Float(aRatio, 0)),
        FGap(pGap ? *pGap : kDefaultSplitGap) {}

  // Splits aPolygon (the caller's list) and everything its cuts give. False when the ring itself
  // fails its area test.
  bool Run(TList* aPolygon, int32_t aDepth) {
    const int32_t noted = FPieces->Count();
    try {
      const bool passed = Level(aPolygon, aDepth);
#if !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 has w's destructor read the alternative w does not hold, and calls it uninitialized.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
      while (!FWork.empty()) {
        TWork w = std::move(FWork.back());
        FWork.pop_back();
        if (auto* job = std::get_if<TSplitJob>(&w))
          Level(job->Polygon.get(), job->Depth);
        else
          Write(std::get<TPointWrites>(w));
      }
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
      return passed && FPieces->Count() > noted;
    } catch (...) {
      // The caller's records get their coordinates back: pending writes run innermost cut first, so
      // the outermost cut's saved values are written last.
      for (auto it = FWork.rbegin(); it != FWork.rend(); ++it)
        if (auto* r = std::get_if<TPointWrites>(&*it); r && r->Restore) Write(*r);
      throw;
    }
  }

 private:
  using TWork = std::variant<TSplitJob, TPointWrites>;

  static void Write(const TPointWrites& aWrites) {
    for (const auto& [pt, value] : aWrites.W) *pt = value;
  }

  void AddWhole(const TList* aPolygon) {
    auto piece = std::make_unique<TList>();
    for (int32_t i = 0; i < aPolygon->Count(); ++i) M2dManager->Add_TFPointList(piece.get(), PtAt(aPolygon, i));
    FPieces->Add(piece.release());
  }

  // One ring: the area test, then the crossing cut or the concave cut; the halves go on the work list.
  bool Level(TList* P, int32_t aDepth) {
    if (P == nullptr || P->Count() < 3) return false;
    FOwner.OrientatePolygon_PFPointList0(P, oCCW);
    // minArea belongs to this ring: the pieces of its cut are measured against it.
    const double area = FRatioOn ? FOwner.GetPolygonArea_TFPointList(P) : 0;
    const double minArea = area * FRatio;
    if (FRatioOn && !(area > minArea)) {
      AddWhole(P);
      return false;
    }
    FOwner.RemoveFirstFromEnd_TFPointList(P, false);
    if (FCheckSelf)
      CrossingCut(P, aDepth);
    else
      ConcaveCut(P, aDepth, minArea);
    return true;
  }

  void CrossingCut(TList* P, int32_t aDepth) {
    int32_t i = 0, i1 = 0, j = 0, j1 = 0;
    TFPoint X{0, 0};
    if (!FOwner.IsPolygonSelfIntersected_TFPointList(P, &i, &i1, &j, &j1, &X, nullptr)) {
      AddWhole(P);
      return;
    }
    const int32_t last = P->Count() - 1;
    FCrossings.push_back(X);
    TFPoint* x = &FCrossings.back();
    auto a = std::make_unique<TList>(), b = std::make_unique<TList>();
    for (int32_t k = j + 1; k <= last; ++k) a->Add(P->Get(k));
    for (int32_t k = 0; k <= i; ++k) a->Add(P->Get(k));
    a->Add(x);
    for (int32_t k = j; k >= i + 1; --k) b->Add(P->Get(k));
    b->Add(x);
    FWork.emplace_back(TSplitJob{std::move(b), aDepth + 1});
    FWork.emplace_back(TSplitJob{std::move(a), aDepth + 1});
  }

  void ConcaveCut(TList* P, int32_t aDepth, double minArea) {
    TOwnedSortList concave;
    TRotateOrient orient = oCCW;
    if (!FOwner.Get_ConcaveConvexPoints0(P, &concave.L, nullptr, orient, FMaxDegree, 0)) {
      AddWhole(P);
      return;
    }
    int32_t a = -1, b = -1;
    if (!RankedSearch(P, concave.L, orient, minArea, a, b) && !FallbackSearch(P, concave.L, minArea, a, b)) {
      // No chord qualifies: the ring stays whole rather than vanish from the result.
      AddWhole(P);
      return;
    }
    Cut(P, a, b, aDepth);
  }

  // ---- Chords ----

  // The area of the vertices from `from` forward round the ring to `to`.
  double RunArea(const TList* P, int32_t from, int32_t to) {
    FScratch.Clear();
    for (int32_t k = from;; k = (k + 1) % P->Count()) {
      FScratch.Add(P->Get(k));
      if (k == to) break;
    }
    return FOwner.GetPolygonArea_TFPointList(&FScratch);
  }

  bool ChordQualifies(const TList* P, int32_t r, int32_t b, double minArea) {
    const int32_t last = P->Count() - 1;
    if (VertexDistance(r, b, last) <= 2) return false;
    const TFPoint &R = PtAt(P, r), &B = PtAt(P, b);
    if (FOwner.IsLineCrossPolygon_TList(R.X, R.Y, B.X, B.Y, P, {lIntersection, lOverlap})) return false;
    if (!FOwner.IsPtInPolygon_TList(M2dQueryer->MiddlePoint_TFPoint(R, B), P)) return false;
    if (!FRatioOn) return true;
    const int32_t mn = std::min(r, b), mx = std::max(r, b);
    return RunArea(P, mx, mn) > minArea && RunArea(P, mn, mx) > minArea;
  }

  // The concave vertex of the closest pair of concave vertices (the first of the pair).
  static int32_t ClosestPairEntry(const TList& aConcave) {
    int32_t best = 0;
    double bestDist = kNoDistance;
    for (int32_t i = 0; i < aConcave.Count(); ++i)
      for (int32_t j = i + 1; j < aConcave.Count(); ++j) {
        const double d = M2dQueryer->Distance(*static_cast<TFPoint*>(ItemAt(&aConcave, i)->pObj),
                                              *static_cast<TFPoint*>(ItemAt(&aConcave, j)->pObj));
        if (d < bestDist) {
          bestDist = d;
          best = i;
        }
      }
    return best;
  }

  void CopyConcave(const TList& aConcave, TOwnedSortList& aRanked) {
    for (int32_t i = 0; i < aConcave.Count(); ++i) {
      const PIntSortItem it = ItemAt(&aConcave, i);
      aRanked.Add(it->IntKey, it->pObj, it->FloatKey1);
    }
  }

  void RankBySideLength(const TList& aConcave, TOwnedSortList& aRanked) {
    const int32_t n = aConcave.Count(), r = ClosestPairEntry(aConcave);
    auto pt = [&](int32_t i) { return *static_cast<TFPoint*>(ItemAt(&aConcave, (i + n) % n)->pObj); };
    aRanked.Add(ItemAt(&aConcave, r)->IntKey, ItemAt(&aConcave, r)->pObj, 0);
    for (int32_t i = 0; i < n; ++i) {
      if (i == r) continue;
      const double key = std::max(M2dQueryer->Distance(pt(i), pt(i - 1)), M2dQueryer->Distance(pt(i), pt(i + 1)));
      aRanked.Add(ItemAt(&aConcave, i)->IntKey, ItemAt(&aConcave, i)->pObj, key);
    }
    const int32_t first = 1, lastId = aRanked.L.Count() - 1;
    UtyDataManager->IncSort_TIntSortList_isFloat1(&aRanked.L, &first, &lastId);
  }

  // Every vertex scored against R by the angle of the chord to R's outgoing edge, the outline length
  // it encloses and its distance; a maximum of 0 (all values 0) scores every candidate alike.
  void RankByScore(const TList* P, const TList& aConcave, TRotateOrient aOrient, double wA, double wL, double wD,
                   TOwnedSortList& aRanked) {
    const int32_t n = P->Count(), last = n - 1;
    const int32_t r = ItemAt(&aConcave, ClosestPairEntry(aConcave))->IntKey;
    const TFPoint R = PtAt(P, r);
    std::vector<double> key(size_t(n), 0);
    auto addScores = [&](std::vector<double>& aValue, double aWeight, bool aHigherIsBetter, bool aSkipR) {
      double vmax = 0;
      for (int32_t k = 0; k < n; ++k)
        if (!(aSkipR && k == r)) vmax = std::max(vmax, aValue[size_t(k)]);
      for (int32_t k = 0; k < n; ++k) {
        const double q = vmax > 0 ? aValue[size_t(k)] / vmax : 0;
        key[size_t(k)] += aWeight * (aHigherIsBetter ? q : 1 - q) * 100;
      }
    };
    std::vector<double> value(size_t(n), 0);
    if (!M2dQueryer->IsEqual_Float(wA, 0)) {
      const TFPoint next = PtAt(P, r == last ? 0 : r + 1);
      for (int32_t k = 0; k < n; ++k) {
        if (k == r) {
          value[size_t(k)] = 90;
          continue;
        }
        const TFPoint& p = PtAt(P, k);
        double theta = 0;
        M2dManager->VectorsAngle_Degree_ByOrient(next.X - R.X, next.Y - R.Y, p.X - R.X, p.Y - R.Y, aOrient, theta);
        value[size_t(k)] = std::min(std::fabs(90 - theta), 90.0);
      }
      addScores(value, wA, false, true);
    }
    if (!M2dQueryer->IsEqual_Float(wL, 0)) {
      std::vector<double> c(size_t(n), 0);
      double run = 0;
      for (int32_t k = 0; k < n; ++k) {
        run += M2dQueryer->Distance(PtAt(P, k), PtAt(P, k == last ? 0 : k + 1));
        c[size_t(k)] = run;
      }
      const double per = run;
      for (int32_t k = 0; k < n; ++k) {
        const double d = std::fabs(c[size_t(k)] - c[size_t(r)]);
        value[size_t(k)] = std::min(d, per - d);
      }
      addScores(value, wL, true, false);
    }
    if (!M2dQueryer->IsEqual_Float(wD, 0)) {
      for (int32_t k = 0; k < n; ++k) value[size_t(k)] = M2dQueryer->Distance(R, PtAt(P, k));
      addScores(value, wD, false, false);
    }
    // Of equal scores the vertex that follows R more closely round the ring ranks higher.
    for (int32_t k = 0; k < n; ++k) key[size_t(k)] += 1 - double((k - r + n) % n) / double(last);

    aRanked.Add(r, P->Get(r), key[size_t(r)]);
    for (int32_t k = 0; k < n; ++k)
      if (k != r) aRanked.Add(k, P->Get(k), key[size_t(k)]);
    const int32_t first = 1, lastId = aRanked.L.Count() - 1;
    UtyDataManager->DecSort_TIntSortList_isFloat1(&aRanked.L, &first, &lastId);
  }

  bool RankedSearch(const TList* P, const TList& aConcave, TRotateOrient aOrient, double minArea, int32_t& a,
                    int32_t& b) {
    TOwnedSortList ranked;
    switch (FOwner.ConcaveSortType) {
      case cstCnvPtSequence:
        CopyConcave(aConcave, ranked);
        UtyDataManager->DecSort_TIntSortList_isInt(&ranked.L, nullptr, nullptr);
        break;
      case cstCnvPtDegree:
        CopyConcave(aConcave, ranked);
        UtyDataManager->IncSort_TIntSortList_isFloat1(&ranked.L, nullptr, nullptr);
        break;
      case cstCnvPtSideLength: RankBySideLength(aConcave, ranked); break;
      case cstCnvPtIncLength: RankByScore(P, aConcave, aOrient, 0, 1, 0, ranked); break;
      case cstSplitAngle: RankByScore(P, aConcave, aOrient, 1, 0, 0, ranked); break;
      case cstVariedWeight:
        RankByScore(P, aConcave, aOrient, FOwner.SplitAngleWeight, FOwner.IncLWeight, FOwner.DistWeight, ranked);
        break;
      case cstDistToCnvPt:
      default: RankByScore(P, aConcave, aOrient, 0, 0, 1, ranked); break;
    }
    if (ranked.L.Count() < 2) return false;
    const int32_t r = ItemAt(&ranked.L, 0)->IntKey;
    for (int32_t k = 1; k < ranked.L.Count(); ++k) {
      const int32_t cand = ItemAt(&ranked.L, k)->IntKey;
      if (ChordQualifies(P, r, cand, minArea)) {
        a = r;
        b = cand;
        return true;
      }
    }
    return false;
  }

  bool FallbackSearch(const TList* P, const TList& aConcave, double minArea, int32_t& a, int32_t& b) {
    const int32_t n = P->Count(), last = n - 1, nc = aConcave.Count();
    auto vertex = [&](int32_t entry) { return ItemAt(&aConcave, entry)->IntKey; };
    int32_t start = -1;
    if (nc == 1) {
      start = vertex(0);
    } else {
      int32_t found = -1;
      for (int32_t k = 0; k + 1 < nc && found < 0; ++k)
        if (VertexDistance(vertex(k), vertex(k + 1), last) > 2) found = k;
      if (VertexDistance(vertex(nc - 1), vertex(0), last) > 2)
        start = vertex(0);
      else if (found >= 0)
        start = vertex(found);
      else
        return false;
    }
    std::vector<bool> isConcave(size_t(n), false);
    for (int32_t k = 0; k < nc; ++k) isConcave[size_t(vertex(k))] = true;
    std::vector<int32_t> partners;
    for (int32_t step = 2; step <= n - 2; ++step) {
      const int32_t v = (start + step) % n;
      if (VertexDistance(start, v, last) > 2 && !isConcave[size_t(v)]) partners.push_back(v);
    }
    std::sort(partners.begin(), partners.end(), std::greater<int32_t>());
    for (int32_t v : partners)
      if (ChordQualifies(P, start, v, minArea)) {
        a = start;
        b = v;
        return true;
      }
    return false;
  }

  // ---- The cut ----

  void Cut(TList* P, int32_t a, int32_t b, int32_t aDepth) {
    const int32_t last = P->Count() - 1, mn = std::min(a, b), mx = std::max(a, b);
    if (a == b || mn < 0 || mx > last || mx - mn == last) return;
    auto piece1 = std::make_unique<TList>(), piece2 = std::make_unique<TList>();
    for (int32_t k = mx; k <= last; ++k) piece1->Add(P->Get(k));
    for (int32_t k = 0; k <= mn; ++k) piece1->Add(P->Get(k));
    for (int32_t k = mn; k <= mx; ++k) piece2->Add(P->Get(k));

    TFPoint* pMn = &PtAt(P, mn);
    TFPoint* pMx = &PtAt(P, mx);
    if (FOwner.EnableSpligGap && !M2dQueryer->IsEqual_Float(FGap, 0)) {
      // Piece 1 lies left of the chord mn -> mx, piece 2 right of it: each piece's chord ends move
      // half the gap into that piece while it is split, and come back afterwards.
      const TFPoint s = *pMn, e = *pMx;
      auto moved = [&](double aOffset) {
        TFPoint ns{0, 0}, ne{0, 0};
        M2dManager->LineSidePoint0(s, e, aOffset, s, ns);
        M2dManager->LineSidePoint0(s, e, aOffset, e, ne);
        return TPointWrites{{{pMn, ns}, {pMx, ne}}, false};
      };
      const TPointWrites restore{{{pMn, s}, {pMx, e}}, true};
      FWork.emplace_back(restore);
      FWork.emplace_back(TSplitJob{std::move(piece2), aDepth + 1});
      FWork.emplace_back(moved(FGap / 2));
      FWork.emplace_back(restore);
      FWork.emplace_back(TSplitJob{std::move(piece1), aDepth + 1});
      FWork.emplace_back(moved(-FGap / 2));
      return;
    }
    FWork.emplace_back(TSplitJob{std::move(piece2), aDepth + 1});
    FWork.emplace_back(TSplitJob{std::move(piece1), aDepth + 1});
  }

  TM2dPolygonManager& FOwner;
  TList* FPieces;
  const bool FCheckSelf;
  const double FMaxDegree;
  const double FRatio;
  const bool FRatioOn;
  const double FGap;
  std::deque<TWork> FWork;
  std::deque<TFPoint> FCrossings;  // crossing points the loops of a crossing cut refer to
  TList FScratch;
};

}  // namespace

bool TM2dPolygonManager::Split_PFPointList0(TList* oPolygon, TList* nPolygons, int32_t aDepth,
                                            bool blCheckSelfIntersect, double aMaxConcaveDegree,
                                            double aMinPolygonAreaRatio, bool aClear_nPolygons,
                                            const double* pSplitGap) {
  if (oPolygon == nullptr || oPolygon->Count() < 3 || nPolygons == nullptr) return false;
  OrientatePolygon_PFPointList0(oPolygon, oCCW);
  if (aClear_nPolygons) M2dManager->Clear_TFPointListList(nPolygons, true);
  TSplitter splitter(*this, nPolygons, blCheckSelfIntersect, aMaxConcaveDegree, aMinPolygonAreaRatio, pSplitGap);
  return splitter.Run(oPolygon, aDepth);
}

bool TM2dPolygonManager::Split_TDynFPoints1(TDynFPoints& oPolygon, TDynDynFPoints& nPolygons, bool blCheckSelfIntersect,
                                            double aMaxConcaveDegree, double aMinPolygonAreaRatio,
                                            bool aClear_nPolygons, const double* pSplitGap) {
  if (oPolygon.size() < 3) return false;
  if (aClear_nPolygons) Clear(nPolygons);
  TList pts;
  AddDistinctPointers(pts, int32_t(oPolygon.size()), [&](int32_t i) { return &oPolygon[size_t(i)]; });
  TOwnedPieces pieces;
  Split_PFPointList0(&pts, &pieces.L, 0, blCheckSelfIntersect, aMaxConcaveDegree, aMinPolygonAreaRatio,
                     aClear_nPolygons, pSplitGap);
  if (pieces.L.Count() > 0) PiecesToArrays(pieces.L, nPolygons);
  return !nPolygons.empty();
}

bool TM2dPolygonManager::Split_Polygons_TVectPoint(PVecPoint oPtHead, PVecPoint oPtTail, TList* polygonsLst,
                                                   double maxSplitDegree) {
  if (polygonsLst == nullptr || oPtHead == nullptr || oPtHead == oPtTail) return false;
  M2dManager->Clear_TFPointListList(polygonsLst, true);
  TList pts;
  pts.Add(&oPtHead->XY);
  for (PVecPoint p = oPtHead; p->next; p = p->next)
    if (!M2dQueryer->IsEqual_TFPoint(p->next->XY, p->XY)) pts.Add(&p->next->XY);
  Split_PFPointList0(&pts, polygonsLst, 0, false, maxSplitDegree, 0.05, true, nullptr);
  return polygonsLst->Count() > 0;
}

bool TM2dPolygonManager::PolygonToConvexPolygons(TOpenArray<TFPoint> aPolygon, int32_t startPtID, int32_t endPtID,
                                                 TDynDynFPoints& nPolygons) {
  Clear(nPolygons);
  int32_t st = startPtID, end = endPtID;
  RegularPolygon_TConstFPoints(aPolygon, st, end);
  if (end < startPtID || end >= 2000000 || int64_t(end) - startPtID <= 1) return false;
  TList pts;
  AddDistinctPointers(pts, end - startPtID + 1, [&](int32_t i) { return &aPolygon[startPtID + i]; });
  TOwnedPieces pieces;
  Split_PFPointList0(&pts, &pieces.L, 0, false, 180, 0.05, true, nullptr);
  PiecesToArrays(pieces.L, nPolygons);
  return !nPolygons.empty();
}

bool TM2dPolygonManager::PolygonToTriangles(TOpenArray<TFPoint> aPolygon, int32_t startPtID, int32_t endPtID,
                                            TDynDynFPoints& nTriangles) {
  Clear(nTriangles);
  if (endPtID < startPtID || endPtID >= 2000000 || int64_t(endPtID) - startPtID <= 2) return false;
  TDynFPoints ring;
  for (int32_t i = startPtID; i <= endPtID; ++i)
    if (ring.empty() || !M2dQueryer->IsEqual_TFPoint(aPolygon[i], ring.back())) ring.push_back(aPolygon[i]);
  RemoveFirstFromEnd(ring);
  double area = 0;
  if (ring.size() < 3 || GetPolygonOrientation_TDynFPoints(ring, area) != oCCW) ReversePolygon(ring);
  if (!(area > 0) || IsPolygonSelfIntersected(ring, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) return false;

  // Ear clipping: a convex corner with no other vertex in or on its triangle is cut off; a straight
  // corner goes without a triangle. A ring that leaves no ear (it crosses itself) gives nothing.
  auto cross = [](const TFPoint& a, const TFPoint& b, const TFPoint& c) {
    return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
  };
  TDynDynFPoints tris;
  while (ring.size() > 3) {
    const size_t m = ring.size();
    bool cut = false;
    for (size_t i = 0; i < m && !cut; ++i) {
      const size_t ip = (i + m - 1) % m, in = (i + 1) % m;
      const TFPoint a = ring[ip], b = ring[i], c = ring[in];
      const double turn = cross(a, b, c);
      if (turn < 0) continue;
      bool blocked = false;
      for (size_t k = 0; k < m && turn > 0 && !blocked; ++k) {
        if (k == ip || k == i || k == in) continue;
        const TFPoint& p = ring[k];
        const bool corner =
            M2dQueryer->IsEqual_TFPoint(p, a) || M2dQueryer->IsEqual_TFPoint(p, b) || M2dQueryer->IsEqual_TFPoint(p, c);
        blocked = corner || (cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0);
      }
      if (blocked) continue;
      if (turn > 0) tris.push_back({a, b, c});
      ring.erase(ring.begin() + std::ptrdiff_t(i));
      cut = true;
    }
    if (!cut) return false;
  }
  if (cross(ring[0], ring[1], ring[2]) > 0) tris.push_back(ring);
  nTriangles = std::move(tris);
  return !nTriangles.empty();
}

bool TM2dPolygonManager::Delete_PolygonTail(PVecPoint oPtHead, PVecPoint oPtTail, PVecPoint& nPtHead,
                                            PVecPoint& nPtTail) {
  // The result is built aside and the old output released afterwards: the caller may pass its input
  // chain as the output.
  PVecPoint head = nullptr, tail = nullptr;
  if (oPtHead != nullptr && oPtHead != oPtTail) {
    TOwnedPieces pieces;
    Split_Polygons_TVectPoint(oPtHead, oPtTail, &pieces.L, 170);
    if (pieces.L.Count() > 1) {
      TDynDynFPoints arrays;
      PiecesToArrays(pieces.L, arrays);
      TList keys;
      struct TRelease {
        TList& L;
        ~TRelease() { UtyDataManager->Clear_TFloatSortList(&L); }
      } release{keys};
      for (size_t k = 0; k < arrays.size(); ++k) {
        double minX, minY, maxX, maxY;
        M2dQueryer->GetMinMax_TDynFPoints(arrays[k], minX, minY, maxX, maxY);
        const double w = maxX - minX, h = maxY - minY;
        // A piece without width or height has no area and no aspect: those terms count 0.
        const double fill = w * h > 0 ? GetPolygonArea_TDynFPoints(arrays[k]) / (w * h) : 0;
        const double aspect = std::max(w, h) > 0 ? std::min(w, h) / std::max(w, h) : 0;
        UtyDataManager->Add_TFloatSortList(&keys, 0.3 * fill + 0.7 * aspect, &arrays[k]);
      }
      UtyDataManager->IncSort_TFloatSortList(&keys, nullptr, nullptr);
      const auto* best = static_cast<const TDynFPoints*>(static_cast<PFloatSortItem>(keys.Last())->pObj);
      for (const TFPoint& p : *best) M2dManager->Add_VecPointList(head, tail, p.X, p.Y);
    }
  }
  M2dManager->Release_VecPointList(nPtHead, nPtTail);
  nPtHead = head;
  nPtTail = tail;
  return nPtHead != nullptr;
}
