#include "app/AppModules.h"

#include "app/MainForm.h"
#include "app/UpdateManage.h"

void RegisterAppModules(TModuleList& aList) {
  // The web update check starts with the foundation's file services, before the raster file services.
  aList.Register("UpdateManage", UpdateManageStartup, UpdateManageShutdown, "RastBmpFileManage");
  // The main window's module starts last.
  aList.Register("MainForm", MainFormStartup, MainFormShutdown);
}
