// Tests: tests/model/OpglModelCreatorTest.cpp tests/model/OpglModelTextureMap*Test.cpp
#include "model/OpglModelCreate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "model/OpglModelTextureMap.h"
#include "platform/Errors.h"
#include "platform/Format.h"

// Builds triangle meshes for spheres, cubes, cylinders and boxes, and computes areas and volumes
// from closed formulas. A builder normalises its arguments and works out vertex and face counts,
// then StartModel resets the record, SizeModel allocates it, positions and indices are written,
// and ComputeNormals runs last because it needs both. The counts come first so that an overflow
// raises while the caller's model is still intact. Subdivided cubes and boxes share BuildGridBox.
// OpglModelManager and, for round shapes, OpglModelTextureMapper must exist before any builder is
// called.
TOpglModelCreator* OpglModelCreator = nullptr;

namespace {

// Kept in long double so that angle steps, areas and volumes are rounded to float once, at the
// final cast.
constexpr long double kPiL = 3.141592653589793238462643383279502884L;

// INT32_MIN has no positive counterpart in int32, so negating it would overflow; it raises
// instead.
int32_t AbsCount(int32_t n) {
  if (n == INT32_MIN) throw EIntOverflow();
  return n < 0 ? -n : n;
}

// A vertex or face count; beyond int32 raises before anything is built.
uint32_t Count(int64_t n) {
  // Only the upper bound is tested, so callers must pass a count that is not negative; a negative
  // one would wrap in the cast.
  if (n > INT32_MAX) throw EIntOverflow();
  return static_cast<uint32_t>(n);
}

// The record released, zeroed and named.
void StartModel(T3DModel& aModel, std::string aName) {
  // The release comes before the reset, and the name last, since assigning a fresh record also
  // clears Name, Position and rotation. Callers therefore set Position after this call.
  OpglModelManager->ReleaseModel(aModel);
  aModel = T3DModel{};
  aModel.Name = std::move(aName);
}

// Arrays and their counts are set together. The builders then write by index without a bounds
// check, so the sizes passed here must match exactly what their loops produce.
void SizeModel(T3DModel& aModel, uint32_t aVertices, uint32_t aFaces) {
  aModel.Vertices.assign(aVertices, T3dPoint{{{0, 0, 0, 1}}});
  aModel.VerticeNum = aVertices;
  aModel.Faces.assign(aFaces, TTriangle{});
  aModel.FaceNum = aFaces;
}

// The order a, b, c is the winding and decides which way the face looks. aNext is advanced in the
// caller, so successive calls fill the list without gaps.
void SetFace(T3DModel& aModel, uint32_t& aNext, uint32_t a, uint32_t b, uint32_t c) {
  TTriangle& f = aModel.Faces[aNext++];
  f.V1 = a;
  f.V2 = b;
  f.V3 = c;
}

// Runs a build; any failure leaves the model released.
template <class F>
void Guarded(T3DModel& aModel, F&& aBuild) {
  // The exception ends here and the caller sees only an empty model. ReleaseModel drops arrays and
  // counts but keeps Name and Position. Count overflows are raised before this wrapper is entered,
  // so those do reach the caller.
  try {
    aBuild();
  } catch (const std::exception&) {
    OpglModelManager->ReleaseModel(aModel);
  }
}

// The grid lines of one axis from lo to hi in n steps; the last one is hi itself, so sides that meet
// share their vertex positions exactly.
std::vector<float> AxisLines(float lo, float hi, int32_t n) {
  // n cells need n + 1 lines, and n must be at least 1 because it divides the span. From -1 to 1
  // with n = 4 the step is 0.5 and the lines are -1, -0.5, 0, 0.5 and 1.
  std::vector<float> v(static_cast<std::size_t>(n) + 1);
  const float d = (hi - lo) / static_cast<float>(n);
  for (int32_t i = 0; i < n; ++i) v[i] = lo + static_cast<float>(i) * d;
  v[n] = hi;
  return v;
}

// The six gridded sides of the box lo..hi with seg[axis] cells per axis: sides x = lo and x = hi (rows
// along Y, columns along Z), y = hi and y = lo (rows along Z, columns along X), z = hi and z = lo (rows
// along Y, columns along X). Cells are split into (a, b, d) and (b, e, d), outward.
void BuildGridBox(T3DModel& aModel, const float (&lo)[3], const float (&hi)[3], const int32_t (&seg)[3]) {
  // Each side writes its own vertices, so positions on an edge are stored once per side and no
  // face index joins two sides. With one cell per axis that makes 24 vertices and 12 faces, not 8
  // vertices.
  const std::vector<float> X = AxisLines(lo[0], hi[0], seg[0]);
  const std::vector<float> Y = AxisLines(lo[1], hi[1], seg[1]);
  const std::vector<float> Z = AxisLines(lo[2], hi[2], seg[2]);
  const int32_t W = seg[0], H = seg[1], D = seg[2];
  uint32_t nextV = 0, nextF = 0;
  auto side = [&](int32_t rows, int32_t cols, auto&& point) {
    // Index of the side's first vertex, captured before the loop below moves nextV on.
    const uint32_t start = nextV;
    for (int32_t r = 0; r <= rows; ++r)
      for (int32_t c = 0; c <= cols; ++c) aModel.Vertices[nextV++] = point(r, c);
    const uint32_t C = static_cast<uint32_t>(cols) + 1;
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c) {
        const uint32_t a = start + static_cast<uint32_t>(r) * C + static_cast<uint32_t>(c);
        // b is the next column and d the next row. With 2 columns C is 3, so the cell at row 1,
        // column 0 of the first side has a = 3, b = 4, d = 6, e = 7.
        const uint32_t b = a + 1, d = a + C, e = d + 1;
        SetFace(aModel, nextF, a, b, d);
        SetFace(aModel, nextF, b, e, d);
      }
  };
  // Column direction crossed with row direction must point out of the box. Here +Z crossed with +Y
  // gives -X, which is outward at x = lo. The opposite side needs the reverse, hence the D - c, D
  // - r and W - c in some of the calls; dropping one turns that side inward.
  side(H, D, [&](int32_t r, int32_t c) { return Make3dPoint(X[0], Y[r], Z[c]); });
  side(H, D, [&](int32_t r, int32_t c) { return Make3dPoint(X[W], Y[r], Z[D - c]); });
  side(D, W, [&](int32_t r, int32_t c) { return Make3dPoint(X[c], Y[H], Z[D - r]); });
  side(D, W, [&](int32_t r, int32_t c) { return Make3dPoint(X[c], Y[0], Z[r]); });
  side(H, W, [&](int32_t r, int32_t c) { return Make3dPoint(X[c], Y[r], Z[D]); });
  side(H, W, [&](int32_t r, int32_t c) { return Make3dPoint(X[W - c], Y[r], Z[0]); });
}

