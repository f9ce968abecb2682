// The reader of models written as C source.
#include "modelio/OpglModelLoadCPP.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modelio/ModelFileSupport.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglTextureManage.h"
#include "utility/StringManage.h"

TOpglModelLoadCpper* OpglModelLoadCpper = nullptr;

namespace {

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

float Value(std::string_view s) {
  float v = 0;
  if (!TryModelValue(s, v)) throw ECppSourceFault("a value is not a number");
  return v;
}

float StrictValue(std::string_view s) {
  double v = 0;
  if (!TryModelNumber(s, v)) throw ECppSourceFault("a material's opacity or shine is not a number");
  return static_cast<float>(v);
}

// A decimal integer with an optional sign.
bool TryInteger(std::string_view s, int64_t& aValue) {
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s[0] == '-') return false;
  }
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), aValue);
  return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

// A count or index of the file: a decimal integer from 0 to 2^32 - 1.
uint32_t Cardinal(std::string_view s) {
  int64_t v = 0;
  if (!TryInteger(s, v) || v < 0 || v > int64_t{std::numeric_limits<uint32_t>::max()})
    throw ECppSourceFault("a count or index is not a whole number from 0 to 4294967295");
  return static_cast<uint32_t>(v);
}

// The declared lengths of the arrays, from the "static" lines.
struct TDeclared {
  uint32_t Materials = 0, Vertices = 0, Normals = 0, TextureCoords = 0, Faces = 0;
};

// The number after the first run holding "[" of a declaration line; false when there is none.
bool DeclaredLength(const std::string& aLine, uint32_t& aLength) {
  TStringArray runs;
  StringManager->DivideStringNum_e(aLine, runs);
  for (size_t i = 0; i + 1 < runs.size(); ++i)
    if (Contains(runs[i], '[')) {
      int64_t v = 0;
      if (!TryInteger(runs[i + 1], v) || v < 0 || v > int64_t{std::numeric_limits<uint32_t>::max()}) return false;
      aLength = static_cast<uint32_t>(v);
      return true;
    }
  return false;
}

