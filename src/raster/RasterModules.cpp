/*
 * Enters the sixteen modules of the raster library, from the core in src/raster through the
 * effects in rasterfx to the file formats in rasterio, in the program's module registry. Each
 * entry ties a name to a start-up and a shutdown routine, which are handed over as pointers and
 * not called here.
 */
#include "raster/RasterModules.h"

#include "platform/Modules.h"
#include "raster/RastBitmapPaint.h"
#include "raster/RastCanvasPaint.h"
#include "raster/RastFilt.h"
#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "raster/RastPaint.h"
#include "raster/RastQuery.h"
#include "raster/RastShapePaint.h"
#include "raster/RastTransform.h"
#include "raster/RastViewControl.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastSFX.h"
#include "rasterio/QelGifImageGraphic.h"
#include "rasterio/RastBmpFileManage.h"
#include "rasterio/RastFileManage.h"

// Eleven of these names are also entered by RegisterRasterCoreModules, there with a module they
// must precede. A change to a core module's name or hooks has to be made in both functions to keep
// them alike.
void RegisterRasterModules() {
  // One line per module; StartupModules runs them in the order of ModuleOrder().
  RegisterModule("RastTypeDefine", nullptr, nullptr);  // declarations and constant name tables only
  // From here on each module has both hooks.
  RegisterModule("RastGVariable", RastGVariableStartup, RastGVariableShutdown);
  RegisterModule("QelGifImage", QelGifImageStartup, QelGifImageShutdown);
  RegisterModule("RastFilt", RastFiltStartup, RastFiltShutdown);
  RegisterModule("RastViewControl", RastViewControlStartup, RastViewControlShutdown);
  RegisterModule("RastPaint", RastPaintStartup, RastPaintShutdown);
  RegisterModule("RastCanvasPaint", RastCanvasPaintStartup, RastCanvasPaintShutdown);
  RegisterModule("RastShapePaint", RastShapePaintStartup, RastShapePaintShutdown);
  RegisterModule("RastQuery", RastQueryStartup, RastQueryShutdown);
  RegisterModule("RastBitmapPaint", RastBitmapPaintStartup, RastBitmapPaintShutdown);
  RegisterModule("RastTransform", RastTransformStartup, RastTransformShutdown);
  RegisterModule("RastManage", RastManageStartup, RastManageShutdown);
  RegisterModule("RastProcess", RastProcessStartup, RastProcessShutdown);
  RegisterModule("RastSFX", RastSFXStartup, RastSFXShutdown);
  RegisterModule("RastBmpFileManage", RastBmpFileManageStartup, RastBmpFileManageShutdown);
  RegisterModule("RastFileManage", RastFileManageStartup, RastFileManageShutdown);
}