// Two sides for each pair of axes, each with one more line than cells per direction. W = 1, H = 2,
// D = 3 gives 2 * (12 + 8 + 6) = 52. It must agree with the loops in BuildGridBox, which write
// without a check.
uint32_t GridBoxVertices(int64_t W, int64_t H, int64_t D) {
  return Count(2 * ((H + 1) * (D + 1) + (D + 1) * (W + 1) + (H + 1) * (W + 1)));
}

// Two sides per pair of axes and two triangles per cell give the factor 4. W = 1, H = 2, D = 3
// gives 4 * (6 + 3 + 2) = 44.
uint32_t GridBoxFaces(int64_t W, int64_t H, int64_t D) { return Count(4 * (H * D + W * D + W * H)); }

// A size of 0 counts as 1, negatives by absolute value.
float SizeOf(float a) { return a == 0 ? 1.0f : std::fabs(a); }

}  // namespace

void TOpglModelCreator::CreateSphere(T3DModel& aModel, const T3dPoint& Center, float Radius, int32_t ThetaSegment,
                                     int32_t PhiSegment) const {
  const float radius = SizeOf(Radius);
  const int32_t T = std::max(AbsCount(ThetaSegment), 3), P = std::max(AbsCount(PhiSegment), 2);
  // Two poles plus P - 1 rings of T vertices. The faces are T at each pole and 2T in each of the P
  // - 2 bands between. T = 4, P = 3 gives 10 vertices and 16 faces.
  const uint32_t nv = Count(int64_t(T) * (P - 1) + 2), nf = Count(2 * int64_t(T) * (P - 1));
  // The name carries the adjusted counts: segments -8 and 0 give Sph_8x2.
  StartModel(aModel, Format("Sph_%dx%d", {T, P}));
  aModel.Position = Center;
  Guarded(aModel, [&] {
    SizeModel(aModel, nv, nf);
    const float thetaStep = static_cast<float>(2 * kPiL / T), phiStep = static_cast<float>(kPiL / P);
    // The poles take the first and last index, and ring i starts at 1 + (i - 1) * T between them.
    const uint32_t south = nv - 1;
    aModel.Vertices[0] = OpglModelTextureMapper->TSphericCoordToT3dPoint(radius, 0, 0);
    for (int32_t i = 1; i < P; ++i)
      for (int32_t j = 0; j < T; ++j)
        aModel.Vertices[1 + (i - 1) * T + j] = OpglModelTextureMapper->TSphericCoordToT3dPoint(
            radius, static_cast<float>(j) * thetaStep, static_cast<float>(i) * phiStep);
    aModel.Vertices[south] = OpglModelTextureMapper->TSphericCoordToT3dPoint(radius, 0, static_cast<float>(kPiL));
    // The remainder closes the seam: with T = 4, ring(2, 4) is 5, the same vertex as ring(2, 0),
    // so the last column joins the first without duplicate vertices.
    auto ring = [T](int32_t i, int32_t j) { return static_cast<uint32_t>(1 + (i - 1) * T + j % T); };
    uint32_t next = 0;
    for (int32_t i = 0; i < P; ++i)
      for (int32_t j = 0; j < T; ++j) {
        // P is at least 2, so the first and last bands are always different. A pole band has one
        // triangle per column, as its quad would collapse at the pole; with P = 2 there are only
        // the two pole bands.
        if (i == 0) {
          SetFace(aModel, next, 0, ring(1, j), ring(1, j + 1));
        } else if (i == P - 1) {
          SetFace(aModel, next, ring(P - 1, j), south, ring(P - 1, j + 1));
        } else {
          SetFace(aModel, next, ring(i, j), ring(i + 1, j), ring(i + 1, j + 1));
          SetFace(aModel, next, ring(i, j), ring(i + 1, j + 1), ring(i, j + 1));
        }
      }
    OpglModelManager->ComputeNormals(aModel);
  });
}

