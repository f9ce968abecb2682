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

 private:
  TM2dVectorFitter() = default;
  ~TM2dVectorFitter() override = default;
};

void M2dVectorFitStartup();
void M2dVectorFitShutdown();
