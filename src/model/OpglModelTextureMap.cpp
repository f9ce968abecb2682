#include "model/OpglModelTextureMap.h"

#include <cmath>
#include <cstdint>

#include "math2d/M2dGVariable.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "scene/OpglVectorManage.h"

TOpglModelTextureMapper* OpglModelTextureMapper = nullptr;
double PoleTolerance = 0.02;

namespace {

using namespace texmap;

// Angles this close to a quarter turn are taken as the quarter turn itself.
constexpr double kSnap = 0.001;

// The first of aCount quarter turns (0, pi/2, pi, ...) within kSnap of a, else a itself.
float SnapToQuarter(double a, int aCount) {
  for (int k = 0; k < aCount; ++k)
    if (IsEqual(a, k * kHalfPi, kSnap)) return static_cast<float>(k * kHalfPi);
  return static_cast<float>(a);
}

struct TSinCos {
  double S, C;
};

// Sine and cosine, exact at the first aCount quarter turns.
TSinCos QuarterSinCos(float a, int aCount) {
  static constexpr TSinCos kExact[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  for (int k = 0; k < aCount; ++k)
    if (IsEqual(a, k * kHalfPi, kSnap)) return kExact[k];
  return {std::sin(static_cast<double>(a)), std::cos(static_cast<double>(a))};
}

// ---- layouts ----

constexpr int32_t kLayoutSide = 512;

// Face indices are checked before a layout touches the caller's bitmap.
void CheckVertexIds(const T3DModel& aModel) {
  const std::size_t n = aModel.Vertices.size();
  for (const TTriangle& f : aModel.Faces)
    if (f.V1 >= n || f.V2 >= n || f.V3 >= n) throw ERangeError();
}

// A new picture: the bitmap at 24 bits and the given size, painted white, with a black pen one pixel wide.
TCanvas& StartPicture(TBitmap& aBmp, int32_t aWidth, int32_t aHeight) {
  aBmp.SetPixelFormat(pf24bit);
  aBmp.SetSize(aWidth, aHeight);
  TCanvas& c = aBmp.Canvas();
  c.Brush.Color = clWhite;
  c.Brush.Style = bsSolid;
  c.Pen.Color = clBlack;
  c.Pen.Width = 1;
  c.Pen.Style = psSolid;
  c.Pen.Mode = pmCopy;
  c.FillRect(TRect{0, 0, aWidth, aHeight});
  return c;
}

void DrawOutline(TCanvas& aCanvas, const TPoint (&p)[3]) {
  aCanvas.MoveTo(p[0].X, p[0].Y);
  aCanvas.LineTo(p[1].X, p[1].Y);
  aCanvas.LineTo(p[2].X, p[2].Y);
  aCanvas.LineTo(p[0].X, p[0].Y);
}

// One side of the planar layout: the model axis along the columns (counted from its far end when
// FromMax), the axis along the rows (counted upward from the bottom row when Up), and the normal axis
// and sign of the faces it shows.
struct TPlanarSide {
  int H;
  bool FromMax;
  int V;
  bool Up;
  int N;
  int Sign;
};
constexpr TPlanarSide kPlanarSides[6] = {
    {2, false, 1, true, 0, -1},  // bsLeft: Z across, Y up, normal X < 0
    {2, true, 1, true, 0, 1},    // bsRight
    {0, false, 1, true, 2, 1},   // bsFront: X across, Y up, normal Z > 0
    {0, true, 1, true, 2, -1},   // bsBack
    {0, true, 2, false, 1, -1},  // bsBottom: X across, Z down, normal Y < 0
    {0, false, 2, false, 1, 1},  // bsTop
};

// The spherical and cylindrical layouts: columns by the angle about the vertical axis through aCenter
// (folded onto 0..pi when Symmetrical), rows by aRow. A pole corner's column is the mean of its face's
// other two: a pole has no angle of its own.
template <class FRow>
void DrawWrapLayout(const TOpglModelTextureMapper& aMapper, const T3DModel& aModel, const T3dPoint& aCenter,
                    bool Symmetrical, TBitmap& aBmp, FRow&& aRow) {
  const int32_t h = kLayoutSide;
  const int32_t w = NearestPowerOfTwo(RoundToInt32(h * (Symmetrical ? kHalfPi : kPi)));
  TCanvas& canvas = StartPicture(aBmp, w, h);
  for (const TTriangle& f : aModel.Faces) {
    TPoint p[3];
    int pole = -1;
    for (int j = 0; j < 3; ++j) {
      const T3dPoint& v = aModel.Vertices[f.VertexIDs[j]];
      TSphereCoord c = aMapper.T3dPointToTSphericCoord(aCenter, v);
      if (IsPole(c.scPhiY)) pole = j;
      if (Symmetrical && c.scThetaZ > kPi) c.scThetaZ = static_cast<float>(2 * kPi - c.scThetaZ);
      p[j].X = RoundToInt32(w * (Symmetrical ? c.scThetaZ * 2 / (2 * kPi) : c.scThetaZ / (2 * kPi)));
      p[j].Y = aRow(c, v);
    }
    if (pole >= 0) p[pole].X = static_cast<int32_t>((int64_t(p[(pole + 1) % 3].X) + p[(pole + 2) % 3].X) / 2);
    DrawOutline(canvas, p);
  }
}

}  // namespace

namespace texmap {

void SetPoleTolerance(std::size_t aVertexCount) { PoleTolerance = aVertexCount > 50 ? 0.02 : 0.5; }

bool IsPole(float aPhiY) { return IsEqual(aPhiY, 0.0, PoleTolerance) || IsEqual(aPhiY, kPi, PoleTolerance); }

}  // namespace texmap

int32_t NearestPowerOfTwo(int32_t a) {
  int64_t c = 2;
  int32_t k = 1;
  while (c < a) {
    c *= 2;
    ++k;
  }
  const int64_t lo = int64_t(1) << (k - 1);
  const int64_t hi = int64_t(1) << k;
  const int64_t r = (int64_t(a) - lo < hi - int64_t(a)) ? lo : hi;
  if (r > INT32_MAX) throw ERangeError();
  return static_cast<int32_t>(r);
}

// ---- spherical coordinates ----

TSphereCoord TOpglModelTextureMapper::T3dPointToTSphericCoord(const T3dPoint& Center, const T3dPoint& aPt) const {
  const float dx = aPt.X - Center.X;
  const float dy = aPt.Y - Center.Y;
  const float dz = aPt.Z - Center.Z;
  TSphereCoord c;
  c.scRad = static_cast<float>(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz));
  const double rad = c.scRad;
  double phi;
  if (dy > 0)
    phi = std::acos(dy / rad);
  else if (dy == 0)
    phi = kHalfPi;
  else
    phi = kPi - std::acos(-dy / rad);
  double theta;
  const double q = std::fabs(double(dx) / dz);
  if (dz > 0) {
    if (dx == 0)
      theta = 0;
    else if (dx > 0)
      theta = std::atan(double(dx) / dz);
    else
      theta = 2 * kPi - std::atan(q);
  } else if (dz == 0) {
    theta = dx == 0 ? 0 : (dx > 0 ? kHalfPi : 3 * kHalfPi);
  } else {
    if (dx == 0)
      theta = kPi;
    else if (dx > 0)
      theta = kPi - std::atan(q);
    else
      theta = kPi + std::atan(q);
  }
  // Theta just below a full turn stays a full turn: it is not wrapped to 0.
  c.scThetaZ = SnapToQuarter(static_cast<float>(theta), 5);
  c.scPhiY = SnapToQuarter(static_cast<float>(phi), 3);
  return c;
}