void TOpglModelCreator::CreateCube(T3DModel& aModel, float minx, float miny, float minz, float maxx, float maxy,
                                   float maxz) const {
  StartModel(aModel, "Cube");
  // No Guarded here, so a failed allocation reaches the caller. The eight corners are shared by
  // the faces of all sides, unlike the gridded form, where each side has its own vertices.
  SizeModel(aModel, 8, 12);
  const T3dPoint corners[8] = {Make3dPoint(minx, miny, minz), Make3dPoint(minx, miny, maxz),
                               Make3dPoint(minx, maxy, maxz), Make3dPoint(minx, maxy, minz),
                               Make3dPoint(maxx, miny, minz), Make3dPoint(maxx, maxy, minz),
                               Make3dPoint(maxx, maxy, maxz), Make3dPoint(maxx, miny, maxz)};
  std::copy(std::begin(corners), std::end(corners), aModel.Vertices.begin());
  // The indices refer to the order of corners above, so the two tables must change together. The
  // winding is outward when min is below max on each axis; exchanging one pair mirrors the cube
  // and turns the faces inward.
  static constexpr uint32_t kFaces[12][3] = {{0, 1, 2}, {2, 3, 0}, {0, 3, 5}, {5, 4, 0}, {0, 4, 1}, {1, 4, 7},
                                             {7, 4, 6}, {6, 4, 5}, {5, 3, 6}, {6, 3, 2}, {2, 1, 6}, {6, 1, 7}};
  uint32_t next = 0;
  for (const auto& f : kFaces) SetFace(aModel, next, f[0], f[1], f[2]);
  OpglModelManager->ComputeNormals(aModel);
}

void TOpglModelCreator::CreateCube(T3DModel& aModel, const T3dPoint& center, float WX, float WY, float WZ) const {
  // The corners are absolute, so the centre ends up in the vertices and not in Position. A centre
  // X of 1 with WX = 4 spans -1 to 3.
  CreateCube(aModel, center.X - WX / 2, center.Y - WY / 2, center.Z - WZ / 2, center.X + WX / 2, center.Y + WY / 2,
             center.Z + WZ / 2);
}

