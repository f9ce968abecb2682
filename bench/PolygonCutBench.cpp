// Faces of many shapes and sizes written as OBJ and SMF files, each in the three axis planes and in a
// tilted one, or made in space (folded, bent round a cylinder), and read back through the model file
// front door: per file, the time to load it, the triangles' summed area against the face's own, and
// how many triangles lie outside the face. Where libassimp is, the same file's triangles from assimp's
// triangulation are summed beside ours.
//   bench_polygon_cut <folder> [--table [--runs=N]] [--glu=N] [--assimp=N] [shape or face ...]
// The files are written into <folder> (made when missing) and left there, but by --table. Shapes, all
// by default: crescent-998 spiral-10000 comb-100000 comb-1000000 square-1000000 u-far twisted-u rail
// ring; by name, for any N: star-N (radii 1 and 0.3 in turn), star-random-N (radii drawn from
// [0.1, 1]), comb-folded-N (eight combs of about N corners, teeth 1000 long, folded once or twice
// across the teeth by 1, 5, 30 and 90 degrees), sheet-N (a grid comb of about N corners wound round a
// cylinder); sheet is sheet-10000 and sheet-1000000; folded (combs folded into 2 to 12 flat pieces,
// the same way, a hood, or to and fro, a zigzag, at 0, 1e3 and 1e6 from the origin); bent (the tests'
// faces neither flat nor folded with a corner on every fold: strips folded to and fro, a comb round a
// cylinder, a twisted strip, a noisy comb, a fold without corners). A face alone by its full name
// (star-1000-xy, comb-folded-10000-twice-30, folded-hood-12-at-1e6).
// A simple face's own area is its area (a folded or bent one's, that of the flat shape it was made
// from); that of one that crosses or folds over itself, the area of the points it winds round (non-zero
// winding) seen along its normal, from GLU's tessellator, which adds the points where edges cross.
// Outside means a triangle's middle, taken back to the flat shape by its corners' numbers, is not in
// it (a triangle without area is never outside). With --glu=N, GLU's tessellation of each face of up to
// N corners is timed too; with --assimp=N, assimp reads faces of up to N corners (999 by default).
// --table prints one markdown row per face instead, for the faces of the closing table by default:
// the OBJ file's figures (its own area, Newell's, over the true one beside the cut's), the SMF file's load time, the
// cut alone (our cutter on the loaded corners), GLU's and assimp's summed area and time (each up to 20,000 corners
// unless told); each time the best of 3 under 1,000,000 corners, one run from there (of N with --runs=N: a busy
// machine's loads of a million corners vary by half). The last lines give each plane's and file's load time of
// comb-1000000, and of the slowest simple face of 1,000,000 corners (flat in that plane, or folded or bent, against the
// square in xy), over that of the convex square-1000000, where both were read.
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "math2d/FoundationModules.h"
#include "modelio/ModelExactTurn.h"
#include "modelio/ModelPolygonTriangulate.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/PolygonShapes.h"
#include "modelio/SceneModules.h"
#include "platform/Modules.h"
#include "platform/ProcessHeap.h"
#include "rasterfx/RasterModules.h"

#ifdef RV_WITH_ASSIMP
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#endif

namespace {

const double kPi = 3.141592653589793;

struct TV3 {
  double X, Y, Z;
};
TV3 Sub(const TV3& a, const TV3& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
TV3 Cross(const TV3& a, const TV3& b) { return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X}; }
double Length(const TV3& a) { return std::sqrt(a.X * a.X + a.Y * a.Y + a.Z * a.Z); }
double TriangleArea(const TV3& a, const TV3& b, const TV3& c) { return Length(Cross(Sub(b, a), Sub(c, a))) / 2; }

double MsSince(std::chrono::steady_clock::time_point aStart) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - aStart).count();
}

// A face: its corners in space, and a test of whether a point of the flat shape it was made from (in
// the shape's own 2D coordinates, corner k at Flat[k]) is inside it.
using TInside = std::function<bool(const TShape&, const TP2&)>;
struct TFace {
  std::string Name;
  std::vector<TV3> Corners;
  TShape Flat;
  TInside Inside;      // empty: by winding over Flat
  bool Simple = true;  // simple, flat or bent without stretching: its area is Flat's
  int Plane = -1;      // the TPlane it was put in; -1: made in space
};

// Winding of the closed outline aFlat round p.
int Winding(const TShape& aFlat, const TP2& p) {
  int w = 0;
  const std::size_t n = aFlat.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TP2 &a = aFlat[i], &b = aFlat[i + 1 == n ? 0 : i + 1];
    const double side = (b.X - a.X) * (p.Y - a.Y) - (p.X - a.X) * (b.Y - a.Y);
    if (a.Y <= p.Y) {
      if (b.Y > p.Y && side > 0) ++w;
    } else if (b.Y <= p.Y && side < 0) {
      --w;
    }
  }
  return w;
}

