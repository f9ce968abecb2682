#include "raster/RasterModules.h"

#include "platform/Modules.h"
#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "raster/RastTransform.h"
#include "rasterfx/RastProcess.h"
#include "rasterio/RastFileManage.h"

void RegisterRasterModules() {
  // One line per module; StartupModules runs them in the order of ModuleOrder().
  RegisterModule("RastTypeDefine", nullptr, nullptr);  // declarations and constant name tables only
  RegisterModule("RastGVariable", RastGVariableStartup, RastGVariableShutdown);
  RegisterModule("QelGifImage", nullptr, nullptr);  // GIF foundations; the GIF class registers ".gif" later
  RegisterModule("RastQuery", RastQueryStartup, RastQueryShutdown);
  RegisterModule("RastTransform", RastTransformStartup, RastTransformShutdown);
  RegisterModule("RastManage", RastManageStartup, RastManageShutdown);
  RegisterModule("RastProcess", RastProcessStartup, RastProcessShutdown);
  RegisterModule("RastFileManage", RastFileManageStartup, RastFileManageShutdown);
}
