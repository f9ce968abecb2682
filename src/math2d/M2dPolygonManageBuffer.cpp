// Buffers of the polygon service: the edge offsets and joins chained over every point container, and
// the decompositions that cut a self-crossing outline or ring into simple loops.
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dPolygonManageItems.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dUnitSwitch.h"
#include "math2d/M2dVectorFit.h"
#include "platform/Errors.h"
#include "platform/List.h"

namespace {

using namespace M2dOutlineItems;

// Loops beyond this many cuts are taken as they stand: touching pieces can otherwise be cut forever.
constexpr int32_t kMaxCuts = 100000;

// Clears the items before deleting the list, because deleting the TList by itself would drop the
// pointers it holds without releasing the items behind them.
struct TLineArcListDeleter {
  void operator()(TList* aLst) const {
    M2dManager->Clear_TFLineArcList(aLst);
    delete aLst;
  }
};
using TOwnedItems = std::unique_ptr<TList, TLineArcListDeleter>;

// Arc flattening of buffered outlines: 0.5 mil in the data unit.
double HalfMilSegment() { return M2dUnitSwitcher->UnitSwitchFromA2B(0.5, uMil, M2dDataUnit); }

// A zero shift counts as inward. The negated comparison also makes a NaN shift count as outward,
// because NaN <= 0 is false.
bool IsOutward(double shiftL) { return !(shiftL <= 0); }

// A moved segment taken from an item: a point item counts as its first two points.
void ItemAsSegment(const TFLineArc& aItem, TFPoint& s, TFPoint& e) {
  s = ItemStart(aItem);
  // An item with a single point becomes a segment of zero length, so the callers need no special
  // case for it.
  e = aItem.laPtNum >= 2 ? aItem.laPoints[1] : s;
}

// The first meeting of two items of a loop.
bool LoopItemsMeet(const TFLineArc& a, const TFLineArc& b, TFPoint& X) {
  // n and X2 take the hit count and the second meeting point. Both are dropped, because a cut
  // needs one point and a remaining crossing is found when the resulting pieces are searched
  // again.
  int32_t n = 0;
  TFPoint X2{}, s1{}, e1{}, s2{}, e2{};
  if (a.laType != laArc && b.laType != laArc) {
    ItemAsSegment(a, s1, e1);
    ItemAsSegment(b, s2, e2);
    return M2dQueryer->Intersected_Line(s1.X, s1.Y, e1.X, e1.Y, s2.X, s2.Y, e2.X, e2.Y, X.X, X.Y, nullptr, 1e-8);
  }
  // Both being non-arcs was handled above, so here exactly one item is an arc. seg and arc sort
  // out which, whatever the order of the arguments. This case uses a tolerance of 0.0001, against
  // 1e-8 for the other two.
  if (a.laType != laArc || b.laType != laArc) {
    const TFLineArc& seg = a.laType != laArc ? a : b;
    const TFLineArc& arc = a.laType != laArc ? b : a;
    ItemAsSegment(seg, s1, e1);
    return M2dQueryer->Intersected_LineArc(s1, e1, arc.laArcSXY, arc.laArcEXY, arc.laArcCXY, arc.laArcOrient, n, X, X2,
                                           false, true, 0.0001);
  }
  return M2dQueryer->Intersected_TwoArcs(a.laArcSXY, a.laArcEXY, a.laArcCXY, a.laArcOrient, b.laArcSXY, b.laArcEXY,
                                         b.laArcCXY, b.laArcOrient, n, X, X2, true, 1e-8);
}

// Moves the start in place, so the decomposition calls it on copies of the items. For an arc the
// centre and orientation stay as they were, so the new start has to lie on the same circle.
void SetItemStart(TFLineArc& aItem, const TFPoint& p) {
  if (aItem.laType == laArc)
    aItem.laArcSXY = p;
  else
    aItem.laPoints[0] = p;
}

// Counterpart of SetItemStart. A point item must hold at least one point, since its end is found
// at index laPtNum - 1.
void SetItemEnd(TFLineArc& aItem, const TFPoint& p) {
  if (aItem.laType == laArc)
    aItem.laArcEXY = p;
  else
    aItem.laPoints[aItem.laPtNum - 1] = p;
}

// The outline as single segments and arcs, with the joins between items (and the closing join) made
// explicit, so that every edge of the outline takes part in the crossing search.
TOwnedItems ExplicitEdges(const TList* aOutline) {
  TOwnedItems edges(new TList);
  bool haveLast = false;
  TFPoint last{};
  // Draws a segment from the last point to p unless the two are equal. The first call has nothing
  // to draw from and just records the point. Example: one item with points (0,0), (4,0), (4,3)
  // gives two segments here, and the closing call below adds (4,3)-(0,0).
  auto reach = [&](const TFPoint& p) {
    if (haveLast && !M2dQueryer->IsEqual_TFPoint(last, p)) AppendSegment(edges.get(), last, p);
    last = p;
    haveLast = true;
  };
  for (int32_t i = 0; i < aOutline->Count(); ++i) {
    const TFLineArc& item = ItemAt(aOutline, i);
    if (item.laType == laArc) {
      // Bridges a gap between the previous item and the arc's start. Setting last to the arc's end
      // afterwards lets the next item be joined from there.
      reach(item.laArcSXY);
      AppendRecord(edges.get(), item);
      last = item.laArcEXY;
    } else if (item.laType == laPts) {
      // Items are expected to carry 3 points at most; a larger count is refused before it is used
      // as an index.
      if (item.laPtNum > 3) throw ERangeError();
      for (int32_t k = 0; k < item.laPtNum; ++k) reach(item.laPoints[k]);
    }
  }
  // Closes the loop back to the start of the first edge. An outline that produced no edge, such as
  // a single point, stays empty.
  if (edges->Count() > 0) reach(ItemStart(ItemAt(edges.get(), 0)));
  return edges;
}

// Packs a loop of single segments and arcs back into point items of up to 3 points and arcs.
TOwnedItems PackLoop(const TList* aEdges) {
  TOwnedItems loop(new TList);
  bool haveLast = false;
  TFPoint last{};
  for (int32_t i = 0; i < aEdges->Count(); ++i) {
    const TFLineArc& item = ItemAt(aEdges, i);
    if (item.laType == laArc) {
      M2dManager->Add_TFLineArcList_Arc(loop.get(), item.laArcSXY, item.laArcEXY, item.laArcCXY, item.laArcOrient);
    } else {
      // The start of a segment is added just when it does not continue from the previous end, so
      // shared corners are stored once. Example: edges A-B, B-C, C-A add the points A, B, C, A.
      // After an arc that ends at the segment's start, the join stays implicit, in the form
      // ExplicitEdges expands again.
      if (!haveLast || !M2dQueryer->IsEqual_TFPoint(last, item.laPoints[0]))
        M2dManager->Add_TFLineArcList_Point(loop.get(), item.laPoints[0], 3);
      M2dManager->Add_TFLineArcList_Point(loop.get(), ItemEnd(item), 3);
    }
    last = ItemEnd(item);
    haveLast = true;
  }
  return loop;
}

// Neighbouring edges meet at their common end, which is no crossing. The test also lets the
// splitting come to rest: after a cut at X the new edges share X as an end, so the same meeting is
// not taken as a new cut.
bool ShareAnEnd(const TFLineArc& a, const TFLineArc& b) {
  const TFPoint as = ItemStart(a), ae = ItemEnd(a), bs = ItemStart(b), be = ItemEnd(b);
  auto eq = [](const TFPoint& p, const TFPoint& q) { return M2dQueryer->IsEqual_TFPoint(p, q); };
  return eq(as, bs) || eq(as, be) || eq(ae, bs) || eq(ae, be);
}

// The points of every item in order, a point equal to the one before it left out.
TDynFPoints LoopPoints(const TList* aLoop, double* pArcSegLength) {
  // Flattens the loop into a scoped list first, then copies the values out. The comparison is with
  // the last point kept, so a run of equal points shrinks to one. A final point equal to the first
  // one is not adjacent to it in the list and stays.
  TScopedFPointList pts;
  M2dManager->Convert_TFLineArcList_To_TFPointList(aLoop, &pts.List, pArcSegLength);
  TDynFPoints out;
  out.reserve(static_cast<size_t>(pts.List.Count()));
  for (int32_t i = 0; i < pts.List.Count(); ++i) {
    const TFPoint& p = PtAt(&pts.List, i);
    if (out.empty() || !M2dQueryer->IsEqual_TFPoint(out.back(), p)) out.push_back(p);
  }
  return out;
}

// An outline is straight when its first five items hold no arc and their points lie on one line.
bool IsStraightOutline(const TList* aOutline) {
  const int32_t n = aOutline->Count() < 5 ? aOutline->Count() : 5;
  PVecPoint head = nullptr, tail = nullptr;
  // Set up before the loop because the loop can leave early through a return on an arc or a throw
  // on an oversized item, and the chain built so far has to be released on those paths too.
  TOnExit release([&] { M2dManager->Release_VecPointList(head, tail); });
  for (int32_t i = 0; i < n; ++i) {
    const TFLineArc& item = ItemAt(aOutline, i);
    if (item.laType == laArc) return false;
    if (item.laPtNum > 3) throw ERangeError();
    for (int32_t k = 0; k < item.laPtNum; ++k)
      M2dManager->Add_VecPointList(head, tail, item.laPoints[k].X, item.laPoints[k].Y);
  }
  double A = 0, B = 0, C = 0, err = 0;
  TFPoint s{}, e{};
  int32_t num = 0;
  // The fitted coefficients and end points are not used; the verdict rests on the fit error alone,
  // which has to equal zero within IsEqual_Float.
  M2dVectorFitter->FitLine(head, tail, A, B, C, s, e, num, &err);
  return M2dQueryer->IsEqual_Float(err, 0);
}

// Hands the loops over without copying them and appends to whatever aTo already holds. With a null
// aTo the loops stay in aFrom and are released by the final clear.
void MoveLoops(TList* aFrom, TList* aTo) {
  for (int32_t i = 0; i < aFrom->Count(); ++i) {
    auto* loop = static_cast<TList*>(aFrom->Items(i));
    if (aTo) {
      aTo->Add(loop);
      // The slot is emptied so that the clear below no longer reaches a loop that now belongs to
      // aTo.
      aFrom->Put(i, nullptr);
    }
  }
  M2dManager->Clear_TFLineArcListList(aFrom);
}

// Removes exact repeats of the predecessor (the last item excepted) and a closing point; lists of
// fewer than 4 items stay as they are.
void DropRepeats(TList* aLst) {
  // Example: A A B C A first loses the second A, giving A B C A, and then the closing A, giving A
  // B C. The comparison is exact, without the tolerance of IsEqual_TFPoint, so nearly equal points
  // survive.
  if (aLst->Count() < 4) return;
  auto same = [&](int32_t a, int32_t b) {
    const TFPoint &p = PtAt(aLst, a), &q = PtAt(aLst, b);
    return p.X == q.X && p.Y == q.Y;
  };
  int32_t i = 1;
  while (i < aLst->Count() - 1) {
    // After a deletion i stays put, because the next item has moved into this position and must be
    // compared with the same predecessor.
    if (same(i, i - 1))
      aLst->Delete(i);
    else
      ++i;
  }
  if (same(aLst->Count() - 1, 0)) aLst->Delete(aLst->Count() - 1);
}

// Compares pointers, not coordinates: it undoes a closing made by adding the first pointer again.
// A separate point with equal coordinates is left for DropRepeats.
void OpenRing(TList* aLst) {
  if (aLst->Count() > 1 && aLst->Last() == aLst->First()) aLst->Delete(aLst->Count() - 1);
}

}  // namespace

