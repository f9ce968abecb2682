/*
 * Enters the foundation library's modules in the module registry, each as a name with a start-up
 * and a shutdown function. The functions are passed as pointers and none is called here, so
 * registering creates no service. Since the start order comes from ModuleOrder(), moving a line
 * below does not change which module starts first.
 */
#include "utility/FoundationModules.h"

#include "math2d/M2dGVariable.h"
#include "math2d/M2dEdit.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "math2d/M2dQuadTreeManage.h"
#include "math2d/M2dQuery.h"
#include "math2d/M2dShapeDecode.h"
#include "math2d/M2dStepRepeat.h"
#include "math2d/M2dUnitSwitch.h"
#include "math2d/M2dVectorFit.h"
#include "platform/Modules.h"
#include "utility/CrsFileBrowse.h"
#include "utility/CrsFileManage.h"
#include "utility/DevtoolProjectManage.h"
#include "utility/MscUtility.h"
#include "utility/StringManage.h"
#include "utility/UtyDataManage.h"
#include "utility/WinFileManage.h"

// A module with nothing to start or release is registered with two null pointers, so that its name
// is still entered.
void RegisterFoundationModules() {
  // One line per module; StartupModules runs them in the order of ModuleOrder().
  RegisterModule("M2dTypeDefine", nullptr, nullptr);  // declarations and constant tables only
  RegisterModule("M2dGVariable", M2dGVariableStartup, M2dGVariableShutdown);
  RegisterModule("M2dUnitSwitch", M2dUnitSwitchStartup, M2dUnitSwitchShutdown);
  RegisterModule("M2dManage", M2dManageStartup, M2dManageShutdown);
  RegisterModule("M2dQuery", M2dQueryStartup, M2dQueryShutdown);
  RegisterModule("M2dPolygonManage", M2dPolygonManageStartup, M2dPolygonManageShutdown);
  RegisterModule("M2dVectorFit", M2dVectorFitStartup, M2dVectorFitShutdown);
  RegisterModule("M2dEdit", M2dEditStartup, M2dEditShutdown);
  RegisterModule("M2dShapeDecode", M2dShapeDecodeStartup, M2dShapeDecodeShutdown);
  RegisterModule("M2dStepRepeat", M2dStepRepeatStartup, M2dStepRepeatShutdown);
  RegisterModule("M2dQuadTreeManage", M2dQuadTreeManageStartup, M2dQuadTreeManageShutdown);
  RegisterModule("StringManage", StringManageStartup, StringManageShutdown);
  RegisterModule("WinFileManage", WinFileManageStartup, WinFileManageShutdown);
  RegisterModule("UtyDataManage", UtyDataManageStartup, UtyDataManageShutdown);
  RegisterModule("MscMessageDefine", nullptr, nullptr);  // constant word tables only
  RegisterModule("MscUtility", MscUtilityStartup, MscUtilityShutdown);
  // This start-up sets the global DevtoolProjectManager. Until then RegisterUnitFileName finds a
  // null pointer and drops the name it is given, so a module that starts earlier leaves no line in
  // the registry list.
  RegisterModule("DevtoolProjectManage", DevtoolProjectManageStartup, DevtoolProjectManageShutdown);
  RegisterModule("CrsFileBrowse", CrsFileBrowseStartup, CrsFileBrowseShutdown);
  RegisterModule("CrsFileManage", CrsFileManageStartup, CrsFileManageShutdown);
}