// Where a shape drawn in (x, y) is put: the three axis planes (OBJ's y is up) and a tilted plane.
enum class TPlane { kXY, kYZ, kZX, kTilted };
const char* const kPlaneNames[] = {"xy", "yz", "zx", "tilted"};

TV3 Put(const TP2& p, TPlane aPlane) {
  switch (aPlane) {
    case TPlane::kXY: return {p.X, p.Y, 0};
    case TPlane::kYZ: return {0, p.X, p.Y};
    case TPlane::kZX: return {p.Y, 0, p.X};
    case TPlane::kTilted:
      // Turned about x by the 3-4-5 angle: x stays exact, and float rounding moves a row of corners
      // (one y) as a whole. Turned about two axes, every corner's rounding (a few thousandths at
      // 50,000) stands up the long thin triangles any cut of a comb's bar needs (from its two bottom
      // corners to its top row): summed area 2 to 147 times the face's, nothing outside it.
      return {p.X, 0.6 * p.Y, 0.8 * p.Y};
  }
  return {};
}

// The face as OBJ ("v" lines with nine digits, one "f" line) or SMF.
void WriteFace(const std::string& aPath, const TFace& aFace, bool aObj) {
  std::FILE* f = std::fopen(aPath.c_str(), "w");
  if (f == nullptr) {
    std::perror(aPath.c_str());
    std::exit(1);
  }
  if (aObj) std::fprintf(f, "o %s\ng %s\n", aFace.Name.c_str(), aFace.Name.c_str());
  for (const TV3& v : aFace.Corners) std::fprintf(f, "v %.9g %.9g %.9g\n", v.X, v.Y, v.Z);
  std::fputs("f", f);
  for (std::size_t k = 1; k <= aFace.Corners.size(); ++k) std::fprintf(f, " %zu", k);
  std::fputs("\n", f);
  std::fclose(f);
}

// The area the face winds round, from GLU's tessellation with the non-zero rule (crossings added).
struct TGluArea {
  std::vector<std::array<double, 3>> Added;
  std::vector<const double*> Fan;
  GLenum Mode = 0;
  double Sum = 0;
  std::vector<const double*> Triangle;
};

void GLAPIENTRY GluBegin(GLenum aMode, void* aData) {
  auto* a = static_cast<TGluArea*>(aData);
  a->Mode = aMode;
  a->Triangle.clear();
}
void GLAPIENTRY GluEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY GluVertex(void* aVertex, void* aData) {
  auto* a = static_cast<TGluArea*>(aData);
  a->Triangle.push_back(static_cast<const double*>(aVertex));
  if (a->Triangle.size() == 3) {
    const double* const* t = a->Triangle.data();
    a->Sum += TriangleArea({t[0][0], t[0][1], t[0][2]}, {t[1][0], t[1][1], t[1][2]}, {t[2][0], t[2][1], t[2][2]});
    a->Triangle.clear();
  }
}
void GLAPIENTRY GluCombine(GLdouble aCoords[3], void* [4], GLfloat[4], void** aOut, void* aData) {
  auto* a = static_cast<TGluArea*>(aData);
  a->Added.push_back({aCoords[0], aCoords[1], aCoords[2]});
  *aOut = a->Added.back().data();
}

double WoundArea(const std::vector<TV3>& aCorners, double* aMs = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  TGluArea a;
  a.Added.reserve(aCorners.size() * 4 + 64);  // pointers into it must stay
  std::vector<std::array<double, 3>> points;
  for (const TV3& v : aCorners) points.push_back({v.X, v.Y, v.Z});
  GLUtesselator* tess = gluNewTess();
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&GluBegin));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&GluEdgeFlag));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&GluVertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&GluCombine));
  gluTessBeginPolygon(tess, &a);
  gluTessBeginContour(tess);
  for (auto& p : points) gluTessVertex(tess, p.data(), p.data());
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  if (aMs != nullptr)
    *aMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return a.Sum;
}

// The face's own area: half the length of Newell's normal (corners measured from the first).
double NewellArea(const std::vector<TV3>& aCorners) {
  TV3 n{0, 0, 0};
  const std::size_t k = aCorners.size();
  for (std::size_t i = 0; i < k; ++i) {
    const TV3 p = Sub(aCorners[i], aCorners[0]), q = Sub(aCorners[(i + 1) % k], aCorners[0]);
    n.X += (p.Y - q.Y) * (p.Z + q.Z);
    n.Y += (p.Z - q.Z) * (p.X + q.X);
    n.Z += (p.X - q.X) * (p.Y + q.Y);
  }
  return Length(n) / 2;
}