// ---- Buffers ----

void TM2dPolygonManager::PolyXXXBuffer_TFPointList_TFLineArcList(TList* oPtLst, bool aIsClosedPolygon, double shiftL,
                                                                 TList* ALineArcLst, bool aSplitCrossedPolygons,
                                                                 bool PolyXXXinLineArcs, TList* APolyXXXs,
                                                                 TList* BPolyXXXs) {
  if (!ALineArcLst) return;
  // The output is emptied before the input is looked at, so the early returns below leave an empty
  // list and not an old result.
  M2dManager->Clear_TFLineArcList(ALineArcLst);
  if (!oPtLst || oPtLst->Count() < 2) return;
  const bool closedHere =
      aIsClosedPolygon && !M2dQueryer->IsEqual_TFPoint(PtAt(oPtLst, 0), PtAt(oPtLst, oPtLst->Count() - 1));
  // The caller's list is closed for the duration of the call by repeating its first pointer, so
  // that the closing edge is shifted like the others. No new point is made, and cleanUp takes the
  // entry off again on the way out. The list must therefore not be read elsewhere meanwhile.
  if (closedHere) oPtLst->Add(oPtLst->First());
  TList lines;
  TOnExit cleanUp([&] {
    M2dManager->Clear_TFLinesList(&lines, true);
    if (closedHere) oPtLst->Delete(oPtLst->Count() - 1);
  });
  TRotateOrient orient = oCCW;
  if (!GetPolygonShiftOutlines_TFPointList(oPtLst, aIsClosedPolygon, shiftL, &lines, orient)) return;
  if (!OutlinesToArcLines_TFPointList(oPtLst, IsOutward(shiftL), &lines, ALineArcLst, aIsClosedPolygon,
                                      PolyXXXinLineArcs))
    return;
  // Without splitting, or with no set to receive loops, the joined outline is the result and the
  // sets are left untouched.
  if (!aSplitCrossedPolygons || (!APolyXXXs && !BPolyXXXs)) return;
  int32_t crossings = 0;
  DeComposePolyXXX_TFLineArcList(ALineArcLst, APolyXXXs, BPolyXXXs, crossings);
  // The first loop of APolyXXXs is the outer loop that keeps the start of the outline, since the
  // decomposition finishes outer pieces first. It is copied, so the set keeps its own loop. If the
  // caller passes BPolyXXXs alone, ALineArcLst keeps the uncut outline.
  if (APolyXXXs && APolyXXXs->Count() > 0) {
    M2dManager->Clear_TFLineArcList(ALineArcLst);
    M2dManager->Copy_TFLineArcList(static_cast<TList*>(APolyXXXs->First()), ALineArcLst, true);
  }
}

