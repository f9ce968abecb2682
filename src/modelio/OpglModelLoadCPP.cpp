// The reader of models written as C source.
#include "modelio/OpglModelLoadCPP.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTextScan.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglTextureManage.h"

TOpglModelLoadCpper* OpglModelLoadCpper = nullptr;

namespace {

using textscan::ForEachLine;
using textscan::IsBlank;
using textscan::ReadInteger;
using textscan::TCursor;

// Every fault of the file ends the read through this one exception; its message says what is wrong in
// words that follow "not Opened: ".
struct ECppSourceFault : EConvertError {
  explicit ECppSourceFault(const std::string& aWhat) : EConvertError(aWhat) {}
};

// A record takes a few bytes of the file but a whole material of the scene, whose duplicate names are
// then compared pairwise: no model needs more than this many.
constexpr size_t kMaxMaterials = 65536;

enum TCppArray : uint8_t {
  caNone,
  caMaterials,
  caTextureMaps,
  caFaces,
  caVertices,
  caNormals,
  caTextures,
  caMaterialRef
};

bool Contains(std::string_view s, std::string_view aPart) { return s.find(aPart) != std::string_view::npos; }
bool Contains(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

void LowerAscii(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

bool Blank(std::string_view s) { return TCursor(s).AtEnd(); }

// The characters of a number: digits, "+", "-", ".", and "e" where an exponent may stand.
bool IsNumberChar(char c, bool aWithE) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || (aWithE && c == 'e');
}

// Calls aRun(run) for the runs of aText in order, each a longest run of number characters or of other
// characters, until aRun returns false: blanks at both ends are left out, and when they stand before a
// number character the first run is empty, as the class of the first run is that of aText's first
// byte. A declaration, a material reference and the text after a texture name are read this way.
template <class TRun>
void ForEachRun(std::string_view aText, bool aWithE, TRun aRun) {
  if (aText.empty()) return;
  const bool firstIsNumber = IsNumberChar(aText.front(), aWithE);
  aText = TCursor(aText).Rest();
  if (aText.empty()) {
    aRun(std::string_view());  // a text of blanks is one run of other characters
    return;
  }
  if (IsNumberChar(aText.front(), aWithE) != firstIsNumber && !aRun(std::string_view())) return;
  size_t from = 0;
  for (size_t i = 1; i <= aText.size(); ++i)
    if (i == aText.size() || IsNumberChar(aText[i], aWithE) != IsNumberChar(aText[from], aWithE)) {
      if (!aRun(aText.substr(from, i - from))) return;
      from = i;
    }
}

// The first aCount runs of aText into aRuns; how many there are, up to aCount.
template <size_t N>
size_t FirstRuns(std::string_view aText, bool aWithE, std::string_view (&aRuns)[N]) {
  size_t n = 0;
  ForEachRun(aText, aWithE, [&](std::string_view aRun) {
    aRuns[n++] = aRun;
    return n < N;
  });
  return n;
}

// A value's text: blanks trimmed and a C literal's suffix ("f", "l", "u" in any mix, blanks before it
// too) taken off; empty for a text that is not number characters (the line being lower-cased) then such
// a suffix, as "nanf", "1.#inf" or "1.0f 2.0f".
std::string_view NumberText(std::string_view aText) {
  aText = TCursor(aText).Rest();
  while (!aText.empty() && (IsBlank(aText.back()) || aText.back() == 'f' || aText.back() == 'l' || aText.back() == 'u'))
    aText.remove_suffix(1);
  for (char c : aText)
    if (!IsNumberChar(c, true)) return {};
  return aText;
}

// A value of a vertex, normal, texture coordinate or colour: a number, or 1.0 for number characters
// with an "e" that are no number (the exporters' rule, said after the read).
TModelValue ReadValue(std::string_view aText, float& aValue) {
  const std::string_view t = NumberText(aText);
  return t.empty() ? TModelValue::kNoNumber : TryModelValue(t, aValue);
}

float StrictValue(std::string_view s) {
  double v = 0;
  const std::string_view t = NumberText(s);
  if (t.empty() || !TryModelNumber(t, v)) throw ECppSourceFault("a material's opacity or shine is not a number");
  return static_cast<float>(v);
}

// A count or index of the file: a decimal integer from 0 to 2^32 - 1.
uint32_t Cardinal(std::string_view s) {
  int64_t v = 0;
  if (!ReadInteger(s, v) || v < 0 || v > int64_t{std::numeric_limits<uint32_t>::max()})
    throw ECppSourceFault("a count or index is not a whole number from 0 to 4294967295");
  return static_cast<uint32_t>(v);
}

// The declared lengths of the arrays, from the "static" lines.
struct TDeclared {
  uint32_t Materials = 0, Vertices = 0, Normals = 0, TextureCoords = 0, Faces = 0;
};

// The number in the run after the first run holding "[" of a declaration line; false when there is
// none.
bool DeclaredLength(std::string_view aLine, uint32_t& aLength) {
  bool found = false, bracket = false;
  ForEachRun(aLine, true, [&](std::string_view aRun) {
    if (!bracket) {
      bracket = Contains(aRun, '[');
      return true;
    }
    int64_t v = 0;
    found = ReadInteger(aRun, v) && v >= 0 && v <= int64_t{std::numeric_limits<uint32_t>::max()};
    if (found) aLength = static_cast<uint32_t>(v);
    return false;
  });
  return found;
}

// A declaration whose length cannot be read leaves that count as it was.
TDeclared CountDeclared(const std::string& aData) {
  TDeclared d;
  std::string lower;
  ForEachLine(aData, [&](std::string_view aLine) {
    if (!Contains(aLine, "static")) return;
    lower.assign(aLine);
    LowerAscii(lower);
    const std::pair<const char*, uint32_t*> names[] = {{"materials", &d.Materials},
                                                       {"textures", &d.TextureCoords},
                                                       {"face_indicies", &d.Faces},
                                                       {"vertices", &d.Vertices},
                                                       {"normals", &d.Normals}};
    for (const auto& [name, count] : names)
      if (Contains(lower, name)) {
        uint32_t n = 0;
        if (DeclaredLength(aLine, n)) *count = n;
      }
  });
  return d;
}

// The array a declaration line opens; the last name found decides, none leaves aCurrent.
TCppArray DeclaredArray(const std::string& aLower, TCppArray aCurrent) {
  const std::pair<const char*, TCppArray> names[] = {{"materials", caMaterials},     {"texture_maps", caTextureMaps},
                                                     {"face_indicies", caFaces},     {"vertices", caVertices},
                                                     {"normals", caNormals},         {"textures", caTextures},
                                                     {"material_ref", caMaterialRef}};
  for (const auto& [name, array] : names)
    if (Contains(aLower, name)) aCurrent = array;
  return aCurrent;
}

// Calls aMark(c, text, braces) for each "{", "," and "}" of aLine with the text since the mark before
// it, and aMark('\n', text, 0) with the text after the last. A run of "{" (blanks between) is one mark,
// braces telling how many: a material record opens with two.
template <class TMark>
void ForEachMark(std::string_view aLine, TMark aMark) {
  size_t from = 0;
  for (size_t i = 0; i < aLine.size(); ++i) {
    const char c = aLine[i];
    if (c != '{' && c != ',' && c != '}') continue;
    const std::string_view text = aLine.substr(from, i - from);
    int braces = 0;
    if (c == '{') {
      for (; i < aLine.size() && (aLine[i] == '{' || IsBlank(aLine[i])); ++i) braces += aLine[i] == '{';
      --i;
    }
    aMark(c, text, braces);
    from = i + 1;
  }
  aMark('\n', aLine.substr(from), 0);
}

// Things of one kind a read changed, passed over or left out: told once, after the read, with the
// line of the first.
struct TLoss {
  uint64_t Count = 0, First = 0;
  void Add(uint64_t aLine) {
    if (Count++ == 0) First = aLine;
  }
};

// The state of one read: this file's model and materials only.
class TCppRead {
 public:
  TCppRead(const TDeclared& aDeclared, size_t aFileSize) : FDeclared(aDeclared) {
    // Declared lengths are the file's word: every element takes at least a few bytes, so the file's
    // size bounds what is reserved.
    const size_t cap = aFileSize / 4 + 1;
    Model.Vertices.reserve(std::min<size_t>(aDeclared.Vertices, cap));
    Model.Normals.reserve(std::min<size_t>(aDeclared.Normals, cap));
    Model.TextureCoords.reserve(std::min<size_t>(aDeclared.TextureCoords, cap));
    Model.Faces.reserve(std::min<size_t>(aDeclared.Faces, cap));
    FFaceLines.reserve(Model.Faces.capacity());
  }

  T3DModel Model;
  TGLMaterials Materials;
  struct TTextureLine {
    std::string Name;
    int64_t Number;
    size_t MaterialsBefore;  // a line reaches only the materials read before it
  };
  std::vector<TTextureLine> TextureLines;
  // What the read changed, passed over or left out.
  TLoss NoNumberVertices;  // a value that is no number, or fewer than three
  TLoss BeyondVertices;    // beyond the declared count: not read
  TLoss NoNumberNormals;   // a value that is no number, or fewer than three
  TLoss NoNumberTextures;  // a value that is no number, or fewer than two
  TLoss FacesLeftOut;      // faces that use one of those
  TLoss KeptColours;       // colour values that are no number: the material's own kept
  TLoss OnesForE;          // values read as 1.0 by the exporters' rule
  TLoss ExtraValues;       // values an element does not take: past its last, or without a comma

  void Line(std::string_view aLine, uint64_t aLineNumber) {
    FLineNumber = aLineNumber;
    if (Contains(aLine, ';')) {
      EndArray(caNone);
      return;
    }
    if (Contains(aLine, "static")) {
      FLine.assign(aLine);
      LowerAscii(FLine);
      EndArray(DeclaredArray(FLine, FCurrent));
      return;
    }
    switch (FCurrent) {
      case caNone: return;
      case caTextureMaps: TextureLine(aLine); return;
      case caMaterialRef: MaterialRefLine(aLine); return;
      default:
        FLine.assign(aLine);
        LowerAscii(FLine);  // "E" exponents read like "e"
        if (FCurrent == caMaterials)
          MaterialLine();
        else
          ElementLine();
        return;
    }
  }

  // After the last line: the checks that need the whole file, then the file's material references,
  // then the faces that use a vertex that was not read are left out.
  void Finish() {
    EndArray(caNone);
    if (Materials.empty()) {
      // A file without materials gets a visible one.
      Materials.emplace_back();
      OpglMaterialManager->InitialGLMaterial(Materials.back());
    }
    const size_t nv = Model.Vertices.size(), nn = Model.Normals.size(), nt = Model.TextureCoords.size();
    if (Model.Faces.empty()) throw ECppSourceFault("no faces were found in it");
    if (nv == 0) throw ECppSourceFault("no vertices were found in it");
    const auto beyond = [](const char* aKind, size_t aHeld, const char* aKinds) {
      return ECppSourceFault(std::string("a face names a ") + aKind + " the file does not hold (it holds " +
                             Counted(aHeld, aKind, aKinds) + ")");
    };
    for (TTriangle& f : Model.Faces)
      for (int k = 0; k < 3; ++k) {
        if (f.VertexIDs[k] >= nv) throw beyond("vertex", nv, "vertices");
        // Indices into an array the file does not have name nothing; any other must lie inside it.
        if (nn == 0)
          f.NormalIDs[k] = 0;
        else if (f.NormalIDs[k] >= nn)
          throw beyond("normal", nn, "normals");
        if (nt == 0)
          f.TextureIDs[k] = 0;
        else if (f.TextureIDs[k] >= nt)
          throw beyond("texture coordinate", nt, "texture coordinates");
      }
    for (const TRef& r : FRefs) {
      if (r.Material >= Materials.size())
        throw ECppSourceFault("a material reference names a material the file does not hold");
      const size_t to = std::min<size_t>(r.First + r.Count, Model.Faces.size());
      for (size_t f = r.First; f < to; ++f) Model.Faces[f].MatID = static_cast<int32_t>(r.Material);
    }
    LeaveOutFaces();
    Model.VerticeNum = static_cast<uint32_t>(Model.Vertices.size());
    Model.NormalNum = static_cast<uint32_t>(nn);
    Model.TextureCoordNum = static_cast<uint32_t>(nt);
    Model.FaceNum = static_cast<uint32_t>(Model.Faces.size());
  }

 private:
  struct TRef {
    uint64_t First, Count;
    uint32_t Material;
  };
  const TDeclared FDeclared;
  TCppArray FCurrent = caNone;
  std::string FLine;  // the line lower-cased
  uint64_t FLineNumber = 0;
  std::vector<TRef> FRefs;
  uint64_t FNextRefFace = 0;
  std::vector<uint64_t> FFaceLines;        // the line of each face
  std::vector<uint32_t> FDamagedVertices;  // rising
  std::vector<uint32_t> FDamagedNormals, FDamagedTextures;
  // The open element of the current element array: the index of its value under way, which values it
  // holds (a bit each), whether a value is due (after "{" or ","), where it began, and whether it is
  // damaged.
  bool FElementOpen = false;
  int32_t FValueIndex = 0;
  uint32_t FHeld = 0;
  bool FValueDue = false;
  uint64_t FElementLine = 0;
  bool FElementDamaged = false;
  // The material records: the colour array being read (0 ambient .. 3 emission) and whether it is
  // open, then the record's fields after the emission (0 opacity, 1 shine, 2 its own texture field,
  // which is not read): whether they are under way, the field due and which were read.
  int32_t FColourArray = -1;
  bool FColourOpen = false;
  bool FTailOpen = false;
  int32_t FTailField = -1;
  uint32_t FTailHeld = 0;

  // An element or colour array left open does not reach into the next array.
  void EndArray(TCppArray aNext) {
    if (FElementOpen) CloseElement();
    if (FTailOpen) EndTail();
    FCurrent = aNext;
    FColourOpen = false;
    FValueDue = false;
  }

  void OpenElement() {
    if (FElementOpen) CloseElement();
    switch (FCurrent) {
      case caFaces:
        if (Model.Faces.size() >= FDeclared.Faces) throw ECppSourceFault("it holds more faces than it declares");
        Model.Faces.push_back(TTriangle{});
        FFaceLines.push_back(FLineNumber);
        break;
      case caVertices:
        if (Model.Vertices.size() >= std::numeric_limits<uint32_t>::max())
          throw ECppSourceFault("it holds more vertices than 32-bit numbers can count");
        Model.Vertices.push_back(T3dPoint{{{0, 0, 0, 1}}});
        break;
      case caNormals:
        if (Model.Normals.size() >= FDeclared.Normals) throw ECppSourceFault("it holds more normals than it declares");
        Model.Normals.push_back(T3dPoint{{{0, 0, 0, 0}}});
        break;
      default:
        if (Model.TextureCoords.size() >= FDeclared.TextureCoords)
          throw ECppSourceFault("it holds more texture coordinates than it declares");
        Model.TextureCoords.push_back(TTextureST{{{0, 0}}});
        break;
    }
    FElementOpen = true;
    FValueIndex = 0;
    FHeld = 0;
    FValueDue = true;
    FElementLine = FLineNumber;
    FElementDamaged = false;
    // Beyond its declared count a vertex is not read: its faces are left out.
    if (FCurrent == caVertices && Model.Vertices.size() > FDeclared.Vertices) DamageVertex(BeyondVertices);
  }

  void DamageVertex(TLoss& aKind) {
    if (FElementDamaged) return;
    FElementDamaged = true;
    FDamagedVertices.push_back(static_cast<uint32_t>(Model.Vertices.size() - 1));
    aKind.Add(FElementLine);
  }

  // A normal or texture coordinate keeps its index, as a vertex does: only the faces that use it go.
  void DamageElement() {
    if (FCurrent == caVertices) return DamageVertex(NoNumberVertices);
    if (FElementDamaged) return;
    FElementDamaged = true;
    if (FCurrent == caNormals) {
      FDamagedNormals.push_back(static_cast<uint32_t>(Model.Normals.size() - 1));
      NoNumberNormals.Add(FElementLine);
    } else {
      FDamagedTextures.push_back(static_cast<uint32_t>(Model.TextureCoords.size() - 1));
      NoNumberTextures.Add(FElementLine);
    }
  }

  // An element lacking a value it needs is not made whole with zeros: it is damaged, a face refuses
  // the file.
  void CloseElement() {
    FElementOpen = false;
    FValueDue = false;
    switch (FCurrent) {
      case caFaces:
        if ((FHeld & 7) != 7) throw ECppSourceFault("a face holds fewer than three vertices");
        break;
      case caVertices:
      case caNormals:
        if ((FHeld & 7) != 7) DamageElement();
        break;
      default:
        if ((FHeld & 3) != 3) DamageElement();
        break;
    }
  }

  // A value of a vertex, normal, texture coordinate or colour into aValue; false, aValue untouched,
  // for one that is no number.
  bool Value(std::string_view aText, float& aValue) {
    float v = 0;
    switch (ReadValue(aText, v)) {
      case TModelValue::kNoNumber: return false;
      case TModelValue::kOneForE: OnesForE.Add(FLineNumber); break;
      case TModelValue::kNumber: break;
    }
    aValue = v;
    return true;
  }

  void StoreValue(std::string_view aText) {
    const int32_t k = FValueIndex;
    // Values past those an element takes are passed over: a face's tenth, a vertex's or normal's
    // fifth, a texture coordinate's third.
    const int32_t last = FCurrent == caFaces ? 8 : FCurrent == caTextures ? 1 : 3;
    if (FCurrent != caFaces && FElementDamaged) return;  // the element is not read
    if (k > last) {
      ExtraValues.Add(FLineNumber);
      return;
    }
    switch (FCurrent) {
      case caFaces: {
        TTriangle& f = Model.Faces.back();
        const uint32_t v = Cardinal(NumberText(aText));
        if (k < 3)
          f.VertexIDs[k] = v;
        else if (k < 6)
          f.NormalIDs[k - 3] = v;
        else
          f.TextureIDs[k - 6] = v;
        break;
      }
      default: {
        float& v = FCurrent == caVertices  ? Model.Vertices.back().Values[k]
                   : FCurrent == caNormals ? Model.Normals.back().Values[k]
                                           : Model.TextureCoords.back().Values[k];
        if (!Value(aText, v)) {
          DamageElement();
          return;
        }
        break;
      }
    }
    FHeld |= 1u << k;
  }

  // Text in an open element where no value is due (after the value that ended a line, before the
  // next comma): a value without its comma, passed over.
  void PassOver(std::string_view aText) {
    if (!Blank(aText) && !(FCurrent != caFaces && FElementDamaged)) ExtraValues.Add(FLineNumber);
  }

  // Faces, vertices, normals and texture coordinates: one "{" ... "}" group of values per element, a
  // value being the text between two of "{", "," and "}". A value that is no number keeps its place,
  // so that the values after it stay where the file puts them.
  void ElementLine() {
    ForEachMark(FLine, [&](char aMark, std::string_view aText, int) {
      switch (aMark) {
        case '{':
          if (FValueDue && !Blank(aText))
            StoreValue(aText);
          else if (FElementOpen && !FValueDue)
            PassOver(aText);
          OpenElement();
          break;
        case ',':
          if (!FElementOpen) break;
          if (FValueDue)
            StoreValue(aText);  // nothing between two commas is no number
          else
            PassOver(aText);
          ++FValueIndex;
          FValueDue = true;
          break;
        case '}':
          if (!FElementOpen) break;
          if (FValueDue && !Blank(aText))
            StoreValue(aText);  // a comma before "}" adds no value
          else if (!FValueDue)
            PassOver(aText);
          CloseElement();
          break;
        default:
          // A value stands on the line of the "{" or "," before it; the element may go on below.
          if (!FValueDue) break;
          if (Blank(aText)) throw ECppSourceFault("a value is missing after \"{\" or \",\"");
          StoreValue(aText);
          FValueDue = false;
          break;
      }
    });
  }

  void StoreComponent(std::string_view aText) {
    if (FValueIndex > 3) {
      ExtraValues.Add(FLineNumber);
      return;
    }
    TGLMaterial& m = Materials.back();
    TGLColor& c = FColourArray == 0   ? m.mtAmbient
                  : FColourArray == 1 ? m.mtDiffuse
                  : FColourArray == 2 ? m.mtSpecular
                                      : m.mtEmission;
    if (!Value(aText, c[FValueIndex])) KeptColours.Add(FLineNumber);
  }

  void StoreField(std::string_view aText) {
    TGLMaterial& m = Materials.back();
    if (FTailField == 0) {
      m.mtAlpha = StrictValue(aText);
    } else if (FTailField == 1) {
      const int32_t shine = RoundToInt32(static_cast<double>(StrictValue(aText)));
      m.mtShinePercent = static_cast<float>(shine % 128) / 128.0f;
    } else if (FTailField > 2) {
      ExtraValues.Add(FLineNumber);
      return;
    } else {
      return;  // the record's own texture field is not read
    }
    FTailHeld |= 1u << FTailField;
  }

  void EndTail() {
    FTailOpen = false;
    FValueDue = false;
    if ((FTailHeld & 3) != 3) throw ECppSourceFault("a material's opacity or shine is missing");
  }

  // Material records: "{{" starts a record of four colour arrays, then the opacity and the shininess.
  void MaterialLine() {
    ForEachMark(FLine, [&](char aMark, std::string_view aText, int aBraces) {
      const auto take = [&] {
        if (FColourOpen)
          StoreComponent(aText);
        else
          StoreField(aText);
      };
      switch (aMark) {
        case '{':
          if (FValueDue && !Blank(aText)) take();
          if (FTailOpen) EndTail();
          if (aBraces >= 2) {
            if (Materials.size() >= FDeclared.Materials || Materials.size() >= kMaxMaterials)
              throw ECppSourceFault("it holds more material records than it declares, or over 65536");
            Materials.emplace_back();
            OpglMaterialManager->InitialGLMaterial(Materials.back());
            FColourArray = -1;
          }
          if (Materials.empty()) throw ECppSourceFault("a colour array stands outside any material record");
          FColourArray = (FColourArray + 1) % 4;
          FColourOpen = true;
          FValueIndex = 0;
          FValueDue = true;
          break;
        case ',':
          if (FValueDue) take();  // nothing between two commas is no number
          if (FColourOpen) {
            ++FValueIndex;
          } else if (FTailOpen) {
            ++FTailField;
          } else {
            FValueDue = false;
            break;
          }
          FValueDue = true;
          break;
        case '}':
          if (FValueDue && !Blank(aText)) take();
          FValueDue = false;
          if (FColourOpen) {
            FColourOpen = false;
            if (FColourArray == 3) {
              Materials.back().mtTexture = 0;
              FTailOpen = true;
              FTailField = -1;
              FTailHeld = 0;
            }
          } else if (FTailOpen) {
            EndTail();
          }
          break;
        default:
          if (!FValueDue) break;
          if (Blank(aText)) throw ECppSourceFault("a value is missing after \"{\" or \",\"");
          take();
          FValueDue = false;
          break;
      }
    });
  }

  // "{" material, face count "}": the next faces use that material.
  void MaterialRefLine(std::string_view aLine) {
    if (!Contains(aLine, '{')) return;
    std::string_view runs[4];
    if (FirstRuns(aLine, false, runs) < 4)
      throw ECppSourceFault("a material reference is not \"{material, face count}\"");
    const uint32_t material = Cardinal(runs[1]);
    const uint32_t count = Cardinal(runs[3]);
    if (FNextRefFace + count > FDeclared.Faces)
      throw ECppSourceFault("the material references reach beyond the declared faces");
    FRefs.push_back({FNextRefFace, count, material});
    FNextRefFace += count;
  }

  // A double-quoted file name, then the texture's number. Quotes in a row count as one.
  void TextureLine(std::string_view aLine) {
    if (Blank(aLine)) return;
    std::string_view pieces[3];
    size_t n = 0;
    for (size_t from = 0; n < 3;) {
      const size_t quote = n < 2 ? aLine.find('"', from) : std::string_view::npos;
      pieces[n++] = aLine.substr(from, quote == std::string_view::npos ? std::string_view::npos : quote - from);
      if (quote == std::string_view::npos) break;
      from = aLine.find_first_not_of('"', quote);
      if (from == std::string_view::npos) from = aLine.size();
    }
    if (n < 3) throw ECppSourceFault("a texture line holds no quoted file name");
    pieces[2] = pieces[2].substr(0, pieces[2].find('"'));
    std::string_view runs[2];
    int64_t number = 0;
    if (FirstRuns(pieces[2], false, runs) < 2 || !ReadInteger(runs[1], number))
      throw ECppSourceFault("a texture line holds no texture number");
    TextureLines.push_back({std::string(pieces[1]), number, Materials.size()});
  }

  // The faces that use a damaged vertex, normal or texture coordinate are left out; every face left
  // out refuses the file. The indices were checked against their arrays.
  void LeaveOutFaces() {
    if (FDamagedVertices.empty() && FDamagedNormals.empty() && FDamagedTextures.empty()) return;
    const auto marks = [](const std::vector<uint32_t>& aDamaged, size_t aSize) {
      std::vector<bool> damaged(aSize);
      for (uint32_t i : aDamaged) damaged[i] = true;
      return damaged;
    };
    const std::vector<bool> vertices = marks(FDamagedVertices, Model.Vertices.size());
    const std::vector<bool> normals = marks(FDamagedNormals, Model.Normals.size());
    const std::vector<bool> textures = marks(FDamagedTextures, Model.TextureCoords.size());
    size_t out = 0;
    for (size_t i = 0; i < Model.Faces.size(); ++i) {
      const TTriangle& f = Model.Faces[i];
      bool damaged = false;
      for (int k = 0; k < 3; ++k)
        damaged = damaged || vertices[f.VertexIDs[k]] || (!normals.empty() && normals[f.NormalIDs[k]]) ||
                  (!textures.empty() && textures[f.TextureIDs[k]]);
      if (damaged)
        FacesLeftOut.Add(FFaceLines[i]);
      else
        Model.Faces[out++] = f;
    }
    Model.Faces.resize(out);
    if (out > 0) return;
    uint64_t first = std::numeric_limits<uint64_t>::max();
    for (const TLoss* l : {&NoNumberVertices, &BeyondVertices, &NoNumberNormals, &NoNumberTextures})
      if (l->Count > 0) first = std::min(first, l->First);
    throw ECppSourceFault("every face uses a " + DamagedKinds() + " that could not be read (the first at line " +
                          std::to_string(first) + ")");
  }

 public:
  // The kinds of element that were damaged, for the note of the faces left out: "vertex or normal".
  std::string DamagedKinds() const {
    std::vector<const char*> kinds;
    if (!FDamagedVertices.empty()) kinds.push_back("vertex");
    if (!FDamagedNormals.empty()) kinds.push_back("normal");
    if (!FDamagedTextures.empty()) kinds.push_back("texture coordinate");
    std::string s;
    for (size_t i = 0; i < kinds.size(); ++i)
      s += (i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ") + std::string(kinds[i]);
    return s;
  }

  // Once EqualPointNum has put each corner's normal and texture coordinate at its vertex's position,
  // the damaged vertices go with them, and the faces are numbered anew.
  void RemoveDamagedVertices() {
    if (FDamagedVertices.empty()) return;
    constexpr uint32_t kGone = std::numeric_limits<uint32_t>::max();
    const size_t n = Model.Vertices.size();
    std::vector<uint32_t> newIndex(n);
    size_t d = 0;
    uint32_t kept = 0;
    for (size_t v = 0; v < n; ++v) {
      if (d < FDamagedVertices.size() && FDamagedVertices[d] == v) {
        newIndex[v] = kGone;
        ++d;
        continue;
      }
      newIndex[v] = kept;
      Model.Vertices[kept] = Model.Vertices[v];
      if (v < Model.Normals.size()) Model.Normals[kept] = Model.Normals[v];
      if (v < Model.TextureCoords.size()) Model.TextureCoords[kept] = Model.TextureCoords[v];
      ++kept;
    }
    Model.Vertices.resize(kept);
    Model.Normals.resize(std::min<size_t>(Model.Normals.size(), kept));
    Model.TextureCoords.resize(std::min<size_t>(Model.TextureCoords.size(), kept));
    for (TTriangle& f : Model.Faces)
      for (int k = 0; k < 3; ++k) {
        // The faces left use no damaged vertex; EqualPointNum made the three indices one.
        f.VertexIDs[k] = newIndex[f.VertexIDs[k]];
        f.NormalIDs[k] = f.TextureIDs[k] = f.VertexIDs[k];
      }
    Model.VerticeNum = static_cast<uint32_t>(Model.Vertices.size());
    Model.NormalNum = static_cast<uint32_t>(Model.Normals.size());
    Model.TextureCoordNum = static_cast<uint32_t>(Model.TextureCoords.size());
  }
};

}  // namespace

bool TOpglModelLoadCpper::GetFileInfo(const std::string& fn, uint32_t& NumMaterial, uint32_t& NumVertice,
                                      uint32_t& NumNormal, uint32_t& NumTextureCoord, uint32_t& NumFace) {
  NumMaterial = NumVertice = NumNormal = NumTextureCoord = NumFace = 0;
  if (!FileExists(fn)) return false;
  TBusyCursor busy;
  std::string data;
  if (!ReadWholeFile(fn, data)) throw EInOutError("Cannot read file " + fn);
  if (!DecodeModelText(data)) return false;
  const TDeclared d = CountDeclared(data);
  NumMaterial = d.Materials;
  NumVertice = d.Vertices;
  NumNormal = d.Normals;
  NumTextureCoord = d.TextureCoords;
  NumFace = d.Faces;
  return NumVertice > 0 && NumFace > 0;
}

bool TOpglModelLoadCpper::LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials) {
  if (!FileExists(FileName)) return false;
  for (T3DModel& m : aModels) OpglModelManager->SetModelStates(m, TObjStates());
  std::error_code ec;
  const std::string path = std::filesystem::absolute(FileName, ec).lexically_normal().string();
  if (ec) return false;
  TBusyCursor busy;
  // One read of the whole file: the declared lengths and the values come from the same buffer.
  std::string data;
  if (!ReadWholeFile(FileName, data)) throw EInOutError("Cannot read file " + FileName);
  if (!DecodeModelText(data)) return false;
  const TDeclared declared = CountDeclared(data);
  if (declared.Vertices == 0 || declared.Faces == 0) {
    NoteReadFailure("no faces were found in it: it declares no arrays of vertices and faces");
    return false;
  }

  TCppRead read(declared, data.size());
  read.Model.Name = ModelNameOf(FileName);
  uint64_t line = 0;
  try {
    ForEachLine(data, [&](std::string_view aLine) { read.Line(aLine, ++line); });
    line = 0;  // the last checks look at the whole file
    read.Finish();
  } catch (const std::exception& e) {
    NoteReadFailure(line == 0 ? ErrorReason(e) : ErrorReason(e) + " (line " + std::to_string(line) + ")");
    return false;
  }

  T3DModel& model = read.Model;
  const bool fileNormals = !model.Normals.empty();
  OpglModelManager->EqualPointNum(model);
  read.RemoveDamagedVertices();
  // Without normals in the file the model would be unlit: it gets smooth ones.
  if (!fileNormals) OpglModelManager->ComputeNormals_ForSameVertices(model);
  for (TGLMaterial& m : read.Materials) m.mtAmbient[3] = m.mtDiffuse[3] = m.mtSpecular[3] = m.mtEmission[3] = m.mtAlpha;

  // Textures are loaded only for a file that was read whole, so a failed read leaves none behind.
  if (OpglTextureManager != nullptr && !read.TextureLines.empty()) {
    TModelFileFinder finder(IncludeTrailingPathDelimiter(ExtractFileDir(path)));
    for (const TCppRead::TTextureLine& t : read.TextureLines) {
      uint32_t texture = 0;
      const std::string picture = t.Name.empty() ? std::string() : finder.Find(t.Name);
      if (!picture.empty()) OpglTextureManager->Add(picture, texture);
      // A record's own texture field is not read, so every material's number is 0: a line numbered 0
      // gives its picture to every material read before it, any other line to none.
      if (t.Number == 0)
        for (size_t i = 0; i < t.MaterialsBefore; ++i) read.Materials[i].mtTexture = texture;
    }
  }

  OpglModelManager->SetModelStates(model, TObjStates());
  T3dModels models;
  models.push_back(std::move(model));
  OpglModelManager->AppendModels(aModels, aMaterials, models, read.Materials);
  OpglMaterialManager->RenameDuplicateName(aMaterials);
  OpglModelManager->RenameDuplicateName(aModels);
  // What the read left out or changed, once each, in the read's note.
  NoteReadLoss(read.NoNumberVertices.Count, "vertex holds a value that is no number, or fewer than three",
               "vertices hold a value that is no number, or fewer than three", read.NoNumberVertices.First);
  const std::string declaredVertices = std::to_string(declared.Vertices);
  NoteReadLoss(read.BeyondVertices.Count, "vertex beyond the " + declaredVertices + " the file declares was not read",
               "vertices beyond the " + declaredVertices + " the file declares were not read",
               read.BeyondVertices.First);
  NoteReadLoss(read.NoNumberNormals.Count, "normal holds a value that is no number, or fewer than three",
               "normals hold a value that is no number, or fewer than three", read.NoNumberNormals.First);
  NoteReadLoss(read.NoNumberTextures.Count, "texture coordinate holds a value that is no number, or fewer than two",
               "texture coordinates hold a value that is no number, or fewer than two", read.NoNumberTextures.First);
  const std::string kinds = read.DamagedKinds();
  NoteReadLoss(read.FacesLeftOut.Count, "face that uses such a " + kinds + " was left out",
               "faces that use such a " + kinds + " were left out", read.FacesLeftOut.First);
  NoteReadLoss(read.KeptColours.Count, "colour value that is no number was passed over, its material's own kept",
               "colour values that are no numbers were passed over, their materials' own kept", read.KeptColours.First);
  NoteReadLoss(read.OnesForE.Count, "value with an \"e\" that is no number was read as 1",
               "values with an \"e\" that are no numbers were read as 1", read.OnesForE.First);
  NoteReadLoss(read.ExtraValues.Count, "value its element does not take was passed over",
               "values their elements do not take were passed over", read.ExtraValues.First);
  return true;
}

void OpglModelLoadCPPStartup() { OpglModelLoadCpper = TOpglModelLoadCpper::Create(); }

void OpglModelLoadCPPShutdown() {
  if (OpglModelLoadCpper != nullptr) OpglModelLoadCpper->Free();
}