void TOpglModelCreator::CreateCube(T3DModel& aModel, float minx, float miny, float minz, float maxx, float maxy,
                                   float maxz, int32_t nSegment) const {
  const int32_t n = std::max(AbsCount(nSegment), 1);
  const uint32_t nv = GridBoxVertices(n, n, n), nf = GridBoxFaces(n, n, n);
  // Built about the origin with the centre in Position, as the sphere and the cylinder are: the model
  // painter moves a local model by its Position.
  const float a[3] = {minx, miny, minz}, b[3] = {maxx, maxy, maxz};
  float lo[3], hi[3];
  T3dPoint centre = Make3dPoint(0, 0, 0);
  for (int k = 0; k < 3; ++k) {
    // Sorting the pair keeps lo at or below hi, which the outward winding in BuildGridBox relies
    // on. Corners 5 and 1 give l = 1, h = 5, centre 3, and local limits -2 and 2.
    const float l = std::min(a[k], b[k]), h = std::max(a[k], b[k]);
    centre.Values[k] = (l + h) / 2;
    lo[k] = l - centre.Values[k];
    hi[k] = h - centre.Values[k];
  }
  StartModel(aModel, Format("Cube_%d", {n}));
  // As in the plain cube, a failure from here on is passed to the caller. An axis of zero extent
  // stays flat; it is not widened to 1.
  SizeModel(aModel, nv, nf);
  aModel.Position = centre;
  BuildGridBox(aModel, lo, hi, {n, n, n});
  OpglModelManager->ComputeNormals(aModel);
}

void TOpglModelCreator::CreateCube(T3DModel& aModel, const T3dPoint& Center, float Size, int32_t nSegment) const {
  // A negative Size is harmless, because the corner form sorts each pair: Size = -2 only hands
  // over the corners exchanged.
  const float h = Size / 2;
  CreateCube(aModel, Center.X - h, Center.Y - h, Center.Z - h, Center.X + h, Center.Y + h, Center.Z + h, nSegment);
}

void TOpglModelCreator::CreateCylinder(T3DModel& aModel, const T3dPoint& Center, float Radius, float aHeight,
                                       int32_t ThetaSegment, int32_t HeightSegment) const {
  const float radius = SizeOf(Radius);
  // The sign of the height is kept, unlike that of the radius, so a negative one makes the rings
  // run upwards.
  const float height = aHeight == 0 ? 1.0f : aHeight;
  const int32_t T = std::max(AbsCount(ThetaSegment), 3), H = std::max(AbsCount(HeightSegment), 1);
  // H + 1 rings of T vertices plus two cap centres; T faces per cap and 2T per wall band. T = 3, H
  // = 1 gives 8 vertices and 12 faces. Caps and wall share the rim vertices.
  const uint32_t nv = Count(int64_t(T) * (H + 1) + 2), nf = Count(2 * int64_t(T) * (H + 1));
  StartModel(aModel, Format("Cyl_%dx%d", {T, H}));
  aModel.Position = Center;
  Guarded(aModel, [&] {
    SizeModel(aModel, nv, nf);
    const float thetaStep = static_cast<float>(2 * kPiL / T), yStep = height / static_cast<float>(H);
    const float top = height / 2;
    // Rings count from 0 at the top, after the cap centre at index 0. The remainder joins the last
    // column to the first.
    auto ring = [T](int32_t l, int32_t g) { return static_cast<uint32_t>(1 + l * T + g % T); };
    // Declared outside the loop because the bottom centre reuses its last value, which keeps that
    // centre level with the last ring despite rounding in the steps.
    float y = top;
    aModel.Vertices[0] = Make3dPoint(0, top, 0);
    for (int32_t l = 0; l <= H; ++l) {
      y = top - static_cast<float>(l) * yStep;
      for (int32_t g = 0; g < T; ++g) {
        // A point on the circle at this angle, exact at the quarter turns.
        T3dPoint p = OpglModelTextureMapper->TSphericCoordToT3dPoint(radius, static_cast<float>(g) * thetaStep,
                                                                     static_cast<float>(texmap::kHalfPi));
        // Only X and Z of the mapped point are wanted; the ring sets the height.
        p.Y = y;
        aModel.Vertices[ring(l, g)] = p;
      }
    }
    const uint32_t bottom = nv - 1;
    aModel.Vertices[bottom] = Make3dPoint(0, y, 0);
    uint32_t next = 0;
    for (int32_t g = 0; g < T; ++g) SetFace(aModel, next, 0, ring(0, g), ring(0, g + 1));
    for (int32_t l = 1; l <= H; ++l)
      for (int32_t g = 0; g < T; ++g) {
        // Ring l - 1 lies above ring l for a positive height. With T = 3, l = 1, g = 2 the two
        // faces are (3, 6, 4) and (3, 4, 1), closing the seam.
        SetFace(aModel, next, ring(l - 1, g), ring(l, g), ring(l, g + 1));
        SetFace(aModel, next, ring(l - 1, g), ring(l, g + 1), ring(l - 1, g + 1));
      }
    // The centre comes second here but first in the top fan, which reverses the winding so that
    // this cap looks down.
    for (int32_t g = 0; g < T; ++g) SetFace(aModel, next, ring(H, g), bottom, ring(H, g + 1));
    OpglModelManager->ComputeNormals(aModel);
  });
}