// Works on items instead of points: rejects short or straight outlines, shifts the items, joins
// them, then optionally cuts the result. A rejected input leaves ALineArcLst empty and the two
// sets as they were.
void TM2dPolygonManager::PolyXXXBuffer_TFLineArcList_TFLineArcList(TList* oLnArcLst, bool aIsClosedPolygon,
                                                                   double shiftL, TList* ALineArcLst,
                                                                   bool aSplitCrossedPolygons, bool blBufferExtendInArc,
                                                                   TList* APolyXXXs, TList* BPolyXXXs) {
  if (!ALineArcLst) return;
  M2dManager->Clear_TFLineArcList(ALineArcLst);
  if (!oLnArcLst || oLnArcLst->Count() < 2 || IsStraightOutline(oLnArcLst)) return;
  TList moved;
  TOnExit cleanUp([&] { M2dManager->Clear_TFLineArcList(&moved); });
  TRotateOrient orient = oCCW;
  if (!GetPolygonShiftOutlines_TFLinearcList(oLnArcLst, aIsClosedPolygon, shiftL, &moved, orient)) return;
  // The moved items are joined first and only the joined outline is cut into loops: cutting the moved
  // items would leave them unpaired with the normalised input.
  if (!OutlinesToArcLines_TFLineArcList(oLnArcLst, IsOutward(shiftL), &moved, ALineArcLst, aIsClosedPolygon,
                                        blBufferExtendInArc) ||
      !aSplitCrossedPolygons)
    return;
  // The loops are collected in local sets, so the outline can be reduced to its outer loop even
  // when the caller passes null for both sets. releaseLoops frees whatever has not been handed
  // over.
  TList loopsA, loopsB;
  TOnExit releaseLoops([&] {
    M2dManager->Clear_TFLineArcListList(&loopsA);
    M2dManager->Clear_TFLineArcListList(&loopsB);
  });
  int32_t crossings = 0;
  if (!DeComposePolyXXX_TFLineArcList(ALineArcLst, &loopsA, &loopsB, crossings)) return;
  if (loopsA.Count() > 0) {
    // This copy has to come before MoveLoops, which leaves loopsA without its loops.
    M2dManager->Clear_TFLineArcList(ALineArcLst);
    M2dManager->Copy_TFLineArcList(static_cast<TList*>(loopsA.First()), ALineArcLst, true);
  }
  MoveLoops(&loopsA, APolyXXXs);
  MoveLoops(&loopsB, BPolyXXXs);
}

