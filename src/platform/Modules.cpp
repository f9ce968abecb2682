#include "platform/Modules.h"

#include <algorithm>

#include "platform/Errors.h"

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
      "UtyDataManage",
      "M2dUnitSwitch",
      "M2dManage",
      "M2dQuery",
      "M2dPolygonManage",
      "M2dVectorFit",
      "M2dEdit",
      "M2dShapeDecode",
      "M2dStepRepeat",
      "M2dQuadTreeManage",
      "RastTypeDefine",
      "RastGVariable",
      "QelGifImage",
      "RastFilt",
      "RastViewControl",
      "RastPaint",
      "RastCanvasPaint",
      "RastShapePaint",
      "RastQuery",
      "RastBitmapPaint",
      "RastTransform",
      "RastManage",
      "RastProcess",
      "RastSFX",
      "MscUtility",
      "DevtoolProjectManage",
      "CrsFileBrowse",
      "CrsFileManage",
      "UpdateManage",
      "RastBmpFileManage",
      "RastFileManage",
      "MscLanguageTranslate",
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
      "OpglRasPaint",
      "OpglUniFontManage",
      "OpglTxtFontManage",
      "PormelLogo",
      "OpglModelManage",
      "OpglModelPaint",
      "OpglModelPick",
      "OpglModelTextureMap",
      "OpglModelCreate",
      "OpglModelLoad3DS",
      "OpglModelLoadOBJA",
      "OpglModelLoadMD2",
      "OpglModelLoadCPP",
      "OpglModelLoadSMF",
      "OpglModelLoad",
      "OpglSkyBox",
      // The main window's module starts last (the program's main registers it).
      "MainForm",
  };
  return order;
}

TModuleList::TModuleList(const std::vector<std::string>& aOrder) {
  for (const std::string& name : aOrder) FEntries.push_back({name});
}

void TModuleList::Register(const std::string& aName, TModuleProc aStartup, TModuleProc aShutdown) {
  auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) { return e.Name == aName; });
  RvAssert(it != FEntries.end(), "module not in the start-up list: " + aName);
  it->StartupProc = aStartup;
  it->ShutdownProc = aShutdown;
  it->Registered = true;
}

void TModuleList::Startup() {
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TEntry& e = FEntries[i];
    if (!e.Registered || e.Started) continue;
    if (e.StartupProc) e.StartupProc();
    e.Started = true;
    FStartedOrder.push_back(i);
  }
}

void TModuleList::Shutdown() {
  while (!FStartedOrder.empty()) {
    TEntry& e = FEntries[FStartedOrder.back()];
    FStartedOrder.pop_back();
    e.Started = false;
    if (e.ShutdownProc) e.ShutdownProc();
  }
}

bool TModuleList::Started(const std::string& aName) const {
  for (const TEntry& e : FEntries)
    if (e.Name == aName) return e.Started;
  return false;
}

TModuleList& ProgramModules() {
  static TModuleList list(ModuleOrder());
  return list;
}

void RegisterModule(const std::string& aName, TModuleProc aStartup, TModuleProc aShutdown) {
  ProgramModules().Register(aName, aStartup, aShutdown);
}

void StartupModules() { ProgramModules().Startup(); }

void ShutdownModules() { ProgramModules().Shutdown(); }

bool ModuleStarted(const std::string& aName) { return ProgramModules().Started(aName); }
