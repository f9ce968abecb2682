#pragma once
// Registers the start-up and shutdown of the modules of src/math2d (see platform/Modules.h).
#include "platform/Modules.h"

void RegisterMath2dModules(TModuleList& aList = ProgramModules());
