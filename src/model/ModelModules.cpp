// Tests: tests/app/AppModulesTest.cpp
#include "model/ModelModules.h"

#include "model/OpglModelCreate.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "model/OpglModelPick.h"
#include "model/OpglModelTextureMap.h"

// Enters the five model modules in the given list, pairing each one's start-up with its shutdown
// and tying them all to the same scene module.
void RegisterModelModules(TModuleList& aList) {
  const std::string before = "OpglSkyBox";  // the scene's last module
  // All five name the same module and not one another, so only the sequence of these calls
  // expresses an order among them.
  aList.Register("OpglModelManage", OpglModelManageStartup, OpglModelManageShutdown, before);
  aList.Register("OpglModelPaint", OpglModelPaintStartup, OpglModelPaintShutdown, before);
  aList.Register("OpglModelPick", OpglModelPickStartup, OpglModelPickShutdown, before);
  aList.Register("OpglModelTextureMap", OpglModelTextureMapStartup, OpglModelTextureMapShutdown, before);
  aList.Register("OpglModelCreate", OpglModelCreateStartup, OpglModelCreateShutdown, before);
}
