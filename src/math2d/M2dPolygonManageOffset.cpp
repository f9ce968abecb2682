// Edge offsets and corner joins of the polygon service: every edge of a ring (or outline item) is
// moved sideways by the buffer distance, then neighbouring moved edges are joined again at their
// crossing or by an arc about the unmoved vertex.
#include <cmath>
#include <cstring>
#include <utility>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dPolygonManageItems.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"
#include "platform/Errors.h"
#include "platform/List.h"

namespace {

using namespace M2dOutlineItems;

TRotateOrient Reversed(TRotateOrient o) { return o == oCCW ? oCW : oCCW; }

// LineShift moves to the right of the edge: outward for a counter-clockwise ring.
double SideOffset(double aShiftSpace, TRotateOrient aOrient) { return aOrient == oCCW ? aShiftSpace : -aShiftSpace; }

// Directions this close to parallel give no mitre: their crossing would lie far off the outline (and
// collinear edges shifted in floating point are seldom exactly parallel).
bool NearlyParallel(const TFPoint& s1, const TFPoint& e1, const TFPoint& s2, const TFPoint& e2) {
  const double ux = e1.X - s1.X, uy = e1.Y - s1.Y, vx = e2.X - s2.X, vy = e2.Y - s2.Y;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  return std::fabs(ux * vy - uy * vx) <= 1e-9 * lu * lv;
}

bool MitreCrossing(const TFPoint& s1, const TFPoint& e1, const TFPoint& s2, const TFPoint& e2, TFPoint& X) {
  if (NearlyParallel(s1, e1, s2, e2)) return false;
  return M2dQueryer->Intersected_ExtendLine(s1.X, s1.Y, e1.X, e1.Y, s2.X, s2.Y, e2.X, e2.Y, X.X, X.Y, nullptr, 0.0001);
}

bool SegmentsMeet(const TFPoint& s1, const TFPoint& e1, const TFPoint& s2, const TFPoint& e2, double aEpsilon,
                  TFPoint& X) {
  return M2dQueryer->Intersected_Line(s1.X, s1.Y, e1.X, e1.Y, s2.X, s2.Y, e2.X, e2.Y, X.X, X.Y, nullptr, aEpsilon);
}

// The corner's own turning sense, from the direction of the first piece to that of the second. A
// U-turn has none of its own: its cap goes round in the ring's sense aUTurnSense.
TRotateOrient CornerSense(const TFPoint& s1, const TFPoint& e1, const TFPoint& s2, const TFPoint& e2,
                          TRotateOrient aUTurnSense) {
  const double ux = e1.X - s1.X, uy = e1.Y - s1.Y, vx = e2.X - s2.X, vy = e2.Y - s2.Y;
  if (ux * vx + uy * vy < 0 && NearlyParallel(s1, e1, s2, e2)) return aUTurnSense;
  double a = 0;
  M2dManager->VectorsAngle_Radian(s1, e1, s2, e2, a);
  return a <= 0 ? oCW : oCCW;
}

// The arc about the vertex from A to B; ends too close for an arc are kept as two points.
void AddConnectingArc(TList* aLnArcLst, const TFPoint& A, const TFPoint& B, const TFPoint& aVertex,
                      TRotateOrient aSense, int32_t aMaxPtNum) {
  if (M2dQueryer->Distance(A, B) < 0.001) {
    M2dManager->Add_TFLineArcList_Point(aLnArcLst, A, aMaxPtNum);
    M2dManager->Add_TFLineArcList_Point(aLnArcLst, B, aMaxPtNum);
  } else {
    M2dManager->Add_TFLineArcList_Arc(aLnArcLst, A, B, aVertex, aSense);
  }
}

// X lies on the segment s->e short of its end, so that going on to the end would double back.
bool ShortOfEnd(const TFPoint& s, const TFPoint& e, const TFPoint& X) {
  const double dx = e.X - s.X, dy = e.Y - s.Y, len2 = dx * dx + dy * dy;
  if (!(len2 > 0)) return false;
  const double t = ((X.X - s.X) * dx + (X.Y - s.Y) * dy) / len2;
  return t < 1 && !M2dQueryer->IsEqual_TFPoint(X, e);
}

// Where two moved items meet, in the rounded or the mitred way of the item joins.
bool ItemsMeet(const TFLineArc& a, const TFLineArc& b, bool aRounded, TFPoint& X) {
  int32_t n = 0;
  TFPoint X2{};
  if (a.laType != laArc && b.laType != laArc) {
    if (aRounded) return SegmentsMeet(a.laPoints[0], a.laPoints[1], b.laPoints[0], b.laPoints[1], 0.0001, X);
    return MitreCrossing(a.laPoints[0], a.laPoints[1], b.laPoints[0], b.laPoints[1], X);
  }
  if (a.laType != laArc)
    return M2dQueryer->Intersected_LineArc(a.laPoints[0], a.laPoints[1], b.laArcSXY, b.laArcEXY, b.laArcCXY,
                                           b.laArcOrient, n, X, X2, false, true, 0.0001);
  // An arc followed by a segment is walked from its end: the meeting wanted is the one nearest the joint.
  if (b.laType != laArc)
    return M2dQueryer->Intersected_LineArc(b.laPoints[0], b.laPoints[1], a.laArcSXY, a.laArcEXY, a.laArcCXY,
                                           a.laArcOrient, n, X, X2, true, true, 0.0001);
  return M2dQueryer->Intersected_TwoArcs(a.laArcSXY, a.laArcEXY, a.laArcCXY, a.laArcOrient, b.laArcSXY, b.laArcEXY,
                                         b.laArcCXY, b.laArcOrient, n, X, X2, true, aRounded ? 1e-8 : 0.0001);
}

}  // namespace

