// Tests: tests/app/AppModulesTest.cpp
#include "math2d/Math2dModules.h"

#include "math2d/M2dEdit.h"
#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuadTreeManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"
#include "math2d/M2dStepRepeat.h"
#include "math2d/M2dUnitSwitch.h"
#include "math2d/M2dVectorFit.h"

void RegisterMath2dModules(TModuleList& aList) {
  // The 2D types and the program-name global come before every utility module; the 2D services follow
  // the utility data service they use and precede the late utility services.
  aList.Register("M2dTypeDefine", nullptr, nullptr, "MscMessageDefine");  // declarations and constant tables only
  aList.Register("M2dGVariable", M2dGVariableStartup, M2dGVariableShutdown, "MscMessageDefine");
  aList.Register("M2dUnitSwitch", M2dUnitSwitchStartup, M2dUnitSwitchShutdown, "MscUtility");
  aList.Register("M2dManage", M2dManageStartup, M2dManageShutdown, "MscUtility");
  aList.Register("M2dQuery", M2dQueryStartup, M2dQueryShutdown, "MscUtility");
  aList.Register("M2dPolygonManage", M2dPolygonManageStartup, M2dPolygonManageShutdown, "MscUtility");
  aList.Register("M2dVectorFit", M2dVectorFitStartup, M2dVectorFitShutdown, "MscUtility");
  aList.Register("M2dEdit", M2dEditStartup, M2dEditShutdown, "MscUtility");
  aList.Register("M2dShapeDecode", M2dShapeDecodeStartup, M2dShapeDecodeShutdown, "MscUtility");
  aList.Register("M2dStepRepeat", M2dStepRepeatStartup, M2dStepRepeatShutdown, "MscUtility");
  aList.Register("M2dQuadTreeManage", M2dQuadTreeManageStartup, M2dQuadTreeManageShutdown, "MscUtility");
}
