#pragma once
// Ear clipping of a face's outline in its plane, for the polygon cutter (ModelPolygonTriangulate.h):
// corners whose triangle with their two neighbours (an ear) turns the face's way and holds no other
// corner are cut off one after another. Pure arithmetic: no GL, no files.
//
// It takes the face's corners in its plane (TPlanePoint) and the outline left by the steps before
// (TPlaneOutline: Prev, Next, Start, Left), writes triangles of the face's corner numbers at aOut (which
// moves past them), and leaves the outline as the corners it cut off leave it. Two uses:
// - CutEmptyEars, before the sweep: the ears a star's spikes and a comb's teeth make, a few walks round
//   the outline, each ear tried only against the corners near it along the outline. Every triangle it
//   writes turns the face's way, the last one too (where it would not, it stops with 3 left). It does NOT
//   guarantee that an ear it cut was empty: a far corner may lie in one, which leaves an outline that is
//   not simple; that is for the sweep that takes the rest to find, as far as it can (ModelPolygonSweep.h).
// - CutAllEars, for a face the sweep could not cut (crossing or touching itself, a notch's tip rounded
//   past the side it touches): every ear tried against every reflex or flat corner (filed in a grid over
//   their box for a face of more than 32 corners), with a hair's tolerance (a corner within 1e-5 of a
//   side's length outside it blocks it too), the diagonal of a face of up to 64 corners left checked
//   against every edge; where a whole round finds no ear, the corner whose triangle covers least is cut
//   off all the same, of those turning left if any do. It always finishes: n - 2 triangles for the n
//   corners left, each in the face's corner order, one at a corner turning right turned round. It does
//   NOT guarantee that they cover the face once, nor anything of their area where the face crosses itself.
// The buffers are the clipper's own, kept from one face to the next.
#include <cstdint>
#include <vector>

#include "modelio/ModelPolygonOutline.h"

class TEarClipper {
 public:
  // Empty ears of aOutline, at most three walks round it, stopping after a whole round without one. Left
  // is 0 where the face was cut to the end.
  void CutEmptyEars(const std::vector<TPlanePoint>& aPoints, TPlaneOutline& aOutline, uint32_t*& aOut);
  // Every corner of aOutline (more than 3 of them) cut off, Left 0 after. Gives whether a corner whose
  // ear was not empty had to be cut (no ear was left: the face is not simple).
  bool CutAllEars(const std::vector<TPlanePoint>& aPoints, TPlaneOutline& aOutline, uint32_t*& aOut);

 private:
  struct TListed {
    TPlanePoint At;
    uint32_t Corner;
  };
  // Cells over the box of the reflex corners.
  struct TGrid {
    double LoU, HiU, LoV, HiV, ScaleU, ScaleV;
    uint32_t CellsU, CellsV;
    static uint32_t Cell(double aAt, double aLo, double aScale, uint32_t aCells);
    uint32_t CellU(double aU) const { return Cell(aU, LoU, ScaleU, CellsU); }
    uint32_t CellV(double aV) const { return Cell(aV, LoV, ScaleV, CellsV); }
    uint32_t CellOf(const TPlanePoint& aAt) const { return CellV(aAt.V) * CellsU + CellU(aAt.U); }
  };

  // Both uses' walk round the outline; true where a corner had to be forced.
  bool Clip(TPlaneOutline& aOutline, uint32_t*& aOut, bool aEmptyOnly);
  bool CutsAnEdge(uint32_t a, uint32_t b) const;
  bool Blocked(uint32_t aPrev, uint32_t aEar, uint32_t aNext);
  bool LooksEmpty(uint32_t aPrev, uint32_t aEar, uint32_t aNext) const;
  bool Dead(uint32_t aCorner) const { return (FFlags[aCorner] & kReflex) == 0; }
  void FileReflexCorners();
  void RefileReflexCorners();

  // Per corner, for CutAllEars: reflex or flat (cleared once it is cut off), listed in the grid or loose.
  enum : uint8_t { kReflex = 1, kListed = 2 };

  // The face and its outline, for the call under way.
  const TPlanePoint* FPoints = nullptr;
  uint32_t* FPrev = nullptr;
  uint32_t* FNext = nullptr;
  std::vector<uint8_t> FFlags;
  std::vector<uint32_t> FWitness;  // per corner, the corner found in its ear last time
  TGrid FGrid{};
  // Per cell, where its corners start and end in FCellItems: the corners reflex or flat when first
  // looked at, less those found cut off or convex since.
  std::vector<uint32_t> FCellStart, FCellEnd;
  std::vector<TListed> FCellItems;
  // The reflex corners outside the grid: all of a small face's, those of a big one that turned reflex
  // after they were filed.
  std::vector<TListed> FLoose;
  bool FGridded = false;
};
