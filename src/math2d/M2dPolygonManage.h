#pragma once
// The 2D library's polygon service. A polygon is a ring of TFPoint vertices, stored open or closed
// (last vertex equal to the first); operations change the caller's array in place.
#include <cstdint>

#include "math2d/M2dTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TAbstractM2dPolygonManager {
 public:
  // Declared for descendants; this library implements neither, so a call raises EAbstractError.
  virtual void M2dPolygonManagerProc();
  virtual bool M2dPolygonManagerFunc();

 protected:
  virtual ~TAbstractM2dPolygonManager() = default;
};

class TM2dPolygonManager;
extern TM2dPolygonManager* M2dPolygonManager;

class TM2dPolygonManager : public TAbstractM2dPolygonManager,
                           public TService<TM2dPolygonManager, &M2dPolygonManager> {
  RV_SERVICE(TM2dPolygonManager, M2dPolygonManager)

 public:
  static constexpr const char* UnitName = "M2dPolygonManage";

  // Removes repeated points: with aDoSort the points are first sorted by X, then Y, so every repeat
  // is removed; without it only repeats of the previous kept point go. Points are equal within the
  // library tolerance.
  void RegularPolygon(TDynFPoints& aPolygon, bool aDoSort);
  // Replaces the points by the vertices of their convex hull: counter-clockwise (y up), open, from the
  // vertex of smallest polar angle about the lowest (then rightmost) point, which comes last; points
  // on hull edges are dropped. Exactly 3 distinct points stay as they are, sorted. False, with the
  // repeats removed, for fewer than 3 distinct points; false, with the array untouched, when a
  // coordinate is not finite.
  bool ConvexHull(TDynFPoints& aPtsToPlg);

 private:
  TM2dPolygonManager() = default;
  ~TM2dPolygonManager() override = default;
};

void M2dPolygonManageStartup();
void M2dPolygonManageShutdown();