// ---- Shift outlines ----

bool TM2dPolygonManager::GetPolygonShiftOutlines_TDynFPoints(TDynFPoints& polygon, double aShiftSpace,
                                                             TDynFLines& aOutlines, TRotateOrient& aOrient) {
  aOutlines.clear();
  if (polygon.size() < 3) return false;
  const bool closedHere = !M2dQueryer->IsEqual_TFPoint(polygon.front(), polygon.back());
  if (closedHere) AddFirstToEnd(polygon);
  TOnExit reopen([&] {
    if (closedHere) RemoveFirstFromEnd(polygon);
  });
  double area = 0;
  aOrient = GetPolygonOrientation_TDynFPoints(polygon, area);
  const size_t n = polygon.size();
  const double offset = SideOffset(aShiftSpace, aOrient);
  aOutlines.resize(n);
  for (size_t i = 0; i + 1 < n; ++i) {
    TFLine& ln = aOutlines[i];
    std::memset(&ln, 0, sizeof ln);
    M2dManager->LineShift(polygon[i], polygon[i + 1], offset, ln.sXY, ln.eXY);
  }
  // The ring of lines repeats its first line, so the last joint is the corner at the closing vertex.
  aOutlines[n - 1] = aOutlines[0];
  return aOutlines.size() > 2;
}

bool TM2dPolygonManager::GetPolygonShiftOutlines_TFPointList(TList* ptLst, bool /*aIsClosedPolygon*/,
                                                             double aShiftSpace, TList* aOutLines,
                                                             TRotateOrient& aOrient) {
  // Every point list is taken as a ring.
  if (!aOutLines) return false;
  M2dManager->Clear_TFLinesList(aOutLines, true);
  if (!ptLst || ptLst->Count() < 2) return false;
  const bool closedHere = !M2dQueryer->IsEqual_TFPoint(PtAt(ptLst, 0), PtAt(ptLst, ptLst->Count() - 1));
  if (closedHere) ptLst->Add(ptLst->First());
  TOnExit reopen([&] {
    if (closedHere) ptLst->Delete(ptLst->Count() - 1);
  });
  double area = 0;
  aOrient = GetPolygonOrientation_PFPointList(ptLst, area);
  const double offset = SideOffset(aShiftSpace, aOrient);
  aOutLines->SetCapacity(ptLst->Count() + 99);
  for (int32_t i = 0; i + 1 < ptLst->Count(); ++i) {
    TFLine ln;
    std::memset(&ln, 0, sizeof ln);
    M2dManager->LineShift(PtAt(ptLst, i), PtAt(ptLst, i + 1), offset, ln.sXY, ln.eXY);
    AppendRecord(aOutLines, ln);
  }
  return aOutLines->Count() > 0;
}

