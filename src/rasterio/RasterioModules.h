#pragma once
// Registers the start-up and shutdown of the modules of src/rasterio (see platform/Modules.h).
#include "platform/Modules.h"

void RegisterRasterioModules(TModuleList& aList = ProgramModules());
