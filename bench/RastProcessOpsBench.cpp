// The colour, levels, selection, region and morphology families of the raster processor on a
// 4000 x 3000 24-bit photo-sized bitmap, against a memcpy of the same bytes in the same run. The
// per-pixel families are memory-bound and should stay within a small factor of the copy; the region
// families (seed fill, segmentation, contours) walk pixel by pixel through a stack; the window filters
// run over radii to show their cost growing with the radius, not with the window's area.
//   build-<dir>/bench/bench_rastprocess_ops [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "BenchMain.h"
#include "platform/Bitmap.h"
#include "raster/RastManage.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessSeedFill.h"
#include "rasterfx/RastSFX.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
const int64_t kBytes = int64_t(kHeight) * ((kWidth * 3 + 3) & ~3);

// A smooth gradient with noise, like a photo: every byte varies, neighbouring pixels are close.
TBitmap& Photo() {
  static TBitmap* b = [] {
    auto* p = new TBitmap();
    p->SetPixelFormat(pf24bit);
    p->SetSize(kWidth, kHeight);
    std::mt19937 rng(1);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = p->ScanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        const int n = int(rng() & 15);
        row[3 * x] = uint8_t((x / 16 + n) & 255);
        row[3 * x + 1] = uint8_t((y / 12 + n) & 255);
        row[3 * x + 2] = uint8_t(((x + y) / 28 + n) & 255);
      }
    }
    return p;
  }();
  return *b;
}

// The photo in black and white (grey at or above 128 white): blobs for contours and morphology.
TBitmap& Blobs() {
  static TBitmap* b = [] {
    auto* p = new TBitmap();
    p->Assign(&Photo());
    RastProcessor->Dichotomy_TBitmap(p, 128, nullptr, nullptr, false);
    return p;
  }();
  return *b;
}

// Flat tiles of 100 x 100 pixels in random colours with a little noise: a picture the segmentation
// can cut into its 1,200 tiles (the photo's noise makes more than 65,535 regions, which is refused).
TBitmap& Tiles() {
  static TBitmap* b = [] {
    auto* p = new TBitmap();
    p->SetPixelFormat(pf24bit);
    p->SetSize(kWidth, kHeight);
    std::mt19937 rng(2);
    std::vector<uint8_t> colours(size_t(kWidth / 100) * (kHeight / 100) * 3);
    for (uint8_t& c : colours) c = uint8_t(rng());
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = p->ScanLine(y);
      for (int x = 0; x < kWidth; ++x)
        for (int k = 0; k < 3; ++k)
          row[3 * x + k] =
              uint8_t(std::min(255, colours[(size_t(y / 100) * (kWidth / 100) + x / 100) * 3 + k] + int(rng() & 7)));
    }
    return p;
  }();
  return *b;
}

