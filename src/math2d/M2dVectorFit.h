#pragma once
// The 2D library's chain fitter: reduces traced point chains (one node per pixel) to the few vertices
// that carry their shape. Input chains are never changed; output chains are new, owned by the caller
// and released with TM2dManager::Release_VecPointList.
#include <cstdint>

#include "math2d/M2dTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TAbstractM2dVectorFitter {
 protected:
  virtual ~TAbstractM2dVectorFitter() = default;
};

class TM2dVectorFitter;
extern TM2dVectorFitter* M2dVectorFitter;

class TM2dVectorFitter : public TAbstractM2dVectorFitter, public TService<TM2dVectorFitter, &M2dVectorFitter> {
  RV_SERVICE(TM2dVectorFitter, M2dVectorFitter)

 public:
  static constexpr const char* UnitName = "M2dVectorFit";

  // Simplifies the chain from aPixelHead into a new chain of its own points, in chain order, the first
  // and the last included: a point farther than aPxlTol from the last kept one is kept together with
  // the point between them farthest from both. A result of fewer than 4 points becomes the head, the
  // point farthest from it and the point farthest from both, then the tail. aPixelNum receives the
  // input count, pointNum the output count. Fewer than 2 nodes (head to aPixelTail): both counts set,
  // the output untouched. A tolerance of 0 copies the chain. The output variables are overwritten, not
  // released.
  void FitPolyLines_LeastSquare(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol, PVecPoint& nPolyLineHead,
                                PVecPoint& nPolyLineTail, int32_t& aPixelNum, int32_t& pointNum);
  // nStep passes with the tolerances aPxlTol/nStep, 2*aPxlTol/nStep, ..., each on the previous pass's
  // result; aPixelNum is the first pass's input count. nStep below 1 counts as 1.
  void FitPolyLines_LeastSquare_SteppingTolerance(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol,
                                                  PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail,
                                                  int32_t& aPixelNum, int32_t& pointNum, int32_t nStep);
  // As FitPolyLines_LeastSquare, but a node is kept when the squared steps since the last kept node add
  // up to more than aPxlTol^2; no triangle rule.
  void FitPolyLines_IncreaseLength(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol, PVecPoint& nPolyLineHead,
                                   PVecPoint& nPolyLineTail, int32_t& aPixelNum, int32_t& pointNum);
  // Nodes more than aPxlTol (at least 1) apart, of which those where the direction turns by more than
  // aDegreeTol (at least 0.5) degrees stay, with the first and the last.
  void FitPolyLines_Degree(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol, double aDegreeTol,
                           PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail, int32_t& aPixelNum, int32_t& pointNum);
  // The Opheim corridor: within aPxlTolMin of the key node nothing is decided; a node farther than
  // aPxlTolMax from the key, or aPxlTolMin off the key's ray, is kept. Output is appended to the chain
  // the output arguments hold; a zero tolerance or fewer than 3 nodes copies the chain.
  void FitPolyLines_Opheim(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTolMin, double aPxlTolMax,
                           PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail, int32_t& aPixelNum, int32_t& pointNum);
  // FitPoints_L2P over the chain's points; the chain in the output arguments is released first.
  void FitPolyLines_L2P(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTolMin, PVecPoint& nPolyLineHead,
                        PVecPoint& nPolyLineTail, int32_t& aPixelNum, int32_t& pointNum);
  // The same in place: the chain is replaced by its simplification.
  void FitPolyLines_L2P(PVecPoint& aPixelHead, PVecPoint& aPixelTail, double aPxlTol);
  // Recursive farthest-point split (Douglas-Peucker) of a TFPoint list into nPtLst, which is emptied
  // (its points freed) first. blAllocateNewPoint gives nPtLst copies, else oPtLst's own records. False
  // without nPtLst or oPtLst, or when both are the same list.
  bool FitPoints_L2P(TList* oPtLst, TList* nPtLst, double aDistL2pTol, bool blAllocateNewPoint);
  bool Simplify_TFPointList(TList* oFPtLst, TList* nFPtLst, double aDistL2pTol);
  // In place; false for an absent or empty list.
  bool Simplify_TFPointList1(TList* ptLst, double aDistL2pTol);
  // In place over integer points; ERangeError when a rounded coordinate leaves int32.
  bool Simplify_TPointList(TList* ptLst, int32_t aDistL2pTol);
  // FitPolyLines_LeastSquare over a ring held as an array; the array is replaced only when points went.
  void FitPolygon_LeastSquare(TDynFPoints& aPolygon, double aPointTol, int32_t& oPtNum, int32_t& nPtNum);
  // Into nPolygon; true when points went.
  bool FitPolygon_LeastSquareA(const TDynFPoints& oPolygon, TDynFPoints& nPolygon, double aPointTol, int32_t& oPtNum,
                               int32_t& nPtNum);
  // The least-squares line (principal axis) through the chain: A*x + B*y + C = 0, and the segment the
  // chain's points span along it. PAverageError, when given, receives the mean residual.
  void FitLine(PVecPoint aPixelHead, PVecPoint aPixelTail, double& A, double& B, double& C, TFPoint& lineSXY,
               TFPoint& lineEXY, int32_t& aPixelNum, double* PAverageError);
  // Not offered: the outputs are left as they are.
  void FitArc(PVecPoint pFr, PVecPoint pTo, double aErrorTol, TFPoint& arcSXY, TFPoint& arcEXY, TFPoint& arcCXY,
              TRotateOrient& arcOrnt, double* pAverageSqrErr);

  // ---- Bezier curve fitting (M2dVectorFitBezier.cpp) ----
  // Fits the chain from aPixelHead (walked along next to its end) with cubic segments, each starting
  // where the previous one ends: one least-squares cubic with fixed end tangents per run, refined by
  // Newton steps, split at the worst point until every point lies within aErrorTol (compared with
  // squared distances). aKeepShape adds a point beside each step longer than 2 * aErrorTol, on the
  // outer side of the chain's turning sense; aIsClosedShape closes the chain (the first point
  // repeated when the last differs) with one tangent through the start. The output variables are
  // overwritten (not released) with a new chain the caller releases with Release_TBzPointList. False,
  // no output, for no point, one point or a tolerance of 0.
  bool FitBezierCurves(PVecPoint aPixelHead, PVecPoint aPixelTail, double aErrorTol, PBzPoint& aBzCurveHead,
                       PBzPoint& aBzCurveTail, bool aIsClosedShape, bool aKeepShape);
  // The same fit flattened (BezierPolyLineToPolyLines, through GlobalFPoints) into a new point chain;
  // the chain held in the output variables is released first. True when the output is not empty.
  bool FitBezierCuvesA(PVecPoint aPixelHead, PVecPoint aPixelTail, double aErrorTol, PVecPoint& nPixelHead,
                       PVecPoint& nPixelTail, bool aIsClosedShape, bool aKeepShape);

 private:
  TM2dVectorFitter() = default;
  ~TM2dVectorFitter() override = default;
};

void M2dVectorFitStartup();
void M2dVectorFitShutdown();
