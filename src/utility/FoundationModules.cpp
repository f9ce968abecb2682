#include "utility/FoundationModules.h"

#include "platform/Modules.h"

void RegisterFoundationModules() {
  // One line per module; StartupModules runs them in the order of ModuleOrder().
}
