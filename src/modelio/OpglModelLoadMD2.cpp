#include "modelio/OpglModelLoadMD2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>
#include <vector>

#include "modelio/ModelFileSupport.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglTextureManage.h"

TOpglModelLoadMd2er* OpglModelLoadMd2er = nullptr;

namespace {

constexpr uint32_t kHeaderSize = 68;
constexpr uint32_t kIdent = 0x32504449;  // "IDP2"
constexpr int32_t kVersion = 8;
// The public layout.
constexpr uint32_t kSkinBytes = 64;
constexpr uint32_t kFrameNameBytes = 16;
constexpr uint32_t kFrameHeaderBytes = 24 + kFrameNameBytes;
// The program's older layout: the same names in UTF-16 code units.
constexpr uint32_t kWideSkinUnits = 68;
constexpr uint32_t kWideFrameNameUnits = 16;
constexpr uint32_t kWideFrameHeaderBytes = 24 + 2 * kWideFrameNameUnits;
constexpr int32_t kWideFrameSize = 60;  // what the header states, whatever the frame's length
constexpr uint32_t kTexCoordBytes = 4;
constexpr uint32_t kTriangleBytes = 12;
constexpr uint32_t kVertexBytes = 4;
// What the writer stores: texture coordinates in pixels of a skin of this size.
constexpr int32_t kSkinSide = 300;

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
float GetF32(const uint8_t* p) {
  const uint32_t u = GetU32(p);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

struct TMd2Header {
  uint32_t Ident;
  int32_t Version, SkinWidth, SkinHeight, FrameSize, NumSkins, NumVertices, NumTexCoords, NumTriangles, NumGlCmds,
      NumFrames, OfsSkins, OfsTexCoords, OfsTriangles, OfsFrames, OfsGlCmds, OfsEnd;
};

TMd2Header DecodeHeader(const uint8_t* p) {
  TMd2Header h;
  h.Ident = GetU32(p);
  int32_t* fields[] = {&h.Version,      &h.SkinWidth,    &h.SkinHeight, &h.FrameSize, &h.NumSkins, &h.NumVertices,
                       &h.NumTexCoords, &h.NumTriangles, &h.NumGlCmds,  &h.NumFrames, &h.OfsSkins, &h.OfsTexCoords,
                       &h.OfsTriangles, &h.OfsFrames,    &h.OfsGlCmds,  &h.OfsEnd};
  for (int32_t* f : fields) *f = static_cast<int32_t>(GetU32(p += 4));
  return h;
}

// The program used to write the constant 60 as frame size, where the public layout states the true
// one, 40 + 4 per vertex. The two agree only for 5 vertices: such a file is of the older layout when
// it has no GL commands and its one frame, of the older size, ends where the header says the file ends.
bool IsWideLayout(const TMd2Header& h) {
  const int64_t n = h.NumVertices;
  if (h.FrameSize != kFrameHeaderBytes + kVertexBytes * n) return true;
  return h.FrameSize == kWideFrameSize && h.NumGlCmds == 0 && h.NumFrames == 1 &&
         static_cast<int64_t>(h.OfsEnd) == static_cast<int64_t>(h.OfsFrames) + kWideFrameHeaderBytes + kVertexBytes * n;
}

// A section of aCount records of aRecord bytes from aOffset lies after the header and within the file.
bool SectionFits(int32_t aOffset, int32_t aCount, uint64_t aRecord, uint64_t aFileSize) {
  if (aCount == 0) return true;
  return aCount > 0 && aOffset >= static_cast<int32_t>(kHeaderSize) &&
         static_cast<uint64_t>(aOffset) + static_cast<uint64_t>(aCount) * aRecord <= aFileSize;
}

// The header's own checks, one per field; the layout decides the record sizes. "" for a sound header,
// else what is wrong with it.
std::string HeaderFault(const TMd2Header& h, bool aWide, uint64_t aFileSize) {
  if (h.Ident != kIdent) return "it is not an MD2 file: it does not start with \"IDP2\"";
  if (h.Version != kVersion)
    return "it is an MD2 file of version " + std::to_string(h.Version) + ", only version 8 is read";
  if (h.SkinWidth <= 0 || h.SkinHeight <= 0)  // texture coordinates are divided by them
    return "its header gives a skin of " + std::to_string(h.SkinWidth) + " x " + std::to_string(h.SkinHeight) +
           " pixels";
  if (h.NumSkins < 0 || h.NumVertices < 0 || h.NumTexCoords < 0 || h.NumTriangles < 0 || h.NumGlCmds < 0)
    return "its header gives a negative count";
  if (h.NumFrames < 1) return "its header gives no frame";
  const int64_t publicFrameSize = kFrameHeaderBytes + kVertexBytes * static_cast<int64_t>(h.NumVertices);
  if (h.FrameSize != (aWide ? kWideFrameSize : publicFrameSize))
    return "its header gives a frame size of neither MD2 layout";
  const uint64_t frameBytes = (aWide ? kWideFrameHeaderBytes : kFrameHeaderBytes) +
                              uint64_t{kVertexBytes} * static_cast<uint64_t>(h.NumVertices);
  const auto beyond = [](const char* aSection) {
    return std::string("its ") + aSection + " run past the end of the file" + kCutShort;
  };
  if (!SectionFits(h.OfsSkins, h.NumSkins, aWide ? 2 * kWideSkinUnits : kSkinBytes, aFileSize)) return beyond("skins");
  if (!SectionFits(h.OfsTexCoords, h.NumTexCoords, kTexCoordBytes, aFileSize)) return beyond("texture coordinates");
  if (!SectionFits(h.OfsTriangles, h.NumTriangles, kTriangleBytes, aFileSize)) return beyond("triangles");
  if (!SectionFits(h.OfsFrames, h.NumFrames, frameBytes, aFileSize)) return beyond("frames");
  if (!SectionFits(h.OfsGlCmds, h.NumGlCmds, 4, aFileSize)) return beyond("GL commands");
  if (h.OfsEnd < 0 || static_cast<uint64_t>(h.OfsEnd) > aFileSize)
    return std::string("its header places the end of the file past its last byte") + kCutShort;
  return {};
}

void AppendUtf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | cp >> 6));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | cp >> 12));
    s.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | cp >> 18));
    s.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// An 8-bit name of at most aBytes bytes, ended by a zero when shorter. Names that are not UTF-8 come
