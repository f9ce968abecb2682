#include "modelio/OpglModelLoad3DS.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <utility>

#include "modelio/ModelFileSupport.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/FillMemory.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglVectorManage.h"

TOpglModelLoad3DSer* OpglModelLoad3DSer = nullptr;

namespace {

// Every fault of the file ends the read through this one exception; its message says what is wrong in
// words that follow "not Opened: ".
struct E3dsCorrupt : EStreamError {
  explicit E3dsCorrupt(const std::string& aWhat) : EStreamError(aWhat) {}
};

// A bounded cursor over the file's bytes: nothing is read past the end of the current level.
class TChunkReader {
 public:
  explicit TChunkReader(const std::string& aData)
      : FData(reinterpret_cast<const uint8_t*>(aData.data())), FSize(aData.size()) {}
  std::size_t Pos = 0;

  void Need(std::size_t n, std::size_t aEnd) const {
    if (aEnd > FSize || Pos > aEnd || n > aEnd - Pos)
      throw E3dsCorrupt(std::string("a chunk holds fewer bytes than its contents need") + kCutShort);
  }
  uint16_t U16(std::size_t aEnd) {
    Need(2, aEnd);
    const uint16_t v = static_cast<uint16_t>(FData[Pos] | FData[Pos + 1] << 8);
    Pos += 2;
    return v;
  }
  uint32_t U32(std::size_t aEnd) {
    Need(4, aEnd);
    const uint32_t v = static_cast<uint32_t>(FData[Pos]) | static_cast<uint32_t>(FData[Pos + 1]) << 8 |
                       static_cast<uint32_t>(FData[Pos + 2]) << 16 | static_cast<uint32_t>(FData[Pos + 3]) << 24;
    Pos += 4;
    return v;
  }
  float F32(std::size_t aEnd) {
    const uint32_t u = U32(aEnd);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  }
  const uint8_t* Here() const { return FData + Pos; }
  uint8_t U8(std::size_t aEnd) {
    Need(1, aEnd);
    return FData[Pos++];
  }
  // A zero-ended name of at most 255 bytes with its zero, within aEnd.
  std::string Name(std::size_t aEnd) {
    std::string s;
    for (;;) {
      const uint8_t c = U8(aEnd);
      if (c == 0) return s;
      if (s.size() >= 254) throw E3dsCorrupt("a name runs on past 254 bytes");
      s.push_back(static_cast<char>(c));
    }
  }

 private:
  const uint8_t* FData;
  std::size_t FSize;
};

struct TChunk {
  uint16_t Id;
  std::size_t Start, DataStart, End;
};

// A chunk header at the cursor; its length must cover the header and stay within its parent.
TChunk ReadChunk(TChunkReader& r, std::size_t aParentEnd) {
  TChunk c;
  c.Start = r.Pos;
  c.Id = r.U16(aParentEnd);
  const uint32_t len = r.U32(aParentEnd);
  if (len < 6 || len > aParentEnd - c.Start)
    throw E3dsCorrupt(std::string("a chunk's length runs past the part that holds it") + kCutShort);
  c.DataStart = r.Pos;
  c.End = c.Start + len;
  return c;
}

TGLColor Opaque(uint8_t r, uint8_t g, uint8_t b) {
  TRGBBytes rgb{r, g, b};
  return ColorToGLColorOpaque(rgb);
}

uint8_t ClampByte(float f) {
  if (!(f > 0)) return 0;
  if (f >= 1) return 255;
  return static_cast<uint8_t>(f * 255 + 0.5f);
}

// A picture a material's map names: loaded once the whole file was read, so a failed read loads none.
struct TPendingMap {
  std::size_t Material;
  std::string Path;
  bool Second;
};

// The scene being read: models and materials of this file only.
struct TRead {
  T3dModels Models;
  TGLMaterials Materials;
  std::vector<TPendingMap> Maps;
  uint32_t ActMaterialID = 0;
  bool EnableMatrix = false;
  TModelFileFinder Files;  // the pictures the maps name, beside the file

  explicit TRead(const std::string& aFolder) : Files(aFolder) {}

