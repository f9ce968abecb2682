// Raster to relief: the image's brightness becomes a height field over a plate, closed by four walls
// and a flat base, with the picture as its texture.
//
// Mesh layout (W x H work pixels): surface vertices 0..W*H-1 row-major from the top row, then one ring
// of lower vertices at the base level: under the top row (W), the bottom row (W), then the left and the
// right column without their ends (H - 2 each), which the rows already hold; so the two walls meeting
// at a corner share its lower vertex. Faces: the surface, the walls (top, bottom, left, right), then
// the base as one strip over the ring. The ring's two halves from the top-left to the bottom-right
// corner, along the top row and down the right column, and down the left column and along the bottom
// row, have W + H - 2 steps each, and their i-th points lie on one diagonal: the strip's quads are the
// slices of the plate between neighbouring diagonals, never degenerate, and every base edge is a wall
// edge or a diagonal of two base triangles. Every edge joins exactly two faces, once each way, so the
// relief is a closed 2-manifold: 2 (V - 2) faces.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/OpglModelManage.h"
#include "model/OpglModelManageProgress.h"
#include "model/OpglModelReliefCost.h"
#include "model/ReliefRefusal.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Parallel.h"
#include "platform/Rounding.h"
#include "platform/UiServices.h"
#include "raster/RastQuery.h"
#include "raster/RastTransform.h"
#include "scene/OpglTextureManage.h"

namespace {

T3dPoint Pt(double x, double y, double z) {
  return Make3dPoint4(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 1.0f);
}

void SetFace(TTriangle& f, uint32_t a, uint32_t b, uint32_t c, bool withTexture) {
  f.MatID = 0;
  f.mStates = TObjStates();
  f.V1 = f.N1 = a;
  f.V2 = f.N2 = b;
  f.V3 = f.N3 = c;
  if (withTexture) {
    f.T1 = a;
    f.T2 = b;
    f.T3 = c;
  } else {
    f.T1 = f.T2 = f.T3 = 0;
  }
}

// Keeps why a relief was not made, as its code for the window and in English for a caller that asks;
// returns false for the caller to return.
bool Refuse(std::string* aReason, const TReliefRefusal& aWhy) {
  LastReliefRefusal() = aWhy;
  if (aReason != nullptr) *aReason = ReliefRefusalText(aWhy);
  return false;
}

// A refusal met while building, raised to the build's clean-up.
struct TReliefRefused {
  TReliefFault Fault;
};

// Deletes a texture the conversion made, when it is still listed.
void DropTexture(uint32_t hTexture) {
  if (hTexture == 0 || OpglTextureManager == nullptr) return;
  const int32_t index = OpglTextureManager->IndexOf(hTexture);
  if (index >= 0) OpglTextureManager->Delete(index);
}

}  // namespace

std::string EnglishReliefWord(TReliefFault aFault) {
  // The list's faults follow None, in the list's order.
  static constexpr const char* kEnglish[] = {
#define RV_RELIEF_FAULT_ENGLISH(aFault, aEnglish) aEnglish,
      RV_RELIEF_REFUSALS(RV_RELIEF_FAULT_ENGLISH)
#undef RV_RELIEF_FAULT_ENGLISH
  };
  const auto at = static_cast<size_t>(aFault);
  return at >= 1 && at <= std::size(kEnglish) ? kEnglish[at - 1] : "";
}

std::string ReliefRefusalText(const TReliefRefusal& aRefusal, const TReliefWords& aWords) {
  switch (aRefusal.Fault) {
    case TReliefFault::None: return {};
    case TReliefFault::NoMemory: return ErrorReason(std::bad_alloc());
    case TReliefFault::Failed: return aRefusal.Text;
    case TReliefFault::TooThin: return Format(aWords(aRefusal.Fault), {aRefusal.Width, aRefusal.Height});
    default: return aWords(aRefusal.Fault);
  }
}

std::string ReliefRefusalText(const TReliefRefusal& aRefusal) { return ReliefRefusalText(aRefusal, EnglishReliefWord); }

TReliefRefusal& LastReliefRefusal() {
  thread_local TReliefRefusal refusal;
  return refusal;
}

