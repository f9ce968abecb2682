#pragma once
// The sweep that cuts a face's outline in its plane into pieces monotone along V and those into
// triangles (de Berg et al., "Computational Geometry", ch. 3), for the polygon cutter
// (ModelPolygonTriangulate.h): n log n for any shape of any size, a balanced tree of the edges the sweep's
// line crosses. Pure arithmetic: no GL, no files.
//
// It takes the face's corners in its plane (TPlanePoint) and the outline left by the steps before
// (TPlaneOutline: the Left corners through Start, linked by Next, more than 3 of them, each turning left
// or right, none straight on, as TStraightCorners leaves them), and writes Left - 2 triangles of the
// face's corner numbers at aOut. Which side of a line a corner lies on is decided exactly, with no hair:
// true only where every triangle turns the face's way or has no area, so that they wind round each point
// as often as the outline does, once inside a simple outline and never outside it. False where the
// outline turns out not to be simple (a corner finds no edge where a simple outline has one, a piece is
// not monotone, a triangle turns against the face, the triangles are not as many as the corners need);
// what it wrote by then is the caller's to write over. It does NOT find every outline that is not simple:
// one crossing itself that it gets through is cut so that every triangle turns the face's way. The
// outline is only read. The buffers are the sweep's own, kept from one face to the next.
#include <cstdint>
#include <vector>

#include "modelio/ModelPolygonOutline.h"

class TMonotoneSweep {
 public:
  bool Cut(const std::vector<TPlanePoint>& aPoints, const TPlaneOutline& aOutline, uint32_t* aOut);

 private:
  // The sweep's outline: a corner's places in it (a diagonal ends at a copy of each of its corners, so
  // that the outline splits into two), linked round each piece.
  struct TStop {
    uint32_t Corner, Prev, Next;
  };
  struct TSweepEdge;
  struct TSweepOrder;
  struct TSweepLine;
  // A corner's place in the sweep's order: higher first, then left, then by its arms.
  struct TSweepKey {
    double V, U;
    uint32_t Corner, Stop;
    int Arms;
  };
  // The sweep's steps, in the order Cut takes them; each says in the source what it takes and leaves.
  void LinkStops(const TPlaneOutline& aOutline);
  void OrderStops();
  void ClassifyStops();
  bool SplitIntoMonotone();
  bool PassStop(TSweepLine& aLine, uint32_t aStop);
  bool PassSplit(TSweepLine& aLine, uint32_t aStop);
  uint32_t CloseEdgeAbove(TSweepLine& aLine, uint32_t aStop);
  bool HelpEdgeLeftOf(TSweepLine& aLine, uint32_t aStop);
  void EnterEdge(TSweepLine& aLine, uint32_t aStop);
  uint32_t AddDiagonal(TSweepLine& aLine, uint32_t a, uint32_t b);
  bool CutPieces(uint32_t* aOut, uint32_t aCorners);
  uint32_t TracePiece(uint32_t aFirst, uint32_t& aTop);
  bool OrderPiece(uint32_t aTop, uint32_t aSize);
  bool CutPiece(uint32_t*& aOut, const uint32_t* aEnd, uint32_t aSize);
  bool CutAlongStack(uint32_t*& aOut, const uint32_t* aEnd, uint32_t aStop, bool aBottom, uint32_t& aLeft);
  bool CutAcrossStack(uint32_t*& aOut, const uint32_t* aEnd, uint32_t aStop, uint32_t& aLeft);
  bool CutOff(uint32_t*& aOut, const uint32_t* aEnd, uint32_t aStop);
  uint32_t RankOf(uint32_t aStop) const { return FRank[FStops[aStop].Corner]; }
  const TPlanePoint& PlaceOf(uint32_t aStop) const { return FPoints[FStops[aStop].Corner]; }
  bool HelperIsMerge(uint32_t aStop) const;

  const TPlanePoint* FPoints = nullptr;  // the face, for the call under way
  uint32_t FCorners = 0;                 // how many corners it has
  std::vector<TStop> FStops;
  std::vector<uint32_t> FRank;   // per corner, its place in the sweep's order
  std::vector<uint32_t> FOrder;  // the corners in the sweep's order
  std::vector<TSweepKey> FKeys;
  std::vector<uint8_t> FKind;     // per stop, how its corner turns against the sweep
  std::vector<uint32_t> FHelper;  // per stop of an edge in the sweep, the stop a diagonal from below ends at
  std::vector<uint32_t> FStack;
};