// from single-byte code pages and are read as Latin-1.
std::string NarrowName(const uint8_t* p, std::size_t aBytes) {
  const std::size_t n = static_cast<std::size_t>(std::find(p, p + aBytes, 0) - p);
  std::string s(reinterpret_cast<const char*>(p), n);
  if (IsUtf8(s)) return s;
  std::string latin;
  for (char c : s) AppendUtf8(latin, static_cast<unsigned char>(c));
  return latin;
}

// A UTF-16 name of at most aUnits code units; false when aNeedZero and no zero unit ends it.
bool WideName(const uint8_t* p, std::size_t aUnits, bool aNeedZero, std::string& aName) {
  aName.clear();
  for (std::size_t i = 0; i < aUnits; ++i) {
    uint32_t u = GetU16(p + 2 * i);
    if (u == 0) return true;
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < aUnits) {
      const uint32_t low = GetU16(p + 2 * i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(aName, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
  }
  return !aNeedZero;
}

// Reads aSize bytes at aOffset; the header has placed the range within the file.
bool ReadAt(std::ifstream& in, uint64_t aOffset, uint64_t aSize, std::string& aData) {
  aData.resize(static_cast<std::size_t>(aSize));
  if (aSize == 0) return true;
  in.seekg(static_cast<std::streamoff>(aOffset));
  in.read(aData.data(), static_cast<std::streamsize>(aSize));
  return in.good() && static_cast<uint64_t>(in.gcount()) == aSize;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

bool TOpglModelLoadMd2er::LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials) {
  std::error_code ec;
  const std::string path = std::filesystem::absolute(FileName, ec).lexically_normal().string();
  if (ec || !FileExists(path)) return false;
  for (T3DModel& m : aModels) OpglModelManager->SetModelStates(m, TObjStates());
  uint64_t fileSize = 0;
  if (!SizeHoldsHeader(path, kHeaderSize, "an MD2 file", fileSize)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    NoteReadFailure("it cannot be read");
    return false;
  }
  // The header has placed every section within the file, so a read that falls short means the file
  // changed or could not be read.
  const auto unread = [] {
    NoteReadFailure("it could not be read to its end");
    return false;
  };

  T3dModels models(1);
  TGLMaterials materials;
  std::vector<std::string> skinNames;
  try {
    std::string buf;
    if (!ReadAt(in, 0, kHeaderSize, buf)) return unread();
    const TMd2Header h = DecodeHeader(Bytes(buf));
    const bool wide = IsWideLayout(h);
    if (const std::string fault = HeaderFault(h, wide, fileSize); !fault.empty()) {
      NoteReadFailure(fault);
      return false;
    }
    if (h.NumTriangles == 0) {
      NoteReadFailure("no faces were found in it");
      return false;
    }
    const auto nVertices = static_cast<uint32_t>(h.NumVertices);
    const auto nCoords = static_cast<uint32_t>(h.NumTexCoords);
    const auto nTriangles = static_cast<uint32_t>(h.NumTriangles);

    T3DModel& m = models[0];
    m.Name = ExtractFileName(path);

    // Skin names; the pictures are looked up and loaded once the whole file has been read.
    const uint64_t skinBytes = wide ? 2 * kWideSkinUnits : kSkinBytes;
    if (!ReadAt(in, static_cast<uint64_t>(h.OfsSkins), skinBytes * static_cast<uint64_t>(h.NumSkins), buf))
      return unread();
    for (int32_t i = 0; i < h.NumSkins; ++i) {
      const uint8_t* rec = Bytes(buf) + skinBytes * static_cast<uint64_t>(i);
      std::string name;
      if (wide) {
        if (!WideName(rec, kWideSkinUnits, true, name)) {
          NoteReadFailure("a skin name has no end");
          return false;
        }
      } else {
        name = NarrowName(rec, kSkinBytes);
      }
      skinNames.push_back(std::move(name));
    }

    if (!ReadAt(in, static_cast<uint64_t>(h.OfsTexCoords), uint64_t{kTexCoordBytes} * nCoords, buf)) return unread();
    m.TextureCoords.resize(nCoords);
    const float w = static_cast<float>(h.SkinWidth), hgt = static_cast<float>(h.SkinHeight);
    for (uint32_t k = 0; k < nCoords; ++k) {
      const uint8_t* p = Bytes(buf) + std::size_t{kTexCoordBytes} * k;
      m.TextureCoords[k].tS = static_cast<float>(static_cast<int16_t>(GetU16(p))) / w;
      m.TextureCoords[k].tT = 1 - static_cast<float>(static_cast<int16_t>(GetU16(p + 2))) / hgt;
    }
    m.TextureCoordNum = nCoords;

    // The file's corners turn the other way round than the scene's.
    if (!ReadAt(in, static_cast<uint64_t>(h.OfsTriangles), uint64_t{kTriangleBytes} * nTriangles, buf)) return unread();
    m.Faces.resize(nTriangles);
    for (uint32_t k = 0; k < nTriangles; ++k) {
      const uint8_t* p = Bytes(buf) + std::size_t{kTriangleBytes} * k;
      const uint32_t v0 = GetU16(p), v1 = GetU16(p + 2), v2 = GetU16(p + 4);
      const uint32_t t0 = GetU16(p + 6), t1 = GetU16(p + 8), t2 = GetU16(p + 10);
      if (v0 >= nVertices || v1 >= nVertices || v2 >= nVertices) {
        NoteReadFailure("a triangle names a vertex the file does not have (it has " +
                        Counted(nVertices, "vertex", "vertices") + ")");
        return false;
      }
      TTriangle& f = m.Faces[k];
      f.V1 = v0, f.V2 = v2, f.V3 = v1;
      // Without texture coordinates the texture indices mean nothing.
      if (nCoords > 0) {
        if (t0 >= nCoords || t1 >= nCoords || t2 >= nCoords) {
          NoteReadFailure("a triangle names a texture coordinate the file does not have (it has " +
                          Counted(nCoords, "texture coordinate", "texture coordinates") + ")");
          return false;
        }
        f.T1 = t0, f.T2 = t2, f.T3 = t1;
      }
    }
    m.FaceNum = nTriangles;

    // The first frame only.
    const uint32_t frameHeader = wide ? kWideFrameHeaderBytes : kFrameHeaderBytes;
    if (!ReadAt(in, static_cast<uint64_t>(h.OfsFrames), frameHeader + uint64_t{kVertexBytes} * nVertices, buf))
      return unread();
    const uint8_t* frame = Bytes(buf);
    const float sx = GetF32(frame), sy = GetF32(frame + 4), sz = GetF32(frame + 8);
    const float tx = GetF32(frame + 12), ty = GetF32(frame + 16), tz = GetF32(frame + 20);
    std::string frameName;
    if (wide)
      WideName(frame + 24, kWideFrameNameUnits, false, frameName);
    else
      frameName = NarrowName(frame + 24, kFrameNameBytes);
    if (!frameName.empty()) m.Name = frameName;
    m.Vertices.resize(nVertices);
    const uint8_t* v = frame + frameHeader;
    for (T3dPoint& p : m.Vertices) {
      const float x = sx * v[0] + tx, y = sy * v[1] + ty, z = sz * v[2] + tz;
      p.X = x;  // (x, y, z) -> (x, z, -y): Z-up file, Y-up scene
      p.Y = z;
      p.Z = -y;
      p.W = 1;
      v += kVertexBytes;  // the normal index is not used: the normals are made from the faces
    }
    m.VerticeNum = m.NormalNum = nVertices;

    materials.resize(h.NumSkins > 0 ? static_cast<std::size_t>(h.NumSkins) : 1);
    for (TGLMaterial& mat : materials) OpglMaterialManager->InitialGLMaterial(mat);
    OpglModelManager->ComputeNormals(models);
  } catch (const std::exception& e) {
    NoteReadFailure(ErrorReason(e));
    return false;
  }
  in.close();
  // Only a file read to the end loads pictures, so a failed read leaves no textures behind.
  if (OpglTextureManager != nullptr) {
    TModelFileFinder skinFinder(IncludeTrailingPathDelimiter(ExtractFileDir(path)));
    for (std::size_t i = 0; i < skinNames.size(); ++i) {
      const std::string file = skinFinder.FindBare(skinNames[i]);
      if (file.empty()) continue;
      uint32_t texture = 0;
      OpglTextureManager->Add(file, texture);
      materials[i].mtTexture = texture;
    }
  }
  OpglModelManager->AppendModels(aModels, aMaterials, models, materials);
  OpglMaterialManager->RenameDuplicateName(aMaterials);
  OpglModelManager->RenameDuplicateName(aModels);
  return true;
}

// ---- writing ----

namespace {

void PutU16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void PutU32(std::string& b, uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}
void PutF32(std::string& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  PutU32(b, u);
}
void PatchU32(std::string& b, std::size_t aAt, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[aAt + k] = static_cast<char>(v >> (8 * k) & 0xFF);
}
// s in a field of aBytes bytes, zero-padded.
void PutName(std::string& b, const std::string& s, std::size_t aBytes) {
  b.append(s, 0, std::min(s.size(), aBytes));
  b.append(aBytes - std::min(s.size(), aBytes), '\0');
}

// A texture coordinate in skin pixels; false outside the 16-bit range.
bool SkinPixel(double aValue, int16_t& aPixel) {
  const double r = std::nearbyint(aValue);
  if (!(r >= std::numeric_limits<int16_t>::min() && r <= std::numeric_limits<int16_t>::max())) return false;
  aPixel = static_cast<int16_t>(r);
  return true;
}

// Vertices and texture coordinates a save may hold: triangles name them by 16-bit numbers.
constexpr uint64_t kMaxIndexed = 65536;

struct TSkin {
  std::string Name;  // as written: bare, within the record with its ending zero
  int32_t Texture;   // position in the texture list
};

}  // namespace

bool TOpglModelLoadMd2er::SaveToFile(const std::string& FileName, T3dModels& aModels, const TGLMaterials& aMaterials) {
  if (!ModelsWritable(aModels, nullptr, wvVertices | wvTextureCoords)) return false;
  std::error_code ec;
  const std::string path = std::filesystem::absolute(FileName, ec).lexically_normal().string();
  if (ec) return RefuseSave(TModelSaveFault::NoFolder);
  const std::string folder = IncludeTrailingPathDelimiter(ExtractFileDir(path));

  // Indices are 16 bits wide and run across the models.
  uint64_t nVertices = 0, nCoords = 0, nTriangles = 0;
  for (const T3DModel& m : aModels) {
    // Unlike the other writers, MD2 writes every face's texture numbers when the model has coordinates.
    if (!m.TextureCoords.empty())
      for (const TTriangle& f : m.Faces)
        for (uint32_t t : f.TextureIDs)
          if (t >= m.TextureCoords.size()) return RefuseSave(TModelSaveFault::Md2FaceCoordMissing, m.Name);
    nVertices += m.Vertices.size();
    nCoords += m.TextureCoords.size();
    nTriangles += m.Faces.size();
  }
  // Indices are 16 bits wide: more cannot be named.
  if (nVertices > kMaxIndexed || nCoords > kMaxIndexed)
    return RefuseSave(TModelSaveFault::Md2TooMany, {},
                      {static_cast<int64_t>(nVertices), static_cast<int64_t>(nCoords)});
  const uint64_t glCmds = 10 * nTriangles + 1;
  const uint64_t fileSize = kHeaderSize + uint64_t{kSkinBytes} * aMaterials.size() + 4 * nCoords + 12 * nTriangles +
                            kFrameHeaderBytes + 4 * nVertices + 4 * glCmds;
  if (fileSize > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    return RefuseSave(TModelSaveFault::Md2TooLarge, {}, {static_cast<int64_t>(fileSize)});

  // Skins are named after this file and their material; a texture used by several materials is one
  // skin, written once.
  std::vector<TSkin> skins;
  TIntegers used;
  OpglModelManager->GetUsedMaterialID(aModels, aMaterials, used);
  const std::string ext = RasFileExts[OpglModelManager->RasFileExt()];
  TPictureNamer skinNames(path, ext, kSkinBytes - 1 - ext.size());
  for (int32_t id : used) {
    if (OpglTextureManager == nullptr || id < 0 || static_cast<std::size_t>(id) >= aMaterials.size()) continue;
    const uint32_t hTexture = aMaterials[id].mtTexture;
    const int32_t k = hTexture == 0 ? -1 : OpglTextureManager->IndexOf(hTexture);
    if (k < 0) continue;
    bool isNew = false;
    const std::string name = skinNames.NameOf(k, aMaterials[id].mtName.str(), isNew);
    if (isNew) skins.push_back({name, k});
  }

  std::string b;
  b.reserve(static_cast<std::size_t>(fileSize - 4 * glCmds));  // all but the GL commands
  b.resize(kHeaderSize, '\0');
  const uint32_t ofsSkins = skins.empty() ? 0 : static_cast<uint32_t>(b.size());
  for (const TSkin& s : skins) PutName(b, s.Name, kSkinBytes);

  const auto ofsCoords = static_cast<uint32_t>(b.size());
  std::vector<int16_t> pixels;  // s, t of every coordinate, for the GL commands
  pixels.reserve(static_cast<std::size_t>(2 * nCoords));
  for (const T3DModel& m : aModels)
    for (const TTextureST& t : m.TextureCoords) {
      int16_t s, tt;
      if (!SkinPixel(static_cast<double>(t.tS) * kSkinSide, s) ||
          !SkinPixel(kSkinSide - static_cast<double>(t.tT) * kSkinSide, tt))
        return RefuseSave(TModelSaveFault::Md2CoordOutside);
      PutU16(b, static_cast<uint16_t>(s));
      PutU16(b, static_cast<uint16_t>(tt));
      pixels.push_back(s);
      pixels.push_back(tt);
    }

  // The triangles, corners turned back to the file's order, and with them the GL commands, which go
  // after the frame: every triangle as a strip of its three corners, then the closing zero. Game
  // engines draw from these; other readers expect them after the frames.
  const auto ofsTriangles = static_cast<uint32_t>(b.size());
  std::string gl;
  gl.reserve(static_cast<std::size_t>(4 * glCmds));
  constexpr int kFileCorners[3] = {0, 2, 1};
  uint32_t vbase = 0, tbase = 0;
  for (const T3DModel& m : aModels) {
    const bool coords = !m.TextureCoords.empty();
    for (const TTriangle& f : m.Faces) {
      uint32_t v[3], t[3];
      for (int k = 0; k < 3; ++k) {
        v[k] = vbase + f.VertexIDs[kFileCorners[k]];
        // A model without texture coordinates points at the first one: any index must lie in the list.
        t[k] = coords ? tbase + f.TextureIDs[kFileCorners[k]] : 0;
      }
      for (uint32_t i : v) PutU16(b, i);
      for (uint32_t i : t) PutU16(b, i);
      PutU32(gl, 3);
      for (int k = 0; k < 3; ++k) {
        PutF32(gl, pixels.empty() ? 0.0f : static_cast<float>(pixels[2 * std::size_t{t[k]}]) / kSkinSide);
        PutF32(gl, pixels.empty() ? 0.0f : static_cast<float>(pixels[2 * std::size_t{t[k]} + 1]) / kSkinSide);
        PutU32(gl, v[k]);
      }
    }
    vbase += static_cast<uint32_t>(m.Vertices.size());
    tbase += static_cast<uint32_t>(m.TextureCoords.size());
  }
  PutU32(gl, 0);

  // The frame: bytes over the box of all vertices in file axes, so the model keeps its place and every
  // axis its 256 steps.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float lo[3] = {kInf, kInf, kInf}, hi[3] = {-kInf, -kInf, -kInf};
  for (const T3DModel& m : aModels)
    for (const T3dPoint& p : m.Vertices) {
      const float q[3] = {p.X, -p.Z, p.Y};  // (x, y, z) -> (x, -z, y)
      for (int k = 0; k < 3; ++k)
        if (std::isfinite(q[k])) {
          lo[k] = std::min(lo[k], q[k]);
          hi[k] = std::max(hi[k], q[k]);
        }
    }
  for (int k = 0; k < 3; ++k)
    if (lo[k] > hi[k]) lo[k] = hi[k] = 0;  // no finite value on this axis
  float scale[3];
  for (int k = 0; k < 3; ++k) scale[k] = hi[k] > lo[k] ? (hi[k] - lo[k]) / 255.0f : 1.0f;
  const auto ofsFrames = static_cast<uint32_t>(b.size());
  for (float f : scale) PutF32(b, f);
  for (float f : lo) PutF32(b, f);
  PutName(b, "Frame0", kFrameNameBytes);
  for (const T3DModel& m : aModels)
    for (const T3dPoint& p : m.Vertices) {
      const float q[3] = {p.X, -p.Z, p.Y};
      bool packed = true;
      for (int k = 0; k < 3; ++k) {
        const double r = std::nearbyint((static_cast<double>(q[k]) - lo[k]) / scale[k]);
        const bool inRange = r >= 0 && r <= 255;
        packed = packed && inRange;
        b.push_back(static_cast<char>(inRange ? static_cast<uint8_t>(r) : 0));
      }
      b.push_back('\0');  // normal index
      if (!packed) UiServices().ShowMessageCentred(Format("Scale(%.2f,%.2f,%.2f)", {scale[0], scale[1], scale[2]}));
    }

  // The GL commands follow the frame; they are written from their own buffer.
  const auto ofsGlCmds = static_cast<uint32_t>(b.size());
  const auto ofsEnd = static_cast<uint32_t>(b.size() + gl.size());

  const uint32_t header[17] = {kIdent,
                               kVersion,
                               kSkinSide,
                               kSkinSide,
                               static_cast<uint32_t>(kFrameHeaderBytes + kVertexBytes * nVertices),
                               static_cast<uint32_t>(skins.size()),
                               static_cast<uint32_t>(nVertices),
                               static_cast<uint32_t>(nCoords),
                               static_cast<uint32_t>(nTriangles),
                               static_cast<uint32_t>(glCmds),
                               1,
                               ofsSkins,
                               ofsCoords,
                               ofsTriangles,
                               ofsFrames,
                               ofsGlCmds,
                               ofsEnd};
  for (int k = 0; k < 17; ++k) PatchU32(b, 4 * static_cast<std::size_t>(k), header[k]);
  // The model file and its skins are one save: all are written whole beside their names, then put in
  // place together, so a skin or model that cannot be written keeps every old file. The model file is
  // added first, so that a folder the save cannot write is told by its name.
  try {
    TAtomicFileSet files;
    TAtomicFileWriter& out = files.Add(path);
    for (const TSkin& s : skins) SaveTexturePicture(s.Texture, folder + s.Name, files);
    out.Write(b);
    out.Write(gl);
    files.Commit();
  } catch (...) {
    return RefuseFailedSave();
  }
  return true;
}

void OpglModelLoadMD2Startup() { OpglModelLoadMd2er = TOpglModelLoadMd2er::Create(); }
void OpglModelLoadMD2Shutdown() { OpglModelLoadMd2er->Free(); }
