// Loads one model file through the model file front door and prints
//   vertices V faces F materials M ms T vm-mb A rss-mb R
// (T covers reading and normals; A and R are how far the load took the address space (VmPeak) and the
// resident size (VmHWM) above where they stood before it, in MB) or "failed" with exit status 1. The door picks the
// reader by the file's extension; STL files bring facet normals only, so theirs are smoothed after the read, as the 3DS
// reader does for its models. The door's progress reports go to stderr, one line each. Usage: bench_model_file_load
// <file>
#include <chrono>
#include <cstdio>
#include <string>

#include "ProcStatus.h"
#include "math2d/FoundationModules.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/SceneModules.h"
#include "platform/Modules.h"
#include "platform/ProcessHeap.h"
#include "platform/SysUtils.h"
#include "rasterfx/RasterModules.h"

namespace {

bool Load(const std::string& aFile, T3dModels& aModels, TGLMaterials& aMaterials) {
  if (!OpglModelLoader->LoadFromFile(aFile, aModels, aMaterials)) return false;
  if (UpperCase(ExtractFileExt(aFile)) == ".STL") OpglModelManager->ComputeNormals(aModels);
  return true;
}

void ReportProgress(void*, const std::string& aTask, const std::string& aMainCaption, const std::string& aSubCaption,
                    uint8_t aMainPos, uint8_t aSubPos) {
  std::fprintf(stderr, "progress %s: %s%s%s %u%% %u%%\n", aTask.c_str(), aMainCaption.c_str(),
               aSubCaption.empty() ? "" : " ", aSubCaption.c_str(), aMainPos, aSubPos);
}

void ReportProgressEnd(void*, const std::string& aTaskInfo, int32_t aTotalMsec) {
  std::fprintf(stderr, "progress end: %s in %d ms\n", aTaskInfo.c_str(), aTotalMsec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <model file>\n", argv[0]);
    return 2;
  }
  // The program's heap policy, so that the memory figures are the program's.
  ConfigureProcessHeap();
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  StartupModules();
  OpglModelLoader->FOnProgress = ReportProgress;
  OpglModelLoader->FOnProgressEnd = ReportProgressEnd;
  OpglModelLoader->AssignProgressEvents();
  int rc = 1;
  {
    T3dModels models;
    TGLMaterials materials;
    const double vmBefore = StatusMb("VmSize"), rssBefore = StatusMb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    const bool ok = Load(argv[1], models, materials);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ok) {
      std::size_t v = 0, f = 0;
      for (const T3DModel& m : models) {
        v += m.Vertices.size();
        f += m.Faces.size();
      }
      std::printf("vertices %zu faces %zu materials %zu ms %.1f vm-mb %.0f rss-mb %.0f\n", v, f, materials.size(), ms,
                  StatusMb("VmPeak") - vmBefore, StatusMb("VmHWM") - rssBefore);
      rc = 0;
    } else {
      std::printf("failed\n");
    }
  }
  ShutdownModules();
  return rc;
}
