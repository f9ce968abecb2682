#pragma once

// What Debian's `assimp info` command reports about a model file: the tests compare our readers
// against it and check that it reads what our writers wrote.

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

struct TBox {
  float Min[3], Max[3];
};

struct TAssimpInfo {
  uint32_t Meshes = 0;
  uint32_t Materials = 0;
  uint32_t Vertices = 0;
  uint32_t Faces = 0;
  TBox Box{};
  std::vector<std::string> MaterialNames;  // as listed under "Named Materials:"
};

inline constexpr const char* kAssimpTool = "/usr/bin/assimp";

inline TAssimpInfo ParseAssimpInfo(const std::string& aText) {
  TAssimpInfo info;
  std::istringstream in(aText);
  std::string line;
  bool inMaterials = false;
  auto count = [&line](const char* aKey, uint32_t& aDst) {
    const std::string key = aKey;
    unsigned long v = 0;  // the mesh table's heading starts like a count: take numbers only
    if (line.rfind(key, 0) == 0 && std::sscanf(line.c_str() + key.size(), " %lu", &v) == 1)
      aDst = static_cast<uint32_t>(v);
  };
  while (std::getline(in, line)) {
    count("Meshes:", info.Meshes);
    count("Materials:", info.Materials);
    count("Vertices:", info.Vertices);
    count("Faces:", info.Faces);
    float* dst = line.rfind("Minimum point", 0) == 0   ? info.Box.Min
                 : line.rfind("Maximum point", 0) == 0 ? info.Box.Max
                                                       : nullptr;
    if (dst != nullptr) std::sscanf(line.c_str() + line.find('('), "(%f %f %f)", &dst[0], &dst[1], &dst[2]);
    if (line.rfind("Named Materials:", 0) == 0) {
      inMaterials = true;
    } else if (inMaterials && !line.empty() && line[0] != ' ') {
      inMaterials = false;
    } else if (inMaterials && line.rfind("    '", 0) == 0) {
      const std::size_t end = line.find('\'', 5);
      if (end != std::string::npos) info.MaterialNames.push_back(line.substr(5, end - 5));
    }
  }
  return info;
}

// Runs `assimp info` on a file and returns what it printed (empty when it could not run).
inline std::string RunAssimpInfo(const std::string& aFileName) {
  std::string report;
  if (FILE* p = popen((std::string(kAssimpTool) + " info '" + aFileName + "' 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) report.append(buf, n);
    pclose(p);
  }
  return report;
}
