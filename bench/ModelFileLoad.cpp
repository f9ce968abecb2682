// Loads one model file and prints
//   vertices V faces F materials M ms T
// (T covers reading and normals) or "failed" with exit status 1. The reader is chosen by the file's
// extension; STL files bring facet normals only, so theirs are smoothed after the read, as the 3DS
// reader does for its models. Usage: bench_model_file_load <file>
#include <chrono>
#include <cstdio>
#include <string>

#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelLoad3DS.h"
#include "platform/Modules.h"
#include "platform/SysUtils.h"
#include "raster/RasterModules.h"
#include "scene/SceneModules.h"
#include "utility/FoundationModules.h"

namespace {

bool Load(const std::string& aFile, T3dModels& aModels, TGLMaterials& aMaterials) {
  std::string ext = ExtractFileExt(aFile);
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (ext == ".3DS") return OpglModelLoad3DSer->LoadFromFile(aFile, aModels, aMaterials);
  if (ext == ".STL") {
    if (!OpglModelLoader->LoadFromFile_STL(aFile, aModels, aMaterials)) return false;
    OpglModelManager->ComputeNormals(aModels);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <model file>\n", argv[0]);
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
    const auto start = std::chrono::steady_clock::now();
    const bool ok = Load(argv[1], models, materials);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ok) {
      std::size_t v = 0, f = 0;
      for (const T3DModel& m : models) {
        v += m.Vertices.size();
        f += m.Faces.size();
      }
      std::printf("vertices %zu faces %zu materials %zu ms %.1f\n", v, f, materials.size(), ms);
      rc = 0;
    } else {
      std::printf("failed\n");
    }
  }
  ShutdownModules();
  return rc;
}