void BM_Memcpy(benchmark::State& state) {
  const TBitmap& src = Photo();
  std::vector<uint8_t> dst(static_cast<size_t>(kBytes));
  for (auto _ : state) {
    std::memcpy(dst.data(), src.Bits(), size_t(kBytes));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// An in-place operation run again and again on one copy: its cost does not depend on the values.
void InPlace(benchmark::State& state, const std::function<bool(TBitmap*)>& aOp, TBitmap& aSource = Photo()) {
  TBitmap b;
  b.Assign(&aSource);
  for (auto _ : state) benchmark::DoNotOptimize(aOp(&b));
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// An operation whose result changes what the next run would do: a fresh copy each time, not timed.
void Fresh(benchmark::State& state, const std::function<bool(TBitmap*)>& aOp, TBitmap& aSource) {
  TBitmap b;
  for (auto _ : state) {
    state.PauseTiming();
    b.Assign(&aSource);
    state.ResumeTiming();
    benchmark::DoNotOptimize(aOp(&b));
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_AddRGB(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastProcessor->AddRGB_TBitmap(b, 3, -2, 1, nullptr, nullptr); });
}
void BM_Contrast(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastProcessor->Contrast_TBitmap(b, 10, nullptr, nullptr); });
}
void BM_Saturation(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastProcessor->Saturation_TBitmap(b, 20, nullptr, nullptr); });
}
void BM_SetAverageRGB(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastProcessor->SetAverageRGB_TBitmap(b, 100, 110, 120, nullptr, nullptr); });
}
void BM_ColorLevelize(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastProcessor->ColorLevelize_TBitmap(b, 8, nullptr, nullptr); });
}
void BM_Posterize(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) {
    return RastProcessor->Posterize_TBitmap(b, {chRed, chGreen, chBlue}, 3, 3, 3, false, nullptr, nullptr);
  });
}
void BM_GrayInterval(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastProcessor->GrayInterval_TBitmap(b, 40, 200, nullptr, nullptr); });
}
void BM_DeleteRGB(benchmark::State& s) {
  InPlace(s,
          [](TBitmap* b) { return RastProcessor->DeleteRGB_TBitmap(b, 128, 128, 128, 30, 30, 30, nullptr, nullptr); });
}
void BM_ExtractSkinColor(benchmark::State& s) {
  Fresh(
      s, [](TBitmap* b) { return RastProcessor->ExtractSkinColor_TBitmap(b, 3, 33, 15, 250, nullptr, nullptr); },
      Photo());
}

