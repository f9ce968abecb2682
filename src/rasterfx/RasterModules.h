#pragma once
// Registers every module of the raster library, in start-up order (see platform/Modules.h).
#include "raster/RasterCoreModules.h"
#include "rasterfx/RasterfxModules.h"
#include "rasterio/RasterioModules.h"

inline void RegisterRasterModules(TModuleList& aList = ProgramModules()) {
  RegisterRasterCoreModules(aList);
  RegisterRasterioModules(aList);
  RegisterRasterfxModules(aList);
}