bool TM2dPolygonManager::GetPolygonShiftOutlines_TFLinearcList(TList* oArcLnLst, bool aIsClosedPolygon,
                                                               double aShiftSpace, TList* aOutLines,
                                                               TRotateOrient& aOrient) {
  if (!aOutLines) return false;
  M2dManager->Clear_TFLineArcList(aOutLines);
  if (!oArcLnLst || oArcLnLst->Count() < 2 || M2dQueryer->IsEqual_Float(aShiftSpace, 0)) return false;
  double area = 0;
  aOrient = GetPolygonOrientation_TFLineArcList(oArcLnLst, area);
  aOutLines->SetCapacity(oArcLnLst->Count() + 99);
  const double d = std::fabs(aShiftSpace);
  const bool outward = aShiftSpace > 0;

  // Normalisation: segments between distinct points, arcs that survive the shift.
  bool haveLast = false;
  TFPoint last{};
  auto reach = [&](const TFPoint& p) {
    if (haveLast && M2dQueryer->IsEqual_TFPoint0(last, p, 0.00001)) return;
    if (haveLast) AppendSegment(aOutLines, last, p);
    last = p;
    haveLast = true;
  };
  for (int32_t i = 0; i < oArcLnLst->Count(); ++i) {
    const TFLineArc& item = ItemAt(oArcLnLst, i);
    if (item.laType == laPts) {
      if (item.laPtNum > 3) throw ERangeError();
      for (int32_t k = 0; k < item.laPtNum; ++k) reach(item.laPoints[k]);
    } else if (item.laType == laArc) {
      const double r = M2dQueryer->Distance(item.laArcSXY, item.laArcCXY);
      const bool withRing = item.laArcOrient == aOrient;
      if (r <= d && (outward ? !withRing : withRing)) continue;  // the shift swallows it
      reach(item.laArcSXY);
      if (!M2dQueryer->IsEqual_TFPoint(item.laArcSXY, item.laArcEXY)) AppendRecord(aOutLines, item);
      last = item.laArcEXY;
      haveLast = true;
    }
  }
  // The closing segment goes into the caller's list too: the join pairs normalised and moved items
  // one to one.
  if (aIsClosedPolygon && aOutLines->Count() > 0) {
    TFPoint tailPt{}, headPt{};
    const auto* tail = &ItemAt(aOutLines, aOutLines->Count() - 1);
    if (!M2dQueryer->IsTailHeadConnected_TFLineArc(tail, &ItemAt(aOutLines, 0), tailPt, headPt))
      AppendSegment(aOutLines, tailPt, headPt);
  }
  M2dManager->Clear_TFLineArcList(oArcLnLst);
  M2dManager->Copy_TFLineArcList(aOutLines, oArcLnLst, true);

  const double offset = SideOffset(aShiftSpace, aOrient);
  for (int32_t i = 0; i < aOutLines->Count(); ++i) {
    TFLineArc& item = ItemAt(aOutLines, i);
    if (item.laType == laPts) {
      M2dManager->LineShift(item.laPoints[0], item.laPoints[1], offset, item.laPoints[0], item.laPoints[1]);
    } else {
      const bool grows = (item.laArcOrient == aOrient) == outward;
      const double moveL = grows ? d : -d;
      M2dManager->VectorMoveAlong(item.laArcCXY, item.laArcSXY, item.laArcSXY, moveL, item.laArcSXY);
      M2dManager->VectorMoveAlong(item.laArcCXY, item.laArcEXY, item.laArcEXY, moveL, item.laArcEXY);
    }
  }
  return aOutLines->Count() > 0;
}

// ---- Joins ----

