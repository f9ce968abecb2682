#include "modelio/ModelFileSupport.h"

#include <algorithm>
#include <filesystem>

#include "platform/SysUtils.h"

std::string TModelFileFinder::Find(std::string aName) {
  std::replace(aName.begin(), aName.end(), '\\', '/');
  if (aName.empty()) return {};
  if (aName[0] == '/') {
    if (const std::string p = InFolder(aName); !p.empty()) return p;
  } else if (const std::string p = InFolder(FFolder + aName); !p.empty()) {
    return p;
  }
  return FindBare(aName);
}

std::string TModelFileFinder::FindBare(std::string aName) {
  std::replace(aName.begin(), aName.end(), '\\', '/');
  const std::string bare = ExtractFileName(aName);
  if (bare.empty() || bare == "." || bare == "..") return {};
  return InFolder(FFolder + bare);
}

std::string TModelFileFinder::InFolder(const std::string& aPath) {
  if (FileExists(aPath)) return aPath;
  const std::filesystem::path wanted(aPath);
  const std::string folder = wanted.parent_path().string();
  auto [listing, isNew] = FListings.try_emplace(folder);
  if (isNew) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec))
        listing->second.try_emplace(LowerCase(it->path().filename().string()), it->path().string());
  }
  const auto found = listing->second.find(LowerCase(wanted.filename().string()));
  return found == listing->second.end() ? std::string() : found->second;
}
