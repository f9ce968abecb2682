#pragma once
// Registers the start-up and shutdown of the modules of src/scene (see platform/Modules.h).
#include "platform/Modules.h"

void RegisterSceneCoreModules(TModuleList& aList = ProgramModules());
