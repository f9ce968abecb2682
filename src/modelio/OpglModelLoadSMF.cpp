// The SMF reader and writer.
#include "modelio/OpglModelLoadSMF.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "modelio/ModelFileSupport.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"

TOpglModelLoadSmfer* OpglModelLoadSmfer = nullptr;

namespace {

// Vertices or faces per run of text one thread formats (a few hundred kilobytes).
constexpr size_t kSmfGrain = 16384;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsVertexLine(std::string_view aLine) { return !aLine.empty() && (aLine[0] == 'v' || aLine[0] == 'V'); }
bool IsFaceLine(std::string_view aLine) { return !aLine.empty() && (aLine[0] == 'f' || aLine[0] == 'F'); }

void CountLines(const std::string& aData, uint32_t& NumVertice, uint32_t& NumFace) {
  size_t v = 0, f = 0;
  ForEachLine(aData, [&](std::string_view line) {
    v += IsVertexLine(line);
    f += IsFaceLine(line);
  });
  // A count beyond 32 bits cannot be a model; it reads as none.
  NumVertice = v > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(v);
  NumFace = f > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(f);
}

// Fields 2 to 4 of a line split at runs of blanks and tabs (the line itself starts with its keyword,
// so field 1 is the keyword). False when the line has fewer than four fields.
bool ThreeFields(std::string_view aLine, std::string_view aOut[3]) {
  size_t i = 0;
  for (int field = 0; field < 4; ++field) {
    while (i < aLine.size() && IsBlank(aLine[i])) ++i;
    if (i == aLine.size()) return false;
    const size_t start = i;
    while (i < aLine.size() && !IsBlank(aLine[i])) ++i;
    if (field > 0) aOut[field - 1] = aLine.substr(start, i - start);
  }
  return true;
}

// A coordinate: a number, nothing else (a word that is none would put a point where the file has none).
bool ReadCoordinate(std::string_view s, float& aValue) { return TryModelFloat(s, aValue); }

// A vertex number: an optional sign and decimal digits, from 1 up; the result counts from 0.
bool ReadVertexNumber(std::string_view s, uint32_t& aIndex) {
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s[0] == '-') return false;
  }
  int64_t n = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || ptr != s.data() + s.size() || n < 1 || n > int64_t{std::numeric_limits<uint32_t>::max()})
    return false;
  aIndex = static_cast<uint32_t>(n - 1);
  return true;
}

// Six decimals as printf's "%.6f" in the "C" locale, or the digits the float needs; the sign of a zero
// stays, as the file's axes are the scene's.
void AppendCoordinate(std::string& aOut, float aValue) { AppendModelNumber(aOut, aValue, 6, true); }

void AppendUnsigned(std::string& aOut, uint64_t aValue) {
  char buf[24];
  // 24 characters hold any 64-bit number: the conversion cannot run out of room.
  aOut.append(buf, std::to_chars(buf, buf + sizeof buf, aValue).ptr);
}

}  // namespace

void TOpglModelLoadSmfer::DoDivideString(const std::string& divStr, const std::string& Str, TStringArray& Strs) const {
  if (divStr == " ") {
    std::string s = Str;
    std::replace(s.begin(), s.end(), '\t', ' ');
    StringManager->DivideString(divStr, s, Strs);
    return;
  }
  StringManager->DivideString(divStr, Str, Strs);
}

bool TOpglModelLoadSmfer::GetFileInfo(const std::string& fn, uint32_t& NumVertice, uint32_t& NumFace) {
  NumVertice = NumFace = 0;
  if (!FileExists(fn)) return false;
  TBusyCursor busy;
  std::string data;
  if (!ReadWholeFile(fn, data)) throw EInOutError("Cannot read file " + fn);
  if (!DecodeModelText(data)) return false;
  CountLines(data, NumVertice, NumFace);
  return NumVertice > 0 && NumFace > 0;
}

