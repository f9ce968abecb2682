// Tests: tests/app/AppModulesTest.cpp
#include "gui/GuiModules.h"

#include "gui/MscLanguageTranslate.h"

void RegisterGuiModules(TModuleList& aList) {
  // The interface translator starts after the raster file services and before the scene.
  aList.Register("MscLanguageTranslate", MscLanguageTranslateStartup, MscLanguageTranslateShutdown, "OpglGVariable");
}