void TM2dPolygonManager::PolyXXXBuffer_TFPointList_TFPointList(TList* oPtLst, bool aIsClosedPolygon, double shiftL,
                                                               TList* nPtLst, bool aSplitCrossedPolygons,
                                                               bool PolyXXXinLineArcs, TList* APolyXXXs,
                                                               TList* BPolyXXXs) {
  if (!nPtLst) return;
  // nPtLst is cleared before oPtLst is read, so the two must be different lists.
  M2dManager->Clear_TFPointList(nPtLst, true);
  if (!oPtLst) return;
  TList items;
  TOnExit cleanUp([&] { M2dManager->Clear_TFLineArcList(&items); });
  // The offset is computed as lines and arcs, and flattened to points afterwards. The loops placed
  // in APolyXXXs and BPolyXXXs remain line and arc items and are not flattened here.
  PolyXXXBuffer_TFPointList_TFLineArcList(oPtLst, aIsClosedPolygon, shiftL, &items, aSplitCrossedPolygons,
                                          PolyXXXinLineArcs, APolyXXXs, BPolyXXXs);
  double segLength = HalfMilSegment();
  M2dManager->Convert_TFLineArcList_To_TFPointList(&items, nPtLst, &segLength);
}

void TM2dPolygonManager::PolyXXXBuffer_TDynFPoints_TDynFPoints(TDynFPoints& oPts, bool aIsClosedPolygon, double shiftL,
                                                               TDynFPoints& newPolygon, bool aSplitCrossedPolygons,
                                                               bool PolyXXXinLineArcs, TList* APolyXXXs,
                                                               TList* BPolyXXXs) {
  // With fewer than two points newPolygon keeps its old content, unlike the list versions, which
  // clear their output first.
  if (oPts.size() < 2) return;
  // Pointers into the caller's array; the array is not resized while they live.
  TList pointers;
  // Closing the polygon inside the call adds an entry to this pointer list, not to oPts, so the
  // array keeps its size and the addresses stay valid.
  for (TFPoint& p : oPts) pointers.Add(&p);
  TScopedFPointList result;
  PolyXXXBuffer_TFPointList_TFPointList(&pointers, aIsClosedPolygon, shiftL, &result.List, aSplitCrossedPolygons,
                                        PolyXXXinLineArcs, APolyXXXs, BPolyXXXs);
  TDynFPoints out;
  M2dManager->Convert_TFPointList_To_TDynFPoints(&result.List, out);
  // Assigned last, when the points have been read, so newPolygon may be the same array as oPts.
  newPolygon = std::move(out);
}