T3dPoint TOpglModelTextureMapper::TSphericCoordToT3dPoint(const TSphereCoord& sphcoord) const {
  return TSphericCoordToT3dPoint(sphcoord.scRad, sphcoord.scThetaZ, sphcoord.scPhiY);
}

T3dPoint TOpglModelTextureMapper::TSphericCoordToT3dPoint(float Rad, float ThetaZ, float PhiY) const {
  const TSinCos t = QuarterSinCos(ThetaZ, 4);
  const TSinCos p = QuarterSinCos(PhiY, 3);
  return Make3dPoint(static_cast<float>(Rad * p.S * t.S), static_cast<float>(Rad * p.C),
                     static_cast<float>(Rad * p.S * t.C));
}

// ---- unwrap layouts ----

void TOpglModelTextureMapper::UnWrapModelToBitmap_Planar(const T3DModel& aModel, TBoxSide aSide, TBitmap* aBmp) const {
  if (OpglModelManager->IsEmpty(aModel) || aBmp == nullptr) return;
  CheckVertexIds(aModel);
  float mn[3], mx[3];
  OpglModelManager->GetModelMinMax(aModel, mn[0], mn[1], mn[2], mx[0], mx[1], mx[2]);
  double s[3];
  for (int k = 0; k < 3; ++k) s[k] = (mx[k] - mn[k] < 1) ? 1.0 : double(mx[k] - mn[k]);
  aBmp->SetPixelFormat(pf24bit);
  if (aSide > bsTop) return;
  const TPlanarSide& side = kPlanarSides[aSide];
  const double sH = s[side.H], sV = s[side.V];
  int32_t w = kLayoutSide, h = kLayoutSide;
  if (sV >= sH)
    h = NearestPowerOfTwo(RoundToInt32(kLayoutSide * sV / sH));
  else
    w = NearestPowerOfTwo(RoundToInt32(kLayoutSide * sH / sV));
  TCanvas& canvas = StartPicture(*aBmp, w, h);
  // GDI's rectangle leaves out its right and bottom edge: the frame lies on columns 0 and w - 2.
  canvas.Rectangle(0, 0, w - 1, h - 1);
  for (const TTriangle& f : aModel.Faces) {
    TPoint p[3];
    for (int j = 0; j < 3; ++j) {
      const T3dPoint& v = aModel.Vertices[f.VertexIDs[j]];
      const double across =
          side.FromMax ? double(mx[side.H]) - v.Values[side.H] : double(v.Values[side.H]) - mn[side.H];
      const int32_t along = RoundToInt32(h * (double(v.Values[side.V]) - mn[side.V]) / sV);
      p[j].X = RoundToInt32(w * across / sH);
      p[j].Y = side.Up ? h - along : along;
    }
    float len;
    const T3dPoint n = OpglVectorManager->GetTriangleUnitNormal(aModel.Vertices[f.V1], aModel.Vertices[f.V2],
                                                                aModel.Vertices[f.V3], len);
    // A degenerate face has no normal (NaN) and shows on every side.
    const float towards = n.Values[side.N] * side.Sign;
    if (std::isnan(towards) || towards > 0) DrawOutline(canvas, p);
  }
}

