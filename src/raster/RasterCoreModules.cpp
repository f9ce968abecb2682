// Tests: tests/app/AppModulesTest.cpp
#include "raster/RasterCoreModules.h"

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

// Only records names and hooks in aList; no start-up or shutdown routine is called here. Without
// an argument the entries go to the list from ProgramModules(), the default in the header, and a
// caller may pass a separate list instead.
void RegisterRasterCoreModules(TModuleList& aList) {
  // The raster services start before the foundation's late services (the project registry lists only
  // what starts after it).
  const std::string before = "MscUtility";
  aList.Register("RastTypeDefine", nullptr, nullptr, before);  // declarations and constant name tables only
  // Each entry from here on pairs a module's start-up with its own shutdown, and each passes the
  // same name in before. An entry that left it out would lose the placement described above.
  aList.Register("RastGVariable", RastGVariableStartup, RastGVariableShutdown, before);
  aList.Register("RastFilt", RastFiltStartup, RastFiltShutdown, before);
  aList.Register("RastViewControl", RastViewControlStartup, RastViewControlShutdown, before);
  aList.Register("RastPaint", RastPaintStartup, RastPaintShutdown, before);
  aList.Register("RastCanvasPaint", RastCanvasPaintStartup, RastCanvasPaintShutdown, before);
  aList.Register("RastShapePaint", RastShapePaintStartup, RastShapePaintShutdown, before);
  aList.Register("RastQuery", RastQueryStartup, RastQueryShutdown, before);
  aList.Register("RastBitmapPaint", RastBitmapPaintStartup, RastBitmapPaintShutdown, before);
  aList.Register("RastTransform", RastTransformStartup, RastTransformShutdown, before);
  aList.Register("RastManage", RastManageStartup, RastManageShutdown, before);
}