// The points are copied into a list of their own because the point-list version needs a TList it
// can close temporarily, which a constant array cannot offer.
void TM2dPolygonManager::PolyXXXBuffer_TConstFPoints_TFLineArcList(TOpenArray<TFPoint> oCnstFPts, int32_t aPointNum,
                                                                   bool aIsClosedPolygon, double shiftL,
                                                                   TList* ALineArcLst, bool aSplitCrossedPolygons,
                                                                   bool PolyXXXinLineArcs, TList* APolyXXXs,
                                                                   TList* BPolyXXXs) {
  if (!ALineArcLst) return;
  M2dManager->Clear_TFLineArcList(ALineArcLst);
  if (aPointNum < 2) return;
  TScopedFPointList pts;
  M2dManager->Convert_TConstFPoints_To_TFPoints(oCnstFPts, 0, aPointNum, &pts.List, true);
  PolyXXXBuffer_TFPointList_TFLineArcList(&pts.List, aIsClosedPolygon, shiftL, ALineArcLst, aSplitCrossedPolygons,
                                          PolyXXXinLineArcs, APolyXXXs, BPolyXXXs);
}

// Same route as the line and arc version, followed by flattening with the half-mil segment length.
// With fewer than two points it returns before touching aPtLst.
void TM2dPolygonManager::PolyXXXBuffer_TConstFPoints_TFPointList(TOpenArray<TFPoint> oCnstFPts, int32_t aPointNum,
                                                                 bool aIsClosedPolygon, double shiftL, TList* aPtLst,
                                                                 bool aSplitCrossedPolygons, bool PolyXXXinLineArcs,
                                                                 TList* APolyXXXs, TList* BPolyXXXs) {
  if (aPointNum < 2 || !aPtLst) return;
  TList items;
  TOnExit cleanUp([&] { M2dManager->Clear_TFLineArcList(&items); });
  PolyXXXBuffer_TConstFPoints_TFLineArcList(oCnstFPts, aPointNum, aIsClosedPolygon, shiftL, &items,
                                            aSplitCrossedPolygons, PolyXXXinLineArcs, APolyXXXs, BPolyXXXs);
  double segLength = HalfMilSegment();
  M2dManager->Convert_TFLineArcList_To_TFPointList(&items, aPtLst, &segLength);
}

void TM2dPolygonManager::PolyXXXBuffer_TConstFPoints_TVecPoints(TOpenArray<TFPoint> oCnstFPts, int32_t aPointNum,
                                                                bool aIsClosedPolygon, double shiftL,
                                                                PVecPoint& nPointHead, PVecPoint& nPointTail,
                                                                bool aSplitCrossedPolygons, bool PolyXXXinLineArcs,
                                                                TList* APolyXXXs, TList* BPolyXXXs) {
  M2dManager->Release_VecPointList(nPointHead, nPointTail);
  // A zero shift returns the input points unchanged, even a single one, and skips joining and
  // splitting; the two sets are not touched on this path.
  if (M2dQueryer->IsEqual_Float(shiftL, 0)) {
    for (int32_t i = 0; i < aPointNum; ++i)
      M2dManager->Add_VecPointList(nPointHead, nPointTail, oCnstFPts[i].X, oCnstFPts[i].Y);
    return;
  }
  if (aPointNum < 2) return;
  TScopedFPointList pts, result;
  M2dManager->Convert_TConstFPoints_To_TFPoints(oCnstFPts, 0, aPointNum, &pts.List, true);
  PolyXXXBuffer_TFPointList_TFPointList(&pts.List, aIsClosedPolygon, shiftL, &result.List, aSplitCrossedPolygons,
                                        PolyXXXinLineArcs, APolyXXXs, BPolyXXXs);
  M2dManager->Convert_TFPointList_To_TVecPoints(&result.List, nPointHead, nPointTail);
}

