#pragma once
// Registers every module of the foundation library, in start-up order (see platform/Modules.h).
#include "math2d/Math2dModules.h"
#include "utility/UtilityModules.h"

inline void RegisterFoundationModules(TModuleList& aList = ProgramModules()) {
  RegisterUtilityModules(aList);
  RegisterMath2dModules(aList);
}
