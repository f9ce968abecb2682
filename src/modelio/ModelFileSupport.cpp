#include "modelio/ModelFileSupport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "platform/Errors.h"
#include "platform/Parallel.h"
#include "platform/SysUtils.h"
#include "scene/OpglTextureManage.h"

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

std::string CutName(const std::string& s, std::size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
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

// ---- picture names of a save ----

namespace {

// Blanks, control characters and what other systems reserve in file names ('#' starts a comment in
// material files, '~' marks a cut name) are replaced; UTF-8 sequences stay.
bool KeptInName(unsigned char c) { return c > ' ' && c != 0x7F && std::strchr("\\/:*?\"<>|#~", c) == nullptr; }

std::string SafePart(const std::string& aText, char aReplacement, bool aMaterial) {
  std::string s = aText;
  for (char& c : s)
    if (!KeptInName(static_cast<unsigned char>(c)) || (aMaterial && c == '_')) c = aReplacement;
  // A name's first part: a leading '-' reads as an option in material files, a leading '.' hides the file.
  if (!aMaterial && !s.empty() && (s[0] == '-' || s[0] == '.')) s[0] = aReplacement;
  return s;
}

// Four base-36 characters of a 32-bit FNV-1a hash.
std::string Hash4(const std::string& aText) {
  uint32_t h = 2166136261u;
  for (unsigned char c : aText) h = (h ^ c) * 16777619u;
  std::string s(4, '0');
  for (char& c : s) {
    c = "0123456789abcdefghijklmnopqrstuvwxyz"[h % 36];
    h /= 36;
  }
  return s;
}

}  // namespace

TPictureNamer::TPictureNamer(const std::string& aModelFile, std::string aExt, std::size_t aMaxBase)
    : FStem(ModelNameOf(aModelFile)), FExt(std::move(aExt)), FMaxBase(aMaxBase) {}

std::string TPictureNamer::NameOf(int32_t aTexture, const std::string& aMaterial, bool& aIsNew) {
  aIsNew = false;
  if (const auto it = FByTexture.find(aTexture); it != FByTexture.end()) return it->second;
  const std::string material = aMaterial.empty() ? std::string("Texture") : aMaterial;
  const std::string whole = SafePart(FStem, '_', false) + "_" + SafePart(material, '-', true);
  std::string name;
  for (int n = 1;; ++n) {
    const std::string base = n == 1 ? whole : whole + "-" + std::to_string(n);
    if (FMaxBase == 0 || base.size() <= FMaxBase) {
      name = base + FExt;
    } else {
      // The hash is of the names as given, so names made alike by the cut stay apart.
      name = CutName(base, FMaxBase - 5) + "~" + Hash4(FStem + '\0' + material + '\0' + std::to_string(n)) + FExt;
    }
    if (FTaken.insert(LowerCase(name)).second) break;
  }
  FByTexture.emplace(aTexture, name);
  aIsNew = true;
  return name;
}

void SaveTexturePicture(int32_t aTexture, const std::string& aPath) {
  if (OpglTextureManager == nullptr || !OpglTextureManager->SaveToFile(aTexture, aPath))
    throw EInOutError("Cannot write the texture picture " + aPath);
}

// ---- the reason a read failed, and what a read left out ----

namespace {
thread_local std::string gReadFailure;
thread_local std::string gSaveFailure;
thread_local std::string gReadWarning;
}  // namespace

void NoteReadFailure(const std::string& aReason) {
  if (gReadFailure.empty()) gReadFailure = aReason;
}

const std::string& ReadFailureNote() { return gReadFailure; }

void ClearReadFailureNote() { gReadFailure.clear(); }

void NoteSaveFailure(const std::string& aReason) {
  if (gSaveFailure.empty()) gSaveFailure = aReason;
}

const std::string& SaveFailureNote() { return gSaveFailure; }

void ClearSaveFailureNote() { gSaveFailure.clear(); }

void NoteReadWarning(const std::string& aWarning) {
  if (aWarning.empty()) return;
  gReadWarning += (gReadWarning.empty() ? "" : "; ") + aWarning;
}

const std::string& ReadWarningNote() { return gReadWarning; }

void ClearReadWarningNote() { gReadWarning.clear(); }

bool SizeHoldsHeader(const std::string& aPath, uint64_t aHeader, const std::string& aKind, uint64_t& aSize) {
  std::error_code ec;
  aSize = std::filesystem::file_size(aPath, ec);
  if (ec) {
    NoteReadFailure("it cannot be read");
    return false;
  }
  if (aSize < aHeader) {
    NoteReadFailure("it is not " + aKind + ": it has " + std::to_string(aSize) + " bytes, fewer than the " +
                    std::to_string(aHeader) + " of the header alone");
    return false;
  }
  return true;
}

void WriteItemsInOrder(TAtomicFileWriter& aOut, std::size_t aCount, std::size_t aGrain,
                       const std::function<void(std::size_t, std::size_t, std::string&)>& aFormat,
                       TSaveProgress* aProgress) {
  if (aCount == 0) return;
  aGrain = std::max<std::size_t>(aGrain, 1);
  const std::size_t parts = ParallelParts(aCount, aGrain);
  std::vector<std::string> texts(parts);
  for (std::size_t base = 0; base < aCount;) {
    const std::size_t n = std::min(aCount - base, parts * aGrain);
    for (std::string& t : texts) t.clear();
    ParallelFor(n, aGrain, [&](std::size_t aBegin, std::size_t aEnd, std::size_t aPart) {
      aFormat(base + aBegin, base + aEnd, texts[aPart]);
    });
    for (const std::string& t : texts) aOut.Write(t);
    base += n;
    if (aProgress != nullptr) aProgress->Progress.Report(aProgress->Done + base, aProgress->Total);
  }
  if (aProgress != nullptr) aProgress->Done += aCount;
}
