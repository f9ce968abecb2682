// Painting a 12-megapixel photo (4000 x 3000) into a 1920 x 1080 canvas through a view, against a
// memcpy of the canvas bytes in the same run. Every canvas pixel is written once, so a paint should
// stay within a small factor of the copy; bytes processed are the canvas bytes.
//   build-<dir>/bench/bench_raster_paint [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "BenchMain.h"
#include "platform/Bitmap.h"
#include "raster/RastManage.h"
#include "raster/RastPaint.h"
#include "raster/RastViewControl.h"

namespace {

constexpr int kImgW = 4000, kImgH = 3000, kCnvW = 1920, kCnvH = 1080;

// A smooth gradient with noise, like a photo.
TBitmap* MakePhoto(TPixelFormat aFormat) {
  auto* b = new TBitmap();
  b->SetPixelFormat(aFormat);
  b->SetSize(kImgW, kImgH);
  if (aFormat == pf8bit) RastManager->AssignGrayLevePalette(b);
  const int bpp = b->BitsPerPixel() / 8;
  std::mt19937 rng(1);
  for (int y = 0; y < kImgH; ++y) {
    uint8_t* row = b->ScanLine(y);
    for (int x = 0; x < kImgW; ++x) {
      const int n = int(rng() & 15);
      for (int i = 0; i < bpp; ++i) row[bpp * x + i] = uint8_t(((x + i * y) / 16 + n) & 255);
    }
  }
  return b;
}

TBitmap& Photo(TPixelFormat aFormat) {
  static TBitmap* p24 = MakePhoto(pf24bit);
  static TBitmap* p32 = MakePhoto(pf32bit);
  static TBitmap* p8 = MakePhoto(pf8bit);
  return aFormat == pf24bit ? *p24 : aFormat == pf32bit ? *p32 : *p8;
}

TBitmap* MakeCanvas(TPixelFormat aFormat) {
  auto* b = new TBitmap();
  b->SetPixelFormat(aFormat);
  b->SetSize(kCnvW, kCnvH);
  return b;
}

int64_t CanvasBytes(const TBitmap& b) { return int64_t(b.RowBytes()) * b.Height(); }

// The whole image fitted into the canvas (about 0.36 canvas pixels per image pixel), or 1:1 about
// the image's centre; optionally turned.
TRastView MakeView(bool aOneToOne, double aDegree) {
  TRastView v;
  RastViewControler->InitialView(v);
  RastViewControler->RefreshView1(v, 0, 0, kImgW - 1, kImgH - 1, 0, 0, kCnvW - 1, kCnvH - 1);
  if (aOneToOne) RastViewControler->RefreshView4(v, 1);
  v.ViewDegree = float(aDegree);
  return v;
}

void BM_MemcpyCanvas(benchmark::State& state) {
  TBitmap* cnv = MakeCanvas(TPixelFormat(state.range(0)));
  const int64_t n = CanvasBytes(*cnv);
  std::vector<uint8_t> src(size_t(n), 7);
  for (auto _ : state) {
    std::memcpy(cnv->Bits(), src.data(), size_t(n));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n);
  delete cnv;
}

// The memory the fitted paint must read: the image rows under the canvas rows, copied whole into one
// row buffer. The fitted paint cannot be faster than this.
void BM_MemcpyImageRowsOfFit(benchmark::State& state) {
  TBitmap& img = Photo(pf24bit);
  const TRastView v = MakeView(false, 0);
  std::vector<int32_t> rows;
  for (int y = 0; y < kCnvH; ++y) {
    const int32_t r = RastViewControler->CanvasToRealY(v, y);
    if (r >= 0 && r < kImgH) rows.push_back(r);
  }
  std::vector<uint8_t> dst(size_t(img.RowBytes()));
  for (auto _ : state) {
    for (int32_t r : rows) std::memcpy(dst.data(), img.ScanLine(r), dst.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(rows.size()) * img.RowBytes());
}

// range(0): canvas format, range(1): image format, range(2): 1:1, range(3): view degree.
void BM_PaintTBitmap(benchmark::State& state) {
  TBitmap* cnv = MakeCanvas(TPixelFormat(state.range(0)));
  TBitmap& img = Photo(TPixelFormat(state.range(1)));
  const TRastView v = MakeView(state.range(2) != 0, double(state.range(3)));
  for (auto _ : state) {
    RastPainter->PaintTBitmap(nullptr, v, cnv, &img);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * CanvasBytes(*cnv));
  delete cnv;
}

void BM_AlphaBlendConstant(benchmark::State& state) {
  TBitmap* cnv = MakeCanvas(pf24bit);
  TBitmap& img = Photo(pf24bit);
  const TRastView v = MakeView(state.range(0) != 0, 0);
  const uint8_t alpha = 128;
  for (auto _ : state) {
    RastPainter->PaintScan0_AlphaBlend(nullptr, v, cnv, img.ScanLine(kImgH - 1), img.RowBytes(), kImgW, kImgH, 3, true,
                                       &alpha, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * CanvasBytes(*cnv));
  delete cnv;
}

void BM_FillTBitmap(benchmark::State& state) {
  TBitmap* cnv = MakeCanvas(pf24bit);
  for (auto _ : state) {
    RastPainter->FillTBitmap(cnv, clGray);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * CanvasBytes(*cnv));
  delete cnv;
}

BENCHMARK(BM_MemcpyCanvas)->ArgNames({"cnv"})->Arg(pf24bit)->Arg(pf32bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyImageRowsOfFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTBitmap)
    ->ArgNames({"cnv", "img", "oneToOne", "deg"})
    ->Args({pf24bit, pf24bit, 0, 0})
    ->Args({pf24bit, pf24bit, 1, 0})
    ->Args({pf32bit, pf32bit, 0, 0})
    ->Args({pf32bit, pf32bit, 1, 0})
    ->Args({pf24bit, pf8bit, 0, 0})
    ->Args({pf24bit, pf24bit, 0, 90})
    ->Args({pf24bit, pf24bit, 0, 30})
    ->Args({pf24bit, pf24bit, 1, 30})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaBlendConstant)->ArgNames({"oneToOne"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTBitmap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithModules(argc, argv); }
