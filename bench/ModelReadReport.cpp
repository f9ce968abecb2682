// Reads every model file a list names (one path a line) through the model file front door and prints a
// line each, so that two builds can be compared file by file:
//   path<TAB>opened|refused<TAB>triangles<TAB>area<TAB>materials<TAB>the reason or the note ("" for none)
// The area is the sum of the triangles' areas, in double. Usage: bench_model_read_report <list file>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "math2d/FoundationModules.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/SceneModules.h"
#include "platform/Modules.h"
#include "rasterfx/RasterModules.h"

namespace {

double Area(const T3DModel& m) {
  double sum = 0;
  for (const TTriangle& f : m.Faces) {
    const T3dPoint& a = m.Vertices[f.V1];
    const T3dPoint& b = m.Vertices[f.V2];
    const T3dPoint& c = m.Vertices[f.V3];
    const double u[3] = {double(b.X) - a.X, double(b.Y) - a.Y, double(b.Z) - a.Z};
    const double v[3] = {double(c.X) - a.X, double(c.Y) - a.Y, double(c.Z) - a.Z};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    sum += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  }
  return sum;
}

// Tabs and line ends of a note kept out of the columns.
std::string Flat(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <list of model files>\n", argv[0]);
    return 2;
  }
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  StartupModules();
  std::ifstream list(argv[1]);
  std::string path;
  while (std::getline(list, path)) {
    if (path.empty()) continue;
    T3dModels models;
    TGLMaterials materials;
    const bool ok = OpglModelLoader->LoadFromFile(path, models, materials);
    std::size_t triangles = 0;
    double area = 0;
    for (const T3DModel& m : models) {
      triangles += m.Faces.size();
      area += Area(m);
    }
    std::printf("%s\t%s\t%zu\t%.9g\t%zu\t%s\n", path.c_str(), ok ? "opened" : "refused", triangles, area,
                materials.size(), Flat(ok ? OpglModelLoader->LastWarning() : OpglModelLoader->LastError()).c_str());
    std::fflush(stdout);
  }
  ShutdownModules();
  return 0;
}