// Newell's normal, and the face seen along it in 2D (corners measured from the first).
TShape SeenAlongNormal(const std::vector<TV3>& aCorners) {
  TV3 n{0, 0, 0};
  const std::size_t k = aCorners.size();
  for (std::size_t i = 0; i < k; ++i) {
    const TV3 &p = aCorners[i], &q = aCorners[(i + 1) % k];
    n.X += (p.Y - q.Y) * (p.Z + q.Z);
    n.Y += (p.Z - q.Z) * (p.X + q.X);
    n.Z += (p.X - q.X) * (p.Y + q.Y);
  }
  const double len = Length(n);
  n = {n.X / len, n.Y / len, n.Z / len};
  const TV3 helper = std::fabs(n.X) < 0.9 ? TV3{1, 0, 0} : TV3{0, 1, 0};
  TV3 u = Cross(helper, n);
  const double lu = Length(u);
  u = {u.X / lu, u.Y / lu, u.Z / lu};
  const TV3 v = Cross(n, u);
  TShape s;
  for (const TV3& c : aCorners) {
    const TV3 d = Sub(c, aCorners[0]);
    s.push_back({d.X * u.X + d.Y * u.Y + d.Z * u.Z, d.X * v.X + d.Y * v.Y + d.Z * v.Z});
  }
  return s;
}

struct TMeasure {
  double Ms = 0, Area = 0;
  std::size_t Triangles = 0, Outside = 0;
  bool Ok = false;
};

// Loads the file and measures its triangles against aFace; the loaded corners into aPoints if given.
TMeasure LoadAndMeasure(const std::string& aPath, const TFace& aFace, std::vector<T3dPoint>* aPoints = nullptr) {
  TMeasure m;
  T3dModels models;
  TGLMaterials materials;
  const auto start = std::chrono::steady_clock::now();
  m.Ok = OpglModelLoader->LoadFromFile(aPath, models, materials);
  m.Ms = MsSince(start);
  if (!m.Ok || models.size() != 1) return m;
  const T3DModel& model = models[0];
  if (aPoints != nullptr) aPoints->assign(model.Vertices.begin(), model.Vertices.end());
  // A flat simple face is judged as the cutter is given it, the reader's float corners seen along the
  // axis of its normal that is largest: a triangle lies outside where it turns against the face,
  // exactly (all turning its way, the triangles of a cut that cover as much as the face cover it once).
  // Another face, by where each triangle's middle falls in the flat shape it was made from.
  const bool exact = aFace.Simple && aFace.Plane >= 0;
  TShape seen;
  double faceSign = 0;
  if (exact) {
    seen = SeenAlongItsAxis(model.Vertices);
    faceSign = ShapeArea2(seen) > 0 ? 1 : -1;
  }
  // The model keeps the file's numbering (every vertex is used): vertex k is corner k.
  for (const TTriangle& t : model.Faces) {
    const uint32_t k[3] = {t.V1, t.V2, t.V3};
    std::array<TV3, 3> p;
    for (int i = 0; i < 3; ++i) {
      const T3dPoint& q = model.Vertices[k[i]];
      p[static_cast<std::size_t>(i)] = {q.X, q.Y, q.Z};
    }
    m.Area += TriangleArea(p[0], p[1], p[2]);
    if (exact) {
      const TP2 &a = seen[k[0]], &b = seen[k[1]], &c = seen[k[2]];
      if (ExactTurn(a.X, a.Y, b.X, b.Y, c.X, c.Y) * faceSign < 0) ++m.Outside;
      continue;
    }
    const TP2 &a = aFace.Flat[k[0]], &b = aFace.Flat[k[1]], &c = aFace.Flat[k[2]];
    const TP2 mid{(a.X + b.X + c.X) / 3, (a.Y + b.Y + c.Y) / 3};
    const double twice = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    // A triangle without area covers nothing.
    if (std::fabs(twice) > 1e-12 && !(aFace.Inside ? aFace.Inside(aFace.Flat, mid) : Winding(aFace.Flat, mid) != 0))
      ++m.Outside;
  }
  m.Triangles = model.Faces.size();
  return m;
}

// The load time alone, or a negative one where the file failed.
double LoadMs(const std::string& aPath) {
  T3dModels models;
  TGLMaterials materials;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = OpglModelLoader->LoadFromFile(aPath, models, materials);
  const double ms = MsSince(start);
  return ok ? ms : -1;
}

#ifdef RV_WITH_ASSIMP
// The summed area of assimp's triangles of the file (negative where it fails), and its read time.
double AssimpArea(const std::string& aPath, double* aMs = nullptr) {
  Assimp::Importer importer;
  const auto start = std::chrono::steady_clock::now();
  const aiScene* scene = importer.ReadFile(aPath, aiProcess_Triangulate);
  if (aMs != nullptr) *aMs = MsSince(start);
  if (scene == nullptr) return -1;
  double sum = 0;
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
    const aiMesh* mesh = scene->mMeshes[i];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue;
      TV3 p[3];
      for (int k = 0; k < 3; ++k) {
        const aiVector3D& v = mesh->mVertices[face.mIndices[k]];
        p[k] = {v.x, v.y, v.z};
      }
      sum += TriangleArea(p[0], p[1], p[2]);
    }
  }
  return sum;
}
#endif

