// The CSV point-list reader of the model loader: every measured point becomes a small marker cube.
// Tests: tests/modelio/OpglModelLoadDoorTest.cpp tests/modelio/OpglModelLoadRefuseTest.cpp
// tests/modelio/OpglModelLoadEncodingTest.cpp
#include <cmath>
#include <limits>

#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTextScan.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglMaterialDefine.h"
#include "scene/OpglVectorManage.h"
#include "utility/StringManage.h"

namespace {

using textscan::ForEachLine;

constexpr int kCubeCorners = 8;
constexpr int kCubeFaces = 12;
constexpr uint32_t kCubeTriangles[kCubeFaces][3] = {{0, 1, 2}, {0, 2, 3}, {0, 4, 5}, {0, 5, 1}, {2, 6, 7}, {2, 7, 3},
                                                    {5, 4, 7}, {5, 7, 6}, {1, 5, 6}, {1, 6, 2}, {3, 7, 4}, {3, 4, 0}};
// Preset "Polished_Gold" of the built-in list.
constexpr int kPointMaterialPreset = 7;

// Corner k of the cube around (a, b, c) with half side r.
T3dPoint CubeCorner(int k, float a, float b, float c, float r) {
  static constexpr int8_t sx[kCubeCorners] = {-1, 1, 1, -1, -1, 1, 1, -1};
  static constexpr int8_t sy[kCubeCorners] = {-1, -1, 1, 1, -1, -1, 1, 1};
  static constexpr int8_t sz[kCubeCorners] = {1, 1, 1, 1, -1, -1, -1, -1};
  return Make3dPoint4(a + sx[k] * r, b + sy[k] * r, c + sz[k] * r, 1);
}

}  // namespace

bool TOpglModelLoader::LoadFromFile_CSV(const std::string& fn, T3dModels& aModels, TGLMaterials& aMaterials) {
  const std::string& fileName = fn;
  if (!FileExists(fileName)) return false;
  for (T3DModel& m : aModels) OpglModelManager->SetModelStates(m, TObjStates());
  std::string data;
  if (!ReadWholeFile(fileName, data)) {
    NoteReadFailure("it cannot be read");
    return false;
  }
  if (!DecodeModelText(data)) return false;
  TBusyCursor busy;

  // The corner normals point from the opposite corner; the same for every cube.
  static constexpr int kOpposite[kCubeCorners] = {6, 7, 4, 5, 2, 3, 0, 1};
  T3dPoint cornerNormals[kCubeCorners];
  for (int k = 0; k < kCubeCorners; ++k)
    cornerNormals[k] =
        OpglVectorManager->GetNormalizeVector(CubeCorner(kOpposite[k], 0, 0, 0, 0.01f), CubeCorner(k, 0, 0, 0, 0.01f));

  T3DModel m;
  m.Name = ModelNameOf(fileName);
  m.CoordSystem = csWorld;
  // Room for a cube per line that can be a point, so the arrays never grow by copying. The shortest
  // point line ("v,1,2,3") makes about 800 bytes of model from 8 of text: a file of other lines
  // cannot reserve more than a file of points of its size would fill.
  std::size_t points = 0;
  ForEachLine(data, [&points](std::string_view line) {
    textscan::TCursor c(line);
    c.SkipBlanks();
    points += c.E - c.P >= 7 && (*c.P | 0x20) == 'v';
  });
  m.Vertices.reserve(points * kCubeCorners);
  m.Normals.reserve(points * kCubeCorners);
  m.Faces.reserve(points * kCubeFaces);
  // The first cubes use the first material this read appends; "mtl" cycles through the whole list.
  const std::size_t materialCount = aMaterials.size() + 2;
  std::size_t material = aMaterials.size();
  float scale[3] = {0.5f, 0.5f, 0.02f};
  float datum[3] = {0, 0, 0};
  float radius = 0.01f;

  // Kept from line to line, so a line costs no allocation of its own.
  std::string lower;
  T256Strings t;
  int32_t fields = 0;
  ForEachLine(data, [&](std::string_view line) {
    lower.assign(line);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Runs of commas make no empty field.
    if (!StringManager->GetT256Strings(lower, ",", fields, t, false)) return;
    // Blanks and tabs around a field do not belong to it ("v, 1, 2, 3" is a common spelling).
    for (int32_t i = 0; i < fields && i < 4; ++i) t[i] = std::string(textscan::TCursor(t[i]).Rest());
    const std::string& key = t[0];
    auto number = [&](int32_t i) { return TextToSingle(t[i]); };
    try {
      if (key == "mtl") {
        material = (material + 1) % materialCount;
      } else if (key == "scl" && fields >= 4) {
        const float s[3] = {number(1), number(2), number(3)};
        std::copy(s, s + 3, scale);
      } else if (key == "dtm" && fields >= 4) {
        const float d[3] = {number(1), number(2), number(3)};
        std::copy(d, d + 3, datum);
      } else if (key == "ptrad" && fields >= 2) {
        radius = number(1);
      } else if (key == "v" && fields >= 4) {
        const float x = (number(1) - datum[0]) * scale[0];
        const float y = (number(2) - datum[1]) * scale[1];
        const float z = (number(3) - datum[2]) * scale[2];
        if (m.Vertices.size() > std::numeric_limits<uint32_t>::max() - kCubeCorners)
          throw ERangeError("too many points for one model");
        // The file's third value is the scene's height.
        const uint32_t base = static_cast<uint32_t>(m.Vertices.size());
        for (int k = 0; k < kCubeCorners; ++k) {
          m.Vertices.push_back(CubeCorner(k, x, z, y, radius));
          m.Normals.push_back(cornerNormals[k]);
        }
        for (const auto& tri : kCubeTriangles) {
          TTriangle& f = m.Faces.emplace_back();
          f.MatID = static_cast<int32_t>(material);
          f.mStates = TObjStates();
          for (int c = 0; c < 3; ++c) {
            f.VertexIDs[c] = f.NormalIDs[c] = base + tri[c];
            f.TextureIDs[c] = 0;
          }
        }
      }
    } catch (const EConvertError&) {
      UiServices().ShowMessageCentred(std::string(line));
    }
  });
  if (m.Faces.empty()) {
    NoteReadFailure("no points were found in it (lines \"v,x,y,z\")");
    return false;
  }
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  m.VerticeNum = m.NormalNum = static_cast<uint32_t>(m.Vertices.size());
  m.TextureCoordNum = 0;

  TGLMaterial gold = DefaultGLMaterials[kPointMaterialPreset];
  TGLMaterial white = WhiteMaterial;
  white.mtAlpha = 1;
  white.mtTexture = white.mtTexture2 = 0;
  OpglMaterialManager->Add(aMaterials, gold);
  OpglMaterialManager->Add(aMaterials, white);
  aModels.push_back(std::move(m));
  return true;
}
