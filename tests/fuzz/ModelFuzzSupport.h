#pragma once
// What the fuzz targets of the model readers share: start-up of the scene's modules with the silent
// UI, and the checks every read through the model file front door must pass.
#include <cstdlib>

#include "FuzzSupport.h"
#include "math2d/FoundationModules.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/SceneModules.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"

inline void StartModelFuzzing() {
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  StartupModules();
  static TSilentUi ui;
  SetUiServices(&ui);
}

// A failed read appends neither models nor materials, and what a read appends has every index inside
// its arrays. Aborts otherwise.
inline void CheckModelRead(bool aOk, const T3dModels& aModels, const TGLMaterials& aMaterials) {
  if (!aOk && (!aModels.empty() || !aMaterials.empty())) std::abort();
  if (!aModels.empty() && aMaterials.empty()) std::abort();
  for (const T3DModel& m : aModels)
    for (const TTriangle& t : m.Faces)
      for (int k = 0; k < 3; ++k)
        if (t.VertexIDs[k] >= m.Vertices.size() || t.NormalIDs[k] >= m.Normals.size() ||
            (!m.TextureCoords.empty() && t.TextureIDs[k] >= m.TextureCoords.size()) || t.MatID < 0 ||
            static_cast<size_t>(t.MatID) >= aMaterials.size())
          std::abort();
}