void TOpglModelTextureMapper::UnWrapModelToBitmap_Spherical(const T3DModel& aModel, bool Symmetrical,
                                                            TBitmap* aBmp) const {
  if (OpglModelManager->IsEmpty(aModel) || aBmp == nullptr) return;
  CheckVertexIds(aModel);
  T3dPoint center;
  OpglModelManager->GetModelMinMaxCenter(aModel, center);
  SetPoleTolerance(aModel.Vertices.size());
  DrawWrapLayout(*this, aModel, center, Symmetrical, *aBmp, [](const TSphereCoord& c, const T3dPoint&) {
    return RoundToInt32(kLayoutSide - kLayoutSide * (kPi - c.scPhiY) / kPi);
  });
}

void TOpglModelTextureMapper::UnWrapModelToBitmap_Cylindrical(const T3DModel& aModel, bool Symmetrical,
                                                              TBitmap* aBmp) const {
  if (OpglModelManager->IsEmpty(aModel) || aBmp == nullptr) return;
  CheckVertexIds(aModel);
  float minx, miny, minz, maxx, maxy, maxz;
  OpglModelManager->GetModelMinMax(aModel, minx, miny, minz, maxx, maxy, maxz);
  const double dY = double(maxy) - miny;
  // A model with no height has no rows: fail before the bitmap is touched.
  if (!(dY > 0)) throw ERangeError();
  aBmp->FreeImage();
  const T3dPoint center = Make3dPoint((minx + maxx) / 2, (miny + maxy) / 2, (minz + maxz) / 2);
  SetPoleTolerance(aModel.Vertices.size());
  DrawWrapLayout(*this, aModel, center, Symmetrical, *aBmp, [&](const TSphereCoord&, const T3dPoint& v) {
    return RoundToInt32(kLayoutSide - kLayoutSide * (double(v.Y) - miny) / dY);
  });
}

// ---- module ----

void OpglModelTextureMapStartup() { OpglModelTextureMapper = TOpglModelTextureMapper::Create(); }

void OpglModelTextureMapShutdown() {
  if (OpglModelTextureMapper != nullptr) OpglModelTextureMapper->Free();
}
