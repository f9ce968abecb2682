#include "platform/Modules.h"

#include <algorithm>

#include "platform/Errors.h"

namespace {

struct TModuleEntry {
  std::string Name;
  TModuleProc Startup = nullptr;
  TModuleProc Shutdown = nullptr;
  bool Registered = false;
  bool Started = false;
};

std::vector<TModuleEntry>& Entries() {
  static std::vector<TModuleEntry> entries = [] {
    std::vector<TModuleEntry> e;
    for (const std::string& name : ModuleOrder()) e.push_back({name});
    return e;
  }();
  return entries;
}

std::vector<size_t>& StartedOrder() {
  static std::vector<size_t> order;
  return order;
}

}  // namespace

const std::vector<std::string>& ModuleOrder() {
  // Dependency order: the 2D types and globals, the foundation services, the raster lookup tables and
  // services, the module-name registry (it records only services started after it), then the file
  // services, the scene, model and loader services, and the main window last.
  static const std::vector<std::string> order = {
      "M2dTypeDefine",
      "M2dGVariable",
      "MscMessageDefine",
      "StringManage",
      "WinFileManage",
      "M2dUnitSwitch",
      "M2dManage",
      "M2dQuery",
      "RastTypeDefine",
      "RastGVariable",
      "QelGifImage",
      "RastQuery",
      "RastTransform",
      "RastManage",
      "RastProcess",
      "MscUtility",
      "DevtoolProjectManage",
      "CrsFileManage",
      "RastFileManage",
      "OpglGVariable",
      "OpglManage",
      "OpglQuery",
      "OpglPBufferManage",
      "OpglVectorManage",
      "OpglCamera",
      "OpglUtility",
      "OpglPaint",
      "OpglLight",
      "GLPaintBox",
      "OpglTextureManage",
      "OpglMaterialManage",
      "OpglMaterialDefine",
      "OpglModelManage",
      "OpglModelPaint",
      "OpglModelPick",
      "OpglModelLoad3DS",
      "OpglModelLoad",
  };
  return order;
}

void RegisterModule(const std::string& aName, TModuleProc aStartup, TModuleProc aShutdown) {
  auto& entries = Entries();
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const TModuleEntry& e) { return e.Name == aName; });
  RvAssert(it != entries.end(), "module not in the start-up list: " + aName);
  it->Startup = aStartup;
  it->Shutdown = aShutdown;
  it->Registered = true;
}

void StartupModules() {
  auto& entries = Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    TModuleEntry& e = entries[i];
    if (!e.Registered || e.Started) continue;
    if (e.Startup) e.Startup();
    e.Started = true;
    StartedOrder().push_back(i);
  }
}

void ShutdownModules() {
  auto& order = StartedOrder();
  while (!order.empty()) {
    TModuleEntry& e = Entries()[order.back()];
    order.pop_back();
    e.Started = false;
    if (e.Shutdown) e.Shutdown();
  }
}

bool ModuleStarted(const std::string& aName) {
  for (const TModuleEntry& e : Entries())
    if (e.Name == aName) return e.Started;
  return false;
}