bool TM2dPolygonManager::OutlinesToPolyXXX(const TDynFPoints& oPolygon, bool aBufferOut, const TDynFLines& aOutlines,
                                           TDynFPoints& nPolygon, bool /*aIsClosedPolygon*/) {
  // The lines always form a ring.
  if (aOutlines.size() < 3 || oPolygon.size() != aOutlines.size()) return false;
  double area = 0;
  TRotateOrient sense = GetPolygonOrientation_TDynFPoints(oPolygon, area);
  if (!aBufferOut) sense = Reversed(sense);
  TDynFPoints joined;
  joined.reserve(aOutlines.size() + 99);
  for (size_t i = 0; i + 1 < aOutlines.size(); ++i) {
    const TFLine& a = aOutlines[i];
    const TFLine& b = aOutlines[i + 1];
    TFPoint X{};
    if (SegmentsMeet(a.sXY, a.eXY, b.sXY, b.eXY, 1e-8, X)) {
      joined.push_back(X);
      continue;
    }
    int32_t num = 0;
    M2dShapeDecoder->ArcToPolyLine01(oPolygon[i + 1], a.eXY, b.sXY, sense, GlobalFPoints, num, nullptr);
    for (int32_t k = 0; k < num; ++k) joined.push_back(GlobalFPoints[k]);
  }
  nPolygon = std::move(joined);
  return nPolygon.size() > 2;
}

bool TM2dPolygonManager::OutlinesToArcLines_TFPointList(TList* oPtLst, bool aBufferOut, TList* aOutLines,
                                                        TList* aLnArcLst, bool aIsClosedPolygon,
                                                        bool blBufferExtendInArc) {
  if (!aLnArcLst) return false;
  M2dManager->Clear_TFLineArcList(aLnArcLst);
  if (!aOutLines || aOutLines->Count() < 2 || !oPtLst || oPtLst->Count() < 2 || oPtLst->Count() < aOutLines->Count())
    return false;
  double area = 0;
  TRotateOrient sense = GetPolygonOrientation_PFPointList(oPtLst, area);
  if (!aBufferOut) sense = Reversed(sense);
  const bool closedHere = !M2dQueryer->IsEqual_TFPoint(PtAt(oPtLst, 0), PtAt(oPtLst, oPtLst->Count() - 1));
  if (closedHere) oPtLst->Add(oPtLst->First());
  TOnExit reopen([&] {
    if (closedHere) oPtLst->Delete(oPtLst->Count() - 1);
  });

  const int32_t n = aOutLines->Count();
  aLnArcLst->SetCapacity(n + 99);
  auto addPoint = [&](const TFPoint& p) { M2dManager->Add_TFLineArcList_Point(aLnArcLst, p, 3); };
  // The joint of line k with line l at the unmoved vertex; aCornerSense false takes the ring's sense.
  auto joint = [&](int32_t k, int32_t l, const TFPoint& aVertex, bool aCornerSense) {
    const TFLine& a = LineAt(aOutLines, k);
    const TFLine& b = LineAt(aOutLines, l);
    TFPoint X{};
    if (!blBufferExtendInArc) {
      if (MitreCrossing(a.sXY, a.eXY, b.sXY, b.eXY, X)) addPoint(X);
      return;
    }
    if (SegmentsMeet(a.sXY, a.eXY, b.sXY, b.eXY, 1e-8, X)) {
      addPoint(X);
      return;
    }
    const TRotateOrient s = aCornerSense ? CornerSense(a.sXY, a.eXY, b.sXY, b.eXY, sense) : sense;
    AddConnectingArc(aLnArcLst, a.eXY, b.sXY, aVertex, s, 3);
  };
  for (int32_t k = 0; k + 1 < n; ++k) joint(k, k + 1, PtAt(oPtLst, k + 1), true);

  const TFLine& lastLn = LineAt(aOutLines, n - 1);
  const TFLine& firstLn = LineAt(aOutLines, 0);
  // Where the closing joint cuts the last line short, its end point would make a spike back to it.
  bool cutShort = false;
  if (aIsClosedPolygon) {
    TFPoint X{};
    const bool meets = blBufferExtendInArc ? SegmentsMeet(lastLn.sXY, lastLn.eXY, firstLn.sXY, firstLn.eXY, 1e-8, X)
                                           : MitreCrossing(lastLn.sXY, lastLn.eXY, firstLn.sXY, firstLn.eXY, X);
    cutShort = meets && ShortOfEnd(lastLn.sXY, lastLn.eXY, X);
  }
  if (!cutShort) addPoint(lastLn.eXY);
  // A list given closed with no more points than lines has its closing vertex at point 0.
  if (aIsClosedPolygon) joint(n - 1, 0, PtAt(oPtLst, n < oPtLst->Count() ? n : 0), false);
  return aLnArcLst->Count() > 0;
}