void TOpglModelCreator::CreateBox(T3DModel& aModel, const T3dPoint& Center, float WidthX, float HeightY, float DepthZ,
                                  int32_t SegW, int32_t SegH, int32_t SegD) const {
  const int32_t W = std::max(AbsCount(SegW), 1), H = std::max(AbsCount(SegH), 1), D = std::max(AbsCount(SegD), 1);
  // SizeOf makes every half size positive, so -half lies below half as BuildGridBox needs. A width
  // of 0 becomes 1 and spans -0.5 to 0.5.
  const float half[3] = {SizeOf(WidthX) / 2, SizeOf(HeightY) / 2, SizeOf(DepthZ) / 2};
  const uint32_t nv = GridBoxVertices(W, H, D), nf = GridBoxFaces(W, H, D);
  StartModel(aModel, Format("Box_%dx%dx%d", {W, H, D}));
  aModel.Position = Center;
  Guarded(aModel, [&] {
    SizeModel(aModel, nv, nf);
    BuildGridBox(aModel, {-half[0], -half[1], -half[2]}, half, {W, H, D});
    OpglModelManager->ComputeNormals(aModel);
  });
}

// ---- areas and volumes, in extended precision ----

float TOpglModelCreator::Area_Box(float W, float H, float D) const {
  // Widening one factor of each product makes the whole sum long double. Sides 1, 2 and 3 give 2 *
  // (2 + 3 + 6) = 22.
  return static_cast<float>(
      2 * (static_cast<long double>(W) * H + static_cast<long double>(W) * D + static_cast<long double>(H) * D));
}

// The wall, 2 pi R H, and both caps, 2 pi R R, in one product. The arguments are used as given: a
// radius of 0 yields 0 here, while CreateCylinder would build with radius 1.
float TOpglModelCreator::Area_Cylinder(float Radius, float Height) const {
  return static_cast<float>(2 * kPiL * Radius * (static_cast<long double>(Radius) + Height));
}

float TOpglModelCreator::Area_Sphere(float Radius) const { return static_cast<float>(4 * kPiL * Radius * Radius); }

float TOpglModelCreator::Volume_Box(float W, float H, float D) const {
  return static_cast<float>(static_cast<long double>(W) * H * D);
}

float TOpglModelCreator::Volume_Cylinder(float Radius, float Height) const {
  return static_cast<float>(kPiL * Radius * Radius * Height);
}

// The constant is 4/3 pi. The cube keeps the sign, so a negative radius gives a negative volume,
// whereas Area_Sphere squares the sign away.
float TOpglModelCreator::Volume_Sphere(float Radius) const {
  return static_cast<float>(4.188790204786390985L * Radius * Radius * Radius);
}

// ---- module ----

void OpglModelCreateStartup() { OpglModelCreator = TOpglModelCreator::Create(); }

void OpglModelCreateShutdown() {
  // The test lets shutdown run even if startup never created the service.
  if (OpglModelCreator != nullptr) OpglModelCreator->Free();
}
