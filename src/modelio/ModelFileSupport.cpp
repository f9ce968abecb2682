#include "modelio/ModelFileSupport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/SysUtils.h"

bool TryModelNumber(std::string_view s, double& aValue) {
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s[0] == '-') return false;
  }
  if (s.empty()) return false;
  for (char c : s)
    if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != 'e' && c != 'E') return false;  // inf, nan
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), aValue, std::chars_format::general);
  return ec == std::errc() && ptr == s.data() + s.size() && std::fabs(aValue) <= std::numeric_limits<float>::max();
}

bool TryModelValue(std::string_view s, float& aValue) {
  double v = 0;
  if (TryModelNumber(s, v)) {
    aValue = static_cast<float>(v);
    return true;
  }
  if (s.find_first_of("eE") == std::string_view::npos) return false;
  aValue = 1.0f;
  return true;
}

std::string ModelNameOf(const std::string& aFileName) { return ChangeFileExt(ExtractFileName(aFileName), ""); }

TGLMaterial OpaqueGrayMaterial() {
  TGLMaterial m = GrayMaterial;
  m.mtAlpha = 1;
  m.mtTexture = 0;
  m.mtTexture2 = 0;
  return m;
}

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
