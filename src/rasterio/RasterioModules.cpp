// Tests: tests/app/AppModulesTest.cpp
#include "rasterio/RasterioModules.h"

#include "rasterio/QelGifImageGraphic.h"
#include "rasterio/RastBmpFileManage.h"
#include "rasterio/RastFileManage.h"

void RegisterRasterioModules(TModuleList& aList) {
  // The GIF picture class joins the format registry right after the raster globals, before the filters.
  aList.Register("QelGifImage", QelGifImageStartup, QelGifImageShutdown, "RastFilt");
  // The file services come after the foundation's file services they build on.
  aList.Register("RastBmpFileManage", RastBmpFileManageStartup, RastBmpFileManageShutdown);
  aList.Register("RastFileManage", RastFileManageStartup, RastFileManageShutdown);
}
