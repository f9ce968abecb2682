#pragma once
// Start-up of the fuzz targets of the raster library's readers: its modules and the silent UI.
#include "FuzzSupport.h"
#include "platform/Modules.h"
#include "raster/RasterModules.h"
#include "utility/FoundationModules.h"

inline void StartRasterFuzzing() {
  RegisterFoundationModules();
  RegisterRasterModules();
  StartupModules();
  static TSilentUi ui;
  SetUiServices(&ui);
}
