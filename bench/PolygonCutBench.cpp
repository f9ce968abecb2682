// Faces of many shapes and sizes written as OBJ and SMF files, each in the three axis planes and in a
// tilted one, and read back through the model file front door: per file, the time to load it, the
// triangles' summed area against the face's own, and how many triangles lie outside the face. Where
// libassimp is, the same file's triangles from assimp's triangulation are summed beside ours.
//   bench_polygon_cut <folder> [--glu=N] [shape ...]
// The files are written into <folder> (made when missing) and left there. Shapes, all by default:
// crescent-998 spiral-10000 comb-100000 comb-1000000 square-1000000 u-far twisted-u rail ring.
// A simple face's own area is its area; that of one that crosses or folds over itself, the area of the
// points it winds round (non-zero winding) seen along its normal, from GLU's tessellator, which adds the
// points where edges cross. Outside means a triangle's middle, seen the same way, is wound round by none
// of the face. With --glu=N, GLU's tessellation of each face of up to N corners is timed too.
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "math2d/FoundationModules.h"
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

struct TV3 {
  double X, Y, Z;
};
TV3 Sub(const TV3& a, const TV3& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
TV3 Cross(const TV3& a, const TV3& b) { return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X}; }
double Length(const TV3& a) { return std::sqrt(a.X * a.X + a.Y * a.Y + a.Z * a.Z); }
double TriangleArea(const TV3& a, const TV3& b, const TV3& c) { return Length(Cross(Sub(b, a), Sub(c, a))) / 2; }

// A face: its corners in space, and a test of whether a point of its plane (in the shape's own 2D
// coordinates, corner k at Flat[k]) is inside it.
struct TFace {
  std::string Name;
  std::vector<TV3> Corners;
  TShape Flat;
  std::function<bool(const TP2&)> Inside;  // empty: by winding over Flat
  bool Simple = true;                      // flat and simple: its area is Flat's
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

TMeasure LoadAndMeasure(const std::string& aPath, const TFace& aFace) {
  TMeasure m;
  T3dModels models;
  TGLMaterials materials;
  const auto start = std::chrono::steady_clock::now();
  m.Ok = OpglModelLoader->LoadFromFile(aPath, models, materials);
  m.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!m.Ok || models.size() != 1) return m;
  const T3DModel& model = models[0];
  // The model keeps the file's numbering (every vertex is used): vertex k is corner k.
  for (const TTriangle& t : model.Faces) {
    const uint32_t k[3] = {t.V1, t.V2, t.V3};
    std::array<TV3, 3> p;
    for (int i = 0; i < 3; ++i) {
      const T3dPoint& q = model.Vertices[k[i]];
      p[static_cast<std::size_t>(i)] = {q.X, q.Y, q.Z};
    }
    m.Area += TriangleArea(p[0], p[1], p[2]);
    const TP2 &a = aFace.Flat[k[0]], &b = aFace.Flat[k[1]], &c = aFace.Flat[k[2]];
    const TP2 mid{(a.X + b.X + c.X) / 3, (a.Y + b.Y + c.Y) / 3};
    const double twice = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
    // A triangle without area covers nothing.
    if (std::fabs(twice) > 1e-12 && !(aFace.Inside ? aFace.Inside(mid) : Winding(aFace.Flat, mid) != 0)) ++m.Outside;
  }
  m.Triangles = model.Faces.size();
  return m;
}

