// The MTL reader: the materials of the files an OBJ file names.
// Tests: tests/modelio/OpglModelLoadObjMaterialTest.cpp
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_set>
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

// The bytes of aChar, a character below U+0080 or the mark U+FEFF, in aEncoding.
std::string Encoded(char32_t aChar, TTextEncoding aEncoding) {
  const auto byte = [&](int aShift) { return static_cast<char>((aChar >> aShift) & 0xFF); };
  switch (aEncoding) {
    case TTextEncoding::kUtf16LE: return {byte(0), byte(8)};
    case TTextEncoding::kUtf16BE: return {byte(8), byte(0)};
    case TTextEncoding::kUtf32LE: return {byte(0), byte(8), byte(16), byte(24)};
    case TTextEncoding::kUtf32BE: return {byte(24), byte(16), byte(8), byte(0)};
    default: return aChar == 0xFEFF ? std::string("\xEF\xBB\xBF") : std::string(1, byte(0));
  }
}

// Whether the fault that stopped the read of aPath ends the material read before it whole: it starts a
// line, and past it, its like and blank lines, the file ends or a "newmtl" line comes, as where a
// second file was joined to the first or a NUL pads the file's end. The file is looked at again, as the
// lines read hold nothing of what lies past the fault.
bool FaultEndsAMaterial(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  std::size_t mark = 0;
  const TTextEncoding encoding = TextEncodingAt(in, mark);
  // The same checks as the read's, so that the same fault is found.
  TTextDecoder decoder(encoding, mark);
  std::vector<char> block(std::size_t{1} << 20);
  std::string decoded;
  for (;;) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const string_view got(block.data(), static_cast<std::size_t>(in.gcount()));
    const bool last = got.size() < block.size();
    decoded.clear();
    if (!(decoder.Wide() ? decoder.Decode(got, decoded, last) : decoder.Check(got, last))) break;
    if (last) return false;
  }
  const uint64_t at = decoder.FaultOffset();
  if (at < mark) return false;
  const std::size_t unit = Encoded('\n', encoding).size();
  const std::size_t back = at > mark ? unit : 0;
  in.clear();
  in.seekg(static_cast<std::streamoff>(at - back));
  constexpr std::size_t kLook = 4096;
  std::string window(back + kLook, '\0');
  in.read(window.data(), static_cast<std::streamsize>(window.size()));
  window.resize(static_cast<std::size_t>(in.gcount()));
  const bool fileEnds = window.size() < back + kLook;
  string_view rest(window);
  // A fault inside a line costs that line, whatever follows.
  if (back > 0) {
    const string_view before = rest.substr(0, back);
    if (before != Encoded('\n', encoding) && before != Encoded('\r', encoding)) return false;
    rest.remove_prefix(back);
  }
  const std::string nul = Encoded(0, encoding), bom = Encoded(0xFEFF, encoding);
  while (!rest.empty()) {
    // Past the NULs and marks there; any other fault (a character the encoding does not have, one cut
    // at the end) leaves no word to read.
    if (rest.starts_with(nul)) {
      rest.remove_prefix(nul.size());
      continue;
    }
    if (rest.starts_with(bom)) {
      rest.remove_prefix(bom.size());
      continue;
    }
    // The text up to the next fault, line by line: blank lines are passed, the first other line decides.
    TTextDecoder next(encoding);
    std::string text;
    const bool whole = decoder.Wide() ? next.Decode(rest, text, fileEnds) : next.Check(rest, fileEnds);
    if (!decoder.Wide())
      text.assign(rest.substr(0, whole ? rest.size() : static_cast<std::size_t>(next.FaultOffset())));
    for (std::size_t from = 0; from < text.size();) {
      const std::size_t end = std::min(text.size(), text.find_first_of("\r\n", from));
      TCursor c(string_view(text).substr(from, end - from));
      if (!c.AtEnd()) {
        // A line cut by the window's end is not known to be whole.
        if (end == text.size() && !fileEnds && whole) return false;
        bool glued = false;
        const string_view key = KeywordOf(c.Word(), glued);
        return !glued && SameWord(key, "newmtl");
      }
      from = end + 1;
    }
    // All blank up to the window's end: the material is whole where the file ends there.
    if (whole) return fileEnds;
    if (next.FaultOffset() == 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(next.FaultOffset()));
  }
  return fileEnds;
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
  std::unordered_set<std::string> missing;  // the names in losses.MissingPictures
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
    } catch (const EObjCorrupt& e) {
      std::string said =
          std::string(e.what()) + ": nothing was read from line " + std::to_string(lines.NextLine()) + " on";
      // The material being read may have lines after the fault: it stays only when the fault starts the
      // next one. One that a damaged "newmtl" left out is not in the list: the one before it is whole.
      if (!leaving && !(named && FaultEndsAMaterial(aPath))) {
        const std::string name = aMaterials.back().mtName.str();
        aMaterials.pop_back();
        if (aPending != nullptr)
          std::erase_if(*aPending, [&](const TPendingTexture& t) { return t.Material >= aMaterials.size(); });
        if (named) said += ", and the material \"" + name + "\" it cuts short was left out";
      }
      throw EObjCorrupt(said);
    }
  };
  while (next()) {
    line = lines.Line();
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
          // Often a path of the author's machine, or a picture not shipped: said after the read, each
          // picture once, however many materials name it.
          aMaterials[at].mtTexture = 0;
          if (losses.MissingPictures.empty()) losses.FirstMissingLine = line;
          if (missing.emplace(name).second) losses.MissingPictures.emplace_back(name);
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