TFace Planar(const std::string& aName, const TShape& aShape, TPlane aPlane, TP2 aAt = {0, 0}, TInside aInside = {}) {
  TFace f{aName, {}, aShape, std::move(aInside)};
  f.Plane = static_cast<int>(aPlane);
  for (const TP2& p : aShape) {
    TV3 v = Put(p, aPlane);
    v.X += aAt.X;
    v.Y += aAt.Y;
    f.Corners.push_back(v);
  }
  return f;
}

// Written by hand as modelling tools write them: a rail's profile whose cap corners came out in the
// wrong order, a little out of plane, and a U whose right arm is turned half round about its axis.
std::vector<TV3> RailProfile() {
  return {{0, 0, 0}, {2, 0, 0}, {2, 6, 0.02}, {5, 7, 0.05}, {-3, 9, 0.03}, {5, 9, 0}, {-3, 7, 0.04}, {0, 6, 0.01}};
}
std::vector<TV3> TwistedU() {
  return {{0, 0, 0},   {30, 0, 0},  {30, 20, 0}, {20.67, 30, 2.5}, {29.33, 30, -2.5},
          {20, 20, 0}, {20, 10, 0}, {10, 10, 0}, {10, 30, 0},      {0, 30, 0}};
}

// A square of aCorners corners, a quarter on each side: convex, every corner in line with its
// neighbours but the four of the square.
TShape ManyCornerSquare(int aCorners) {
  const int side = aCorners / 4;
  TShape s;
  for (int k = 0; k < side; ++k) s.push_back({static_cast<double>(k), 0});
  for (int k = 0; k < side; ++k) s.push_back({static_cast<double>(side), static_cast<double>(k)});
  for (int k = 0; k < side; ++k) s.push_back({static_cast<double>(side - k), static_cast<double>(side)});
  for (int k = 0; k < side; ++k) s.push_back({0, static_cast<double>(side - k)});
  return s;
}

// The long teeth of the folded combs and the bent sheet: a fold's lift, hundreds of units, is far
// above float's rounding even at a comb 333,333 wide (a few hundredths).
constexpr double kFoldedCombHeight = 1000;

// Comb(aTeeth, 1000) folded by aDegrees along each line across its teeth at the heights aLines (rising),
// every fold turning the same way (twice by 90 degrees: a U whose top lies over its bottom), with a
// corner where a line crosses a side: each piece between lines is flat, and the whole keeps the flat
// comb's area.
TFace FoldedComb(const std::string& aName, int aTeeth, const std::vector<double>& aLines, double aDegrees) {
  const double height = kFoldedCombHeight, turn = aDegrees * kPi / 180;
  TFace f{aName, {}, CombWithRows(aTeeth, height, aLines), [aTeeth, height](const TShape&, const TP2& p) {
            return InsideComb(aTeeth, height, p);
          }};
  for (const TP2& p : f.Flat) {
    double y = 0, z = 0, from = 0, angle = 0;
    for (const double line : aLines) {
      if (p.Y <= line) break;
      y += (line - from) * std::cos(angle);
      z += (line - from) * std::sin(angle);
      from = line;
      angle += turn;
    }
    f.Corners.push_back({p.X, y + (p.Y - from) * std::cos(angle), z + (p.Y - from) * std::sin(angle)});
  }
  return f;
}

// A comb of aTeeth teeth aHeight long with a corner at every whole height up its sides (every corner a
// point of the integer grid), wound aDegrees round a cylinder whose axis runs along its bar: the bar's
// edges and the teeth's ends lie along the axis, the sides go round it in steps of 1. Wound past 180
// degrees, it folds over itself seen along any one direction.
TFace BentSheet(const std::string& aName, int aTeeth, int aHeight, double aDegrees) {
  std::vector<double> rows;
  for (int y = 1; y < aHeight; ++y) rows.push_back(y);
  const double height = aHeight, radius = height / (aDegrees * kPi / 180);
  TFace f{aName, {}, CombWithRows(aTeeth, height, rows), [aTeeth, height](const TShape&, const TP2& p) {
            return InsideComb(aTeeth, height, p);
          }};
  for (const TP2& p : f.Flat) {
    const double a = p.Y / radius;
    f.Corners.push_back({p.X, radius * std::sin(a), radius * (1 - std::cos(a))});
  }
  return f;
}

