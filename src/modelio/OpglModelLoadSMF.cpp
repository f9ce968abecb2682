// The SMF reader and writer.
#include "modelio/OpglModelLoadSMF.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modelio/ModelFileSupport.h"
#include "modelio/ModelPolygonTriangulate.h"
#include "modelio/ModelTextScan.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"

TOpglModelLoadSmfer* OpglModelLoadSmfer = nullptr;

namespace {

// Vertices or faces per run of text one thread formats (a few hundred kilobytes).
constexpr size_t kSmfGrain = 16384;

using textscan::ForEachLine;
using textscan::IsBlank;
using textscan::TCursor;

enum class TLineKind : uint8_t { kOther, kVertex, kFace, kDamagedVertex, kDamagedFace };

// The kind the first letter of a line's first word gives it ("vn" and "vt" lines are vertex lines as
// well); blanks and tabs before that word do not count, so an indented line reads as any other. A
// control byte in that word ("v\x01") makes it a damaged line of its kind, as one in a number does. aRest
// gets the line after the word of a vertex or face line.
TLineKind KindOf(std::string_view aLine, std::string_view& aRest) {
  const char* p = aLine.data();
  const char* const end = p + aLine.size();
  while (p != end && IsBlank(*p)) ++p;
  if (p == end) return TLineKind::kOther;
  const char c = *p;
  TLineKind kind = c == 'v' || c == 'V'   ? TLineKind::kVertex
                   : c == 'f' || c == 'F' ? TLineKind::kFace
                                          : TLineKind::kOther;
  if (kind != TLineKind::kOther) {
    bool control = false;
    for (; p != end && !IsBlank(*p); ++p) control = control || textscan::IsControl(*p);
    aRest = {p, static_cast<size_t>(end - p)};
    if (control) kind = kind == TLineKind::kVertex ? TLineKind::kDamagedVertex : TLineKind::kDamagedFace;
  }
  return kind;
}

// A word that starts as a number does: on a face line it must be a vertex number, while any other word
// ends the corners.
bool StartsAsNumber(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// The corners of a face line after its keyword: the words up to the first that does not start as a
// number. For a line the read takes, these are its corners.
uint64_t CornerWords(std::string_view aRest) {
  TCursor c(aRest);
  uint64_t n = 0;
  for (;;) {
    c.SkipBlanks();
    if (c.P == c.E || !StartsAsNumber(*c.P)) return n;
    ++n;
    c.P = textscan::WordEnd(c.P, c.E);
  }
}

uint64_t TrianglesOf(uint64_t aCorners) { return aCorners < 3 ? 0 : aCorners - 2; }

struct TSmfCounts {
  uint64_t Vertices = 0, FaceLines = 0, Triangles = 0;
};

// The vertex lines, face lines and the triangles the faces make, so that the lists are sized once.
TSmfCounts CountLines(const std::string& aData) {
  TSmfCounts n;
  ForEachLine(aData, [&](std::string_view line) {
    std::string_view rest;
    switch (KindOf(line, rest)) {
      case TLineKind::kVertex:
      case TLineKind::kDamagedVertex: ++n.Vertices; break;
      case TLineKind::kFace:
        ++n.FaceLines;
        n.Triangles += TrianglesOf(CornerWords(rest));
        break;
      case TLineKind::kDamagedFace: ++n.FaceLines; break;
      case TLineKind::kOther: break;
    }
  });
  return n;
}

// A count beyond 32 bits cannot be a model; it reads as none.
uint32_t Count32(uint64_t aCount) {
  return aCount > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(aCount);
}

// A vertex number: an optional '+' and decimal digits, from 1 up; the result counts from 0. (A '-'
// can only start a number below 1.) Read digit by digit: a million-face file has three million.
bool ReadVertexNumber(std::string_view s, uint32_t& aIndex) {
  size_t i = !s.empty() && s[0] == '+' ? 1 : 0;
  if (i == s.size()) return false;
  uint64_t n = 0;
  for (; i < s.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(s[i]) - unsigned{'0'};
    if (digit > 9) return false;
    n = n * 10 + digit;
    if (n > std::numeric_limits<uint32_t>::max()) return false;
  }
  if (n < 1) return false;
  aIndex = static_cast<uint32_t>(n - 1);
  return true;
}

// The line of the face line that made triangle aTriangle (counting from 0) of a file that was read.
uint64_t LineOfTriangle(const std::string& aData, uint64_t aTriangle) {
  uint64_t line = 0, found = 0, triangles = 0;
  ForEachLine(aData, [&](std::string_view aLine) {
    ++line;
    if (found != 0) return;
    std::string_view rest;
    if (KindOf(aLine, rest) != TLineKind::kFace) return;
    triangles += TrianglesOf(CornerWords(rest));
    if (triangles > aTriangle) found = line;
  });
  return found;
}

// Why a face line that cannot be read refuses the file.
std::string NotAFace(uint64_t aLine) {
  return "line " + std::to_string(aLine) + " is not a face of three or more vertex numbers";
}

// Lines of one kind a read passed over in part: noted once, after the read.
struct TLoss {
  uint64_t Count = 0, First = 0;
  void Add(uint64_t aLine) {
    if (Count++ == 0) First = aLine;
  }
};

struct TDamagedVertex {
  uint32_t Index;  // in the file's numbering, from 0
  uint64_t Line;
};

bool IsDamaged(const std::vector<TDamagedVertex>& aDamaged, uint32_t aVertex) {
  return !aDamaged.empty() &&
         std::binary_search(aDamaged.begin(), aDamaged.end(), TDamagedVertex{aVertex, 0},
                            [](const TDamagedVertex& a, const TDamagedVertex& b) { return a.Index < b.Index; });
}

TTriangle Triangle(uint32_t a, uint32_t b, uint32_t c) {
  TTriangle f{};
  f.MatID = 0;
  f.V1 = a, f.V2 = b, f.V3 = c;
  return f;
}

// A face written as its fan before its vertices were read: its triangles in the model's faces.
struct TLaterFace {
  std::size_t First;
  uint32_t Count;
};

// Takes the damaged vertices (aDamaged, in rising order) out of aModel with the faces that use them and
// renumbers the rest. Gives the faces left out; aFirstFace is the first of them in the file's order and
// aFirstUsed the lowest damaged vertex one of them uses.
uint64_t LeaveOutDamaged(T3DModel& aModel, const std::vector<TDamagedVertex>& aDamaged, uint64_t& aFirstFace,
                         uint32_t& aFirstUsed) {
  constexpr uint32_t kGone = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> newIndex(aModel.Vertices.size());
  size_t d = 0;
  uint32_t kept = 0;
  for (size_t v = 0; v < newIndex.size(); ++v) {
    if (d < aDamaged.size() && aDamaged[d].Index == v) {
      newIndex[v] = kGone;
      ++d;
      continue;
    }
    newIndex[v] = kept;
    aModel.Vertices[kept++] = aModel.Vertices[v];
  }
  aModel.Vertices.erase(aModel.Vertices.begin() + static_cast<ptrdiff_t>(kept), aModel.Vertices.end());
  uint64_t leftOut = 0;
  size_t out = 0;
  aFirstUsed = kGone;
  for (size_t i = 0; i < aModel.Faces.size(); ++i) {
    TTriangle f = aModel.Faces[i];
    bool gone = false;
    for (uint32_t& v : f.VertexIDs) {
      if (newIndex[v] == kGone) {
        gone = true;
        aFirstUsed = std::min(aFirstUsed, v);
      } else {
        v = newIndex[v];
      }
    }
    if (gone) {
      if (leftOut++ == 0) aFirstFace = i;
      continue;
    }
    aModel.Faces[out++] = f;
  }
  aModel.Faces.erase(aModel.Faces.begin() + static_cast<ptrdiff_t>(out), aModel.Faces.end());
  return leftOut;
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
  if (divStr != " ") return StringManager->DivideString(divStr, Str, Strs);
  // The text is not trimmed first: a blank at either end gives an empty piece there.
  textscan::SplitWords(Str, Strs);
  if (!Str.empty() && textscan::IsBlank(Str.front())) Strs.insert(Strs.begin(), std::string());
  if (!Str.empty() && textscan::IsBlank(Str.back())) Strs.emplace_back();
}

bool TOpglModelLoadSmfer::GetFileInfo(const std::string& fn, uint32_t& NumVertice, uint32_t& NumFace) {
  NumVertice = NumFace = 0;
  if (!FileExists(fn)) return false;
  TBusyCursor busy;
  std::string data;
  if (!ReadWholeFile(fn, data)) throw EInOutError("Cannot read file " + fn);
  if (!DecodeModelText(data)) return false;
  const TSmfCounts n = CountLines(data);
  NumVertice = Count32(n.Vertices);
  NumFace = Count32(n.Triangles);
  return NumVertice > 0 && NumFace > 0;
}

bool TOpglModelLoadSmfer::LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials) {
  if (!FileExists(FileName)) return false;
  TBusyCursor busy;
  // One read of the whole file: the count and the read walk the same buffer.
  std::string data;
  if (!ReadWholeFile(FileName, data)) throw EInOutError("Cannot read file " + FileName);
  if (!DecodeModelText(data)) return false;
  const TSmfCounts counts = CountLines(data);
  const uint32_t numVertice = Count32(counts.Vertices), numTriangle = Count32(counts.Triangles);
  if (counts.Vertices == 0 || counts.FaceLines == 0) {
    NoteReadFailure(counts.FaceLines == 0 ? "no faces were found in it" : "no vertices were found in it");
    return false;
  }
  if (numVertice == 0 || (counts.Triangles > 0 && numTriangle == 0)) {
    NoteReadFailure("it has more vertices or faces than a model can hold");
    return false;
  }
  for (T3DModel& m : aModels) OpglModelManager->SetModelStates(m, TObjStates());

  T3DModel model;
  model.Name = ModelNameOf(FileName);
  model.CoordSystem = csLocal;
  // Filled line by line: sizing first would write every element twice. The counts are bounded by the
  // bytes of the file (a vertex takes a line, a triangle a corner of two bytes at least), so they bound
  // the memory by the file's size.
  model.Vertices.reserve(numVertice);
  model.Faces.reserve(numTriangle);
  bool ok = true;
  uint64_t lineNumber = 0;
  // A vertex line that is not three numbers keeps its place in the numbering, so that one bad line costs
  // only the faces that use it.
  std::vector<TDamagedVertex> damaged;
  TLoss vertexWords, faceWords;
  std::vector<uint32_t> corners;
  TPolygonCutter cutter;
  std::vector<TLaterFace> later;
  ForEachLine(data, [&](std::string_view line) {
    if (!ok) return;
    ++lineNumber;
    std::string_view rest;
    const TLineKind kind = KindOf(line, rest);
    TCursor words(rest);
    switch (kind) {
      case TLineKind::kVertex:
      case TLineKind::kDamagedVertex: {
        float x, y, z;
        if (kind == TLineKind::kVertex && TryModelFloat(words.Word(), x) && TryModelFloat(words.Word(), y) &&
            TryModelFloat(words.Word(), z)) {
          if (!words.AtEnd()) vertexWords.Add(lineNumber);
          model.Vertices.push_back(Make3dPoint4(x, y, z, 1));
        } else {
          damaged.push_back({static_cast<uint32_t>(model.Vertices.size()), lineNumber});
          model.Vertices.push_back(Make3dPoint4(0, 0, 0, 1));
        }
        break;
      }
      case TLineKind::kDamagedFace:
        NoteReadFailure(NotAFace(lineNumber));
        ok = false;
        return;
      case TLineKind::kFace: {
        corners.clear();
        uint32_t k = 0;
        std::string_view s;
        for (s = words.Word(); !s.empty() && ReadVertexNumber(s, k); s = words.Word()) {
          // Every vertex line was counted before the read, so a face is checked as it is read, also
          // one that comes before the vertices it names.
          if (k >= numVertice) {
            NoteReadFailure("a face names a vertex the file does not have (it has " +
                            Counted(numVertice, "vertex", "vertices") + ") (line " + std::to_string(lineNumber) + ")");
            ok = false;
            return;
          }
          corners.push_back(k);
        }
        // A word that starts as a number is a corner that cannot be one, not a word after the corners.
        if (corners.size() < 3 || (!s.empty() && StartsAsNumber(s[0]))) {
          NoteReadFailure(NotAFace(lineNumber));
          ok = false;
          return;
        }
        if (!s.empty()) faceWords.Add(lineNumber);
        // Most faces are triangles: nothing to cut.
        if (corners.size() == 3) {
          model.Faces.push_back(Triangle(corners[0], corners[1], corners[2]));
          break;
        }
        // A face is cut inside itself where its corners are known; one naming a vertex not read yet is
        // cut once all are, and one using a damaged vertex keeps its fan (which loses only the
        // triangles that touch that vertex).
        const bool placed = std::none_of(corners.begin(), corners.end(), [&](uint32_t v) {
          return v >= model.Vertices.size() || IsDamaged(damaged, v);
        });
        const uint32_t n = static_cast<uint32_t>(corners.size());
        if (!placed && n > 3) later.push_back({model.Faces.size(), n - 2});
        const uint32_t* t =
            placed ? cutter.CutFace(n, TQuadForm::kFan, [&](std::size_t i) { return model.Vertices[corners[i]]; })
                   : cutter.Fan(n, TQuadForm::kFan);
        for (uint32_t i = 0; i + 2 < n; ++i, t += 3)
          model.Faces.push_back(Triangle(corners[t[0]], corners[t[1]], corners[t[2]]));
        break;
      }
      case TLineKind::kOther: break;
    }
  });
  if (!ok) return false;
  for (const TLaterFace& f : later) {
    TTriangle* t = model.Faces.data() + f.First;
    corners.assign({t[0].V1, t[0].V2, t[0].V3});
    for (uint32_t i = 1; i < f.Count; ++i) corners.push_back(t[i].V3);
    if (std::any_of(corners.begin(), corners.end(), [&](uint32_t v) { return IsDamaged(damaged, v); })) continue;
    const uint32_t* k =
        cutter.CutFace(corners.size(), TQuadForm::kFan, [&](std::size_t i) { return model.Vertices[corners[i]]; });
    for (uint32_t i = 0; i < f.Count; ++i, k += 3) t[i] = Triangle(corners[k[0]], corners[k[1]], corners[k[2]]);
  }
  uint64_t leftOut = 0, firstLeftOut = 0;
  if (!damaged.empty()) {
    uint32_t firstUsed = 0;
    leftOut = LeaveOutDamaged(model, damaged, firstLeftOut, firstUsed);
    if (model.Faces.empty()) {
      const auto used = std::lower_bound(damaged.begin(), damaged.end(), firstUsed,
                                         [](const TDamagedVertex& d, uint32_t v) { return d.Index < v; });
      NoteReadFailure("every face uses a damaged vertex: line " + std::to_string(used->Line) +
                      " is not a vertex of three numbers");
      return false;
    }
  }
  model.VerticeNum = static_cast<uint32_t>(model.Vertices.size());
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
  if (!damaged.empty()) {
    NoteReadLoss(damaged.size(), "vertex line is damaged", "vertex lines are damaged", damaged.front().Line);
    NoteReadLoss(leftOut, "face that uses a damaged vertex was left out",
                 "faces that use a damaged vertex were left out", LineOfTriangle(data, firstLeftOut));
  }
  NoteReadLoss(vertexWords.Count, "vertex line holds words after its three numbers, which were passed over",
               "vertex lines hold words after their three numbers, which were passed over", vertexWords.First);
  NoteReadLoss(faceWords.Count, "face line holds words after its corners, which were passed over",
               "face lines hold words after their corners, which were passed over", faceWords.First);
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
