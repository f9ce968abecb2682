#pragma once
// Cuts a face of n corners into the n - 2 triangles that cover it, for the readers whose faces are
// polygons (OBJ, SMF). Pure arithmetic: no GL, no files.
//
// A convex face is cut as the fan around its first corner, triangles (0, i, i + 1) for i rising, each in that
// corner order. Any other face is seen in its own plane (Newell's normal over all corners, so a face slightly
// out of plane still has one), corners measured from its first, so that where it lies does not matter. Corners
// that turn neither way (doubled, straight on, a spike's tip) are cut off first as triangles without area; the
// ears a few walks round the outline find (each tried against the corners near it along the outline) go next,
// and a sweep cuts the rest into pieces monotone along it and those into triangles, n log n for any shape of
// any size. Which side of a line a corner lies on is decided exactly, so every face whose outline does not
// cross itself as float gives its corners is cut exactly; each triangle is checked to turn the face's way,
// which an ear holding a far corner, or a face crossing itself, fails. Each triangle keeps the face's turning
// sense, so its normal points the face's way. A face the sweep cannot cut (its outline crosses itself, or a
// notch's tip is rounded past the side it touches) is cut by ear clipping in that plane, with a hair's
// tolerance; where that covers more than the fan, the fan, its triangles turned the face's way. A face without
// area keeps the fan.
//
// A face whose corners do not all lie on its plane, as float rounds them (a hair off, folded, bent), is
// then laid along its own surface: a diagonal between two triangles is flipped to the quad's other one
// where both new triangles still turn the face's way seen along its normal (so the cut stays exact
// there) and their summed area in space falls. A triangle covers at least its shadow, so each flip
// moves the cut towards the face's own area; a face a hair off its plane keeps its cut, a folded face's
// triangles come to lie in its flat pieces. Where that leaves the cut well above the face's own area,
// the face is split at its folds into flat pieces each cut in its own plane, and cut again seen
// straight along its normal, and there, a face of a few dozen corners to the least area of all; the cut
// of least area is kept, and never one of more area than the fan. A face of thousands of corners that
// splits at its folds is cut so at once. The work is bounded: a face of a million corners, folded or
// not, costs a few times what a convex one does.
//
// TPolygonCutter is the dispatcher: it projects the face, cuts triangles, quads and convex faces itself,
// and chooses the plan and which cut to keep. Each algorithm lives behind its own header, whose comment
// is its contract: ModelPolygonOutline.h (the face in its plane and the outline the steps hand on; the
// straight corners), ModelPolygonEars.h (ear clipping), ModelPolygonSweep.h (the monotone sweep),
// ModelPolygonSurface.h (flips along the surface, the least-area cut, the measures in space) and
// ModelPolygonFolds.h (the split at folds). The cutter owns one of each, so that one cutter reuses their
// buffers over a whole file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "modelio/ModelPolygonEars.h"
#include "modelio/ModelPolygonOutline.h"
#include "modelio/ModelPolygonSurface.h"
#include "modelio/ModelPolygonSweep.h"
#include "scene/OpglTypeDefine.h"

// How a quad that keeps its first diagonal (0-2) is written: the fan (0,1,2),(0,2,3), or two halves
// each starting where the other ended, (0,1,2),(2,3,0), as the OBJ reader writes them. A dart whose
// 0-2 diagonal lies outside it is cut along 1-3 in the same form turned by one corner.
enum class TQuadForm : uint8_t { kFan, kHalves };

// How the cutter cut a face: as the fan (or a quad's diagonal), by ears and the sweep (a simple face),
// by ear clipping (a face the sweep cannot cut), or by ear clipping that had to cut a corner whose ear
// was not empty (no ear was left: not simple either), or piece by piece along its folds.
enum class TCutWay : uint8_t { kFan, kSwept, kEars, kForcedEars, kFolded };

