#pragma once
// Registers every module of the scene library, in start-up order (see platform/Modules.h).
#include "model/ModelModules.h"
#include "modelio/ModelioModules.h"
#include "scene/SceneCoreModules.h"

inline void RegisterSceneModules(TModuleList& aList = ProgramModules()) {
  RegisterSceneCoreModules(aList);
  RegisterModelModules(aList);
  RegisterModelioModules(aList);
}
