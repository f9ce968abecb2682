// Tests: tests/app/AppModulesTest.cpp
#include "rasterfx/RasterfxModules.h"

#include "rasterfx/RastProcess.h"
#include "rasterfx/RastSFX.h"

void RegisterRasterfxModules(TModuleList& aList) {
  // Right after the raster core's services, like them before the foundation's late services.
  aList.Register("RastProcess", RastProcessStartup, RastProcessShutdown, "MscUtility");
  aList.Register("RastSFX", RastSFXStartup, RastSFXShutdown, "MscUtility");
}