class TPolygonCutter {
 public:
  // Writes the aCount - 2 triangles of the polygon aCorners[0..aCount) (aCount >= 3, corners in order)
  // to aTriangles, three corner numbers (0 to aCount - 1) each, 3 * (aCount - 2) in all. Never fails:
  // what cannot be cut otherwise is the fan. A triangle or a quad takes no scratch memory; a larger
  // face reuses the cutter's buffers, so one cutter serves a whole file.
  void Cut(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount, TQuadForm aQuadForm);
  // How the last face given to Cut or CutByEars was cut, for the tests.
  TCutWay Way() const { return FWay; }
  // How many corners the ears a few walks round the outline found were cut off, before the sweep took
  // the rest, in the last face given to Cut (0 where they held a far corner and the sweep cut the face
  // alone), for the tests.
  std::size_t EarsFirst() const { return FEars; }
  // How many diagonals Cut flipped to lay the last face's triangles along its surface, for the tests.
  std::size_t Flips() const { return FFlips; }
  // The ear clipping alone, as a face gets it whose outline crosses or folds over itself (the fan for
  // one without area), for the tests, which hold it to cover simple faces too.
  void CutByEars(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount);
  // The sweep alone, without the ears first (ears where it fails), for the tests likewise.
  void CutBySweep(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount);
  // The same for a reader's face whose corner k (k < aCount) lies at aPlace(k), into a buffer of the
  // cutter's own, valid till the next call. A triangle is (0, 1, 2), its points not looked at.
  template <class TPlace>
  const uint32_t* CutFace(std::size_t aCount, TQuadForm aQuadForm, TPlace aPlace) {
    if (aCount == 3) return kTriangle;
    if (aCount == 4) {
      const T3dPoint quad[4] = {aPlace(0), aPlace(1), aPlace(2), aPlace(3)};
      return QuadTriangles(quad, aQuadForm);
    }
    FFace.clear();
    for (std::size_t k = 0; k < aCount; ++k) FFace.push_back(aPlace(k));
    FOut.resize(3 * (aCount - 2));
    Cut(FOut.data(), FFace.data(), aCount, aQuadForm);
    return FOut.data();
  }
  // The fan of a face whose points are not known (yet), as CutFace gives it: (0, i, i + 1), or a quad in
  // aQuadForm.
  const uint32_t* Fan(std::size_t aCount, TQuadForm aQuadForm);

 private:
  static constexpr uint32_t kTriangle[3] = {0, 1, 2};
  // A quad's two triangles, from a table: most faces of most files are quads.
  static const uint32_t* QuadTriangles(const T3dPoint* aQuad, TQuadForm aQuadForm);

  // How a face in its plane is cut: ears a few walks find, then the sweep (ears where it fails); the
  // sweep alone; ears alone.
  enum class TPlan : uint8_t { kEarsFirst, kSweepOnly, kEarsOnly };
  void CutOnly(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount, TPlan aPlan);
  void CutInPlane(uint32_t* aTriangles, std::size_t aCount, TPlan aPlan);
  void CutFace(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount, TQuadForm aQuadForm, bool aFolds);
  bool CutFolded(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount, TQuadForm aQuadForm);
  void LaidOnSurface(uint32_t* aTriangles, const T3dPoint* aCorners, std::size_t aCount, TQuadForm aQuadForm,
                     bool aCovers, bool aFolds);
  bool Project(const T3dPoint* aCorners, std::size_t aCount);
  void ProjectAlongNormal(const T3dPoint* aCorners, std::size_t aCount);
  bool IsConvex() const;

  std::vector<T3dPoint> FFace;       // CutFace's corners
  std::vector<uint32_t> FOut;        // CutFace's and Fan's triangles
  std::vector<TPlanePoint> FPoints;  // the face in its plane, turning counter-clockwise
  bool FFlat = true;                 // every corner lies on that plane, as float rounds them
  double FNewell2 = 0;               // twice the face's area seen along its normal
  struct TUnit {
    double X, Y, Z;
  };
  TUnit FNormal{};               // its unit normal
  std::vector<uint32_t> FAlong;  // the cut seen straight along the normal
  // The steps of a cut in the plane, and the outline they hand on: the corners left as each cuts some off.
  TPlaneOutline FOutline;
  TStraightCorners FStraight;
  TEarClipper FEarClipper;
  TMonotoneSweep FSweep;
  // A face off its plane's cut laid along its surface.
  TSurfaceCut FSurface;
  // A folded face's pieces, and the cutter that cuts each with its corners and triangles.
  std::vector<uint32_t> FPieceCorners, FPieceStarts;
  std::unique_ptr<TPolygonCutter> FPieces;
  std::vector<T3dPoint> FPieceFace;
  std::vector<uint32_t> FPieceOut;
  TCutWay FWay = TCutWay::kFan;
  std::size_t FFlips = 0;
  std::size_t FEars = 0;
};
