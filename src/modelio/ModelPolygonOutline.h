#pragma once
// A face seen in its own plane, as the polygon cutter's steps hand it on: its corners as points of that
// plane, and the outline left as corners are cut off it. The cutter (ModelPolygonTriangulate.h) makes the
// points; TStraightCorners here cuts off the corners that turn neither way and starts the outline; the
// ears (ModelPolygonEars.h) and the sweep (ModelPolygonSweep.h) go on from it. Pure arithmetic: no GL, no
// files.
#include <cstdint>
#include <vector>

#include "modelio/ModelExactTurn.h"

// A corner of a face in its plane, measured from the face's first corner (so that a face far from the
// origin keeps its digits), the face turning counter-clockwise.
struct TPlanePoint {
  double U, V;
};

// Which side of the line a-b the point c lies on: above 0 left, below 0 right, 0 on it. Exact, and of
// the size of twice the triangle's area.
inline double PlaneTurn(const TPlanePoint& a, const TPlanePoint& b, const TPlanePoint& c) {
  return ExactTurn(a.U, a.V, b.U, b.V, c.U, c.V);
}

// Whether the edges a-b and b-c point apart, as at a spike's tip (rounded, not exact).
inline bool TurnsBack(const TPlanePoint& a, const TPlanePoint& b, const TPlanePoint& c) {
  return (b.U - a.U) * (c.U - b.U) + (b.V - a.V) * (c.V - b.V) < 0;
}

// Writes the triangle (a, b, c) at aOut and moves aOut past it.
inline void PutTriangle(uint32_t*& aOut, uint32_t a, uint32_t b, uint32_t c) {
  aOut[0] = a;
  aOut[1] = b;
  aOut[2] = c;
  aOut += 3;
}

// The outline of a face in its plane as corners are cut off it. Prev and Next link each corner still on
// it to its neighbours, round, in the face's order; a corner cut off keeps the links it had then, which
// mean nothing any more. Start is a corner on it, Left how many are (0 once a step cut the face to the
// end). A step that cuts a corner off writes its triangle, relinks its neighbours and lowers Left; which
// corners are reflex, cut or listed is each step's own business, not kept here.
struct TPlaneOutline {
  std::vector<uint32_t> Prev, Next;
  uint32_t Start = 0, Left = 0;
};

// The first step of a cut in the plane.
class TStraightCorners {
 public:
  // Links all aPoints.size() (at least 3) corners round into aOutline, then cuts off, as triangles
  // without area written at aOut (which moves past them), the corners that turn neither way: a doubled
  // corner, one straight on, a zero-width spike's tip (which leaves its ends doubled, cut off in turn).
  // Unless only 3 are left, every corner left turns left or right, which the sweep's kinds of corners
  // need. It does NOT make the outline simple, nor find whether it is.
  void Cut(const std::vector<TPlanePoint>& aPoints, TPlaneOutline& aOutline, uint32_t*& aOut);

 private:
  std::vector<uint8_t> FCut;     // per corner, whether it was cut off
  std::vector<uint32_t> FStack;  // the corners still to look at
};
