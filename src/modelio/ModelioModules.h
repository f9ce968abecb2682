#pragma once
// Registers the start-up and shutdown of the modules of src/modelio (see platform/Modules.h).
#include "platform/Modules.h"

void RegisterModelioModules(TModuleList& aList = ProgramModules());
