// Raster to relief: the image's brightness becomes a height field over a plate, closed by four walls
// and a flat base, with the picture as its texture.
//
// Mesh layout (W x H work pixels): surface vertices 0..W*H-1 row-major from the top row, then the
// lower copies of the top row, the bottom row, the left column and the right column. The base is two
// long triangles whose edges meet the walls' many short ones, so the mesh is closed by volume, not by
// edge pairing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/OpglModelManage.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Rounding.h"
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

// Deletes a texture the conversion made, when it is still listed.
void DropTexture(uint32_t hTexture) {
  if (hTexture == 0 || OpglTextureManager == nullptr) return;
  const int32_t index = OpglTextureManager->IndexOf(hTexture);
  if (index >= 0) OpglTextureManager->Delete(index);
}

}  // namespace

bool TOpglModelManager::RasterToPointArray(const TBitmap* aBmp, TPointArray2& PtArray, int32_t avgNearPxls,
                                           bool blRaiseBlackPart) const {
  if (aBmp == nullptr || aBmp->Width() <= 0 || aBmp->Height() <= 0) return false;
  const int32_t width = aBmp->Width();
  const int32_t height = aBmp->Height();

  // The image is read as 24-bit pixels; other formats go through a converted copy.
  std::unique_ptr<TBitmap> copy;
  const TBitmap* src = aBmp;
  if (aBmp->PixelFormat() != pf24bit) {
    copy = std::make_unique<TBitmap>();
    copy->Assign(aBmp);
    copy->SetPixelFormat(pf24bit);
    src = copy.get();
  }

  const double s = width / 5.0;
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);

  // Summed-area table of R + G + B, one row and column of zeros in front: any window's sum in four
  // reads, so the cost does not depend on the radius. 64 bits: no image can overflow it.
  std::vector<uint64_t> sat;
  const int32_t n = avgNearPxls;
  if (n > 0) sat.assign(CheckedSizeMul(w + 1, h + 1), 0);

  TPointArray2 grid(h);
  for (size_t r = 0; r < h; ++r) grid[r].resize(w);

  if (n > 0) {
    for (size_t r = 0; r < h; ++r) {
      const uint8_t* p = src->ScanLine(static_cast<int32_t>(r));
      const uint64_t* above = &sat[r * (w + 1)];
      uint64_t* row = &sat[(r + 1) * (w + 1)];
      uint64_t runSum = 0;
      for (size_t c = 0; c < w; ++c, p += 3) {
        runSum += static_cast<uint64_t>(p[0]) + p[1] + p[2];
        row[c + 1] = above[c + 1] + runSum;
      }
    }
  }

  for (size_t r = 0; r < h; ++r) {
    const uint8_t* p = src->ScanLine(static_cast<int32_t>(r));
    T3dPoint* out = grid[r].data();
    const double y = static_cast<double>(height) - static_cast<double>(r);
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
      out[c] = Pt(static_cast<double>(c), y, z);
    }
  }
  PtArray = std::move(grid);
  return true;
}

void TOpglModelManager::Release(TPointArray2& PointArray) const {
  if (PointArray.empty()) return;
  TPointArray2().swap(PointArray);
}