void TM2dPolygonManager::PolyXXXBuffer_TVecPoints_TVecPoints(PVecPoint oPtHead, PVecPoint /*oPtTail*/,
                                                             bool aIsClosedPolygon, double shiftL, PVecPoint& nPtHead,
                                                             PVecPoint& nPtTail, bool aSplitCrossedPolygons,
                                                             bool PolyXXXinLineArcs, TList* APolyXXXs,
                                                             TList* BPolyXXXs) {
  // Built aside first: the output chain may be the input chain.
  PVecPoint head = nullptr, tail = nullptr;
  // Frees the chain under construction if a step below throws. After the swaps at the end, head
  // and tail hold what is left of the output chain after its release, so the new result is not
  // freed here.
  TOnExit releaseAside([&] { M2dManager->Release_VecPointList(head, tail); });
  if (M2dQueryer->IsEqual_Float(shiftL, 0)) {
    for (PVecPoint p = oPtHead; p; p = p->next) M2dManager->Add_VecPointList(head, tail, p->XY.X, p->XY.Y);
  } else {
    TList pointers;
    // These pointers lead into the nodes of the input chain, which is why the output chain is
    // released further down, after the buffer has been computed.
    for (PVecPoint p = oPtHead; p; p = p->next) pointers.Add(&p->XY);
    TScopedFPointList result;
    PolyXXXBuffer_TFPointList_TFPointList(&pointers, aIsClosedPolygon, shiftL, &result.List, aSplitCrossedPolygons,
                                          PolyXXXinLineArcs, APolyXXXs, BPolyXXXs);
    M2dManager->Convert_TFPointList_To_TVecPoints(&result.List, head, tail);
  }
  M2dManager->Release_VecPointList(nPtHead, nPtTail);
  std::swap(head, nPtHead);
  std::swap(tail, nPtTail);
}

void TM2dPolygonManager::PolygonBuffer01(TDynFPoints& oPts, double shiftL, TDynDynFPoints& nPts,
                                         bool aSplitCrossedPolygons, TRotateOrients /*aValidPolygonOrientates*/) {
  TList loops;
  TOnExit releaseLoops([&] { M2dManager->Clear_TFLineArcListList(&loops); });
  TDynFPoints outline;
  // The outline is treated as closed, and the pieces come from loops, the set of even depth; loops
  // of odd depth are dropped because null is passed for them. An outline without crossings still
  // yields one piece, as the decomposition returns it as a single loop.
  PolyXXXBuffer_TDynFPoints_TDynFPoints(oPts, true, shiftL, outline, aSplitCrossedPolygons, false, &loops, nullptr);
  // Without loops, which includes a call with aSplitCrossedPolygons false, nPts keeps its previous
  // content.
  if (loops.Count() == 0) return;
  TDynDynFPoints pieces;
  for (int32_t i = 0; i < loops.Count(); ++i) pieces.push_back(LoopPoints(static_cast<TList*>(loops[i]), nullptr));
  nPts = std::move(pieces);
}

bool TM2dPolygonManager::PolygonFill_Lines(TDynFPoints& aPolygon, TList* aLinesLst, double minLnW, double maxLnW,
                                           const double* /*pLineSpace*/, double /*aLineDeg*/) {
  if (!aLinesLst || aPolygon.size() < 3 || M2dQueryer->IsEqual_Float(minLnW, 0) || M2dQueryer->IsEqual_Float(maxLnW, 0))
    return false;
  double h1 = std::fabs(minLnW) / 2, h2 = std::fabs(maxLnW) / 2;
  if (h1 > h2) std::swap(h1, h2);
  double area = 0;
  const TRotateOrient own = GetPolygonOrientation_TDynFPoints(aPolygon, area);
  TDynDynFPoints pieces;
  PolygonBuffer01(aPolygon, -h2, pieces, true, TRotateOrients{own});
  for (const TDynFPoints& piece : pieces) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    M2dQueryer->GetMinMax_TDynFPoints(piece, minX, minY, maxX, maxY);
  }
  return aLinesLst->Count() > 0;
}

// ---- Decompositions ----