namespace {

// aBmp as 24-bit pixels: itself, or a converted copy kept in aCopy.
const TBitmap* Pixels24(const TBitmap* aBmp, std::unique_ptr<TBitmap>& aCopy) {
  if (aBmp->PixelFormat() == pf24bit) return aBmp;
  aCopy = std::make_unique<TBitmap>();
  aCopy->Assign(aBmp);
  aCopy->SetPixelFormat(pf24bit);
  return aCopy.get();
}

// The grid's heights of a 24-bit picture, row-major from the top row, as the grid's floats hold them:
// brightness scaled to a fifth of the width, averaged over the (2n + 1)^2 window around each pixel when
// n > 0. Rows are worked side by side; each height is computed as one row alone would.
void GridHeights(const TBitmap& aSrc, int32_t n, bool blRaiseBlackPart, float* aOut) {
  const int32_t width = aSrc.Width();
  const int32_t height = aSrc.Height();
  const double s = width / 5.0;
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);

  // Summed-area table of R + G + B, one row and column of zeros in front: any window's sum in four
  // reads, so the cost does not depend on the radius. 64 bits: no image can overflow it.
  std::vector<uint64_t> sat;
  if (n > 0) {
    sat.assign(CheckedSizeMul(w + 1, h + 1), 0);
    for (size_t r = 0; r < h; ++r) {
      const uint8_t* p = aSrc.ScanLine(static_cast<int32_t>(r));
      const uint64_t* above = &sat[r * (w + 1)];
      uint64_t* row = &sat[(r + 1) * (w + 1)];
      uint64_t runSum = 0;
      for (size_t c = 0; c < w; ++c, p += 3) {
        runSum += static_cast<uint64_t>(p[0]) + p[1] + p[2];
        row[c + 1] = above[c + 1] + runSum;
      }
    }
  }

  ParallelFor(h, 64, [&](size_t aBegin, size_t aEnd, size_t) {
    for (size_t r = aBegin; r < aEnd; ++r) {
      const uint8_t* p = aSrc.ScanLine(static_cast<int32_t>(r));
      float* out = aOut + r * w;
      size_t r0 = 0, r1 = 0;
      if (n > 0) {
        r0 = r > static_cast<size_t>(n) ? r - n : 0;
        r1 = std::min(h - 1, r + n);
      }
      for (size_t c = 0; c < w; ++c, p += 3) {
        double z;
        if (n <= 0) {
          z = (static_cast<double>(p[0]) + p[1] + p[2]) / 3.0 / 255.0 * s;
        } else {
          const size_t c0 = c > static_cast<size_t>(n) ? c - n : 0;
          const size_t c1 = std::min(w - 1, c + n);
          const uint64_t sum = sat[(r1 + 1) * (w + 1) + c1 + 1] - sat[r0 * (w + 1) + c1 + 1] -
                               sat[(r1 + 1) * (w + 1) + c0] + sat[r0 * (w + 1) + c0];
          const double count = static_cast<double>((r1 - r0 + 1) * (c1 - c0 + 1));
          z = static_cast<double>(sum) / count / 3.0 / 255.0 * s;
        }
        if (blRaiseBlackPart) {
          // The test looks at the pixel itself, also when the height came from a window.
          if (p[0] < 5 && p[1] < 5 && p[2] < 5)
            z = 0;
          else
            z = z / 255.0 * 130.0 + 125.0;
        }
        out[c] = static_cast<float>(z);
      }
    }
  });
}

}  // namespace

bool TOpglModelManager::RasterToPointArray(const TBitmap* aBmp, TPointArray2& PtArray, int32_t avgNearPxls,
                                           bool blRaiseBlackPart) const {
  if (aBmp == nullptr || aBmp->Width() <= 0 || aBmp->Height() <= 0) return false;
  // The image is read as 24-bit pixels; other formats go through a converted copy.
  std::unique_ptr<TBitmap> copy;
  const TBitmap* src = Pixels24(aBmp, copy);
  const size_t w = static_cast<size_t>(aBmp->Width());
  const size_t h = static_cast<size_t>(aBmp->Height());
  std::vector<float> heights(CheckedSizeMul(w, h));
  GridHeights(*src, avgNearPxls, blRaiseBlackPart, heights.data());

  TPointArray2 grid(h);
  for (size_t r = 0; r < h; ++r) {
    grid[r].resize(w);
    const double y = static_cast<double>(h) - static_cast<double>(r);
    for (size_t c = 0; c < w; ++c) grid[r][c] = Pt(static_cast<double>(c), y, heights[r * w + c]);
  }
  PtArray = std::move(grid);
  return true;
}