bool TOpglModelManager::RasterToModel(TBitmap* aBmp, T3dModels& aModels, TGLMaterials& aMaterials,
                                      TBitmap* textureBmp, float aRes_mmPerPxl, float aHeightZ_mm,
                                      float baseThickness_mm, int32_t avgNearPxls, bool blRaiseBlackPart) const {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  const int32_t w0 = aBmp->Width();
  const int32_t h0 = aBmp->Height();
  if (w0 <= 0 || h0 <= 0) return false;
  const double wmm = static_cast<double>(w0) * aRes_mmPerPxl;
  const double hmm = static_cast<double>(h0) * aRes_mmPerPxl;
  const double zmm = aHeightZ_mm;

  double f = std::sqrt(static_cast<double>(w0) * static_cast<double>(h0) / 1000000.0);
  if (f < 1) f = 1;
  const int32_t w1 = RoundToInt32(w0 / f);
  const int32_t h1 = RoundToInt32(static_cast<double>(w1) * h0 / w0);
  // Below 2 x 2 the texture coordinates and the scaling would divide by zero.
  if (w1 < 2 || h1 < 2) return false;

  for (T3DModel& m : aModels) SetModelStates(m, TObjStates());

  TGLMaterials privMaterials(1);
  OpglMaterialManager->InitialGLMaterial(privMaterials[0]);
  privMaterials[0].mtName = Format("Bitmap%d", {1});
  TBitmap* texturePicture = RastQueryer->IsEmpty_TBitmap(textureBmp) ? aBmp : textureBmp;
  uint32_t hTexture = 0, hTexture2 = 0;
  if (OpglTextureManager != nullptr) {
    if (!OpglTextureManager->Add(texturePicture, hTexture)) hTexture = 0;
    if (!OpglTextureManager->Add(texturePicture, hTexture2)) hTexture2 = 0;
  }
  privMaterials[0].mtTexture = hTexture;
  privMaterials[0].mtTexture2 = hTexture2;

  T3dModels privModels(1);
  auto work = std::make_unique<TBitmap>();
  work->SetPixelFormat(pf24bit);
  work->SetSize(w1, h1);

  TPointArray2 grid;
  try {
    if (!RastTransformer->BmpResize(aBmp, work.get())) throw EConvertError("the image cannot be resampled");
    RastTransformer->RegularBitmap_PowerOf2(work.get());
    const int32_t wi = work->Width();
    const int32_t hi = work->Height();
    if (wi < 2 || hi < 2) throw ERangeError("work image below 2 x 2");
    if (!RasterToPointArray(work.get(), grid, avgNearPxls, blRaiseBlackPart))
      throw ERangeError("empty work image");
    work.reset();

    // ---- scaling to millimetres ----
    double xmax = -2147483648.0, ymax = -2147483648.0, zmax = -2147483648.0;
    for (const T3DPoints& row : grid)
      for (const T3dPoint& p : row) {
        xmax = std::max(xmax, static_cast<double>(p.X));
        ymax = std::max(ymax, static_cast<double>(p.Y));
        zmax = std::max(zmax, static_cast<double>(p.Z));
      }
    // No pixel brighter than black: there is no relief to scale.
    if (!(zmax > 0)) throw ERangeError("no pixel brighter than black");

    const uint32_t W = static_cast<uint32_t>(wi);
    const uint32_t H = static_cast<uint32_t>(hi);
    const uint32_t surfaceNum = W * H;
    const uint32_t vertexNum = surfaceNum + 2 * W + 2 * H;
    const uint32_t faceNum = 2 * (W - 1) * (H - 1) + 2 * (2 * (W - 1) + 2 * (H - 1) + 1);

    T3DModel& m = privModels[0];
    m.Name = Format("RasToModel%d", {0});
    InitialModel(m, vertexNum, vertexNum, vertexNum, faceNum);

    // ---- surface vertices and texture coordinates ----
    const double du = 1.0 / (W - 1);
    const double dv = 1.0 / (H - 1);
    for (uint32_t y = 0; y < H; ++y) {
      const T3dPoint* src = grid[y].data();
      T3dPoint* dst = &m.Vertices[static_cast<size_t>(y) * W];
      TTextureST* st = &m.TextureCoords[static_cast<size_t>(y) * W];
      const float t = static_cast<float>((H - 1 - y) * dv);
      for (uint32_t x = 0; x < W; ++x) {
        dst[x] = Pt(src[x].X / xmax * wmm, src[x].Y / ymax * hmm, src[x].Z / zmax * zmm);
        st[x].tS = static_cast<float>(x * du);
        st[x].tT = t;
      }
    }
    Release(grid);

    // ---- surface faces ----
    size_t fi = 0;
    for (uint32_t y = 0; y + 1 < H; ++y)
      for (uint32_t x = 0; x + 1 < W; ++x) {
        const uint32_t a = y * W + x, b = a + 1, c = (y + 1) * W + x, d = c + 1;
        SetFace(m.Faces[fi++], a, c, b, true);
        SetFace(m.Faces[fi++], b, c, d, true);
      }

    // ---- walls: lower copies first, then the faces of each segment ----
    const float baseZ = -std::fabs(baseThickness_mm);
    uint32_t next = surfaceNum;
    auto wall = [&](uint32_t first, uint32_t step, uint32_t len, bool lowerFirst) {
      const uint32_t lower0 = next;
      for (uint32_t i = 0; i < len; ++i) {
        const uint32_t u = first + i * step;
        T3dPoint p = m.Vertices[u];
        p.Z = baseZ;
        m.Vertices[next] = p;
        m.TextureCoords[next] = m.TextureCoords[u];
        ++next;
      }
      for (uint32_t i = 0; i + 1 < len; ++i) {
        const uint32_t L = lower0 + i, L1 = L + 1, U = first + i * step, U1 = U + step;
        if (lowerFirst) {  // (L, U, L') and (L', U, U')
          SetFace(m.Faces[fi++], L, U, L1, false);
          SetFace(m.Faces[fi++], L1, U, U1, false);
        } else {  // (L, L', U) and (U, L', U')
          SetFace(m.Faces[fi++], L, L1, U, false);
          SetFace(m.Faces[fi++], U, L1, U1, false);
        }
      }
      return lower0;
    };
    const uint32_t top0 = wall(0, 1, W, true);
    const uint32_t bottom0 = wall((H - 1) * W, 1, W, false);
    wall(0, W, H, false);
    wall(W - 1, W, H, true);

    // ---- base ----
    const uint32_t a = top0, b = top0 + W - 1, c = bottom0, d = bottom0 + W - 1;
    SetFace(m.Faces[fi++], a, b, c, false);
    SetFace(m.Faces[fi++], c, b, d, false);
    RvAssert(fi == faceNum && next == vertexNum, "relief layout");

    ComputeNormals(m);
    T3dPoint center;
    GetModelMinMaxCenter(m, center);
    TranslateModel(m, -center.X, -center.Y, -center.Z);

    AppendModels(aModels, aMaterials, privModels, privMaterials);
  } catch (const std::exception&) {
    Release(grid);
    DropTexture(hTexture);
    DropTexture(hTexture2);
    return false;
  }
  return true;
}
