// The picture-to-relief road of the import, stage by stage, on one photo, through the import's own
// function (model/OpglModelReliefImport.h), so that the figures are the program's:
//   bench_import_pipeline [photo] [--blur N] [--mode mono|gray|color]
// The choices are those the import opens its dialog with (the whole picture, framed, Mono at the
// picture's automatic threshold, no blur; 10 x 1.35 cm on a 0.2 cm base, smoothness 5) as OK at once
// gives them; --blur and --mode change the dialog's blur and reduction. Without a photo a 4000 x 3000
// (12-megapixel) one is drawn and written as JPEG first, so that the load stage decodes a real file.
// Prints one line per stage with its milliseconds, then the counts.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "math2d/FoundationModules.h"
#include "model/OpglModelManage.h"
#include "model/OpglModelReliefImport.h"
#include "modelio/SceneModules.h"
#include "platform/Bitmap.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"
#include "rasterio/RastFileManage.h"

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::time_point aFrom) { return std::chrono::duration<double, std::milli>(TClock::now() - aFrom).count(); }

// A photo-like picture: smooth shading with a few soft shapes and some grain, which JPEG keeps.
std::string MakePhoto(const std::string& aFileName) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(4000, 3000);
  uint32_t seed = 12345;
  for (int32_t y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int32_t x = 0; x < bmp.Width(); ++x, p += 3) {
      seed = seed * 1664525u + 1013904223u;
      const double dx = x - 2000.0, dy = y - 1400.0;
      const double face = std::exp(-(dx * dx / (900.0 * 900.0) + dy * dy / (1200.0 * 1200.0)));
      const int32_t grain = static_cast<int32_t>(seed >> 28) - 8;
      const int32_t v = static_cast<int32_t>(60 + 170 * face + 20 * std::sin(x / 97.0) * std::cos(y / 131.0)) + grain;
      const auto c = [](int32_t a) { return static_cast<uint8_t>(a < 0 ? 0 : (a > 255 ? 255 : a)); };
      p[0] = c(v - 20);
      p[1] = c(v);
      p[2] = c(v + 25);
    }
  }
  if (!RastFileManager->SaveRasterFile(aFileName, &bmp)) return {};
  return aFileName;
}

// FNV-1a over the relief's arrays, field by field (the faces' padding left out).
uint64_t ReliefDigest(const T3DModel& aModel) {
  uint64_t h = 0xcbf29ce484222325ull;
  const auto mix = [&h](const void* aData, size_t aBytes) {
    const auto* b = static_cast<const unsigned char*>(aData);
    for (size_t i = 0; i < aBytes; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  };
  mix(aModel.Vertices.data(), aModel.Vertices.size() * sizeof(T3dPoint));
  mix(aModel.Normals.data(), aModel.Normals.size() * sizeof(T3dPoint));
  mix(aModel.TextureCoords.data(), aModel.TextureCoords.size() * sizeof(TTextureST));
  for (const TTriangle& f : aModel.Faces) {
    const uint32_t states = static_cast<uint32_t>(f.mStates.Bits());
    mix(&f.MatID, sizeof f.MatID);
    mix(&states, sizeof states);
    mix(f.VertexIDs, sizeof f.VertexIDs);
    mix(f.NormalIDs, sizeof f.NormalIDs);
    mix(f.TextureIDs, sizeof f.TextureIDs);
  }
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  std::string photo;
  int blur = -1;
  std::string mode = "mono";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--blur") == 0 && i + 1 < argc)
      blur = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc)
      mode = argv[++i];
    else
      photo = argv[i];
  }
  if (mode != "mono" && mode != "gray" && mode != "color") {
    std::puts("--mode takes mono, gray or color");
    return 1;
  }
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  StartupModules();
  int status = 0;
  {
    if (photo.empty()) {
      const auto made = std::filesystem::temp_directory_path() / "rv-import-photo.jpg";
      const auto t = TClock::now();
      photo = MakePhoto(made.string());
      if (photo.empty()) {
        std::puts("failed");
        ShutdownModules();
        return 1;
      }
      std::printf("make photo   %8.1f ms (%s)\n", Ms(t), photo.c_str());
    }
    auto image = std::make_unique<TBitmap>();
    auto t = TClock::now();
    const bool loaded = RastFileManager->LoadRasterFile(photo, image.get(), true);
    std::printf("load         %8.1f ms  %d x %d\n", Ms(t), image->Width(), image->Height());
    if (!loaded) {
      std::puts("failed");
      ShutdownModules();
      return 1;
    }
    t = TClock::now();
    TReliefImportSettings settings = ReliefImportDefaults(image.get());
    std::printf("threshold    %8.1f ms  %d\n", Ms(t), settings.Processing.DichotomyValue);
    if (blur >= 0) settings.Processing.BlurPixel = static_cast<uint8_t>(std::min(blur, 255));
    settings.Processing.ColorMode = mode == "gray" ? cmGray : (mode == "color" ? cmColor : cmMono);
    std::vector<std::pair<std::string, TClock::time_point>> stages;
    T3dModels models;
    TGLMaterials materials;
    const bool built = PictureToRelief(*image, settings, models, materials,
                                       [&](const char* aStage) { stages.emplace_back(aStage, TClock::now()); });
    stages.emplace_back("", TClock::now());
    for (size_t i = 0; i + 1 < stages.size(); ++i) {
      std::string name = stages[i].first;
      std::string note;
      if (name == "blur") {
        name = "blur " + std::to_string(std::min<int>(settings.Processing.BlurPixel, MaxBlurPixel));
      } else if (name == "reduce") {
        name = mode;
      } else if (name == "relief") {
        note = "(normals included)";
      }
      const double ms = std::chrono::duration<double, std::milli>(stages[i + 1].second - stages[i].second).count();
      std::printf("%-12s %8.1f ms%s%s\n", name.c_str(), ms, note.empty() ? "" : "  ", note.c_str());
    }
    if (!built || models.empty()) {
      std::puts("failed");
      status = 1;
    } else {
      // A change meant to keep the relief must keep this: every coordinate, normal, texture coordinate
      // and face field, bit for bit.
      std::printf("digest %016llx\n", static_cast<unsigned long long>(ReliefDigest(models[0])));
      t = TClock::now();
      OpglModelManager->ComputeNormals(models[0]);
      std::printf("normals      %8.1f ms  (the relief's normals again, alone)\n", Ms(t));
      std::printf("vertices %u faces %u\n", models[0].VerticeNum, models[0].FaceNum);
    }
    OpglModelManager->ReleaseModels(models);
    OpglMaterialManager->ReleaseMaterials(materials, true);
  }
  ShutdownModules();
  return status;
}
