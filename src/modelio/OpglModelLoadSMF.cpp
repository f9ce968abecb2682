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
// control byte in that word, before its first letter too ("v\x01", "\x01v"), makes it a damaged line of
// its kind, as one in a number does: read as a line of no kind, it would give every later vertex the
// number of the one before. aRest gets the line after the word of a vertex or face line. The word is
// walked here, not by TCursor::Word and KeywordOf (the same bytes and result): their eight-byte steps
// cost more on a keyword of a byte or two, and every line's is looked at twice.
TLineKind KindOf(std::string_view aLine, std::string_view& aRest) {
  const char* p = aLine.data();
  const char* const end = p + aLine.size();
  while (p != end && IsBlank(*p)) ++p;
  if (p == end) return TLineKind::kOther;
  bool control = false;
  if (textscan::IsControl(*p)) {
    control = true;
    while (p != end && textscan::IsControl(*p)) ++p;
    if (p == end) return TLineKind::kOther;
  }
  const char c = *p;
  TLineKind kind = c == 'v' || c == 'V'   ? TLineKind::kVertex
                   : c == 'f' || c == 'F' ? TLineKind::kFace
                                          : TLineKind::kOther;
  if (kind != TLineKind::kOther) {
    // Most bytes of a keyword lie above the blank: one comparison passes them.
    for (; p != end; ++p) {
      const auto u = static_cast<unsigned char>(*p);
      if (u > ' ' && u != 0x7F) continue;
      if (IsBlank(*p)) break;
      control = true;
    }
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

// A vertex number: a whole word of decimal digits, a '+' allowed before them, from 1 up; the result
// counts from 0. (A '-' can only start a number below 1.)
bool ReadVertexNumber(std::string_view s, uint32_t& aIndex) {
  int64_t n = 0;
  if (!textscan::ReadInteger(s, n) || n < 1 || n > int64_t{std::numeric_limits<uint32_t>::max()}) return false;
  aIndex = static_cast<uint32_t>(n - 1);
  return true;
}

// Whether aWord is a whole decimal number of any size, a sign allowed before its digits.
bool IsWholeNumber(std::string_view aWord) {
  if (!aWord.empty() && (aWord[0] == '-' || aWord[0] == '+')) aWord.remove_prefix(1);
  return !aWord.empty() && std::all_of(aWord.begin(), aWord.end(), [](char c) { return c >= '0' && c <= '9'; });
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

// The vertex lines that cannot be read. Each keeps its place in the numbering (a placeholder stands in
// the list), as the numbers of all later vertices depend on it, and every face that uses one is left
// out whole.
class TDamagedVertices {
 public:
  bool Any() const { return !FLines.empty(); }
  // Vertex aIndex (from 0) of the aCount the file has, at line aLine, cannot be read.
  void Add(uint32_t aIndex, uint32_t aCount, uint64_t aLine) {
    if (FFlags.empty()) FFlags.assign(aCount, 0);
    FFlags[aIndex] = 1;
    FLines.push_back({aIndex, aLine});
  }
  // Whether a face of these corners, all read, uses a damaged vertex; each it uses counts as used. Out
  // of line, as the face loop calls it only where a vertex is damaged.
  [[gnu::noinline]] bool UsedBy(const uint32_t* aCorners, std::size_t aCount) {
    if (FFlags.empty()) return false;
    bool used = false;
    for (std::size_t i = 0; i < aCount; ++i)
      if (FFlags[aCorners[i]] != 0) {
        FFlags[aCorners[i]] = 2;
        used = true;
      }
    return used;
  }
  // The damaged lines a face uses and those none uses: how many, and the first of each in the file.
  void Tally(uint64_t& aFirstUsed, uint64_t& aUnused, uint64_t& aFirstUnused) const {
    aFirstUsed = aUnused = aFirstUnused = 0;
    for (const TLine& l : FLines) {
      if (FFlags[l.Index] == 2) {
        if (aFirstUsed == 0) aFirstUsed = l.Line;
      } else if (aUnused++ == 0) {
        aFirstUnused = l.Line;
      }
    }
  }
  // Takes the damaged vertices out of aModel, whose faces use none of them now, and renumbers the rest.
  void TakeOut(T3DModel& aModel) const {
    std::vector<uint32_t> newIndex(aModel.Vertices.size());
    uint32_t kept = 0;
    for (std::size_t v = 0; v < newIndex.size(); ++v) {
      if (FFlags[v] != 0) continue;
      newIndex[v] = kept;
      aModel.Vertices[kept++] = aModel.Vertices[v];
    }
    aModel.Vertices.erase(aModel.Vertices.begin() + static_cast<ptrdiff_t>(kept), aModel.Vertices.end());
    for (TTriangle& f : aModel.Faces)
      for (uint32_t& v : f.VertexIDs) v = newIndex[v];
  }

 private:
  struct TLine {
    uint32_t Index;  // in the file's numbering, from 0
    uint64_t Line;
  };
  std::vector<uint8_t> FFlags;  // per vertex: 0 read, 1 damaged, 2 damaged and used by a face
  std::vector<TLine> FLines;    // in the file's order
};

TTriangle Triangle(uint32_t a, uint32_t b, uint32_t c) {
  TTriangle f{};
  f.MatID = 0;
  f.V1 = a, f.V2 = b, f.V3 = c;
  return f;
}

// A face naming a vertex not read yet, written as its fan: whether it stays is known only at the end.
struct TLaterFace {
  std::size_t First;  // its triangles in the model's faces
  uint32_t Count;
};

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
  TDamagedVertices damaged;
  TLoss vertexWords, faceWords;
  uint64_t leftOut = 0;  // faces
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
          damaged.Add(static_cast<uint32_t>(model.Vertices.size()), numVertice, lineNumber);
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
        uint32_t k = 0, top = 0;
        std::string_view s;
        for (s = words.Word(); !s.empty(); s = words.Word()) {
          // Every vertex line was counted before the read, so a face is checked as it is read, also
          // one that comes before the vertices it names. A whole number that names none is out of range.
          const bool read = ReadVertexNumber(s, k);
          if (!read && !IsWholeNumber(s)) break;
          if (!read || k >= numVertice) {
            NoteReadFailure(FaceNumberOutOfRange(s, numVertice, "vertex", "vertices") + " (line " +
                            std::to_string(lineNumber) + ")");
            ok = false;
            return;
          }
          top = std::max(top, k);
          corners.push_back(k);
        }
        // A word that starts as a number is a corner that cannot be one, not a word after the corners.
        if (corners.size() < 3 || (!s.empty() && StartsAsNumber(s[0]))) {
          NoteReadFailure(NotAFace(lineNumber));
          ok = false;
          return;
        }
        if (!s.empty()) faceWords.Add(lineNumber);
        const uint32_t n = static_cast<uint32_t>(corners.size());
        const bool ahead = top >= model.Vertices.size();
        // A face using a damaged vertex is left out whole: a part of it would be no face of the file.
        if (!ahead && damaged.Any() && damaged.UsedBy(corners.data(), n)) {
          ++leftOut;
          break;
        }
        // Most faces are triangles: nothing to cut.
        if (n == 3) {
          if (ahead) later.push_back({model.Faces.size(), 1});
          model.Faces.push_back(Triangle(corners[0], corners[1], corners[2]));
          break;
        }
        // A face is cut inside itself where its corners are known; one naming a vertex not read yet is
        // cut once all are.
        if (ahead) later.push_back({model.Faces.size(), n - 2});
        const uint32_t* t =
            ahead ? cutter.Fan(n, TQuadForm::kFan)
                  : cutter.CutFace(n, TQuadForm::kFan, [&](std::size_t i) { return model.Vertices[corners[i]]; });
        for (uint32_t i = 0; i + 2 < n; ++i, t += 3)
          model.Faces.push_back(Triangle(corners[t[0]], corners[t[1]], corners[t[2]]));
        break;
      }
      case TLineKind::kOther: break;
    }
  });
  if (!ok) return false;
  bool thinned = false;
  for (const TLaterFace& f : later) {
    TTriangle* t = model.Faces.data() + f.First;
    corners.assign({t[0].V1, t[0].V2, t[0].V3});
    for (uint32_t i = 1; i < f.Count; ++i) corners.push_back(t[i].V3);
    if (damaged.UsedBy(corners.data(), corners.size())) {
      for (uint32_t i = 0; i < f.Count; ++i) t[i].MatID = -1;
      thinned = true;
      ++leftOut;
      continue;
    }
    if (f.Count == 1) continue;
    const uint32_t* k =
        cutter.CutFace(corners.size(), TQuadForm::kFan, [&](std::size_t i) { return model.Vertices[corners[i]]; });
    for (uint32_t i = 0; i < f.Count; ++i, k += 3) t[i] = Triangle(corners[k[0]], corners[k[1]], corners[k[2]]);
  }
  if (thinned) std::erase_if(model.Faces, [](const TTriangle& f) { return f.MatID < 0; });
  uint64_t firstUsed = 0, unused = 0, firstUnused = 0;
  if (damaged.Any()) {
    damaged.Tally(firstUsed, unused, firstUnused);
    if (model.Faces.empty()) {
      NoteReadFailure("every face uses a damaged vertex: line " + std::to_string(firstUsed) +
                      " is not a vertex of three numbers");
      return false;
    }
    damaged.TakeOut(model);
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
  NoteDamagedPointLoss(leftOut, "vertex", firstUsed, unused, "vertex", firstUnused);
  NoteExtraWordLoss(vertexWords.Count, "vertex", vertexWords.First);
  NoteReadLoss(faceWords.Count, "face line has words beyond its corners, which were passed over",
               "face lines have words beyond their corners, which were passed over", faceWords.First);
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