bool TM2dPolygonManager::DeComposePolyXXX_TFLineArcList(TList* oLnArcLst, TList* APolyXXXs, TList* BPolyXXXs,
                                                        int32_t& IntersectPoints) {
  IntersectPoints = 0;
  if (!oLnArcLst || oLnArcLst->Count() == 0 || (!APolyXXXs && !BPolyXXXs)) return false;
  M2dManager->Clear_TFLineArcListList(APolyXXXs);
  M2dManager->Clear_TFLineArcListList(BPolyXXXs);

  // Depth decides the set: 0, 2, 4 go to APolyXXXs and 1, 3, 5 to BPolyXXXs. A loop whose set is
  // null is freed when aLoop goes out of scope.
  auto keep = [&](TOwnedItems aLoop, int32_t aDepth) {
    TList* set = aDepth % 2 == 0 ? APolyXXXs : BPolyXXXs;
    if (!set || aLoop->Count() == 0) return;
    // Added first and released second: if Add throws, aLoop still owns the loop and frees it.
    set->Add(aLoop.get());
    aLoop.release();
  };
  // Work list in the order of a depth-first split: the outer loop of a cut before its inner loop.
  struct TPiece {
    TOwnedItems Items;
    int32_t Depth;
  };
  std::vector<TPiece> work;
  work.push_back({ExplicitEdges(oLnArcLst), 0});
  int32_t cuts = 0;
  bool first = true;
  while (!work.empty()) {
    TPiece piece = std::move(work.back());
    work.pop_back();
    TList* L = piece.Items.get();
    const int32_t n = L->Count();
    int32_t ci = -1, cj = -1;
    TFPoint X{};
    // Takes the lowest edge i that has a crossing, and for it the highest crossing partner j, so
    // the inner loop takes as many edges as possible. Two edges or fewer cannot form a crossing
    // loop, and once kMaxCuts is reached the remaining pieces pass through uncut.
    for (int32_t i = 0; n > 2 && cuts < kMaxCuts && i < n && ci < 0; ++i)
      for (int32_t j = n - 1; j > i; --j) {
        const TFLineArc &a = ItemAt(L, i), &b = ItemAt(L, j);
        if (ShareAnEnd(a, b) || !LoopItemsMeet(a, b, X)) continue;
        ci = i;
        cj = j;
        break;
      }
    if (ci < 0) {
      // An outline without crossings comes back as it was given.
      if (first) {
        // The given items are copied instead of packing L, because L holds the split-up edges and
        // the added closing join.
        TOwnedItems same(new TList);
        M2dManager->Copy_TFLineArcList(oLnArcLst, same.get(), true);
        keep(std::move(same), piece.Depth);
      } else {
        keep(PackLoop(L), piece.Depth);
      }
      first = false;
      continue;
    }
    first = false;
    ++cuts;
    // Outer loop: items 0..i (i ending at X) and j..last (j starting at X); inner loop: a copy of i
    // from X, the items between, a copy of j up to X. The outer loop keeps the depth.
    TOwnedItems outer(new TList), inner(new TList);
    // Copies, because the stored items i and j are read again below for the outer loop, with their
    // other ends cut. Example: (0,0), (2,2), (2,0), (0,2) crosses between edges 0 and 2 at X =
    // (1,1). The inner loop is X-(2,2), (2,2)-(2,0), (2,0)-X at depth 1; the outer loop is
    // (0,0)-X, X-(0,2), (0,2)-(0,0) at depth 0.
    TFLineArc Ci = ItemAt(L, ci), Cj = ItemAt(L, cj);
    SetItemStart(Ci, X);
    SetItemEnd(Cj, X);
    AppendRecord(inner.get(), Ci);
    for (int32_t k = ci + 1; k < cj; ++k) AppendRecord(inner.get(), ItemAt(L, k));
    AppendRecord(inner.get(), Cj);
    for (int32_t k = 0; k < n; ++k) {
      if (k > ci && k < cj) continue;
      TFLineArc item = ItemAt(L, k);
      if (k == ci) SetItemEnd(item, X);
      if (k == cj) SetItemStart(item, X);
      AppendRecord(outer.get(), item);
    }
    work.push_back({std::move(inner), piece.Depth + 1});
    work.push_back({std::move(outer), piece.Depth});
  }
  return (APolyXXXs && APolyXXXs->Count() > 0) || (BPolyXXXs && BPolyXXXs->Count() > 0);
}

