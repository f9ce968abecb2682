#pragma once
// A made-up /proc and control-group tree for the readings of SystemQueries.h: files under a fresh folder.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/TestEnv.h"
#include "platform/SystemQueries.h"

// Writes each (relative path, text) under a fresh folder and returns the folder.
inline std::string MakeTree(const std::vector<std::pair<std::string, std::string>>& aFiles,
                            const std::string& aHint = "roots") {
  const std::string root = MakeTempDir(aHint);
  for (const auto& [path, text] : aFiles) {
    const std::filesystem::path file = std::filesystem::path(root) / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }
  return root;
}

// The roots of a tree whose proc/ and cgroup/ folders stand for /proc and /sys/fs/cgroup.
inline TSystemRoots RootsOf(const std::string& aRoot) {
  TSystemRoots roots;
  roots.Proc = aRoot + "/proc";
  roots.Cgroup = aRoot + "/cgroup";
  return roots;
}