// The seed fill over one region of the whole image (every pixel), and the hole filler's two fills,
// hole pass and frame on the photo in black and white.
void BM_SeedFillWholeImage(benchmark::State& state) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(kWidth, kHeight);
  TPConstBGR24sArray rows;
  RastManager->CreateBGR24Scanlines_TBitmap(&b, rows);
  const TPoint seed{kWidth / 2, kHeight / 2};
  uint8_t colour = 0;
  for (auto _ : state) {
    ++colour;
    rastprocess::SeedFill(rows, kWidth, kHeight, nullptr, &seed, TBGR24{colour, 0, 0}, rastprocess::SameBGR24, false);
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
void BM_FillHole(benchmark::State& s) {
  Fresh(
      s, [](TBitmap* b) { return RastProcessor->FillHole_TBitmap(b, clBlack, clRed, nullptr, nullptr); }, Blobs());
}

void BM_ColorSegment(benchmark::State& state) {
  const int16_t tol = int16_t(state.range(0));
  int32_t groups = 0;
  bool ok = false;
  Fresh(
      state,
      [&](TBitmap* b) {
        ok = RastProcessor->ColorSegment_TBitmap(b, tol, tol, tol, groups, csRgbTol, nullptr, nullptr);
        return ok;
      },
      Tiles());
  state.counters["groups"] = groups;
  state.counters["done"] = ok;
}

void BM_GetContours(benchmark::State& state) {
  TDynDynFPoints contours;
  Fresh(
      state, [&](TBitmap* b) { return RastProcessor->GetContours_TBitmap(b, contours, clBlack, nullptr, nullptr); },
      Blobs());
  state.counters["contours"] = double(contours.size());
}

void BM_Dilation(benchmark::State& s) {
  InPlace(
      s, [](TBitmap* b) { return RastProcessor->Dilation_TBitmap(b, 1, nullptr, nullptr); }, Blobs());
}
void BM_Erosion(benchmark::State& s) {
  InPlace(
      s, [](TBitmap* b) { return RastProcessor->Erosion_TBitmap(b, 1, nullptr, nullptr); }, Blobs());
}

// ---- neighbourhood, two-image, noise and replacement families ----
void BM_Median3x3(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastProcessor->MeanMedian_FilterBox_TBitmap(b, 1); });
}
// The window filters from the photo into a second bitmap; range(0) the mode, range(1) the radius. Each
// step along a row removes and adds one column of 2r + 1 pixels, so the time grows linearly with r, not
// with the window's (2r + 1)^2 pixels.
void BM_MeanMedian(benchmark::State& state) {
  TBitmap out;
  out.Assign(&Photo());
  const auto mode = TMeanMedianMode(state.range(0));
  const int32_t radius = int32_t(state.range(1));
  for (auto _ : state)
    benchmark::DoNotOptimize(RastProcessor->MeanMedian_TBitmap(&Photo(), &out, mode, radius, nullptr, nullptr));
  state.SetBytesProcessed(state.iterations() * kBytes);
}
void BM_RGBSmooth(benchmark::State& s) {
  Fresh(
      s, [](TBitmap* b) { return RastProcessor->RGBSmooth_TBitmap(b, 20, nullptr, nullptr); }, Photo());
}
void BM_LogicMergeXorTolerance(benchmark::State& s) {
  TBGR24 tol{12, 12, 12};
  TBitmap& tiles = Tiles();  // made before the timing starts
  InPlace(s, [&](TBitmap* b) { return RastProcessor->LogicMerge_TBitmap(&tiles, b, lmXor, nullptr, nullptr, &tol); });
}
void BM_Difference(benchmark::State& s) {
  double count = 0;
  InPlace(
      s,
      [&](TBitmap* b) {
        return RastProcessor->Difference_TBitmap(&Photo(), b, count, 8, 8, 8, nullptr, nullptr, nullptr, nullptr, true);
      },
      Tiles());
}
void BM_Noise(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastProcessor->Noise_TBitmap(b, 40, nullptr, nullptr); });
}
void BM_ReplaceColor(benchmark::State& s) {
  TColor other = 0x808080;
  InPlace(s, [&](TBitmap* b) { return RastProcessor->ReplaceColor_TBitmap(b, 0x102030, 0x405060, &other); });
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Saturation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetAverageRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorLevelize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Posterize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrayInterval)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractSkinColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeedFillWholeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillHole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorSegment)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetContours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dilation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Erosion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeanMedian)
    ->ArgsProduct({{mmMean, mmMedian, mmMax}, {1, 2, 4, 8, 16}})
    ->ArgNames({"mode", "radius"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGBSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogicMergeXorTolerance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Difference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Noise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceColor)->Unit(benchmark::kMillisecond);
// ---- special effects, pixelize and mosaic (the mapping effects copy the image and map every pixel
// through one square root, arctangent, sine and cosine; skeleton thins the blob picture) ----
void BM_FishEye(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastSFXer->FishEye_TBitmap(b, 200, nullptr); });
}
void BM_Ripple(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastSFXer->Ripple_TBitmap(b, 8, 6, nullptr); });
}
void BM_Twist(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastSFXer->Twist_TBitmap(b, 250, nullptr); });
}
void BM_MeltSine(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastSFXer->Melt_TBitmap(b, 3, 20, mmSine, nullptr); });
}
void BM_MeltRandom(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastSFXer->Melt_TBitmap(b, 3, 20, mmRandom, nullptr); });
}
void BM_Shear(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) {
    return RastSFXer->Shear_TBitmap(b, 160, 100, TShearSet{stHorizontal, stVertical}, nullptr);
  });
}
void BM_Skeleton(benchmark::State& s) {
  TColor white = 0xFFFFFF;
  Fresh(
      s, [&](TBitmap* b) { return RastSFXer->Skeleton_TBitmap(b, &white, nullptr); }, Blobs());
}
void BM_Pixelize(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastProcessor->Pixelize_TBitmap(b, 20, nullptr, nullptr); });
}
void BM_Mosaic(benchmark::State& s) {
  InPlace(s, [](TBitmap* b) { return RastProcessor->Mosaic_TBitmap(b, 16, nullptr, nullptr); });
}
BENCHMARK(BM_FishEye)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ripple)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Twist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeltSine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeltRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Skeleton)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pixelize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mosaic)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithModules(argc, argv); }