void TOpglModelManager::Release(TPointArray2& PointArray) const {
  if (PointArray.empty()) return;
  TPointArray2().swap(PointArray);
}

bool TOpglModelManager::RasterToModel(TBitmap* aBmp, T3dModels& aModels, TGLMaterials& aMaterials, TBitmap* textureBmp,
                                      float aRes_mmPerPxl, float aHeightZ_mm, float baseThickness_mm,
                                      int32_t avgNearPxls, bool blRaiseBlackPart, std::string* aReason) const {
  if (aReason != nullptr) aReason->clear();
  LastReliefRefusal() = {};
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return Refuse(aReason, {TReliefFault::Empty});
  const int32_t w0 = aBmp->Width();
  const int32_t h0 = aBmp->Height();
  if (w0 <= 0 || h0 <= 0) return Refuse(aReason, {TReliefFault::Empty});
  const double wmm = static_cast<double>(w0) * aRes_mmPerPxl;
  const double hmm = static_cast<double>(h0) * aRes_mmPerPxl;
  const double zmm = aHeightZ_mm;

  int32_t w1 = 0, h1 = 0;
  ReliefWorkSize(w0, h0, w1, h1);
  // Below 2 x 2 the texture coordinates and the scaling would divide by zero.
  if (w1 < 2 || h1 < 2) return Refuse(aReason, {TReliefFault::TooThin, w0, h0});

  TBusyCursor busy;
  for (T3DModel& m : aModels) SetModelStates(m, TObjStates());

  TGLMaterials privMaterials(1);
  OpglMaterialManager->InitialGLMaterial(privMaterials[0]);
  privMaterials[0].mtName = Format("Bitmap%d", {1});
  TBitmap* texturePicture = RastQueryer->IsEmpty_TBitmap(textureBmp) ? aBmp : textureBmp;
  uint32_t handles[2] = {0, 0};
  if (OpglTextureManager != nullptr) OpglTextureManager->Add(texturePicture, handles, 2);
  const uint32_t hTexture = handles[0], hTexture2 = handles[1];
  privMaterials[0].mtTexture = hTexture;
  privMaterials[0].mtTexture2 = hTexture2;

  // The textures are made before the first report: a handler that lets the window paint makes the
  // window's own surface current.
  TModelProgress progress(FOnProgress, FOnProgressEnd, const_cast<TOpglModelManager*>(this), "Relief",
                          "Building the relief", true);
  TReliefRefusal why;
  try {
    T3dModels privModels(1);
    auto work = std::make_unique<TBitmap>();
    work->SetPixelFormat(pf24bit);
    work->SetSize(w1, h1);
    // Stage ends in percent, roughly by the time each takes on a one-megapixel work image.
    progress.Stage(5);
    if (!RastTransformer->BmpResize(aBmp, work.get())) throw TReliefRefused{TReliefFault::NotResampled};
    // At the work image's size only memory can stop the power-of-two resize.
    if (!RastTransformer->RegularBitmap_PowerOf2(work.get())) throw std::bad_alloc();
    const int32_t wi = work->Width();
    const int32_t hi = work->Height();
    if (wi < 2 || hi < 2) throw TReliefRefused{TReliefFault::ResampledTooSmall};
    progress.Stage(15);
    // The grid's heights alone: its x and y are the pixel's column and the rows below it, known here.
    std::vector<float> heights;
    {
      std::unique_ptr<TBitmap> copy;
      const TBitmap* src = Pixels24(work.get(), copy);
      heights.resize(CheckedSizeMul(static_cast<size_t>(wi), static_cast<size_t>(hi)));
      GridHeights(*src, avgNearPxls, blRaiseBlackPart, heights.data());
    }
    work.reset();

    // ---- scaling to millimetres ----
    // The grid's x runs 0 .. wi - 1 and its y from hi (the top row) down to 1.
    const double xmax = static_cast<double>(wi - 1), ymax = static_cast<double>(hi);
    double zmax = -2147483648.0;
    for (const float z : heights) zmax = std::max(zmax, static_cast<double>(z));
    // No pixel brighter than black: there is no relief to scale.
    if (!(zmax > 0)) throw TReliefRefused{TReliefFault::NoHeights};

    const uint32_t W = static_cast<uint32_t>(wi);
    const uint32_t H = static_cast<uint32_t>(hi);
    const uint32_t surfaceNum = W * H;
    const uint32_t vertexNum = surfaceNum + 2 * W + 2 * (H - 2);
    const uint32_t steps = W + H - 2;  // of each half of the ring
    const uint32_t faceNum = 2 * (W - 1) * (H - 1) + 4 * steps + 2 * (steps - 1);

    // Zeroing a million vertices and two million faces takes a quarter of the time.
    progress.Stage(40);
    if (FailReliefsForMemory > 0) {
      --FailReliefsForMemory;
      throw std::bad_alloc();
    }
    if (FailReliefsWithAFault > 0) {
      --FailReliefsWithAFault;
      throw EIntOverflow();
    }
    T3DModel& m = privModels[0];
    m.Name = Format("RasToModel%d", {0});
    InitialModel(m, vertexNum, vertexNum, vertexNum, faceNum);

    // ---- surface vertices, texture coordinates and faces, rows side by side ----
    progress.Stage(45);
    const double du = 1.0 / (W - 1);
    const double dv = 1.0 / (H - 1);
    // Blocks of rows, the progress told after each.
    constexpr uint32_t kBlocks = 8;
    for (uint32_t k = 0; k < kBlocks; ++k) {
      const uint32_t from = static_cast<uint32_t>(uint64_t{H} * k / kBlocks);
      const uint32_t to = static_cast<uint32_t>(uint64_t{H} * (k + 1) / kBlocks);
      ParallelFor(to - from, 16, [&](size_t aBegin, size_t aEnd, size_t) {
        for (uint32_t y = from + static_cast<uint32_t>(aBegin); y < from + aEnd; ++y) {
          const float* z = &heights[static_cast<size_t>(y) * W];
          T3dPoint* dst = &m.Vertices[static_cast<size_t>(y) * W];
          TTextureST* st = &m.TextureCoords[static_cast<size_t>(y) * W];
          const double gridY = static_cast<double>(H - y);
          const float t = static_cast<float>((H - 1 - y) * dv);
          for (uint32_t x = 0; x < W; ++x) {
            dst[x] =
                Pt(static_cast<double>(x) / xmax * wmm, gridY / ymax * hmm, static_cast<double>(z[x]) / zmax * zmm);
            st[x].tS = static_cast<float>(x * du);
            st[x].tT = t;
          }
          if (y + 1 == H) continue;
          // The faces of the cells below row y.
          size_t fi = 2 * static_cast<size_t>(W - 1) * y;
          for (uint32_t x = 0; x + 1 < W; ++x) {
            const uint32_t a = y * W + x, b = a + 1, c = (y + 1) * W + x, d = c + 1;
            SetFace(m.Faces[fi++], a, c, b, true);
            SetFace(m.Faces[fi++], b, c, d, true);
          }
        }
      });
      progress.Report(to, H);
    }
    heights = std::vector<float>();
    progress.Stage(55);
    size_t fi = 2 * static_cast<size_t>(W - 1) * (H - 1);

    // ---- the ring of lower vertices ----
    const float baseZ = -std::fabs(baseThickness_mm);
    const uint32_t top0 = surfaceNum, bottom0 = top0 + W, left0 = bottom0 + W, right0 = left0 + (H - 2);
    auto copyDown = [&](uint32_t aLower, uint32_t aUpper) {
      T3dPoint p = m.Vertices[aUpper];
      p.Z = baseZ;
      m.Vertices[aLower] = p;
      m.TextureCoords[aLower] = m.TextureCoords[aUpper];
    };
    for (uint32_t x = 0; x < W; ++x) {
      copyDown(top0 + x, x);
      copyDown(bottom0 + x, (H - 1) * W + x);
    }
    for (uint32_t y = 1; y + 1 < H; ++y) {
      copyDown(left0 + y - 1, y * W);
      copyDown(right0 + y - 1, y * W + W - 1);
    }
    // The lower vertex under boundary point (x, y) of the grid.
    auto lower = [&](uint32_t x, uint32_t y) -> uint32_t {
      if (y == 0) return top0 + x;
      if (y == H - 1) return bottom0 + x;
      return (x == 0 ? left0 : right0) + y - 1;
    };

    // ---- walls: two faces per segment U-U1 of the boundary over its lower copy L-L1 ----
    auto wall = [&](uint32_t U, uint32_t U1, uint32_t L, uint32_t L1, bool lowerFirst) {
      if (lowerFirst) {  // (L, U, L1) and (L1, U, U1)
        SetFace(m.Faces[fi++], L, U, L1, false);
        SetFace(m.Faces[fi++], L1, U, U1, false);
      } else {  // (L, L1, U) and (U, L1, U1)
        SetFace(m.Faces[fi++], L, L1, U, false);
        SetFace(m.Faces[fi++], U, L1, U1, false);
      }
    };
    const uint32_t last = (H - 1) * W;
    for (uint32_t x = 0; x + 1 < W; ++x) wall(x, x + 1, top0 + x, top0 + x + 1, true);
    for (uint32_t x = 0; x + 1 < W; ++x) wall(last + x, last + x + 1, bottom0 + x, bottom0 + x + 1, false);
    for (uint32_t y = 0; y + 1 < H; ++y) wall(y * W, (y + 1) * W, lower(0, y), lower(0, y + 1), false);
    for (uint32_t y = 0; y + 1 < H; ++y)
      wall(y * W + W - 1, (y + 1) * W + W - 1, lower(W - 1, y), lower(W - 1, y + 1), true);

    // ---- base: the strip between the ring's halves, facing down ----
    // a(i): along the top row, then down the right column; b(i): down the left column, then along
    // the bottom row. a(0) = b(0) and a(steps) = b(steps) are the corners, so the first and the
    // last quad are triangles.
    auto a = [&](uint32_t i) { return i < W ? lower(i, 0) : lower(W - 1, i - (W - 1)); };
    auto b = [&](uint32_t i) { return i < H ? lower(0, i) : lower(i - (H - 1), H - 1); };
    for (uint32_t i = 0; i < steps; ++i) {
      const uint32_t ai = a(i), ai1 = a(i + 1), bi = b(i), bi1 = b(i + 1);
      if (i + 1 < steps) SetFace(m.Faces[fi++], ai, ai1, bi1, false);
      if (i > 0) SetFace(m.Faces[fi++], ai, bi1, bi, false);
    }
    RvAssert(fi == faceNum && faceNum == 2 * (vertexNum - 2), "relief layout");

    progress.Stage(88);
    ComputeNormals_Reported(m, progress);
    progress.Stage(94);
    T3dPoint center;
    GetModelMinMaxCenter(m, center);
    TranslateModel(m, -center.X, -center.Y, -center.Z);
    progress.Stage(100);

    AppendModels(aModels, aMaterials, privModels, privMaterials);
  } catch (const TReliefRefused& refused) {
    why.Fault = refused.Fault;
  } catch (const std::bad_alloc&) {
    why.Fault = TReliefFault::NoMemory;
  } catch (const std::length_error&) {
    why.Fault = TReliefFault::NoMemory;
  } catch (const std::exception& e) {
    why = {TReliefFault::Failed, 0, 0, ErrorReason(e)};
  }
  if (why.Fault != TReliefFault::None) {
    // The reason goes up: memory that ran out is no fault of the picture.
    Refuse(aReason, why);
    DropTexture(hTexture);
    DropTexture(hTexture2);
    progress.Finish(false);
    return false;
  }
  progress.Finish(true);
  return true;
}
