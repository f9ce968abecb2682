#pragma once
// Registers the start-up and shutdown of the modules of src/app, and of the whole program
// (see platform/Modules.h).
#include "gui/GuiModules.h"
#include "math2d/FoundationModules.h"
#include "modelio/SceneModules.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"

void RegisterAppModules(TModuleList& aList = ProgramModules());

// Every module of the program, lowest library first.
inline void RegisterProgramModules(TModuleList& aList = ProgramModules()) {
  RegisterFoundationModules(aList);
  RegisterRasterModules(aList);
  RegisterSceneModules(aList);
  RegisterGuiModules(aList);
  RegisterAppModules(aList);
}
