#pragma once
// Registers the start-up and shutdown of the modules of src/raster (see platform/Modules.h).
#include "platform/Modules.h"

void RegisterRasterCoreModules(TModuleList& aList = ProgramModules());
