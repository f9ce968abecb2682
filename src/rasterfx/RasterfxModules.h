#pragma once
// Registers the start-up and shutdown of the modules of src/rasterfx (see platform/Modules.h).
#include "platform/Modules.h"

void RegisterRasterfxModules(TModuleList& aList = ProgramModules());