bool TM2dPolygonManager::OutlinesToArcLines_TFLineArcList(TList* oLnArcLst, bool aBufferOut, TList* aOutLines,
                                                          TList* aLnArcLst, bool aIsClosedPolygon,
                                                          bool blBufferExtendInArc) {
  if (!aLnArcLst) return false;
  M2dManager->Clear_TFLineArcList(aLnArcLst);
  if (!oLnArcLst || !aOutLines || oLnArcLst->Count() < 2 || oLnArcLst->Count() != aOutLines->Count()) return false;
  double area = 0;
  TRotateOrient sense = GetPolygonOrientation_TFLineArcList(oLnArcLst, area);
  if (!aBufferOut) sense = Reversed(sense);
  const int32_t n = aOutLines->Count();
  aLnArcLst->SetCapacity(n + 99);
  auto addPoint = [&](const TFPoint& p) { M2dManager->Add_TFLineArcList_Point(aLnArcLst, p, 2); };
  addPoint(ItemStart(ItemAt(aOutLines, 0)));

  // An arc cut at the previous joint continues from there, not from its own start.
  bool haveCut = false;
  TFPoint cut{};
  auto finishAt = [&](const TFLineArc& item, const TFPoint& aEnd) {
    if (item.laType == laArc)
      M2dManager->Add_TFLineArcList_Arc(aLnArcLst, haveCut ? cut : item.laArcSXY, aEnd, item.laArcCXY,
                                        item.laArcOrient);
    else
      addPoint(aEnd);
  };
  // Joins item k to item l; false when they do not meet (item k then ends whole, then the arc).
  auto joint = [&](int32_t k, int32_t l, bool aItemDone) -> void {
    const TFLineArc& a = ItemAt(aOutLines, k);
    const TFLineArc& b = ItemAt(aOutLines, l);
    TFPoint X{};
    if (ItemsMeet(a, b, blBufferExtendInArc, X)) {
      if (!aItemDone) finishAt(a, X);
      haveCut = true;
      cut = X;
      return;
    }
    if (!aItemDone) finishAt(a, ItemEnd(a));
    const TFPoint A = ItemEnd(a), B = ItemStart(b);
    AddConnectingArc(aLnArcLst, A, B, ItemEnd(ItemAt(oLnArcLst, k)), CornerSense(ItemStart(a), A, B, ItemEnd(b), sense),
                     2);
    haveCut = false;
  };
  for (int32_t k = 0; k + 1 < n; ++k) joint(k, k + 1, false);
  const TFLineArc& lastItem = ItemAt(aOutLines, n - 1);
  finishAt(lastItem, ItemEnd(lastItem));

  if (aIsClosedPolygon) {
    TFPoint X{};
    if (ItemsMeet(lastItem, ItemAt(aOutLines, 0), blBufferExtendInArc, X)) {
      // Both ends are moved to the meeting point instead of running past it.
      TFLineArc& tailOut = ItemAt(aLnArcLst, aLnArcLst->Count() - 1);
      TFLineArc& headOut = ItemAt(aLnArcLst, 0);
      if (tailOut.laType == laArc)
        tailOut.laArcEXY = X;
      else
        tailOut.laPoints[tailOut.laPtNum - 1] = X;
      if (headOut.laType == laArc)
        headOut.laArcSXY = X;
      else
        headOut.laPoints[0] = X;
    } else {
      joint(n - 1, 0, true);
    }
    addPoint(ItemStart(ItemAt(aLnArcLst, 0)));
  }
  return aLnArcLst->Count() > 0;
}
