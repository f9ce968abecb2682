// Saves one model through the model file front door and prints
//   faces F bytes N ms T model-mb M save-peak-mb P
// or "failed" with exit status 1. The model comes from a model file read through the door, or, when the
// input is a picture, from the relief import's own function with the settings its dialog opens with.
// M is the process's resident memory once the model is in; P the most it held during the save (the
// peak is reset before it), so P - M is what the save itself costs. N counts the model file only.
// Usage: bench_model_file_save <model file | picture> <output file> [--ascii]
//   The output's extension picks the format; --ascii picks ASCII over binary STL.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ProcStatus.h"
#include "math2d/FoundationModules.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelReliefImport.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/SceneModules.h"
#include "platform/Bitmap.h"
#include "platform/Modules.h"
#include "platform/SysUtils.h"
#include "rasterfx/RasterModules.h"
#include "rasterio/RastFileManage.h"

namespace {

// Sets the peak resident memory back to what is resident now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

bool LoadInput(const std::string& aFile, T3dModels& aModels, TGLMaterials& aMaterials) {
  if (OpglModelLoader->LoadFromFile(aFile, aModels, aMaterials)) return true;
  auto picture = std::make_unique<TBitmap>();
  if (!RastFileManager->LoadRasterFile(aFile, picture.get(), true)) return false;
  const TReliefImportSettings settings = ReliefImportDefaults(picture.get());
  return PictureToRelief(*picture, settings, aModels, aMaterials) && !aModels.empty();
}

}  // namespace

int main(int argc, char** argv) {
  bool ascii = false;
  std::string in, out;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ascii") == 0)
      ascii = true;
    else if (in.empty())
      in = argv[i];
    else
      out = argv[i];
  }
  if (in.empty() || out.empty()) {
    std::fprintf(stderr, "usage: %s <model file | picture> <output file> [--ascii]\n", argv[0]);
    return 2;
  }
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  StartupModules();
  int rc = 1;
  {
    T3dModels models;
    TGLMaterials materials;
    if (LoadInput(in, models, materials)) {
      std::size_t faces = 0;
      for (const T3DModel& m : models) faces += m.Faces.size();
      ResetPeak();
      const double modelMb = StatusMb("VmRSS");
      const auto start = std::chrono::steady_clock::now();
      bool ok = false;
      try {
        ok = OpglModelLoader->SaveToFile(out, models, materials, !ascii);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
      }
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      const double peakMb = StatusMb("VmHWM");
      std::error_code ec;
      const auto bytes = std::filesystem::file_size(out, ec);
      if (ok && !ec) {
        std::printf("faces %zu bytes %ju ms %.1f model-mb %.1f save-peak-mb %.1f\n", faces,
                    static_cast<uintmax_t>(bytes), ms, modelMb, peakMb);
        rc = 0;
      } else {
        std::printf("failed%s%s\n", OpglModelLoader->LastError().empty() ? "" : ": ",
                    OpglModelLoader->LastError().c_str());
      }
    } else {
      std::printf("failed\n");
    }
    OpglModelManager->ReleaseModels(models);
    OpglMaterialManager->ReleaseMaterials(materials, true);
  }
  ShutdownModules();
  return rc;
}
