// Tests: tests/modelio/MaterialLibraryFileTest.cpp tests/gui/MaterialSetDlgTest.cpp
#include "modelio/MaterialLibraryFile.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>
#include <vector>

#include "modelio/OpglModelLoad3DS.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace {

// The materials of the section in index order. Walks the keys present rather than the stated count, so
// a hostile "MaterialNum" costs nothing. False when a record is damaged.
bool ReadMaterialSection(TIniFile& aIni, TGLMaterials& aMaterials) {
  const int32_t count = aIni.ReadInteger(kMaterialLibrarySection, "MaterialNum", 0);
  // A missing or non-positive count is an empty library, not a failure.
  if (count <= 0) return true;
  TStringList values;
  aIni.ReadSectionValues(kMaterialLibrarySection, values);
  std::vector<std::pair<int32_t, std::string>> records;
  for (int32_t k = 0; k < values.Count(); ++k) {
    int32_t index = 0;
    // This also drops the "MaterialNum" key itself, whose fourth character is not a digit.
    if (!MaterialLibraryKeyIndex(values.Names(k), index) || index >= count) continue;
    std::string value = values.ValueFromIndex(k);
    if (!value.empty()) records.emplace_back(index, std::move(value));
  }
  // Sorts by number, so Mat10 follows Mat2 whatever their order in the file. Records of equal
  // index keep their order.
  std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  aMaterials.reserve(aMaterials.size() + records.size());
  for (const auto& record : records) {
    TGLMaterial m{};
    // Records before the damaged one are already in aMaterials, so the caller has to pass a list
    // it can discard.
    if (!HexRecordToMaterial(record.second, m)) return false;
    aMaterials.push_back(m);
  }
  return true;
}

}  // namespace

bool MaterialLibraryKeyIndex(const std::string& aKey, int32_t& aIndex) {
  // "Mat" and one to ten digits, as many as INT32_MAX has. Ten digits cannot overflow the 64-bit
  // value below.
  if (aKey.size() < 4 || aKey.size() > 13) return false;
  for (int i = 0; i < 3; ++i)
    if (std::tolower(static_cast<unsigned char>(aKey[static_cast<std::size_t>(i)])) != "mat"[i]) return false;
  // "Mat0" is accepted but "Mat01" is not, so an index has just one spelling of its digits.
  if (aKey[3] == '0' && aKey.size() > 4) return false;
  int64_t value = 0;
  for (std::size_t i = 3; i < aKey.size(); ++i) {
    if (aKey[i] < '0' || aKey[i] > '9') return false;
    value = value * 10 + (aKey[i] - '0');
  }
  // Mat2147483648 stops here, before the cast. aIndex is written only on success.
  if (value > INT32_MAX) return false;
  aIndex = static_cast<int32_t>(value);
  return true;
}

bool ReadMaterialLibrary(const std::string& aFileName, TGLMaterials& aMaterials, bool aAppend) {
  if (!FileExists(aFileName)) return false;
  // Filled apart from aMaterials, which is cleared or extended only once the whole section has
  // been read.
  TGLMaterials read;
  try {
    TIniFile ini(aFileName);
    if (!ReadMaterialSection(ini, read)) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (!aAppend) aMaterials.clear();
  aMaterials.insert(aMaterials.end(), read.begin(), read.end());
  return true;
}

std::string MaterialLibraryText(const TGLMaterials& aMaterials) {
  std::string text = std::string("[") + kMaterialLibrarySection + "]\n";
  text += Format("MaterialNum=%d\n", {static_cast<int>(aMaterials.size())});
  // Indices run from 0 without gaps, so each stays below the "MaterialNum" written above and none
  // is skipped on reading.
  for (std::size_t i = 0; i < aMaterials.size(); ++i)
    text += Format("Mat%d=", {static_cast<int>(i)}) + MaterialToHexRecord(aMaterials[i]) + "\n";
  return text;
}
