#pragma once
// Start-up of the fuzz targets of the raster library's readers: its modules and the silent UI.
#include "FuzzSupport.h"
#include "math2d/FoundationModules.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"

inline void StartRasterFuzzing() {
  RegisterFoundationModules();
  RegisterRasterModules();
  StartupModules();
  static TSilentUi ui;
  SetUiServices(&ui);
}