// CombWithRows(aTeeth, 120, its folds) scaled by 100 and folded across its teeth into aPlanes flat
// pieces of equal height, all the same way by 150 degrees in all (a hood) or to and fro by 40 degrees
// (a zigzag), a corner wherever a fold crosses a side, then moved aOffset along (0.5, 1.3, 0.7).
TFace FoldedPlanes(const std::string& aName, int aTeeth, int aPlanes, bool aToAndFro, double aOffset) {
  std::vector<double> folds;
  for (int i = 1; i < aPlanes; ++i) folds.push_back(120.0 * i / aPlanes);
  const double degrees = aToAndFro ? 40 : 150.0 / (aPlanes - 1);
  TShape flat = CombWithRows(aTeeth, 120, folds);
  std::vector<TV3> corners;
  for (const TP3& p : FoldAcross(flat, folds, degrees, aToAndFro))
    corners.push_back({100 * p[0] + 0.5 * aOffset, 100 * p[1] + 1.3 * aOffset, 100 * p[2] + 0.7 * aOffset});
  for (TP2& p : flat) p = {100 * p.X, 100 * p.Y};
  return TFace{aName, corners, flat, {}};
}

// A face made in space from a flat shape (the tests' own shapes): its true area is the flat shape's
// (for the twisted strip and the noisy comb, which are not made by bending, that of their outline laid
// flat).
TFace FromFlat(const std::string& aName, const std::vector<TP3>& aCorners, const TShape& aFlat) {
  TFace f{aName, {}, aFlat, {}};
  for (const TP3& p : aCorners) f.Corners.push_back({p[0], p[1], p[2]});
  return f;
}

// Turning a 3D face into its rows: one, as it stands.
TFace Solid(const std::string& aName, const std::vector<TV3>& aCorners) {
  return TFace{aName, aCorners, SeenAlongNormal(aCorners), {}, false};
}

// A face by name, made only when asked for: a million-corner shape's faces are large.
struct TMaker {
  std::string Name;
  std::function<TFace()> Make;
};

// aName is aPrefix and a whole number (at least 3) after it.
bool Sized(const std::string& aName, const char* aPrefix, int& aCount) {
  const std::size_t n = std::strlen(aPrefix);
  if (aName.compare(0, n, aPrefix) != 0 || aName.size() == n || aName.size() > n + 9) return false;
  for (std::size_t i = n; i < aName.size(); ++i)
    if (aName[i] < '0' || aName[i] > '9') return false;
  aCount = std::atoi(aName.c_str() + n);
  return aCount >= 3;
}

std::vector<TMaker> FacesOf(const std::string& aShape) {
  std::vector<TMaker> faces;
  auto planes = [&](std::function<TShape()> aMake, TInside aInside = {}, bool aSimple = true) {
    for (int p = 0; p < 4; ++p) {
      const std::string name = aShape + "-" + kPlaneNames[p];
      faces.push_back({name, [=] {
                         TFace f = Planar(name, aMake(), static_cast<TPlane>(p), {0, 0}, aInside);
                         f.Simple = aSimple;
                         return f;
                       }});
    }
  };
  auto solid = [&](const std::string& aName, std::function<TFace()> aMake) { faces.push_back({aName, aMake}); };
  int n = 0;
  if (aShape == "crescent-998") planes([] { return Crescent(998); });
  if (aShape == "spiral-10000") planes([] { return SpiralStrip(10000); });
  if (aShape == "comb-100000")
    planes([] { return Comb(25000); }, [](const TShape&, const TP2& p) { return InsideComb(25000, 3, p); });
  if (aShape == "comb-1000000")
    planes([] { return Comb(250000); }, [](const TShape&, const TP2& p) { return InsideComb(250000, 3, p); });
  if (aShape == "square-1000000")
    planes([] { return ManyCornerSquare(1000000); },
           [](const TShape&, const TP2& p) { return p.X > 0 && p.Y > 0 && p.X < 250000 && p.Y < 250000; });
  if (aShape == "u-far")
    for (int p = 0; p < 3; ++p) {
      const std::string name = aShape + "-" + kPlaneNames[p];
      solid(name, [=] { return Planar(name, BigU(), static_cast<TPlane>(p), {500000, 5000000}); });
    }
  if (aShape == "twisted-u") solid(aShape, [=] { return Solid(aShape, TwistedU()); });
  if (aShape == "rail") solid(aShape, [=] { return Solid(aShape, RailProfile()); });
  if (aShape == "ring") planes([] { return CrossingRing(32); }, {}, false);
  if (Sized(aShape, "star-", n)) planes([n] { return Star(n, 0.3); }, InsideStar);
  if (Sized(aShape, "star-random-", n)) planes([n] { return RandomStar(n, 2024); }, InsideStar);
  if (Sized(aShape, "comb-folded-", n))
    for (const bool twice : {false, true})
      for (const int degrees : {1, 5, 30, 90}) {
        const std::string name = aShape + (twice ? "-twice-" : "-once-") + std::to_string(degrees);
        // As many teeth as give about n corners with the ones the lines add.
        const int teeth = std::max(1, static_cast<int>(std::lround(n / (twice ? 8.0 : 6.0))));
        const std::vector<double> lines = twice ? std::vector<double>{300, 700} : std::vector<double>{400};
        solid(name, [=] { return FoldedComb(name, teeth, lines, degrees); });
      }
  // Folded faces of 2 to 12 planes, at 0, 1000 and 1,000,000 units from the origin: hoods of 12 teeth,
  // zigzags of 3 (few enough corners for the least-area cut) and of 12.
  if (aShape == "folded")
    for (int planes = 2; planes <= 12; ++planes)
      for (const double offset : {0.0, 1e3, 1e6})
        for (const auto& [kind, teeth, toAndFro] :
             {std::tuple{"hood", 12, false}, std::tuple{"zigzag", 3, true}, std::tuple{"zigzag-wide", 12, true}}) {
          const std::string name = std::string("folded-") + kind + "-" + std::to_string(planes) + "-at-" +
                                   (offset == 0     ? "0"
                                    : offset == 1e3 ? "1e3"
                                                    : "1e6");
          solid(name, [=] { return FoldedPlanes(name, teeth, planes, toAndFro, offset); });
        }
  // The faces neither flat nor folded with a corner on every fold, as the tests make them.
  if (aShape == "bent") {
    solid("strip-to-and-fro-4",
          [] { return FromFlat("strip-to-and-fro-4", StripToAndFro(4, 160), CombWithRows(1, 40, StripFolds(4))); });
    solid("strip-to-and-fro-10",
          [] { return FromFlat("strip-to-and-fro-10", StripToAndFro(10, 120), CombWithRows(1, 100, StripFolds(10))); });
    solid("comb-round-a-cylinder", [] {
      return FromFlat("comb-round-a-cylinder", CombRoundACylinder(12), CombWithRows(12, 20, CylinderRows()));
    });
    solid("twisted-strip", [] { return FromFlat("twisted-strip", TwistedStrip(21), TwistedStripFlat(21)); });
    solid("noisy-comb", [] { return FromFlat("noisy-comb", NoisyComb(), NoisyCombFlat()); });
    solid("comb-folded-without-corners",
          [] { return FromFlat("comb-folded-without-corners", CombFoldedWithoutCorners(), Comb(8, 40)); });
  }
  if (aShape == "sheet")
    for (const char* size : {"sheet-10000", "sheet-1000000"}) {
      const std::vector<TMaker> sized = FacesOf(size);
      faces.insert(faces.end(), sized.begin(), sized.end());
    }
  // Wound 270 degrees, or gently (60 degrees, a curved panel).
  for (const auto& [prefix, degrees] : {std::pair{"sheet-", 270.0}, std::pair{"sheet-gentle-", 60.0}})
    if (Sized(aShape, prefix, n)) {
      // About n corners: 2 * teeth * height.
      const int height = std::max(3, static_cast<int>(std::lround(std::sqrt(n))));
      const int teeth = std::max(1, static_cast<int>(std::lround(n / (2.0 * height))));
      solid(aShape, [=] { return BentSheet(aShape, teeth, height, degrees); });
    }
  return faces;
}

