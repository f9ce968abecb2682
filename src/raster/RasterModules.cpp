#include "raster/RasterModules.h"

#include "platform/Modules.h"

void RegisterRasterModules() {
  // One line per module; StartupModules runs them in the order of ModuleOrder().
}
