#pragma once
// Registers the start-up and shutdown of the modules of src/gui (see platform/Modules.h).
#include "platform/Modules.h"

void RegisterGuiModules(TModuleList& aList = ProgramModules());
