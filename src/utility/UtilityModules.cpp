// Tests: tests/app/AppModulesTest.cpp
#include "utility/UtilityModules.h"

#include "utility/CrsFileBrowse.h"
#include "utility/CrsFileManage.h"
#include "utility/DevtoolProjectManage.h"
#include "utility/MscUtility.h"
#include "utility/StringManage.h"
#include "utility/UtyDataManage.h"
#include "utility/WinFileManage.h"

void RegisterUtilityModules(TModuleList& aList) {
  aList.Register("MscMessageDefine", nullptr, nullptr);  // constant word tables only
  aList.Register("StringManage", StringManageStartup, StringManageShutdown);
  aList.Register("WinFileManage", WinFileManageStartup, WinFileManageShutdown);
  aList.Register("UtyDataManage", UtyDataManageStartup, UtyDataManageShutdown);
  // The project registry lists the services that start after it, so it and the file services stay late:
  // the 2D and raster services register before MscUtility.
  aList.Register("MscUtility", MscUtilityStartup, MscUtilityShutdown);
  aList.Register("DevtoolProjectManage", DevtoolProjectManageStartup, DevtoolProjectManageShutdown);
  aList.Register("CrsFileBrowse", CrsFileBrowseStartup, CrsFileBrowseShutdown);
  aList.Register("CrsFileManage", CrsFileManageStartup, CrsFileManageShutdown);
}
