// The picture-to-relief road as the import runs it, stage by stage, on one photo:
//   bench_import_pipeline [photo] [--blur N] [--mode mono|gray|color]
// Without a photo a 4000 x 3000 (12-megapixel) one is drawn and written as JPEG first, so that the
// load stage decodes a real file. Prints one line per stage with its milliseconds, then the counts.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "math2d/FoundationModules.h"
#include "model/OpglModelManage.h"
#include "modelio/SceneModules.h"
#include "platform/Bitmap.h"
#include "platform/Modules.h"
#include "raster/RastManage.h"
#include "rasterfx/RastProcess.h"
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

}  // namespace

int main(int argc, char** argv) {
  std::string photo;
  uint32_t blur = 3;
  std::string mode = "gray";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--blur") == 0 && i + 1 < argc)
      blur = static_cast<uint32_t>(std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc)
      mode = argv[++i];
    else
      photo = argv[i];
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
    auto texture = std::make_unique<TBitmap>();
    auto t = TClock::now();
    const bool loaded = RastFileManager->LoadRasterFile(photo, image.get(), true);
    std::printf("load         %8.1f ms  %d x %d\n", Ms(t), image->Width(), image->Height());
    if (!loaded) {
      std::puts("failed");
      ShutdownModules();
      return 1;
    }
    t = TClock::now();
    RastManager->CopyTBitmap(image.get(), texture.get());
    uint8_t threshold = 128;
    RastManager->Threashold_Bayes1(image.get(), threshold, nullptr);
    std::printf("copy+thresh  %8.1f ms  threshold %d\n", Ms(t), threshold);
    t = TClock::now();
    if (blur > 0) RastProcessor->GaussianBlur_TBitmap(image.get(), blur, nullptr, nullptr);
    std::printf("blur %-7u %8.1f ms\n", blur, Ms(t));
    t = TClock::now();
    bool reduced = false;
    if (mode == "mono")
      reduced = RastProcessor->Dichotomy_TBitmap(image.get(), threshold, nullptr, nullptr, true);
    else if (mode == "color")
      reduced = RastProcessor->ReduceColorNum_TBitmap(image.get(), 16, nullptr);
    else
      reduced = RastProcessor->GrayLevelize_TBitmap(image.get(), 16, gsRGB, nullptr, nullptr);
    std::printf("%-12s %8.1f ms  %s\n", mode.c_str(), Ms(t), reduced ? "ok" : "failed");
    t = TClock::now();
    T3dModels models;
    TGLMaterials materials;
    const float resolution = 100.0f / static_cast<float>(image->Width());
    const bool built = OpglModelManager->RasterToModel(image.get(), models, materials, texture.get(), resolution, 13.5f,
                                                       2.0f, 5, false);
    std::printf("relief       %8.1f ms  (normals included)\n", Ms(t));
    if (!built || models.empty()) {
      std::puts("failed");
      status = 1;
    } else {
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
