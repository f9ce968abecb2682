#pragma once
// What the model readers share: model names and the plain material, finding the files a model file names (texture pictures, material
// libraries, skins) beside it, and walking the lines of a text held in memory.
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "scene/OpglMaterialManage.h"

// The name a model read from a file gets: the file's name without folder and extension.
std::string ModelNameOf(const std::string& aFileName);

// The plain material of a file that names none: opaque gray, no textures.
TGLMaterial OpaqueGrayMaterial();

// Files named by a model file, looked up beside it. Names written on other systems may use back
// slashes, absolute folders of the writer's machine or another letter case, so a name not found as it
// stands is looked up without regard to ASCII case, and then by its bare file name in the model's folder.
class TModelFileFinder {
 public:
  // aFolder: the model file's folder, with its trailing '/'.
  explicit TModelFileFinder(std::string aFolder) : FFolder(std::move(aFolder)) {}
  // The file's path, or "" when there is none.
  std::string Find(std::string aName);
  // Only the bare file name, in the model's folder (skins name folders of another machine).
  std::string FindBare(std::string aName);

 private:
  std::string InFolder(const std::string& aPath);
  std::string FFolder;
  // Folder listings by lower-cased file name, made once per folder.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> FListings;
};

// A whole text as a number of a text model file: optional sign, digits with '.', optional exponent.
// Names such as inf or nan are not numbers, nor is a value beyond the range of a float.
bool TryModelNumber(std::string_view s, double& aValue);
// The rule of the text model readers: a number, or 1.0 for a text holding the letter "e" (either case)
// that is not one; false for any other text that is not a number.
bool TryModelValue(std::string_view s, float& aValue);

// Calls aLine for every line of aData without its line end ("\n" or "\r\n").
template <class TLine>
void ForEachLine(const std::string& aData, TLine aLine) {
  const char* p = aData.data();
  const char* const end = p + aData.size();
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = nl == nullptr ? end : nl;
    std::string_view line(p, static_cast<std::size_t>(stop - p));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    aLine(line);
    p = nl == nullptr ? end : nl + 1;
  }
}
