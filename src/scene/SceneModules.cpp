#include "scene/SceneModules.h"

#include "platform/Modules.h"
#include "scene/OpglGVariable.h"
#include "scene/OpglManage.h"
#include "scene/OpglPBufferManage.h"
#include "scene/OpglQuery.h"
#include "scene/OpglVectorManage.h"

void RegisterSceneModules() {
  // One line per module; StartupModules runs them in the order of ModuleOrder().
  RegisterModule("OpglGVariable", OpglGVariableStartup, OpglGVariableShutdown);
  RegisterModule("OpglManage", OpglManageStartup, OpglManageShutdown);
  RegisterModule("OpglQuery", OpglQueryStartup, OpglQueryShutdown);
  RegisterModule("OpglPBufferManage", OpglPBufferManageStartup, OpglPBufferManageShutdown);
  RegisterModule("OpglVectorManage", OpglVectorManageStartup, OpglVectorManageShutdown);
}