// A shape's faces, or one face by its full name (the shape's name and what its faces add to it).
std::vector<TMaker> Select(const std::string& aName) {
  std::vector<TMaker> faces = FacesOf(aName);
  for (std::size_t cut = aName.rfind('-'); faces.empty() && cut != std::string::npos && cut > 0;
       cut = aName.rfind('-', cut - 1))
    for (const TMaker& m : FacesOf(aName.substr(0, cut)))
      if (m.Name == aName) faces.push_back(m);
  return faces;
}

// How the cutter cut the face.
std::string WayName(TCutWay aWay) {
  switch (aWay) {
    case TCutWay::kFan: return "fan";
    case TCutWay::kSwept: return "sweep";
    case TCutWay::kEars: return "ears";
    case TCutWay::kForcedEars: return "forced ears";
    case TCutWay::kFolded: return "folds";
  }
  return "?";
}

// A file's load, for the lines that set it against the convex face of as many corners.
struct TLoaded {
  double Ms;
  int Plane;
  std::size_t Corners;
  bool Simple;
};

void PrintLoadRatios(const std::map<std::string, TLoaded>& aLoaded) {
  for (const int plane : {0, 1, 2, 3, -1})
    for (const char* file : {".obj", ".smf"}) {
      const std::string tail = std::string("-") + kPlaneNames[plane < 0 ? 0 : plane] + file;
      const auto square = aLoaded.find("square-1000000" + tail);
      if (square == aLoaded.end()) continue;
      const auto comb = aLoaded.find("comb-1000000" + tail);
      if (plane >= 0 && comb != aLoaded.end())
        std::printf("comb-1000000 over square-1000000 %-6s %s load %.2f\n", kPlaneNames[plane], file + 1,
                    comb->second.Ms / square->second.Ms);
      // The slowest simple face of a million corners (or a few more) in this plane, or made in space,
      // against the square lying flat.
      const std::string* slowest = nullptr;
      double ms = 0;
      for (const auto& [name, loaded] : aLoaded)
        if (loaded.Plane == plane && loaded.Simple && loaded.Corners >= 1000000 &&
            name.compare(0, 15, "square-1000000-") != 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, file) == 0 && loaded.Ms > ms) {
          slowest = &name;
          ms = loaded.Ms;
        }
      if (slowest != nullptr)
        std::printf("slowest 1000000-corner %s face over square-1000000 %-6s %s load %.2f (%s)\n",
                    plane < 0 ? "bent" : "simple", plane < 0 ? "xy" : kPlaneNames[plane], file + 1,
                    ms / square->second.Ms, slowest->c_str());
    }
}

