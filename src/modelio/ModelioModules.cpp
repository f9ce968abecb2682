// Tests: tests/app/AppModulesTest.cpp
#include "modelio/ModelioModules.h"

#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelLoad3DS.h"
#include "modelio/OpglModelLoadCPP.h"
#include "modelio/OpglModelLoadMD2.h"
#include "modelio/OpglModelLoadOBJA.h"
#include "modelio/OpglModelLoadSMF.h"

void RegisterModelioModules(TModuleList& aList) {
  // The format loaders first, then the loader service that dispatches to them; all before the scene's
  // last module.
  const std::string before = "OpglSkyBox";
  aList.Register("OpglModelLoad3DS", OpglModelLoad3DSStartup, OpglModelLoad3DSShutdown, before);
  aList.Register("OpglModelLoadOBJA", OpglModelLoadOBJAStartup, OpglModelLoadOBJAShutdown, before);
  aList.Register("OpglModelLoadMD2", OpglModelLoadMD2Startup, OpglModelLoadMD2Shutdown, before);
  aList.Register("OpglModelLoadCPP", OpglModelLoadCPPStartup, OpglModelLoadCPPShutdown, before);
  aList.Register("OpglModelLoadSMF", OpglModelLoadSMFStartup, OpglModelLoadSMFShutdown, before);
  aList.Register("OpglModelLoad", OpglModelLoadStartup, OpglModelLoadShutdown, before);
}
