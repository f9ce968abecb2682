// Every face of four corners or more of every OBJ file listed, cut by the polygon cutter alone: one line
// a face, "file face corners cut newell fan", the summed area in space of the cut's triangles, the face's
// own area by Newell's normal and that of the fan around its first corner.
//   bench_obj_face_areas <list of OBJ paths, one a line> [--min=N] > areas.txt
// File is the path's line number in the list (from 0), face the face's number in its file (from 0,
// every "f" line of three corners or more counted); faces below N corners (4 by default) are not
// written. Corners are read as float, as the reader keeps them; a face naming a missing corner is
// passed over. It uses only TPolygonCutter::Cut, so that bench/compare-cut-areas.sh builds it against
// the cutter of any commit.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "modelio/ModelPolygonTriangulate.h"

namespace {

double TriangleArea2(const T3dPoint& a, const T3dPoint& b, const T3dPoint& c) {
  const double ux = static_cast<double>(b.X) - a.X, uy = static_cast<double>(b.Y) - a.Y,
               uz = static_cast<double>(b.Z) - a.Z, vx = static_cast<double>(c.X) - a.X,
               vy = static_cast<double>(c.Y) - a.Y, vz = static_cast<double>(c.Z) - a.Z;
  return std::sqrt((uy * vz - uz * vy) * (uy * vz - uz * vy) + (uz * vx - ux * vz) * (uz * vx - ux * vz) +
                   (ux * vy - uy * vx) * (ux * vy - uy * vx));
}

double NewellArea(const std::vector<T3dPoint>& p) {
  double n[3] = {0, 0, 0};
  const std::size_t count = p.size();
  for (std::size_t i = 0; i < count; ++i) {
    const T3dPoint &a = p[i], &b = p[(i + 1) % count];
    const double ax = static_cast<double>(a.X) - p[0].X, ay = static_cast<double>(a.Y) - p[0].Y,
                 az = static_cast<double>(a.Z) - p[0].Z, bx = static_cast<double>(b.X) - p[0].X,
                 by = static_cast<double>(b.Y) - p[0].Y, bz = static_cast<double>(b.Z) - p[0].Z;
    n[0] += (ay - by) * (az + bz);
    n[1] += (az - bz) * (ax + bx);
    n[2] += (ax - bx) * (ay + by);
  }
  return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
}

// The corner a face's word names ("7", "7/2", "-1//3"), or -1.
long Corner(const char* aWord, std::size_t aVertices) {
  char* end = nullptr;
  const long k = std::strtol(aWord, &end, 10);
  if (end == aWord || k == 0) return -1;
  const long at = k > 0 ? k - 1 : static_cast<long>(aVertices) + k;
  return at >= 0 && static_cast<std::size_t>(at) < aVertices ? at : -1;
}

void CutFile(std::size_t aFile, const std::string& aPath, std::size_t aMin, TPolygonCutter& aCutter) {
  std::ifstream in(aPath, std::ios::binary);
  if (!in) return;
  std::vector<T3dPoint> vertices, face;
  std::vector<uint32_t> triangles;
  std::string line, joined;
  std::size_t faces = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line ending in a backslash goes on on the next.
    if (!line.empty() && line.back() == '\\') {
      line.pop_back();
      joined += line + " ";
      continue;
    }
    if (!joined.empty()) {
      line = joined + line;
      joined.clear();
    }
    const char* s = line.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    if (s[0] == 'v' && (s[1] == ' ' || s[1] == '\t')) {
      T3dPoint p{};
      char* end = nullptr;
      const char* at = s + 2;
      p.X = std::strtof(at, &end);
      at = end;
      p.Y = std::strtof(at, &end);
      at = end;
      p.Z = std::strtof(at, &end);
      p.W = 1;
      vertices.push_back(p);
      continue;
    }
    if (!(s[0] == 'f' && (s[1] == ' ' || s[1] == '\t'))) continue;
    face.clear();
    bool whole = true;
    for (const char* at = s + 2; *at != 0;) {
      while (*at == ' ' || *at == '\t') ++at;
      if (*at == 0) break;
      const long k = Corner(at, vertices.size());
      if (k < 0) whole = false;
      if (k >= 0) face.push_back(vertices[static_cast<std::size_t>(k)]);
      while (*at != 0 && *at != ' ' && *at != '\t') ++at;
    }
    if (face.size() < 3) continue;
    const std::size_t number = faces++;
    if (!whole || face.size() < aMin) continue;
    bool finite = true;
    for (const T3dPoint& p : face) finite = finite && std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
    if (!finite) continue;
    const std::size_t n = face.size();
    triangles.assign(3 * (n - 2), 0);
    aCutter.Cut(triangles.data(), face.data(), n, TQuadForm::kHalves);
    double cut = 0, fan = 0;
    for (std::size_t t = 0; t < triangles.size(); t += 3)
      cut += TriangleArea2(face[triangles[t]], face[triangles[t + 1]], face[triangles[t + 2]]);
    for (std::size_t i = 1; i + 1 < n; ++i) fan += TriangleArea2(face[0], face[i], face[i + 1]);
    std::printf("%zu %zu %zu %.17g %.17g %.17g\n", aFile, number, n, cut / 2, NewellArea(face), fan / 2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <list of OBJ paths> [--min=N]\n", argv[0]);
    return 2;
  }
  std::size_t min = 4;
  for (int i = 2; i < argc; ++i)
    if (std::strncmp(argv[i], "--min=", 6) == 0) min = std::strtoul(argv[i] + 6, nullptr, 10);
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  TPolygonCutter cutter;
  std::string path;
  for (std::size_t file = 0; std::getline(list, path); ++file)
    if (!path.empty()) CutFile(file, path, min, cutter);
  return 0;
}
