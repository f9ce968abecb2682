#pragma once
// Outline items, point lists and reference buffers for the tests of polygon offsets and buffers.
#include <cmath>
#include <utility>
#include <vector>

#include "math2d/M2dBoostRef.h"
#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "platform/List.h"

namespace M2dOutlineFixture {

inline const TDynFPoints kClosedSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};

using TPairs = std::vector<std::pair<double, double>>;
inline TPairs Pairs(const TDynFPoints& aPts) {
  TPairs v;
  for (const TFPoint& p : aPts) v.emplace_back(p.X, p.Y);
  return v;
}

inline double Area(const TDynFPoints& aPts) { return M2dPolygonManager->GetPolygonArea_TDynFPoints(aPts); }

// What flattened arcs of radius d may lose at most: their chord height along their length.
inline double ChordLoss(double d) { return 2 * M_PI * d * ArcChordHeightTol + 1e-9; }

// The area of Boost.Geometry's buffer of the ring: round joins (4096 points a circle) or mitres.
inline double BoostBufferArea(const TDynFPoints& aRing, double d, bool aRound) {
  namespace bg = boost::geometry;
  namespace bs = boost::geometry::strategy::buffer;
  using BPoint = bg::model::d2::point_xy<double>;
  using BPolygon = bg::model::polygon<BPoint, false, false>;
  BPolygon p;
  for (const TFPoint& q : aRing) p.outer().push_back(BPoint(q.X, q.Y));
  bg::correct(p);
  bg::model::multi_polygon<BPolygon> out;
  const bs::distance_symmetric<double> dist(d);
  if (aRound)
    bg::buffer(p, out, dist, bs::side_straight(), bs::join_round(4096), bs::end_round(4096), bs::point_circle(4096));
  else
    bg::buffer(p, out, dist, bs::side_straight(), bs::join_miter(100), bs::end_flat(), bs::point_square());
  return bg::area(out);
}

// An outline item list released at the end of the test.
struct TItems {
  TList List;
  TItems() = default;
  ~TItems() { M2dManager->Clear_TFLineArcList(&List); }
  TItems(const TItems&) = delete;
  TItems& operator=(const TItems&) = delete;
  void Points(const TDynFPoints& aPts, int32_t aMax = 3) {
    for (const TFPoint& p : aPts) M2dManager->Add_TFLineArcList_Point(&List, p, aMax);
  }
  void Segment(TFPoint a, TFPoint b) { Points({a, b}, 2); }
  void Arc(TFPoint s, TFPoint e, TFPoint c, TRotateOrient o) { M2dManager->Add_TFLineArcList_Arc(&List, s, e, c, o); }
  TDynFPoints Flattened() const {
    TScopedFPointList pts;
    M2dManager->Convert_TFLineArcList_To_TFPointList(&List, &pts.List, nullptr);
    TDynFPoints v;
    M2dManager->Convert_TFPointList_To_TDynFPoints(&pts.List, v);
    return v;
  }
};

}  // namespace M2dOutlineFixture
