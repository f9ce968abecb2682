#pragma once
// Registers the start-up and shutdown of the modules of src/model (see platform/Modules.h).
#include "platform/Modules.h"

void RegisterModelModules(TModuleList& aList = ProgramModules());
