// The MTL reader: the materials of the files an OBJ file names.
// Tests: tests/modelio/OpglModelLoadObjMaterialTest.cpp
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modelio/ModelFileSupport.h"
#include "modelio/OpglModelLoadOBJAText.h"
#include "platform/SysUtils.h"
#include "scene/OpglTextureManage.h"

namespace objtext {

// Up to three colour numbers ("Ka r [g b]"; one number is a grey). False for a line without a number or
// with a word that is not one; "spectral" and "xyz" colours are not read (the colour stays).
bool ReadColour(TCursor& c, TGLColor& aColour) {
  const string_view r = c.Value(), g = c.Value(), b = c.Value();
  if (SameWord(r, "spectral") || SameWord(r, "xyz")) return true;
  float v[3];
  if (!ParseNumber(r, v[0])) return false;
  v[1] = v[2] = v[0];
  if (!g.empty() && !ParseNumber(g, v[1])) return false;
  if (!b.empty() && !ParseNumber(b, v[2])) return false;
  aColour = TGLColor{{v[0], v[1], v[2], 1}};
  return true;
}

// The picture name of a "map_Kd" line: options ("-o 0 0", "-clamp on", ...) come before it.
string_view MapFileName(TCursor c) {
  for (;;) {
    TCursor before = c;
    const string_view w = c.Word();
    if (w.size() < 2 || w[0] != '-' || IsDigit(w[1])) return before.Rest();
    int args = 1;
    if (SameWord(w, "-mm")) {
      args = 2;
    } else if (SameWord(w, "-o") || SameWord(w, "-s") || SameWord(w, "-t")) {
      // One to three numbers.
      for (int k = 0; k < 3; ++k) {
        TCursor next = c;
        float v;
        // A number beyond float's range is a number all the same: it is no picture name.
        if (ReadNumber(next.Word(), v) == TNumber::kNotANumber) break;
        c = next;
      }
      continue;
    }
    for (int k = 0; k < args; ++k) c.Word();
  }
}

bool ReadMtlFile(const std::string& aPath, TGLMaterials& aMaterials, std::vector<TPendingTexture>* aPending,
                 TMtlLosses* aLosses) {
  TFileLines lines;
  if (!lines.Open(aPath)) throw EObjCorrupt(lines.OpenFault());
  TModelFileFinder finder(ExtractFilePath(aPath));
  TMtlLosses own;
  // Counted as the lines come, so that a read failing part way still tells what it met before.
  TMtlLosses& losses = aLosses != nullptr ? *aLosses : own;
  losses = TMtlLosses();
  const auto tooMany = [&] {
    // Material lists are searched by name from end to end: a few lines must not make millions.
    if (aMaterials.size() >= kMaxMaterials) throw EObjCorrupt("with it there are more than 65536 materials");
  };
  tooMany();
  aMaterials.push_back(OpaqueGrayMaterial());
  bool named = false;
  // The lines after a damaged "newmtl" go into a material that is left out: in the one before it they
  // would change a material the file gave whole.
  TGLMaterial leftOut;
  bool leaving = false;
  TCursor c;
  uint64_t line = 0;
  const auto next = [&] {
    try {
      return lines.Next(c);
    } catch (const EObjCorrupt&) {
      // The material being read may have lines after the fault: only those read whole stay.
      aMaterials.pop_back();
      if (aPending != nullptr)
        std::erase_if(*aPending, [&](const TPendingTexture& t) { return t.Material >= aMaterials.size(); });
      throw;
    }
  };
  while (next()) {
    ++line;
    bool glued = false;
    const string_view key = KeywordOf(c.Word(), glued);
    TGLMaterial& m = leaving ? leftOut : aMaterials.back();
    bool ok = true;
    if (SameWord(key, "newmtl")) {
      leaving = glued;
      ok = !glued;
      if (!glued) {
        // A file's first "newmtl" names the material its earlier lines wrote into.
        if (named) {
          tooMany();
          aMaterials.push_back(OpaqueGrayMaterial());
        }
        named = true;
        aMaterials.back().mtName = c.Rest();
      }
    } else if (SameWord(key, "ka")) {
      ok = !glued && ReadColour(c, m.mtAmbient);
    } else if (SameWord(key, "kd")) {
      ok = !glued && ReadColour(c, m.mtDiffuse);
    } else if (SameWord(key, "ks")) {
      ok = !glued && ReadColour(c, m.mtSpecular);
    } else if (SameWord(key, "illum")) {
      float v;
      ok = !glued && ParseNumber(c.Value(), v);
      if (ok) m.mtEmission = TGLColor{{v / 100, v / 100, v / 100, 1}};
    } else if (SameWord(key, "ns")) {
      float v;
      ok = !glued && ParseNumber(c.Value(), v);
      if (ok) m.mtShinePercent = v / 128;
    } else if (SameWord(key, "map_kd")) {
      const string_view name = MapFileName(c);
      ok = !glued && !name.empty();
      if (ok && !leaving) {
        const std::string path = finder.Find(std::string(name));
        const std::size_t at = aMaterials.size() - 1;
        if (path.empty()) {
          // Often a path of the author's machine, or a picture not shipped: said after the read.
          aMaterials[at].mtTexture = 0;
          if (losses.MissingPictures++ == 0) {
            losses.FirstMissingLine = line;
            losses.FirstMissing = name;
          }
        } else if (aPending != nullptr) {
          aPending->push_back({at, path});
        } else if (OpglTextureManager != nullptr) {
          OpglTextureManager->Add(path, aMaterials[at].mtTexture);
        }
      }
    }
    if (!ok && losses.Lines++ == 0) losses.FirstLine = line;
  }
  return losses.Lines == 0;
}

}  // namespace objtext