bool TM2dPolygonManager::DeCompose_Self_Intersected_Polygon_TFPointList(TList* oPtLst, TList* APolyXXXs,
                                                                        TList* BPolyXXXs, int32_t& IntersectPoints) {
  IntersectPoints = 0;
  if (!oPtLst || oPtLst->Count() <= 2) return false;
  // A ring that does not cross itself gives false with both sets unchanged, where the line and arc
  // version would return a copy of it.
  if (!IsPolygonSelfIntersected_TFPointList(oPtLst, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) return false;
  if (!APolyXXXs && !BPolyXXXs) return false;
  M2dManager->Clear_TFPointListList(APolyXXXs, true);
  M2dManager->Clear_TFPointListList(BPolyXXXs, true);

  TScopedFPointList made;  // the crossing points, owned here
  // W's points belong to the caller or to made, so the loop is filled through a copy. W arrives
  // here with its closing point, which the kept loop therefore has too.
  auto keep = [&](const TList* W, int32_t aDepth) {
    TList* set = aDepth % 2 == 0 ? APolyXXXs : BPolyXXXs;
    if (!set) return;
    std::unique_ptr<TList> loop(new TList);
    // Clears the copied points if Add throws. After loop.release() the pointer is null and the
    // guard does nothing.
    TOnExit dropUnowned([&] {
      if (loop) M2dManager->Clear_TFPointList(loop.get(), true);
    });
    M2dManager->Copy_TFPointList(const_cast<TList*>(W), loop.get(), true);
    set->Add(loop.get());
    loop.release();
  };
  // Depth-first like the recursive split: the rest of a ring before the loop cut off it.
  struct TRing {
    // Owns the list but not the points in it: rings share pointers to the input points and to the
    // crossing points in made, which has to outlive them.
    std::unique_ptr<TList> W;
    int32_t Depth;
  };
  std::vector<TRing> work;
  work.push_back({std::make_unique<TList>(*oPtLst), 0});
  DropRepeats(work.back().W.get());
  while (!work.empty()) {
    TRing ring = std::move(work.back());
    work.pop_back();
    TList* W = ring.W.get();
    if (W->Count() == 0) continue;
    DropRepeats(W);
    // Repeating the first pointer turns the closing edge into an ordinary one, so edge k runs from
    // W[k] to W[k + 1] for k from 0 to n - 2.
    W->Add(W->First());
    const int32_t n = W->Count();
    int32_t ci = -1, cj = -1;
    TFPoint X{};
    // n counts the closing entry, so n > 4 means at least four corners; a triangle cannot cross
    // itself. j starts two edges after i because adjacent edges share a corner.
    if (n > 4 && IntersectPoints < kMaxCuts)
      for (int32_t i = 0; i <= n - 4 && ci < 0; ++i)
        for (int32_t j = n - 2; j >= i + 2; --j) {
          // The first and the last edge are neighbours too, as they meet at the closing point.
          if (i == 0 && j == n - 2) continue;
          const TFPoint &a = PtAt(W, i), &b = PtAt(W, i + 1), &c = PtAt(W, j), &d = PtAt(W, j + 1);
          TLineIntersectionMode mode = lNoIntersection;
          M2dQueryer->Intersected_Line(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y, X.X, X.Y, &mode, 1e-8);
          // A touch is cut like a true crossing. X is rewritten by each test, so it is valid for
          // the pair at which the search stops.
          if (mode != lTouch && mode != lIntersection) continue;
          ci = i;
          cj = j;
          break;
        }
    if (ci < 0) {
      keep(W, ring.Depth);
      continue;
    }
    ++IntersectPoints;
    M2dManager->Add_TFPointList(&made.List, X);
    void* pX = made.List.Last();
    std::unique_ptr<TList> L(new TList);
    // The cut-off loop is X followed by W[ci + 1] to W[cj]; the rest of the ring gets X in their
    // place. Example: P0 P1 P2 P3 P0 crossing between edges 0 and 2 gives X P1 P2 and, once
    // reopened, P0 X P3. Both hold the same pointer to X.
    L->Add(pX);
    for (int32_t k = ci + 1; k <= cj; ++k) L->Add(W->Items(k));
    // Deletes from the back so that the lower indices still to be removed do not shift.
    for (int32_t k = cj; k > ci; --k) W->Delete(k);
    W->Insert(ci + 1, pX);
    OpenRing(W);
    DropRepeats(W);
    const int32_t depth = ring.Depth;
    // The remainder can shrink to two points or fewer once repeats are dropped. It then encloses
    // nothing and is discarded, and the cut-off loop takes over its depth, so it lands in the set
    // the ring itself would have gone to.
    if (W->Count() > 2) {
      work.push_back({std::move(L), depth + 1});
      work.push_back({std::move(ring.W), depth});
    } else {
      work.push_back({std::move(L), depth});
    }
  }
  return (APolyXXXs && APolyXXXs->Count() > 0) || (BPolyXXXs && BPolyXXXs->Count() > 0);
}

bool TM2dPolygonManager::DeCompose_Self_Intersected_Polygon_TDynFPoints(TDynFPoints& aPolygon, TList* APolyXXXs,
                                                                        TList* BPolyXXXs, int32_t& IntersectPoints) {
  // Only pointers are passed on, and the called method works on its own copy of the list, so
  // aPolygon keeps its points and their order.
  TList pointers;
  for (TFPoint& p : aPolygon) pointers.Add(&p);
  return DeCompose_Self_Intersected_Polygon_TFPointList(&pointers, APolyXXXs, BPolyXXXs, IntersectPoints);
}