#ifdef RV_WITH_ASSIMP
double AssimpArea(const std::string& aPath) {
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(aPath, aiProcess_Triangulate);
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

TFace Planar(const std::string& aName, const TShape& aShape, TPlane aPlane, TP2 aAt = {0, 0},
             std::function<bool(const TP2&)> aInside = {}) {
  TFace f{aName, {}, aShape, std::move(aInside)};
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

// Turning a 3D face into its rows: one, as it stands.
std::vector<TFace> Solid(const std::string& aName, const std::vector<TV3>& aCorners) {
  return {TFace{aName, aCorners, SeenAlongNormal(aCorners), {}, false}};
}

std::vector<TFace> FacesOf(const std::string& aShape) {
  std::vector<TFace> faces;
  auto planes = [&](const std::string& aName, const TShape& s, std::function<bool(const TP2&)> inside = {}) {
    for (int p = 0; p < 4; ++p)
      faces.push_back(Planar(aName + "-" + kPlaneNames[p], s, static_cast<TPlane>(p), {0, 0}, inside));
  };
  if (aShape == "crescent-998") planes(aShape, Crescent(998));
  if (aShape == "spiral-10000") planes(aShape, SpiralStrip(10000));
  if (aShape == "comb-100000") planes(aShape, Comb(25000), [](const TP2& p) { return InsideComb(25000, 3, p); });
  if (aShape == "comb-1000000") planes(aShape, Comb(250000), [](const TP2& p) { return InsideComb(250000, 3, p); });
  if (aShape == "square-1000000")
    planes(aShape, ManyCornerSquare(1000000),
           [](const TP2& p) { return p.X > 0 && p.Y > 0 && p.X < 250000 && p.Y < 250000; });
  if (aShape == "u-far")
    for (int p = 0; p < 3; ++p)
      faces.push_back(Planar(aShape + "-" + kPlaneNames[p], BigU(), static_cast<TPlane>(p), {500000, 5000000}));
  if (aShape == "twisted-u") faces = Solid(aShape, TwistedU());
  if (aShape == "rail") faces = Solid(aShape, RailProfile());
  if (aShape == "ring") {
    planes(aShape, CrossingRing(32));
    for (TFace& f : faces) f.Simple = false;
  }
  return faces;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [shape ...]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  std::vector<std::string> shapes;
  std::size_t gluCorners = 0;
  for (int i = 2; i < argc; ++i)
    if (std::strncmp(argv[i], "--glu=", 6) == 0)
      gluCorners = std::strtoul(argv[i] + 6, nullptr, 10);
    else
      shapes.push_back(argv[i]);
  if (shapes.empty())
    shapes = {"crescent-998", "spiral-10000", "comb-100000", "comb-1000000", "square-1000000",
              "u-far",        "twisted-u",    "rail",        "ring"};
  ConfigureProcessHeap();
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  StartupModules();
  std::printf("%-24s %-4s %9s %9s %14s %14s %8s %9s %10s\n", "face", "file", "corners", "triangles", "area", "own area",
              "ratio", "outside", "load-ms");
  for (const std::string& shape : shapes) {
    const std::vector<TFace> faces = FacesOf(shape);
    if (faces.empty()) std::fprintf(stderr, "no shape %s\n", shape.c_str());
    for (const TFace& face : faces) {
      // GLU's tessellator is timed on faces up to gluCorners corners (it is slow on combs lying
      // across its sweep).
      double gluMs = -1;
      const double own = face.Simple ? std::fabs(ShapeArea2(face.Flat)) / 2 : WoundArea(face.Corners, &gluMs);
      if (face.Simple && face.Corners.size() <= gluCorners) WoundArea(face.Corners, &gluMs);
      for (const bool obj : {true, false}) {
        const std::string path = (folder / (face.Name + (obj ? ".obj" : ".smf"))).string();
        WriteFace(path, face, obj);
        const TMeasure m = LoadAndMeasure(path, face);
        if (!m.Ok) {
          std::printf("%-24s %-4s failed\n", face.Name.c_str(), obj ? "obj" : "smf");
          continue;
        }
        std::printf("%-24s %-4s %9zu %9zu %14.2f %14.2f %8.4f %9zu %10.1f", face.Name.c_str(), obj ? "obj" : "smf",
                    face.Corners.size(), m.Triangles, m.Area, own, m.Area / own, m.Outside, m.Ms);
        if (obj && gluMs >= 0) std::printf("  glu-ms %.1f", gluMs);
#ifdef RV_WITH_ASSIMP
        if (obj && face.Corners.size() < 1000)
          std::printf("  assimp %.2f (%.4f)", AssimpArea(path), AssimpArea(path) / own);
#endif
        std::printf("\n");
        std::fflush(stdout);
      }
    }
  }
  ShutdownModules();
  return 0;
}
