#pragma once
// Registers the start-up and shutdown of the modules of src/utility (see platform/Modules.h).
#include "platform/Modules.h"

void RegisterUtilityModules(TModuleList& aList = ProgramModules());