bool TOpglModelLoadSmfer::LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials) {
  if (!FileExists(FileName)) return false;
  TBusyCursor busy;
  // One read of the whole file: the count and the read walk the same buffer.
  std::string data;
  if (!ReadWholeFile(FileName, data)) throw EInOutError("Cannot read file " + FileName);
  if (!DecodeModelText(data)) return false;
  uint32_t numVertice = 0, numFace = 0;
  CountLines(data, numVertice, numFace);
  if (numVertice == 0 || numFace == 0) {
    NoteReadFailure(numFace == 0 ? "no faces were found in it" : "no vertices were found in it");
    return false;
  }
  for (T3DModel& m : aModels) OpglModelManager->SetModelStates(m, TObjStates());

  T3DModel model;
  model.Name = ModelNameOf(FileName);
  model.CoordSystem = csLocal;
  // Filled line by line: sizing first would write every element twice. The counts are bounded by the
  // lines of the file, so they bound the memory by the file's size.
  model.Vertices.reserve(numVertice);
  model.Faces.reserve(numFace);
  bool ok = true;
  uint64_t lineNumber = 0;
  const auto fault = [&](const char* aWhat) {
    NoteReadFailure("line " + std::to_string(lineNumber) + " is not " + aWhat);
    ok = false;
  };
  std::string_view fields[3];
  ForEachLine(data, [&](std::string_view line) {
    if (!ok) return;
    ++lineNumber;
    if (IsVertexLine(line)) {
      float x, y, z;
      if (!ThreeFields(line, fields) || !ReadCoordinate(fields[0], x) || !ReadCoordinate(fields[1], y) ||
          !ReadCoordinate(fields[2], z)) {
        fault("a vertex of three numbers");
        return;
      }
      model.Vertices.push_back(Make3dPoint4(x, y, z, 1));
    } else if (IsFaceLine(line)) {
      TTriangle f{};
      f.MatID = 0;
      // Only the first three numbers count: a longer face is not cut into triangles.
      if (!ThreeFields(line, fields) || !ReadVertexNumber(fields[0], f.V1) || !ReadVertexNumber(fields[1], f.V2) ||
          !ReadVertexNumber(fields[2], f.V3)) {
        fault("a face of three vertex numbers");
        return;
      }
      model.Faces.push_back(f);
    }
  });
  if (!ok) return false;
  // Faces may come before the vertices they name, so they are checked once all vertices are read.
  const size_t vertexNum = model.Vertices.size();
  for (const TTriangle& f : model.Faces)
    if (f.V1 >= vertexNum || f.V2 >= vertexNum || f.V3 >= vertexNum) {
      NoteReadFailure("a face names a vertex the file does not have (it has " + std::to_string(vertexNum) + ")");
      return false;
    }
  model.VerticeNum = static_cast<uint32_t>(vertexNum);
  model.FaceNum = static_cast<uint32_t>(model.Faces.size());
  model.NormalNum = model.TextureCoordNum = 0;

  TGLMaterials materials;
  OpglMaterialManager->InitialGLMaterials(materials, 1);
  TGLMaterial& mat = materials[0];
  mat.mtAmbient[3] = mat.mtDiffuse[3] = mat.mtSpecular[3] = mat.mtEmission[3] = mat.mtAlpha;

  OpglModelManager->ComputeNormals_ForSameVertices(model);
  OpglModelManager->SetModelStates(model, TObjStates());
  T3dModels models;
  models.push_back(std::move(model));
  OpglModelManager->AppendModels(aModels, aMaterials, models, materials);
  OpglMaterialManager->RenameDuplicateName(aMaterials);
  OpglModelManager->RenameDuplicateName(aModels);
  return true;
}

bool TOpglModelLoadSmfer::SaveToFile(const std::string& FileName, T3dModels& aModels) {
  if (!ModelsWritable(aModels, nullptr, wvVertices)) return false;
  try {
    uint64_t vertexSum = 0, faceSum = 0;
    for (const T3DModel& m : aModels) {
      vertexSum += m.Vertices.size();
      faceSum += m.Faces.size();
    }
    TAtomicFileWriter w(FileName);
    std::string& out = w.Text();
    out += "#$SMF 1.0\r\n#$vertices ";
    AppendUnsigned(out, vertexSum);
    out += "\r\n#$faces ";
    AppendUnsigned(out, faceSum);
    out += "\r\n#\r\n# Written by TOpglModelLoadSmfer\r\n# Triangle mesh, vertex numbers from 1\r\n#\r\n";
    TModelLoadProgress progress(FOnProgress, this, "Writing " + ExtractFileName(FileName), "Save");
    TSaveProgress report{progress, static_cast<size_t>(vertexSum + faceSum)};
    for (const T3DModel& m : aModels) {
      if (OpglModelManager->IsEmpty(m)) continue;
      WriteItemsInOrder(
          w, m.Vertices.size(), kSmfGrain,
          [&m](size_t aBegin, size_t aEnd, std::string& aText) {
            for (size_t i = aBegin; i < aEnd; ++i) {
              const T3dPoint& v = m.Vertices[i];
              aText += "v ";
              AppendCoordinate(aText, v.X);
              aText += ' ';
              AppendCoordinate(aText, v.Y);
              aText += ' ';
              AppendCoordinate(aText, v.Z);
              aText += "\r\n";
            }
          },
          &report);
    }
    uint64_t offset = 1;
    for (const T3DModel& m : aModels) {
      if (OpglModelManager->IsEmpty(m)) continue;
      WriteItemsInOrder(
          w, m.Faces.size(), kSmfGrain,
          [&m, offset](size_t aBegin, size_t aEnd, std::string& aText) {
            for (size_t i = aBegin; i < aEnd; ++i) {
              const TTriangle& f = m.Faces[i];
              aText += "f ";
              AppendUnsigned(aText, f.V1 + offset);
              aText += ' ';
              AppendUnsigned(aText, f.V2 + offset);
              aText += ' ';
              AppendUnsigned(aText, f.V3 + offset);
              aText += "\r\n";
            }
          },
          &report);
      offset += m.Vertices.size();
    }
    w.Commit();
  } catch (...) {
    return RefuseFailedSave();
  }
  return true;
}

void OpglModelLoadSMFStartup() { OpglModelLoadSmfer = TOpglModelLoadSmfer::Create(); }

void OpglModelLoadSMFShutdown() {
  if (OpglModelLoadSmfer != nullptr) OpglModelLoadSmfer->Free();
}