  T3DModel& LastModel() {
    if (Models.empty()) throw E3dsCorrupt("a mesh comes before its object");
    return Models.back();
  }
  TGLMaterial& LastMaterial() {
    if (Materials.empty()) throw E3dsCorrupt("a material's values come before its name");
    return Materials.back();
  }
};

// A colour sub-chunk: 24-bit bytes or three floats.
TGLColor ReadColour(TChunkReader& r, std::size_t aEnd) {
  const TChunk sub = ReadChunk(r, aEnd);
  TGLColor c = Opaque(0, 0, 0);
  if ((sub.Id == 0x0011 || sub.Id == 0x0012) && sub.End - sub.DataStart >= 3) {
    const uint8_t red = r.U8(sub.End), green = r.U8(sub.End), blue = r.U8(sub.End);
    c = Opaque(red, green, blue);
  } else if ((sub.Id == 0x0010 || sub.Id == 0x0013) && sub.End - sub.DataStart >= 12) {
    const float red = r.F32(sub.End), green = r.F32(sub.End), blue = r.F32(sub.End);
    c = Opaque(ClampByte(red), ClampByte(green), ClampByte(blue));
  }
  r.Pos = sub.End;
  return c;
}

// A percentage sub-chunk: a 16-bit integer or a float; other forms count as 0.
float ReadPercent(TChunkReader& r, std::size_t aEnd) {
  const TChunk sub = ReadChunk(r, aEnd);
  float p = 0;
  if (sub.Id == 0x0030 && sub.End - sub.DataStart >= 2)
    p = r.U16(sub.End);
  else if (sub.Id == 0x0031 && sub.End - sub.DataStart >= 4)
    p = r.F32(sub.End);
  r.Pos = sub.End;
  return p;
}

void SkipSubChunk(TChunkReader& r, std::size_t aEnd) { r.Pos = ReadChunk(r, aEnd).End; }

void ReadMap(TChunkReader& r, const TChunk& aMap, TRead& aRead, bool aSecond) {
  r.Pos = aMap.DataStart;
  while (r.Pos < aMap.End) {
    const TChunk c = ReadChunk(r, aMap.End);
    if (c.Id == 0xA300) {
      const std::string name = r.Name(c.End);
      TGLMaterial& m = aRead.LastMaterial();
      (aSecond ? m.mtTexture2 : m.mtTexture) = 0;
      const std::string path = name.empty() ? std::string() : aRead.Files.Find(name);
      if (!path.empty()) aRead.Maps.push_back({aRead.Materials.size() - 1, path, aSecond});
    }
    r.Pos = c.End;
  }
}

void ReadMaterial(TChunkReader& r, const TChunk& aMat, TRead& aRead) {
  r.Pos = aMat.DataStart;
  while (r.Pos < aMat.End) {
    const TChunk c = ReadChunk(r, aMat.End);
    switch (c.Id) {
      case 0xA000: {
        TGLMaterial m;
        std::memset(static_cast<void*>(&m), 0, sizeof m);
        m.mtAlpha = 1;  // opaque unless a transparency chunk says otherwise
        m.mtName = r.Name(c.End);
        aRead.Materials.push_back(m);
        r.Pos = c.End;
        break;
      }
      case 0xA010:
      case 0xA020:
      case 0xA030: {
        TGLMaterial& m = aRead.LastMaterial();
        const TGLColor colour = ReadColour(r, c.End);
        (c.Id == 0xA010 ? m.mtAmbient : c.Id == 0xA020 ? m.mtDiffuse : m.mtSpecular) = colour;
        // Further sub-chunks (the gamma-corrected colour) are met by this loop and skipped.
        break;
      }
      case 0xA040: aRead.LastMaterial().mtShinePercent = 1 - ReadPercent(r, c.End) / 100; break;
      case 0xA050: {
        TGLMaterial& m = aRead.LastMaterial();
        m.mtAlpha = 1 - ReadPercent(r, c.End) / 100;
        m.mtAmbient[3] = m.mtDiffuse[3] = m.mtSpecular[3] = m.mtAlpha;
        break;
      }
      case 0xA041:
      case 0xA052:
      case 0xA053:
      case 0xA084:
        aRead.LastMaterial();
        SkipSubChunk(r, c.End);
        break;
      case 0xA200:
      case 0xA210:
        aRead.LastMaterial();
        ReadMap(r, c, aRead, c.Id == 0xA210);
        r.Pos = c.End;
        break;
      default: r.Pos = c.End;
    }
  }
}

// Rows 1 to 3 are the object's axes, row 4 its origin, in file axes.
void ReadMeshMatrix(TChunkReader& r, const TChunk& c, T3DModel& m) {
  float row[4][3];
  for (auto& v : row)
    for (float& f : v) f = r.F32(c.End);
  const double s = std::asin(-static_cast<double>(row[0][2]));
  const double cs = std::cos(s);
  m.RotX = OpglVectorManager->RadianToDegree(static_cast<float>(std::acos(row[2][2] / cs)));
  m.RotY = -OpglVectorManager->RadianToDegree(static_cast<float>(std::asin(-row[0][1] / cs)));
  m.RotZ = -OpglVectorManager->RadianToDegree(static_cast<float>(s));
  m.Position = Make3dPoint4(row[3][0], row[3][2], -row[3][1], 1);
}

// The object level: the mesh's sub-chunks and the face list's sub-chunks come one after the other.
void ReadObject(TChunkReader& r, std::size_t aEnd, TRead& aRead) {
  T3DModel& m = aRead.LastModel();
  while (r.Pos < aEnd) {
    const TChunk c = ReadChunk(r, aEnd);
    switch (c.Id) {
      case 0x4100:  // triangle mesh: its sub-chunks follow in this loop
        break;
      case 0x4110: {
        const uint16_t n = r.U16(c.End);
        r.Need(std::size_t{12} * n, c.End);
        ClearForFill(m.Vertices, n);
        const uint8_t* src = r.Here();
        for (uint16_t k = 0; k < n; ++k, src += 12) {
          float xyz[3];
          std::memcpy(xyz, src, 12);  // the file is little-endian, as are the hosts we build for
          m.Vertices.push_back(T3dPoint{{{xyz[0], xyz[2], -xyz[1], 1}}});
        }
        r.Pos += std::size_t{12} * n;
        m.VerticeNum = n;
        break;
      }
      case 0x4120: {
        const uint16_t n = r.U16(c.End);
        r.Need(std::size_t{8} * n, c.End);
        ClearForFill(m.Faces, n);
        const uint8_t* src = r.Here();
        for (uint16_t k = 0; k < n; ++k, src += 8) {  // the fourth word holds edge flags
          TTriangle& f = m.Faces.emplace_back();
          f.V1 = static_cast<uint32_t>(src[0] | src[1] << 8);
          f.V2 = static_cast<uint32_t>(src[2] | src[3] << 8);
          f.V3 = static_cast<uint32_t>(src[4] | src[5] << 8);
        }
        r.Pos += std::size_t{8} * n;
        m.FaceNum = n;
        break;  // the face list's own sub-chunks follow in this loop
      }
      case 0x4130: {
        const std::string name = r.Name(c.End);
        const int32_t id = OpglMaterialManager->IndexOfMaterialName(aRead.Materials, name);
        aRead.ActMaterialID = id < 0 ? 0 : static_cast<uint32_t>(id);
        const uint16_t n = r.U16(c.End);
        r.Need(std::size_t{2} * n, c.End);
        for (uint16_t k = 0; k < n; ++k) {
          const uint16_t face = r.U16(c.End);
          if (face >= m.Faces.size()) throw E3dsCorrupt("a face-material list names a face its object does not have");
          m.Faces[face].MatID = static_cast<int32_t>(aRead.ActMaterialID);
        }
        r.Pos = c.End;
        break;
      }
      case 0x4140: {
        const uint16_t n = r.U16(c.End);
        r.Need(std::size_t{8} * n, c.End);
        m.TextureCoords.resize(n);
        for (TTextureST& t : m.TextureCoords) {
          t.tS = r.F32(c.End);
          t.tT = r.F32(c.End);
        }
        m.TextureCoordNum = n;
        break;
      }
      case 0x4160:  // mesh matrix: the placement, taken only when asked for
        if (aRead.EnableMatrix) ReadMeshMatrix(r, c, m);
        r.Pos = c.End;
        break;
      default:  // smoothing groups and the rest
        r.Pos = c.End;
    }
  }
}

void ReadEditor(TChunkReader& r, const TChunk& aEditor, TRead& aRead) {
  r.Pos = aEditor.DataStart;
  while (r.Pos < aEditor.End) {
    const TChunk c = ReadChunk(r, aEditor.End);
    if (c.Id == 0x4000) {
      aRead.Models.emplace_back();
      aRead.Models.back().Name = r.Name(c.End);
      ReadObject(r, c.End, aRead);
    } else if (c.Id == 0xAFFF) {
      ReadMaterial(r, c, aRead);
    }
    r.Pos = c.End;
  }
}

// Every face corner must name a vertex; texture coordinates fewer than the vertices are padded so
// that the texture indices (taken from the vertex indices) stay inside their array.
void CheckModels(TRead& aRead) {
  for (T3DModel& m : aRead.Models) {
    for (const TTriangle& f : m.Faces)
      if (f.V1 >= m.Vertices.size() || f.V2 >= m.Vertices.size() || f.V3 >= m.Vertices.size())
        throw E3dsCorrupt("a face names a vertex its object does not have");
    if (!m.TextureCoords.empty() && m.TextureCoords.size() < m.Vertices.size()) {
      m.TextureCoords.resize(m.Vertices.size(), TTextureST{{{0, 0}}});
      m.TextureCoordNum = m.VerticeNum;
    }
  }
}

// The whole file. A 3DS file states its length in 32 bits, so a larger file is no 3DS file
// and is not read into memory at all.
bool ReadFile3ds(const std::string& aPath, std::string& aData) {
  // ReadWholeFile refuses what is not a regular file.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(aPath, ec);
  if (ec || size > 0xFFFFFFFFu) return false;
  return ReadWholeFile(aPath, aData);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

namespace {

// The side file's records for the materials aFirst.. of aMaterials, read whole before any is applied.
struct TSideFileRecords {
  std::vector<std::pair<std::size_t, TGLMaterial>> Records;  // material index, stored record
  std::vector<std::string> Names;                            // the materials the file keeps values for
  std::string Damage;                                        // the first damaged record; "" when none is
};

TSideFileRecords ReadSideFileRecords(const std::string& aFileName, const TGLMaterials& aMaterials, std::size_t aFirst) {
  TSideFileRecords side;
  if (!FileExists(aFileName) || aFirst >= aMaterials.size()) return side;
  TIniFile ini(aFileName);
  // Keys are names, so every material of the range is looked up: a file lists a material once per
  // object that uses it, so its materials can outnumber the scene's "MaterialNum".
  if (ini.ReadInteger("Materials", "MaterialNum", 0) <= 0) return side;
  for (std::size_t i = aFirst; i < aMaterials.size(); ++i) {
    const std::string name = aMaterials[i].mtName.str();
    const std::string hex = ini.ReadString("Materials", name, "");
    if (hex.empty()) continue;
    side.Names.push_back(name);
    TGLMaterial stored;
    if (hex.size() < 2 * sizeof(TGLMaterial)) {
      if (side.Damage.empty()) side.Damage = "Material record too short: " + name;
    } else if (!HexRecordToMaterial(hex, stored)) {
      if (side.Damage.empty()) side.Damage = "Not a hexadecimal material record: " + name;
    } else {
      side.Records.emplace_back(i, stored);
    }
  }
  return side;
}

// What the side file keeps that 3DS cannot: the colour alphas and the emission.
void ApplySideFileRecords(const TSideFileRecords& aSide, TGLMaterials& aMaterials) {
  for (const auto& [i, stored] : aSide.Records) {
    TGLMaterial& m = aMaterials[i];
    m.mtAmbient[3] = stored.mtAmbient[3];
    m.mtDiffuse[3] = stored.mtDiffuse[3];
    m.mtSpecular[3] = stored.mtSpecular[3];
    m.mtEmission = stored.mtEmission;
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The side file of a 3DS file: the one of its own name, or where there is none the one older saves
// wrote beside every 3DS file (".3DSEX"), unless that name now belongs to another 3DS file beside it.
std::string FoundSideFile(const std::string& aPath) {
  const std::string own = TOpglModelLoad3DSer::SideFileOf(aPath);
  if (FileExists(own)) return own;
  const std::string older = ChangeFileExt(aPath, ".3DSEX");
  if (older == own || !FileExists(older)) return own;
  const std::string owner = ChangeFileExt(aPath, ".3DS");
  if (FileExists(owner) && !SameFile(owner, aPath)) return own;
  return older;
}

// "A", "A and B", "A, B and C"; past kListedNames names, "A, B, ... and 7 more", so that a message
// about a file of many materials still fits on the screen.
constexpr std::size_t kListedNames = 10;

std::string NameList(const std::vector<std::string>& aNames) {
  const std::size_t listed = aNames.size() > kListedNames ? kListedNames : aNames.size();
  std::string out;
  for (std::size_t i = 0; i < listed; ++i) out += (i == 0 ? "" : i + 1 == aNames.size() ? " and " : ", ") + aNames[i];
  if (listed < aNames.size()) out += " and " + std::to_string(aNames.size() - listed) + " more";
  return out;
}

}  // namespace

bool TOpglModelLoad3DSer::LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials) {
  std::error_code ec;
  const std::string path = std::filesystem::absolute(FileName, ec).lexically_normal().string();
  if (ec) return false;
  if (!FileExists(path)) return false;
  for (T3DModel& m : aModels) OpglModelManager->SetModelStates(m, TObjStates());
  std::string data;
  if (!ReadFile3ds(path, data)) {
    NoteReadFailure("it cannot be read, or is larger than a 3DS file can be");
    return false;
  }
  static_assert(std::endian::native == std::endian::little, "3DS vertex lists are copied as they stand");
  FActFileName = path;
  FActFilePath = IncludeTrailingPathDelimiter(ExtractFileDir(path));
  TBusyCursor busy;
  TRead read(FActFilePath);
  read.EnableMatrix = FEnableMatrix;
  try {
    TChunkReader r(data);
    if (data.size() < 2 || static_cast<uint8_t>(data[0]) != 0x4D || static_cast<uint8_t>(data[1]) != 0x4D) {
      NoteReadFailure("it is not a 3DS file: it does not start with the 3DS main chunk");
      return false;
    }
    const TChunk main = ReadChunk(r, data.size());
    while (r.Pos < main.End) {
      const TChunk c = ReadChunk(r, main.End);
      if (c.Id == 0x0002) {
        const uint32_t version = r.U32(c.End);
        if (version > 3) UiServices().ShowMessageCentred("Unsupported 3DS file version.");
      } else if (c.Id == 0x3D3D) {
        ReadEditor(r, c, read);
      }
      r.Pos = c.End;
    }
    FActMaterialID = read.ActMaterialID;
    CheckModels(read);
    if (std::none_of(read.Models.begin(), read.Models.end(), [](const T3DModel& m) { return !m.Faces.empty(); })) {
      NoteReadFailure("no faces were found in it");
      return false;
    }
    if (read.Materials.empty()) {
      read.Materials.emplace_back();
      OpglMaterialManager->InitialGLMaterial(read.Materials.back());
    }
    OpglModelManager->ComputeNormals(read.Models);
    if (FEnableMatrix)
      for (T3DModel& m : read.Models) OpglModelManager->WorldToLocalSystem(m);
    for (T3DModel& m : read.Models)
      for (TTriangle& f : m.Faces) {
        f.T1 = f.V1;
        f.T2 = f.V2;
        f.T3 = f.V3;
      }
  } catch (const std::exception& e) {
    NoteReadFailure(ErrorReason(e));
    return false;
  }
  if (OpglTextureManager != nullptr)
    for (const TPendingMap& p : read.Maps) {
      TGLMaterial& m = read.Materials[p.Material];
      OpglTextureManager->Add(p.Path, p.Second ? m.mtTexture2 : m.mtTexture);
    }
  // The side file is keyed by the names in the file, so it is applied before appending renames the
  // materials whose names the scene already uses; it touches only this file's materials. A damaged
  // one never costs the model: none of its values is taken, the materials keep the 3DS file's own,
  // and the read notes what was left out.
  const std::string sideFile = FoundSideFile(path);
  const TSideFileRecords side = ReadSideFileRecords(sideFile, read.Materials, 0);
  if (side.Damage.empty())
    ApplySideFileRecords(side, read.Materials);
  else
    NoteReadWarning("its material side file " + ExtractFileName(sideFile) + " is damaged (" + side.Damage +
                    "): the colour alphas and emission it keeps for " + NameList(side.Names) +
                    " were not applied, so they have the 3DS file's own values");
  OpglModelManager->AppendModels(aModels, aMaterials, read.Models, read.Materials);
  OpglMaterialManager->RenameDuplicateName(aMaterials);
  OpglModelManager->RenameDuplicateName(aModels);
  return true;
}

void TOpglModelLoad3DSer::ReadMaterialSideFile(const std::string& FileName, T3dModels& /*aModels*/,
                                               TGLMaterials& aMaterials, std::size_t aFirstMaterial) const {
  const TSideFileRecords side = ReadSideFileRecords(FileName, aMaterials, aFirstMaterial);
  if (!side.Damage.empty()) throw EConvertError(side.Damage);
  ApplySideFileRecords(side, aMaterials);
}

// ---- writing ----

namespace {

// Map names keep to 8.3: older 3DS readers hold no longer picture names.
constexpr std::size_t kPictureNameBytes = 8;

class TChunkWriter {
 public:
  std::string Data;
  void U16(uint32_t v) {
    Data.push_back(static_cast<char>(v & 0xFF));
    Data.push_back(static_cast<char>(v >> 8 & 0xFF));
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void Name(const std::string& s) {
    Data.append(CutName(s, 8));
    Data.push_back('\0');
  }
  // Opens a chunk whose length is patched by End().
  std::size_t Begin(uint16_t id) {
    const std::size_t at = Data.size();
    U16(id);
    U32(0);
    return at;
  }
  void End(std::size_t at) {
    const uint32_t len = static_cast<uint32_t>(Data.size() - at);
    for (int k = 0; k < 4; ++k) Data[at + 2 + k] = static_cast<char>(len >> (8 * k) & 0xFF);
  }
  void Percent(uint16_t id, uint16_t v) {
    U16(id);
    U32(14);
    U16(0x0030);
    U32(8);
    U16(v);
  }
};

uint8_t ChannelByte(float f) { return ClampByte(f); }

uint16_t PercentOf(float aFraction) {
  const float f = aFraction < 0 ? 0 : aFraction > 1 ? 1 : aFraction;
  return static_cast<uint16_t>(100 - static_cast<int>(std::nearbyint(f * 100)));
}

// The vertices of one model as written: one per distinct (vertex, texture coordinate) pair when the
// faces number their texture coordinates apart from their vertices, so the texture stays in place.
struct TWriteMesh {
  std::vector<uint32_t> Vertex;  // source vertex of each written vertex
  std::vector<int64_t> Coord;    // source texture coordinate, -1 for none
  std::vector<uint32_t> Corner;  // written vertex of each face corner, 3 per face
};

TWriteMesh SplitForWriting(const T3DModel& m) {
  TWriteMesh w;
  const bool coords = !m.TextureCoords.empty();
  bool apart = false;
  if (coords)
    for (const TTriangle& f : m.Faces)
      if (f.T1 != f.V1 || f.T2 != f.V2 || f.T3 != f.V3) apart = true;
  if (!apart) {
    for (uint32_t v = 0; v < m.Vertices.size(); ++v) {
      w.Vertex.push_back(v);
      w.Coord.push_back(coords && v < m.TextureCoords.size() ? static_cast<int64_t>(v) : -1);
    }
    for (const TTriangle& f : m.Faces)
      for (uint32_t v : f.VertexIDs) w.Corner.push_back(v);
    return w;
  }
  std::unordered_map<uint64_t, uint32_t> pairs;
  for (const TTriangle& f : m.Faces)
    for (int k = 0; k < 3; ++k) {
      const uint64_t key = static_cast<uint64_t>(f.VertexIDs[k]) << 32 | f.TextureIDs[k];
      auto [it, added] = pairs.try_emplace(key, static_cast<uint32_t>(w.Vertex.size()));
      if (added) {
        w.Vertex.push_back(f.VertexIDs[k]);
        w.Coord.push_back(f.TextureIDs[k] < m.TextureCoords.size() ? static_cast<int64_t>(f.TextureIDs[k]) : -1);
      }
      w.Corner.push_back(it->second);
    }
  return w;
}

// A 3DS object numbers its faces, vertices and texture coordinates in 16 bits; normals it does not
// store. The counts are those written: a vertex for each texture coordinate its corners take, with one
// texture coordinate each. False, with the save refused naming the counts over the limit.
bool ObjectFits(const T3DModel& m, const TWriteMesh& aMesh) {
  const auto faces = static_cast<int64_t>(m.Faces.size());
  const auto verts = static_cast<int64_t>(aMesh.Vertex.size());
  const int64_t coords = m.TextureCoords.empty() ? 0 : verts;
  if (faces <= kMost3dsObjectCount && verts <= kMost3dsObjectCount && coords <= kMost3dsObjectCount) return true;
  return RefuseSave(TModelSaveFault::ObjectTooLarge3ds, m.Name,
                    {faces, verts, coords, static_cast<int64_t>(m.Vertices.size())});
}

}  // namespace

std::vector<std::string> TOpglModelLoad3DSer::WrittenMaterialNames(const TGLMaterials& aMaterials) {
  std::vector<std::string> names;
  TNameSet taken;  // the reader finds names without regard to case
  for (const TGLMaterial& m : aMaterials) {
    const std::string full = m.mtName.str();
    names.push_back(taken.TakeFree([&](int n) {
      if (n == 1) return CutName(full, 8);
      const std::string tail = std::to_string(n - 1);
      return CutName(full, 8 - tail.size()) + tail;
    }));
  }
  return names;
}

std::string TOpglModelLoad3DSer::SideFileOf(const std::string& aFileName) {
  return SideFileName(aFileName, ".3ds", ".3dsex");
}

bool TOpglModelLoad3DSer::SaveToFile(const std::string& FileName, T3dModels& aModels, const TGLMaterials& aMaterials) {
  if (!ModelsWritable(aModels, nullptr, wvVertices | wvTextureCoords)) return false;
  std::vector<TWriteMesh> meshes;
  for (const T3DModel& m : aModels) {
    meshes.push_back(SplitForWriting(m));
    if (!ObjectFits(m, meshes.back())) return false;
  }
  std::error_code ec;
  const std::string path = std::filesystem::absolute(FileName, ec).lexically_normal().string();
  if (ec) return RefuseSave(TModelSaveFault::NoFolder);
  const std::string sideFile = SideFileOf(path);
  if (SameText(sideFile, path)) return RefuseSave(TModelSaveFault::SideFileIsTheFile);
  FActFileName = path;
  const std::string folder = IncludeTrailingPathDelimiter(ExtractFileDir(path));
  TBusyCursor busy;
  const std::vector<std::string> matNames = WrittenMaterialNames(aMaterials);
  // Named after this file whatever FRasFileNaming says: a name taken from the texture's picture is
  // shared by the pictures of other models saved into the same folder.
  TPictureNamer pictureNames(path, RasFileExts[OpglModelManager->RasFileExt()], kPictureNameBytes);
  std::vector<std::pair<int32_t, std::string>> pictures;  // texture index, path
  try {
    // The 3DS file first, so that a folder the save cannot write is told by its name; it goes in place
    // last, once its pictures and side file are there.
    TAtomicFileSet files;
    TAtomicFileWriter& out = files.Add(path);
    TChunkWriter w;
    const std::size_t main = w.Begin(0x4D4D);
    w.U16(0x0002);
    w.U32(10);
    w.U32(3);
    const std::size_t editor = w.Begin(0x3D3D);
    w.U16(0x3D3E);
    w.U32(10);
    w.U32(3);
    auto colour = [&w](uint16_t id, const TGLColor& c) {
      w.U16(id);
      w.U32(15);
      w.U16(0x0011);
      w.U32(9);
      for (int k = 0; k < 3; ++k) w.Data.push_back(static_cast<char>(ChannelByte(c[k])));
    };
    auto map = [&](uint16_t id, uint32_t hTexture, const std::string& aMaterial) {
      if (OpglTextureManager == nullptr || hTexture == 0) return;
      const int32_t k = OpglTextureManager->IndexOf(hTexture);
      if (k < 0) return;
      const std::size_t at = w.Begin(id);
      w.U16(0x0030);  // the map's strength: a bare percentage, not wrapped like a material's
      w.U32(8);
      w.U16(100);
      bool isNew = false;
      const std::string name = pictureNames.NameOf(k, aMaterial, isNew);
      if (isNew) pictures.emplace_back(k, folder + name);
      w.U16(0xA300);
      w.U32(static_cast<uint32_t>(name.size() + 7));
      w.Data.append(name);
      w.Data.push_back('\0');
      w.U16(0xA351);
      w.U32(8);
      w.U16(0);
      w.U16(0xA353);
      w.U32(10);
      w.F32(0);
      w.End(at);
    };
    // Each material once, where the first object using it comes; later objects name it in their
    // face-material chunks.
    TIntegers used;
    std::vector<bool> written(aMaterials.size(), false);
    for (const T3DModel& m : aModels) {
      OpglModelManager->GetUsedMaterialID(m, aMaterials, used, true);
      for (int32_t id : used) {
        if (id < 0 || static_cast<std::size_t>(id) >= aMaterials.size() || written[id]) continue;
        written[id] = true;
        const TGLMaterial& mat = aMaterials[id];
        const std::size_t at = w.Begin(0xAFFF);
        w.U16(0xA000);
        w.U32(static_cast<uint32_t>(matNames[id].size() + 7));
        w.Name(matNames[id]);
        colour(0xA010, mat.mtAmbient);
        colour(0xA020, mat.mtDiffuse);
        colour(0xA030, mat.mtSpecular);
        w.Percent(0xA040, PercentOf(mat.mtShinePercent));
        w.Percent(0xA041, 0);
        w.Percent(0xA050, PercentOf(mat.mtAlpha));
        w.Percent(0xA052, 0);
        w.Percent(0xA053, 0);
        w.U16(0xA100);
        w.U32(8);
        w.U16(3);
        w.Percent(0xA084, 0);
        w.U16(0xA087);
        w.U32(10);
        w.F32(0);
        w.U16(0xA08A);
        w.U32(6);
        // After the name the file keeps, not the material's full one: the model read back from this
        // file names the same pictures when it is saved again, and replaces them.
        map(0xA200, mat.mtTexture, matNames[id]);
        map(0xA210, mat.mtTexture2, matNames[id]);
        w.End(at);
      }
    }
    w.U16(0x0100);
    w.U32(10);
    w.F32(1);
    for (const auto& [texture, picture] : pictures) SaveTexturePicture(texture, picture, files);
    if (const std::string text = SideFileText(aModels, aMaterials); text.empty())
      files.Remove(sideFile);
    else
      files.Add(sideFile, 4096).Write(text);
    // The objects follow one by one, each built in the emptied chunk writer; the lengths of the main
    // and editor chunks are known at the end.
    out.Write(w.Data);
    for (std::size_t i = 0; i < aModels.size(); ++i) {
      FActModelID = static_cast<uint32_t>(i);
      const T3DModel& m = aModels[i];
      const TWriteMesh& mesh = meshes[i];
      w.Data.clear();
      const std::size_t object = w.Begin(0x4000);
      w.Name(m.Name);
      const std::size_t tri = w.Begin(0x4100);
      const std::size_t verts = w.Begin(0x4110);
      w.U16(static_cast<uint32_t>(mesh.Vertex.size()));
      for (uint32_t v : mesh.Vertex) {
        T3dPoint p = m.Vertices[v];
        if (F3dsFileType == ftWorldVertices) p = OpglModelManager->LocalToWorldSystem(m, p);
        w.F32(p.X);
        w.F32(-p.Z);
        w.F32(p.Y);
      }
      w.End(verts);
      if (!m.TextureCoords.empty()) {
        const std::size_t tex = w.Begin(0x4140);
        w.U16(static_cast<uint32_t>(mesh.Vertex.size()));
        for (int64_t c : mesh.Coord) {
          const TTextureST t = c >= 0 ? m.TextureCoords[static_cast<std::size_t>(c)] : TTextureST{{{0, 0}}};
          w.F32(t.tS);
          w.F32(t.tT);
        }
        w.End(tex);
      }
      w.U16(0x4160);
      w.U32(54);
      if (F3dsFileType == ftWorldVertices) {
        for (float f : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f}) w.F32(f);
      } else {
        const double a = m.RotX * M_PI / 180, b = m.RotZ * M_PI / 180, c = -m.RotY * M_PI / 180;
        const double rows[9] = {std::cos(b) * std::cos(c),
                                -std::cos(b) * std::sin(c),
                                -std::sin(b),
                                -std::sin(a) * std::sin(b) * std::cos(c) + std::cos(a) * std::sin(c),
                                std::sin(a) * std::sin(b) * std::sin(c) + std::cos(a) * std::cos(c),
                                -std::sin(a) * std::cos(b),
                                std::cos(a) * std::sin(b) * std::cos(c) + std::sin(a) * std::sin(c),
                                -std::cos(a) * std::sin(b) * std::sin(c) + std::sin(a) * std::cos(c),
                                std::cos(a) * std::cos(b)};
        for (double r : rows) w.F32(static_cast<float>(r));
        w.F32(-m.Position.X);
        w.F32(m.Position.Z);
        w.F32(-m.Position.Y);
      }
      const std::size_t faces = w.Begin(0x4120);
      w.U16(static_cast<uint32_t>(m.Faces.size()));
      for (std::size_t f = 0; f < m.Faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) w.U16(mesh.Corner[f * 3 + k]);
        w.U16(7);
      }
      // One face-material chunk per material the faces use, in material order.
      std::vector<std::vector<uint16_t>> groups(aMaterials.size());
      for (std::size_t f = 0; f < m.Faces.size(); ++f) {
        const int32_t id = m.Faces[f].MatID;
        if (id >= 0 && static_cast<std::size_t>(id) < groups.size()) groups[id].push_back(static_cast<uint16_t>(f));
      }
      for (std::size_t id = 0; id < groups.size(); ++id) {
        if (groups[id].empty()) continue;
        const std::size_t g = w.Begin(0x4130);
        w.Name(matNames[id]);
        w.U16(static_cast<uint32_t>(groups[id].size()));
        for (uint16_t f : groups[id]) w.U16(f);
        w.End(g);
      }
      const std::size_t smooth = w.Begin(0x4150);
      for (std::size_t f = 0; f < m.Faces.size(); ++f) w.U32(FActModelID + 1);
      w.End(smooth);
      w.End(faces);
      w.End(tri);
      w.End(object);
      out.Write(w.Data);
    }
    const uint64_t size = out.Position();
    if (size > std::numeric_limits<uint32_t>::max())
      return RefuseSave(TModelSaveFault::FileTooLarge3ds, {}, {static_cast<int64_t>(size)});
    for (const std::size_t at : {main, editor}) {
      char length[4];
      for (int k = 0; k < 4; ++k) length[k] = static_cast<char>((size - at) >> (8 * k) & 0xFF);
      out.Patch(at + 2, length, sizeof length);
    }
    files.Commit();
  } catch (...) {
    return RefuseFailedSave();
  }
  return true;
}

void TOpglModelLoad3DSer::WriteMaterialSideFile(const std::string& FileName, const T3dModels& aModels,
                                                const TGLMaterials& aMaterials) const {
  // Written whole by every save: keys an older save left must not reach the materials of this one.
  TAtomicFileSet files;
  if (const std::string text = SideFileText(aModels, aMaterials); text.empty())
    files.Remove(FileName);
  else
    files.Add(FileName, 4096).Write(text);
  files.Commit();
}

std::string TOpglModelLoad3DSer::SideFileText(const T3dModels& aModels, const TGLMaterials& aMaterials) {
  if (aModels.empty() || aMaterials.empty()) return std::string();
  const std::vector<std::string> names = WrittenMaterialNames(aMaterials);
  std::string text = "[Materials]\r\nMaterialNum=" + std::to_string(aMaterials.size()) + "\r\n";
  TNameSet keys;  // a reader takes the first of a key, in any case
  for (std::size_t i = 0; i < aMaterials.size(); ++i) {
    const std::string key = Trim(names[i]);
    if (key.empty() || key.find('=') != std::string::npos || key[0] == ';' || key[0] == '[' ||
        std::any_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; }))
      continue;  // no INI key can carry this name
    if (!keys.Take(key)) continue;
    text += key + "=" + MaterialToHexRecord(aMaterials[i]) + "\r\n";
  }
  return text;
}

std::string MaterialToHexRecord(const TGLMaterial& aMaterial) {
  static const char kHex[] = "0123456789ABCDEF";
  uint8_t bytes[sizeof(TGLMaterial)];
  MaterialToBytes(aMaterial, bytes);
  std::string hex;
  hex.reserve(2 * sizeof bytes);
  for (uint8_t b : bytes) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 15]);
  }
  return hex;
}

bool HexRecordToMaterial(std::string_view aHex, TGLMaterial& aMaterial) {
  uint8_t bytes[sizeof(TGLMaterial)];
  if (aHex.size() < 2 * sizeof bytes) return false;
  for (std::size_t k = 0; k < sizeof bytes; ++k) {
    const int hi = HexDigit(aHex[2 * k]), lo = HexDigit(aHex[2 * k + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[k] = static_cast<uint8_t>(hi << 4 | lo);
  }
  BytesToMaterial(bytes, aMaterial);
  return true;
}

void OpglModelLoad3DSStartup() { OpglModelLoad3DSer = TOpglModelLoad3DSer::Create(); }
void OpglModelLoad3DSShutdown() { OpglModelLoad3DSer->Free(); }