// A declaration whose length cannot be read leaves that count as it was.
TDeclared CountDeclared(const std::string& aData) {
  TDeclared d;
  std::string line, lower;
  ForEachLine(aData, [&](std::string_view aLine) {
    if (!Contains(aLine, "static")) return;
    line.assign(aLine);
    std::replace(line.begin(), line.end(), '\t', ' ');
    lower = line;
    LowerAscii(lower);
    const std::pair<const char*, uint32_t*> names[] = {{"materials", &d.Materials},
                                                       {"textures", &d.TextureCoords},
                                                       {"face_indicies", &d.Faces},
                                                       {"vertices", &d.Vertices},
                                                       {"normals", &d.Normals}};
    for (const auto& [name, count] : names)
      if (Contains(lower, name)) {
        uint32_t n = 0;
        if (DeclaredLength(line, n)) *count = n;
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
  }

  T3DModel Model;
  TGLMaterials Materials;
  struct TTextureLine {
    std::string Name;
    int64_t Number;
    size_t MaterialsBefore;  // a line reaches only the materials read before it
  };
  std::vector<TTextureLine> TextureLines;
  // Vertex values that could not be stored: the first message and how many there were.
  std::string FirstMessage;
  size_t MessageCount = 0;

  void Line(std::string_view aLine) {
    FLine.assign(aLine);
    std::replace(FLine.begin(), FLine.end(), '\t', ' ');
    if (Contains(FLine, ';')) {
      EndArray(caNone);
      return;
    }
    if (Contains(FLine, "static")) {
      FLower = FLine;
      LowerAscii(FLower);
      EndArray(DeclaredArray(FLower, FCurrent));
      return;
    }
    switch (FCurrent) {
      case caNone: return;
      case caMaterials:
        LowerAscii(FLine);  // "E" exponents read like "e"
        MaterialLine();
        return;
      case caTextureMaps: TextureLine(); return;
      case caMaterialRef: MaterialRefLine(); return;
      default:
        LowerAscii(FLine);
        ElementLine();
        return;
    }
  }

  // After the last line: the checks that need the whole file, then the file's material references.
  void Finish() {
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
    Model.VerticeNum = static_cast<uint32_t>(nv);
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
  std::string FLine, FLower;
  TStringArray FRuns;
  std::vector<TRef> FRefs;
  uint64_t FNextRefFace = 0;
  // The open element of the current element array and the index of its next value.
  bool FElementOpen = false;
  int32_t FValueIndex = 0;
  // The material records: the colour array being read (0 ambient .. 3 emission) and whether it is open.
  int32_t FColourArray = -1;
  bool FColourOpen = false;

  // An element or colour array left open does not reach into the next array.
  void EndArray(TCppArray aNext) {
    FCurrent = aNext;
    FElementOpen = false;
    FColourOpen = false;
  }

  const std::string& RunAfter(size_t i) const {
    if (i + 1 >= FRuns.size()) throw ECppSourceFault("a value is missing after \"{\" or \",\"");
    return FRuns[i + 1];
  }

  void OpenElement() {
    switch (FCurrent) {
      case caFaces:
        if (Model.Faces.size() >= FDeclared.Faces) throw ECppSourceFault("it holds more faces than it declares");
        Model.Faces.push_back(TTriangle{});
        break;
      case caVertices:
        // Beyond the declared length the vertex is kept (at the origin) and its values are reported.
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
  }

  void ReportVertexValue(const std::string& aRun) {
    if (MessageCount++ > 0) return;
    const std::string cr(1, '\r');
    FirstMessage = "VId:" + std::to_string(Model.Vertices.size() - 1) + " DigSeq:" + std::to_string(FValueIndex) + cr +
                   FLine + cr + aRun;
  }

  void StoreValue(const std::string& aRun) {
    const int32_t k = FValueIndex;
    switch (FCurrent) {
      case caFaces:
        if (k <= 8) {
          TTriangle& f = Model.Faces.back();
          const uint32_t v = Cardinal(aRun);
          if (k < 3)
            f.VertexIDs[k] = v;
          else if (k < 6)
            f.NormalIDs[k - 3] = v;
          else
            f.TextureIDs[k - 6] = v;
        }
        break;
      case caVertices: {
        float v = 0;
        if (Model.Vertices.size() > FDeclared.Vertices || k > 3 || !TryModelValue(aRun, v)) {
          ReportVertexValue(aRun);
          break;
        }
        Model.Vertices.back().Values[k] = v;
        break;
      }
      case caNormals:
        if (k <= 3) Model.Normals.back().Values[k] = Value(aRun);
        break;
      default:
        if (k <= 1) Model.TextureCoords.back().Values[k] = Value(aRun);
        break;
    }
  }

  // Faces, vertices, normals and texture coordinates: one "{" ... "}" group of values per element.
  void ElementLine() {
    FRuns.clear();  // an empty line leaves the runs as they were
    StringManager->DivideStringNum_e(FLine, FRuns);
    for (size_t i = 0; i < FRuns.size();) {
      const std::string& r = FRuns[i];
      if (Contains(r, '{')) {
        OpenElement();
        StoreValue(RunAfter(i));
        i += 2;
      } else if (Contains(r, '}')) {
        FElementOpen = false;
        ++i;
      } else if (Contains(r, ',') && FElementOpen) {
        ++FValueIndex;
        StoreValue(RunAfter(i));
        i += 2;
      } else {
        ++i;
      }
    }
  }

  void StoreComponent(const std::string& aRun) {
    if (FValueIndex > 3) return;
    TGLMaterial& m = Materials.back();
    TGLColor& c = FColourArray == 0   ? m.mtAmbient
                  : FColourArray == 1 ? m.mtDiffuse
                  : FColourArray == 2 ? m.mtSpecular
                                      : m.mtEmission;
    c[FValueIndex] = Value(aRun);
  }

  // Material records: "{{" starts a record of four colour arrays, then the opacity and the shininess.
  void MaterialLine() {
    FRuns.clear();  // an empty line leaves the runs as they were
    StringManager->DivideStringNum_e(FLine, FRuns);
    for (size_t i = 0; i < FRuns.size();) {
      const std::string& r = FRuns[i];
      if (Contains(r, '{')) {
        if (std::count(r.begin(), r.end(), '{') >= 2) {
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
        StoreComponent(RunAfter(i));
        i += 2;
      } else if (Contains(r, '}')) {
        if (FColourOpen && FColourArray == 3) {
          TGLMaterial& m = Materials.back();
          m.mtAlpha = StrictValue(RunAfter(i));
          const int32_t shine = RoundToInt32(static_cast<double>(StrictValue(RunAfter(i + 2))));
          m.mtShinePercent = static_cast<float>(shine % 128) / 128.0f;
          m.mtTexture = 0;
        }
        FColourOpen = false;
        ++i;
      } else if (Contains(r, ',') && FColourOpen) {
        ++FValueIndex;
        StoreComponent(RunAfter(i));
        i += 2;
      } else {
        ++i;
      }
    }
  }

  // "{" material, face count "}": the next faces use that material.
  void MaterialRefLine() {
    if (!Contains(FLine, '{')) return;
    FRuns.clear();  // an empty line leaves the runs as they were
    StringManager->DivideStringNum(FLine, FRuns);
    if (FRuns.size() < 4) throw ECppSourceFault("a material reference is not \"{material, face count}\"");
    const uint32_t material = Cardinal(FRuns[1]);
    const uint32_t count = Cardinal(FRuns[3]);
    if (FNextRefFace + count > FDeclared.Faces)
      throw ECppSourceFault("the material references reach beyond the declared faces");
    FRefs.push_back({FNextRefFace, count, material});
    FNextRefFace += count;
  }

  // A double-quoted file name, then the texture's number.
  void TextureLine() {
    if (FLine.find_first_not_of(' ') == std::string::npos) return;
    TStringArray pieces;
    StringManager->DivideString("\"", FLine, pieces);
    if (pieces.size() < 3) throw ECppSourceFault("a texture line holds no quoted file name");
    TStringArray runs;
    StringManager->DivideStringNum(pieces[2], runs);
    int64_t number = 0;
    if (runs.size() < 2 || !TryInteger(runs[1], number))
      throw ECppSourceFault("a texture line holds no texture number");
    TextureLines.push_back({pieces[1], number, Materials.size()});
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
  bool ok = true;
  uint64_t line = 0;
  try {
    ForEachLine(data, [&](std::string_view aLine) {
      ++line;
      read.Line(aLine);
    });
    line = 0;  // the last checks look at the whole file
    read.Finish();
  } catch (const std::exception& e) {
    NoteReadFailure(line == 0 ? ErrorReason(e) : ErrorReason(e) + " (line " + std::to_string(line) + ")");
    ok = false;
  }
  // One notice for all the vertex values that were not stored, not one per value.
  if (read.MessageCount > 0) {
    std::string msg = read.FirstMessage;
    if (read.MessageCount > 1)
      msg += "\r\r" + std::to_string(read.MessageCount) + " vertex values in all were not stored.";
    UiServices().ShowMessageCentred(msg);
  }
  if (!ok) return false;

  T3DModel& model = read.Model;
  const bool fileNormals = !model.Normals.empty();
  OpglModelManager->EqualPointNum(model);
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
  return true;
}

void OpglModelLoadCPPStartup() { OpglModelLoadCpper = TOpglModelLoadCpper::Create(); }

void OpglModelLoadCPPShutdown() {
  if (OpglModelLoadCpper != nullptr) OpglModelLoadCpper->Free();
}
