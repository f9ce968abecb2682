#include "scene/SceneModules.h"

#include "platform/Modules.h"

void RegisterSceneModules() {
  // One line per module; StartupModules runs them in the order of ModuleOrder().
}