// The figures of the closing table: name, corners; ours (summed area over the face's own, triangles
// outside, how it was cut, OBJ and SMF load, the cut alone); GLU's and assimp's area and time.
void TableRow(const std::filesystem::path& aFolder, const TFace& aFace, std::size_t aGluCorners,
              std::size_t aAssimpCorners, int aRuns, std::map<std::string, TLoaded>& aLoaded) {
  const std::size_t n = aFace.Corners.size();
  const int runs = aRuns > 0 ? aRuns : n < 1000000 ? 3 : 1;
  double gluMs = -1;
  const double own = aFace.Simple ? std::fabs(ShapeArea2(aFace.Flat)) / 2 : WoundArea(aFace.Corners, &gluMs);
  std::string row = "| " + aFace.Name + " | " + std::to_string(n) + " |";
  char cell[160];
  const std::string obj = (aFolder / (aFace.Name + ".obj")).string(), smf = (aFolder / (aFace.Name + ".smf")).string();
  WriteFace(obj, aFace, true);
  WriteFace(smf, aFace, false);
  std::vector<T3dPoint> points;
  const TMeasure m = LoadAndMeasure(obj, aFace, &points);
  double objMs = m.Ms;
  for (int r = 1; r < runs && m.Ok; ++r) objMs = std::min(objMs, LoadMs(obj));
  double smfMs = LoadMs(smf);
  for (int r = 1; r < runs && smfMs >= 0; ++r) smfMs = std::min(smfMs, LoadMs(smf));
  if (m.Ok) aLoaded[aFace.Name + ".obj"] = {objMs, aFace.Plane, n, aFace.Simple};
  if (smfMs >= 0) aLoaded[aFace.Name + ".smf"] = {smfMs, aFace.Plane, n, aFace.Simple};
  // The cut alone, of the corners as the reader gave them.
  std::string way = "-", cutMs = "-";
  if (m.Ok && points.size() == n) {
    TPolygonCutter cutter;
    std::vector<uint32_t> triangles(3 * (n - 2));
    double best = 0;
    for (int r = 0; r < runs; ++r) {
      const auto start = std::chrono::steady_clock::now();
      cutter.Cut(triangles.data(), points.data(), n, TQuadForm::kHalves);
      best = r == 0 ? MsSince(start) : std::min(best, MsSince(start));
    }
    way = WayName(cutter.Way());
    if (cutter.Flips() > 0) way += " +" + std::to_string(cutter.Flips()) + " flips";
    std::snprintf(cell, sizeof cell, "%.1f", best);
    cutMs = cell;
  }
  if (m.Ok)
    std::snprintf(cell, sizeof cell, " %.4f | %.4f | %zu | %s | %.1f |", m.Area / own, NewellArea(aFace.Corners) / own,
                  m.Outside, way.c_str(), objMs);
  else
    std::snprintf(cell, sizeof cell, " failed | - | - | - | - |");
  row += cell;
  if (smfMs >= 0)
    std::snprintf(cell, sizeof cell, " %.1f | %s |", smfMs, cutMs.c_str());
  else
    std::snprintf(cell, sizeof cell, " failed | %s |", cutMs.c_str());
  row += cell;
  if (n <= aGluCorners) {
    double best = 0, area = 0;
    for (int r = 0; r < runs; ++r) {
      double ms = 0;
      area = WoundArea(aFace.Corners, &ms);
      best = r == 0 ? ms : std::min(best, ms);
    }
    std::snprintf(cell, sizeof cell, " %.4f | %.1f |", area / own, best);
    row += cell;
  } else {
    row += " - | - |";
  }
#ifdef RV_WITH_ASSIMP
  if (n <= aAssimpCorners) {
    double best = 0, area = 0;
    for (int r = 0; r < runs; ++r) {
      double ms = 0;
      area = AssimpArea(obj, &ms);
      best = r == 0 ? ms : std::min(best, ms);
    }
    if (area >= 0)
      std::snprintf(cell, sizeof cell, " %.4f | %.1f |", area / own, best);
    else
      std::snprintf(cell, sizeof cell, " failed | %.1f |", best);
    row += cell;
  } else {
    row += " - | - |";
  }
#else
  (void)aAssimpCorners;
  row += " - | - |";
#endif
  std::printf("%s\n", row.c_str());
  std::fflush(stdout);
  // The table's files come to gigabytes: a face's files are made again by naming it without --table.
  std::filesystem::remove(obj);
  std::filesystem::remove(smf);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [--table [--runs=N]] [--glu=N] [--assimp=N] [shape or face ...]\n",
                 argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  std::vector<std::string> shapes;
  bool table = false;
  long gluCorners = -1, assimpCorners = -1, runs = 0;
  for (int i = 2; i < argc; ++i)
    if (std::strncmp(argv[i], "--glu=", 6) == 0)
      gluCorners = std::strtol(argv[i] + 6, nullptr, 10);
    else if (std::strncmp(argv[i], "--assimp=", 9) == 0)
      assimpCorners = std::strtol(argv[i] + 9, nullptr, 10);
    else if (std::strncmp(argv[i], "--runs=", 7) == 0)
      runs = std::strtol(argv[i] + 7, nullptr, 10);
    else if (std::strcmp(argv[i], "--table") == 0)
      table = true;
    else
      shapes.push_back(argv[i]);
  // GLU and assimp are about quadratic on these faces: a 100,000-corner star takes GLU 30 to 50 s,
  // assimp 76 s, a 100,000-corner comb GLU minutes. The table's defaults take the rows of about 10,000
  // corners (some have a few more) and keep the whole to a few minutes.
  if (gluCorners < 0) gluCorners = table ? 20000 : 0;
  if (assimpCorners < 0) assimpCorners = table ? 20000 : 999;
  if (shapes.empty() && table)
    shapes = {"star-1000-xy",        "star-10000-xy",        "star-100000-xy",        "star-1000000",
              "star-random-1000-xy", "star-random-10000-xy", "star-random-100000-xy", "star-random-1000000",
              "comb-folded-10000",   "comb-folded-1000000",  "sheet-10000",           "sheet-1000000",
              "sheet-gentle-10000",  "sheet-gentle-1000000", "comb-1000000",          "square-1000000"};
  if (shapes.empty())
    shapes = {"crescent-998", "spiral-10000", "comb-100000", "comb-1000000", "square-1000000",
              "u-far",        "twisted-u",    "rail",        "ring"};
  ConfigureProcessHeap();
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  StartupModules();
  std::map<std::string, TLoaded> loaded;
  if (table) {
    std::printf(
        "| face | corners | area / true | Newell / true | outside | cut | OBJ load ms | SMF load ms | cut ms | GLU "
        "area / true | GLU ms | assimp area / true | assimp ms |\n");
    std::printf("|---|--:|--:|--:|--:|---|--:|--:|--:|--:|--:|--:|--:|\n");
  } else {
    std::printf("%-24s %-4s %9s %9s %14s %14s %8s %9s %10s\n", "face", "file", "corners", "triangles", "area",
                "own area", "ratio", "outside", "load-ms");
  }
  for (const std::string& shape : shapes) {
    const std::vector<TMaker> makers = Select(shape);
    if (makers.empty()) std::fprintf(stderr, "no shape %s\n", shape.c_str());
    for (const TMaker& maker : makers) {
      const TFace face = maker.Make();
      if (table) {
        TableRow(folder, face, static_cast<std::size_t>(gluCorners), static_cast<std::size_t>(assimpCorners),
                 static_cast<int>(runs), loaded);
        continue;
      }
      // GLU's tessellator is timed on faces up to gluCorners corners (it is slow on combs lying
      // across its sweep).
      double gluMs = -1;
      const double own = face.Simple ? std::fabs(ShapeArea2(face.Flat)) / 2 : WoundArea(face.Corners, &gluMs);
      if (face.Simple && face.Corners.size() <= static_cast<std::size_t>(gluCorners)) WoundArea(face.Corners, &gluMs);
      for (const bool obj : {true, false}) {
        const std::string path = (folder / (face.Name + (obj ? ".obj" : ".smf"))).string();
        WriteFace(path, face, obj);
        const TMeasure m = LoadAndMeasure(path, face);
        if (!m.Ok) {
          std::printf("%-24s %-4s failed\n", face.Name.c_str(), obj ? "obj" : "smf");
          continue;
        }
        loaded[face.Name + (obj ? ".obj" : ".smf")] = {m.Ms, face.Plane, face.Corners.size(), face.Simple};
        std::printf("%-24s %-4s %9zu %9zu %14.2f %14.2f %8.4f %9zu %10.1f", face.Name.c_str(), obj ? "obj" : "smf",
                    face.Corners.size(), m.Triangles, m.Area, own, m.Area / own, m.Outside, m.Ms);
        if (obj && gluMs >= 0) std::printf("  glu-ms %.1f", gluMs);
#ifdef RV_WITH_ASSIMP
        if (obj && face.Corners.size() <= static_cast<std::size_t>(assimpCorners)) {
          const double area = AssimpArea(path);
          std::printf("  assimp %.2f (%.4f)", area, area / own);
        }
#endif
        std::printf("\n");
        std::fflush(stdout);
      }
    }
  }
  PrintLoadRatios(loaded);
  ShutdownModules();
  return 0;
}
