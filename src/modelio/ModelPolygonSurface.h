#pragma once
// A face's cut laid along its own surface, for the polygon cutter (ModelPolygonTriangulate.h), where the
// face's corners do not all lie on its plane (a hair off, folded, bent): flips of diagonals that lower the
// cut's area in space, the cut of least area of a small face, and the measures the cutter chooses its cut
// by. Pure arithmetic: no GL, no files.
//
// Place takes the face's corners in space; every other call takes a cut of that face, aCount - 2
// triangles of its corner numbers (aCount the corners Place was given), and where it asks, the face seen
// in a plane (aPoints: along an axis or along its normal, turning counter-clockwise, as the cutter
// projects it). Areas are twice the triangles' areas in space, corners measured from the face's first, so
// that where the face lies does not matter. A flip or a cut of least area keeps every triangle turning the
// face's way seen in aPoints, so a cut that covered the face once there still does; neither makes one
// that did not. What they do NOT guarantee: the least area of all (flips find the least only near where
// they start, and are bounded: three looks a corner and a million more), or a cut that lies in a folded
// face's flat pieces; the cutter weighs their cut against others. The buffers are this object's own, kept
// from one face to the next.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "modelio/ModelPolygonOutline.h"
#include "scene/OpglTypeDefine.h"

class TSurfaceCut {
 public:
  // The face aCorners[0..aCount) in space, for the calls that follow.
  void Place(const T3dPoint* aCorners, std::size_t aCount);
  // Twice the summed area in space of the triangles.
  double SpaceArea2(const uint32_t* aTriangles, std::size_t aCount) const;
  // Writes the fan around the first corner over the triangles where it covers less (by a billionth), as a
  // reader without a cutter would give the face: no cut of a face off its plane covers more. True then.
  bool NotAboveFan(uint32_t* aTriangles, std::size_t aCount) const;
  // Whether a triangle has area in space but none seen in aPoints: it stands across the face.
  bool Standing(const std::vector<TPlanePoint>& aPoints, const uint32_t* aTriangles, std::size_t aCount) const;
  // Whether a triangle leaves the plane of a corner it has that lies in a flat stretch of the outline (the
  // corner's two edges and a neighbour's in one plane, within a thousandth): it reaches across a fold.
  bool Straddling(const uint32_t* aTriangles, std::size_t aCount);
  // Flips the diagonals of the cut, which must turn the face's way seen in aPoints and cover it once there,
  // towards the face's own area: the two triangles beside a diagonal cut along the quad's other diagonal
  // where both new ones turn the face's way in aPoints and their area in space falls by more than a
  // billionth of it, each flip weighed with the best flip beside it (a fold's corner, straight between its
  // neighbours in aPoints, leaves a triangle across the fold that takes two). With aStanding, a triangle
  // without area in aPoints goes wherever the new two turn the face's way, area or not. Gives how many
  // flips it made; none where a diagonal is not shared by exactly two triangles.
  std::size_t FlipToSurface(const std::vector<TPlanePoint>& aPoints, uint32_t* aTriangles, std::size_t aCount,
                            bool aStanding);
  // Writes over the cut, where it covers less, the cut of least area in space of all whose triangles turn
  // the face's way seen in aPoints (each diagonal inside the face there). Cubic in the corners: for faces
  // of a hundred corners or so.
  void CutLeastArea(const std::vector<TPlanePoint>& aPoints, uint32_t* aTriangles, uint32_t aCount);

 private:
  struct TPoint3 {
    double X, Y, Z;
  };
  struct TGain {
    double Gain, Before;
  };
  // A triangle's sides are its slots 3t, 3t + 1, 3t + 2, each from its corner to the next one's.
  static uint32_t NextSide(uint32_t aSide) { return aSide % 3 == 2 ? aSide - 2 : aSide + 1; }
  double SpaceArea2(uint32_t a, uint32_t b, uint32_t c) const;
  bool PairDiagonals(const uint32_t* aTriangles, uint32_t aCount);
  TGain FlipGain(uint32_t p, uint32_t q, uint32_t r, uint32_t s) const;
  uint32_t Across(const uint32_t* aTriangles, uint32_t aSide) const;
  uint32_t Flip(uint32_t* aTriangles, uint32_t aSide);

  // The face in space, from its first corner.
  std::vector<TPoint3> FSpace;
  // The face seen in a plane, for the call under way.
  const TPlanePoint* FPoints = nullptr;
  // The flips': per triangle side its twin across a diagonal, the diagonals' sides by their lower corner
  // while they are paired, the sides still to look at, and the flips made.
  std::vector<uint32_t> FTwin;
  std::vector<uint32_t> FSideStart, FSideEnd;
  std::vector<uint64_t> FSides;
  std::vector<uint32_t> FQueue;
  std::vector<uint8_t> FQueued;
  std::size_t FFlips = 0;
  // Straddling's: per corner, its edges' plane's normal and whether it lies in a flat stretch.
  std::vector<TPoint3> FCornerNormal;
  std::vector<uint8_t> FCornerFlat;
  // The least-area cut's: per pair of corners, whether a diagonal joins them, the least area of the
  // chain between them and its best corner; the chains still to write.
  std::vector<uint8_t> FInside;
  std::vector<double> FLeast;
  std::vector<uint32_t> FBest;
  std::vector<uint32_t> FStack;
};
