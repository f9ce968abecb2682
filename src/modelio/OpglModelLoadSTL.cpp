// The STL reader and writers of the model loader: ASCII and binary, the binary reader over several
// threads.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <vector>

#include "modelio/ModelFileSupport.h"
#include "modelio/ModelTextScan.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelLoadProgress.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/FileReadAt.h"
#include "platform/FillMemory.h"
#include "platform/Parallel.h"
#include "platform/Rounding.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"

namespace {

constexpr size_t kStlHeaderSize = 84;
constexpr size_t kStlRecordSize = 50;
constexpr size_t kStlBatch = 2000;         // records per file operation
constexpr size_t kStlGrain = 65536;        // records per thread at the least
constexpr size_t kAsciiGrowth = 2000;      // facets per growth of the ASCII reader's arrays
constexpr size_t kAsciiTestBytes = 65536;  // bytes of a file's start that tell ASCII from binary

// File axes (Z up) into the scene's (Y up): (x, z, -y), W = 1.
T3dPoint FromFile(float x, float y, float z) { return T3dPoint{{{x, z, -y, 1}}}; }

// A stored normal whose squared length is this close to 1 is kept as it is: components printed with
// five or six digits land this close, and shading cannot tell the rest.
constexpr float kUnitLength2Tolerance = 1e-4f;
// A stored normal shorter than this has no direction left in it, only rounding.
constexpr double kShortestNormal = 1e-3;

T3dPoint UnitOrZero(double x, double y, double z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  if (!(len > 0 && std::isfinite(len))) return Make3dPoint4(0, 0, 0, 1);
  return Make3dPoint4(static_cast<float>(x / len), static_cast<float>(y / len), static_cast<float>(z / len), 1);
}

// The unit normal of the facet a, b, c by the right-hand rule, or (0, 0, 0) for a facet without
// area. Axes turned by a rotation give the same normal turned, so either the file's or the scene's
// axes will do.
T3dPoint OwnNormal(const T3dPoint& a, const T3dPoint& b, const T3dPoint& c) {
  const double ux = double{b.X} - a.X, uy = double{b.Y} - a.Y, uz = double{b.Z} - a.Z;
  const double vx = double{c.X} - a.X, vy = double{c.Y} - a.Y, vz = double{c.Z} - a.Z;
  return UnitOrZero(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
}

bool IsZero(const T3dPoint& n) { return n.X == 0 && n.Y == 0 && n.Z == 0; }

// The stored normal n of the facet a, b, c when it is not of unit length: normalised, or when it is
// zero, not finite or tiny (exporters that do not compute normals write 0 0 0), the facet's own.
[[gnu::noinline]] T3dPoint MendedNormal(const T3dPoint& n, const T3dPoint& a, const T3dPoint& b, const T3dPoint& c) {
  const double len = std::sqrt(double{n.X} * n.X + double{n.Y} * n.Y + double{n.Z} * n.Z);
  if (len >= kShortestNormal && std::isfinite(len)) return UnitOrZero(n.X, n.Y, n.Z);
  const T3dPoint own = OwnNormal(a, b, c);
  // A facet without area keeps what direction its stored normal has.
  return IsZero(own) ? UnitOrZero(n.X, n.Y, n.Z) : own;
}

// The normal the model keeps for a facet a, b, c stored with normal n: n itself when it is of unit
// length, the common case, checked without leaving floats.
inline T3dPoint FacetNormal(const T3dPoint& n, const T3dPoint& a, const T3dPoint& b, const T3dPoint& c) {
  const float len2 = n.X * n.X + n.Y * n.Y + n.Z * n.Z;
  if (len2 >= 1 - kUnitLength2Tolerance && len2 <= 1 + kUnitLength2Tolerance) return n;  // false for NaN
  return MendedNormal(n, a, b, c);
}

// A normal's word as some tools print a value that is no number ("nan", "-nan(ind)", "inf",
// "-1.#IND00"), lower-cased: it reads as NaN, so that the facet's own normal takes its place.
bool IsNonFiniteWord(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  return s.starts_with("nan") || s == "inf" || s == "infinity" || s.starts_with("1.#");
}

// Lowers aValue to aTo when aTo is below it, whatever the other threads store meanwhile.
void LowerTo(std::atomic<size_t>& aValue, size_t aTo) {
  size_t was = aValue.load();
  while (aTo < was && !aValue.compare_exchange_weak(was, aTo)) {
  }
}

// The words of a line as textscan::SplitWords cuts it: the first kMax of them, and how many there are.
// Held in place, not in a vector, as every line of a file is cut; past kMax only the count matters.
struct TWords {
  static constexpr size_t kMax = 6;
  std::string_view W[kMax];
  size_t N = 0;

  void clear() { N = 0; }
  void emplace_back(std::string_view aWord) {
    if (N < kMax) W[N] = aWord;
    ++N;
  }
};

using textscan::ForEachLine;
using textscan::SameWord;
using textscan::SplitWords;

void SetStlFace(TTriangle& f, uint32_t b) {
  f.MatID = 0;
  f.mStates = TObjStates();
  f.V1 = f.N1 = b;
  f.V2 = f.N2 = b + 1;
  f.V3 = f.N3 = b + 2;
  f.T1 = f.T2 = f.T3 = 0;
}

// Sizes the model to aFaces triangles of three own vertices and normals each.
void SizeStlModel(T3DModel& m, size_t aFaces) {
  const size_t points = CheckedSizeMul(aFaces, 3);
  if (points > std::numeric_limits<uint32_t>::max()) throw ERangeError("too many STL facets");
  m.Faces.resize(aFaces);
  m.Vertices.resize(points);
  m.Normals.resize(points);
  m.TextureCoords.clear();
  m.FaceNum = static_cast<uint32_t>(aFaces);
  m.VerticeNum = m.NormalNum = static_cast<uint32_t>(points);
  m.TextureCoordNum = 0;
}

// The models already in the scene lose their marks, so that only what the file brings can carry any;
// this holds also when the read then fails.
void ClearStates(T3dModels& aModels) {
  for (T3DModel& m : aModels) OpglModelManager->SetModelStates(m, TObjStates());
}

// Appends the read model and its gray material; the faces then name that material.
void AppendRead(T3dModels& aModels, TGLMaterials& aMaterials, T3DModel&& aModel) {
  T3dModels models(1);
  models[0] = std::move(aModel);
  TGLMaterials materials;
  OpglMaterialManager->Add(materials, OpaqueGrayMaterial());
  OpglModelManager->AppendModels(aModels, aMaterials, models, materials);
}

// The solid's name and the models a save writes.
struct TStlSelection {
  std::string Name;
  std::vector<const T3DModel*> Models;
};

// pSaveOnlyModelId, when given, names a model of the list (ModelsWritable has checked it).
TStlSelection SelectForSave(const std::string& fn, const T3dModels& aModels, const int32_t* pSaveOnlyModelId) {
  TStlSelection sel;
  if (pSaveOnlyModelId != nullptr) sel.Name = aModels[*pSaveOnlyModelId].Name;
  if (sel.Name.empty()) sel.Name = ModelNameOf(fn);
  for (size_t i = 0; i < aModels.size(); ++i) {
    if (pSaveOnlyModelId != nullptr && static_cast<size_t>(*pSaveOnlyModelId) != i) continue;
    if (!OpglModelManager->IsEmpty(aModels[i])) sel.Models.push_back(&aModels[i]);
  }
  return sel;
}

// The face's own unit normal and its three corners, in file axes (x, -z, y). The model's normals are
// its corners' (smoothed ones, after a normals pass); only a face without area, which has no normal
// of its own, takes the one at N1 (or 0 0 0 when there is none or it is not finite).
void FaceInFileAxes(const T3DModel& m, const TTriangle& f, float aOut[12]) {
  T3dPoint corner[3];
  for (int j = 0; j < 3; ++j) {
    // The writers refuse such a face before they write (ModelsWritable); this only guards the array.
    if (f.VertexIDs[j] >= m.Vertices.size()) throw ERangeError("model " + m.Name + ": vertex index out of range");
    const T3dPoint& v = m.Vertices[f.VertexIDs[j]];
    corner[j] = Make3dPoint4(v.X, -v.Z, v.Y, 1);
    aOut[3 + 3 * j] = corner[j].X;
    aOut[4 + 3 * j] = corner[j].Y;
    aOut[5 + 3 * j] = corner[j].Z;
  }
  T3dPoint n = OwnNormal(corner[0], corner[1], corner[2]);
  if (IsZero(n) && f.N1 < m.Normals.size()) {
    const T3dPoint& stored = m.Normals[f.N1];
    if (std::isfinite(stored.X) && std::isfinite(stored.Y) && std::isfinite(stored.Z))
      n = Make3dPoint4(stored.X, -stored.Z, stored.Y, 1);
  }
  aOut[0] = n.X;
  aOut[1] = n.Y;
  aOut[2] = n.Z;
}

// "%.14E" of the file: one digit, '.', 14 digits, 'E', sign, at least three exponent digits; inf and
// nan as printf spells them ("INF", "-NAN"). Writes at most 24 characters at p and returns their end.
char* PutE(char* p, float aValue) {
  // Adding zero turns -0 (a turned zero coordinate) into 0.
  const double v = static_cast<double>(aValue + 0.0f);
  // Scientific notation with a precision is printf's "%.*e" in the "C" locale.
  char* const end = std::to_chars(p, p + 24, v, std::chars_format::scientific, 14).ptr;
  char* e = p;
  while (e < end && *e != 'e') ++e;
  if (e == end) {  // inf or nan
    for (char* c = p; c < end; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return end;
  }
  *e = 'E';
  const std::ptrdiff_t digits = end - (e + 2);
  if (digits >= 3) return end;
  // A float's exponent has at most two digits: widen "E+05" to "E+005".
  e[4] = e[3];
  e[3] = e[2];
  e[2] = '0';
  return end + 1;
}

char* PutText(char* p, std::string_view aText) {
  std::memcpy(p, aText.data(), aText.size());
  return p + aText.size();
}

// The longest text of one facet: the fixed words and twelve numbers of 24 characters at most.
constexpr size_t kAsciiFacetBytes = 160 + 12 * 24;
// Facets per run of the text formatted by one thread: about 1.5 MB.
constexpr size_t kAsciiFacetGrain = 4096;
// Records per run of the binary file one thread fills: about 800 KB.
constexpr size_t kStlBinaryGrain = 16384;

// Appends the ASCII text of faces [aBegin, aEnd) of m.
void AppendAsciiFacets(std::string& aOut, const T3DModel& m, size_t aBegin, size_t aEnd) {
  size_t at = aOut.size();
  aOut.resize(at + (aEnd - aBegin) * kAsciiFacetBytes);
  char* const start = aOut.data() + at;
  char* p = start;
  float v[12];
  for (size_t i = aBegin; i < aEnd; ++i) {
    FaceInFileAxes(m, m.Faces[i], v);
    p = PutText(p, "facet normal ");
    for (int k = 0; k < 3; ++k) {
      p = PutE(p, v[k]);
      *p++ = k < 2 ? ' ' : '\r';
    }
    p = PutText(p, "\n    outer loop\r\n");
    for (int c = 0; c < 3; ++c) {
      p = PutText(p, "        vertex ");
      for (int k = 0; k < 3; ++k) {
        p = PutE(p, v[3 + 3 * c + k]);
        p = k < 2 ? PutText(p, " ") : PutText(p, "\r\n");
      }
    }
    p = PutText(p, "    endloop\r\nendfacet\r\n");
  }
  aOut.resize(at + static_cast<size_t>(p - start));
}

// Appends the binary records of faces [aBegin, aEnd) of m; the attribute word stays 0.
void AppendBinaryFacets(std::string& aOut, const T3DModel& m, size_t aBegin, size_t aEnd) {
  const size_t at = aOut.size();
  aOut.resize(at + (aEnd - aBegin) * kStlRecordSize, '\0');
  char* r = aOut.data() + at;
  float v[12];
  for (size_t i = aBegin; i < aEnd; ++i, r += kStlRecordSize) {
    FaceInFileAxes(m, m.Faces[i], v);
    std::memcpy(r, v, sizeof v);  // little-endian floats, as this platform's
  }
}

// Every selected model's faces through aAppend into aOut, reporting the share of faces written.
template <class TAppend>
void WriteFacets(TAtomicFileWriter& aOut, const TStlSelection& aSel, size_t aGrain, TModelLoadProgress& aProgress,
                 TAppend aAppend) {
  TSaveProgress progress{aProgress, 0};
  for (const T3DModel* m : aSel.Models) progress.Total += m->Faces.size();
  for (const T3DModel* m : aSel.Models)
    WriteItemsInOrder(
        aOut, m->Faces.size(), aGrain,
        [&](size_t aBegin, size_t aEnd, std::string& aText) { aAppend(aText, *m, aBegin, aEnd); }, &progress);
}

// The first 64 KB of fn, as they stand.
std::string StlHead(const std::string& fn) {
  std::ifstream in(fn, std::ios::binary);
  std::string head(kAsciiTestBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

// Whether a file of aSize bytes starting with aHead holds the records of the count its header gives:
// 84 bytes and 50 a record, and any bytes after the last record, which some writers leave.
bool BinaryBySize(std::string_view aHead, uint64_t aSize) {
  if (aHead.size() < kStlHeaderSize || aSize < kStlHeaderSize) return false;
  uint32_t count = 0;
  for (int i = 3; i >= 0; --i) count = count << 8 | static_cast<unsigned char>(aHead[80 + static_cast<size_t>(i)]);
  return count > 0 && count <= (aSize - kStlHeaderSize) / kStlRecordSize;
}

// Whether a line of aText starts with a word of an ASCII STL facet's own: a "facet normal" line or a
// "vertex" line. A binary header that starts with "solid" holds neither.
bool HoldsFacetLine(std::string_view aText) {
  bool found = false;
  ForEachLine(aText, [&](std::string_view aLine) {
    if (found) return;
    TWords w;
    SplitWords(aLine, w);
    found = (w.N >= 2 && SameWord(w.W[0], "facet") && SameWord(w.W[1], "normal")) ||
            (w.N >= 1 && SameWord(w.W[0], "vertex"));
  });
  return found;
}

// Where a binary STL's first record ends. Read from a mark, a binary's header stops being text before
// this: at its padding (NUL bytes), at its count (a count below 2^24, or 2^16 in UTF-16, has NUL high
// bytes) or in its first record (a float of a corner is no UTF-32 character; the attribute word, 0 as
// writers leave it, is a NUL). A text whose mark's text runs on past it is no binary.
constexpr uint64_t kFirstRecordEnd = kStlHeaderSize + kStlRecordSize;

// Whether a file that starts with a byte-order mark (aMark bytes of aEncoding) is a binary STL whose
// header happens to start with those bytes, not a text: its size holds the records of its count, and
// the text its mark names stops before kFirstRecordEnd with nothing before the stop that only a text
// holds: a facet line, or in UTF-32 any character at all (a binary header's ASCII and padding make
// none: four bytes of ASCII are beyond Unicode, four NULs a NUL).
bool BinaryBehindMark(std::string_view aHead, uint64_t aSize, TTextEncoding aEncoding, std::size_t aMark) {
  if (!BinaryBySize(aHead, aSize)) return false;
  TTextDecoder decoder(aEncoding, aMark);
  std::string text;
  if (decoder.Decode(aHead.substr(aMark), text, false)) return false;  // text as far as the start goes
  const uint64_t stop = decoder.FaultOffset();
  if (stop >= kFirstRecordEnd) return false;
  if (!decoder.Wide()) text.assign(aHead.substr(aMark, static_cast<std::size_t>(stop) - aMark));
  if (HoldsFacetLine(text)) return false;
  const bool utf32 = aEncoding == TTextEncoding::kUtf32LE || aEncoding == TTextEncoding::kUtf32BE;
  return !(utf32 && !text.empty());
}

// The line's three numbers from word aFirst on, in aOut; false when a word is missing or is no number.
// aNormal: a normal's word for a value that is no number ("nan", "inf") reads as NaN.
bool ThreeNumbers(const TWords& w, size_t aFirst, bool aNormal, float aOut[3]) {
  if (w.N < aFirst + 3) return false;
  for (size_t i = 0; i < 3; ++i) {
    const std::string_view word = w.W[aFirst + i];
    if (TryModelFloat(word, aOut[i])) continue;
    if (!aNormal || !IsNonFiniteWord(LowerCase(std::string(word)))) return false;
    aOut[i] = std::numeric_limits<float>::quiet_NaN();
  }
  return true;
}

}  // namespace

// ---- STL reading ----

bool TOpglModelLoader::LoadFromFile_STL(const std::string& fn, T3dModels& aModels, TGLMaterials& aMaterials) {
  if (IsAscii_STL(fn)) return LoadFromFile_STL_Ascii(fn, aModels, aMaterials);
  // A file too short for the binary form and no text either is told in its own words.
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(fn, ec);
  if (!ec && size < kStlHeaderSize)
    NoteReadFailure("no faces were found in it: it holds no ASCII STL facet, and its " + std::to_string(size) +
                    " bytes are too few for a binary STL");
  return LoadFromFile_STL_Binary(fn, aModels, aMaterials);
}

bool TOpglModelLoader::IsAscii_STL(const std::string& fn) {
  if (!FileExists(fn)) return false;
  TBusyCursor busy;
  const std::string head = StlHead(fn);
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(fn, ec);
  std::string text = head, fault;
  const bool isText = TryDecodeModelText(text, true, fault);
  // A text with a facet's words is an ASCII STL whatever bytes 80 to 83 would count.
  if (isText && HoldsFacetLine(text)) return true;
  // A mark says text, so that a text's own fault (a character its encoding does not have, a NUL) is
  // told as one, however its size happens to fit a binary count; only a binary header that happens
  // to start with those bytes is told apart, by where the text it gives stops.
  std::size_t mark = 0;
  const TTextEncoding encoding = TextEncodingOf(head, mark);
  if (mark > 0) return ec || !BinaryBehindMark(head, size, encoding, mark);
  // Any other file whose size holds the records its count gives is binary, a header that starts with
  // "solid" included.
  if (!ec && BinaryBySize(head, size)) return false;
  // What is left is no binary STL. A text, by its decoding or its first bytes, is read as one, so that
  // its own faults are told: a line too long for the start, a NUL, a character its encoding does not
  // have.
  if (isText || encoding != TTextEncoding::kPlain) return true;
  // Facet lines after a NUL or a bad byte are a damaged text; bytes without them are a damaged binary.
  return HoldsFacetLine(head);
}

bool TOpglModelLoader::LoadFromFile_STL_Ascii(const std::string& fn, T3dModels& aModels, TGLMaterials& aMaterials) {
  if (!FileExists(fn)) return false;
  ClearStates(aModels);
  std::string data;
  if (!ReadWholeFile(fn, data)) {
    NoteReadFailure("it cannot be read");
    return false;
  }
  const size_t fileBytes = data.size();
  if (!DecodeModelText(data)) return false;
  if (data.find_first_not_of(" \t\r\n") == std::string::npos) {
    NoteReadFailure("no faces were found in it: it is an empty text");
    return false;
  }
  TBusyCursor busy;
  T3DModel m;
  m.Name = ModelNameOf(fn);
  m.CoordSystem = csWorld;
  size_t f = 0, corners = 0;
  // Makes room for face f (and its three corners) in steps of 2000 facets.
  auto room = [&] {
    if (f < m.Faces.size()) return;
    SizeStlModel(m, m.Faces.size() + kAsciiGrowth);
  };
  // Where the reader is: between facets, in a facet read so far, or in a damaged stretch, which is
  // skipped whole up to the line that ends it (the next facet line, "endfacet" or "endsolid"). A lost
  // facet's slot is taken by the next facet.
  enum class TIn : uint8_t { kBetween, kFacet, kDamaged };
  TIn in = TIn::kBetween;
  uint64_t line = 0;
  uint64_t lastLine = 0;       // the last line with a word on it
  uint64_t facetLine = 0;      // the line of the facet being read
  uint64_t unknownBefore = 0;  // the line before, when it was a line of no known word between facets
  bool ended = false;          // the last solid's "endsolid" came after its last facet
  // The damaged stretch: its first line, whether it holds a corner line, whether it is framed as a facet
  // is (it began at a facet line, whole or not, or inside a facet, or after a line of no known word, or
  // it holds an "outer loop" or "endloop" line), and its first line out of place and the lines from
  // there up to the one that ends it. A line of no known word before it is the facet's damaged first
  // line when the stretch is a facet, and goes unsaid as between facets when not.
  struct TStretch {
    uint64_t First = 0;
    bool Corner = false, FacetLine = false, Framed = false;
    uint64_t StrayFirst = 0, Lines = 0;
    uint64_t Facet = 0;  // the facet line it began at or inside, or 0
  } stretch;
  // A facet is lost when it was started and is not kept: a stretch is one when it holds a corner and is
  // framed as a facet or reaches its "endfacet", or when it began at a facet line and reached its
  // "endfacet". Any other stretch cost no facet, such as a stray corner line between two whole facets:
  // its lines were stray ones, passed over.
  uint64_t lost = 0, firstLost = 0, stray = 0, firstStray = 0;
  const auto lose = [&](uint64_t aLine) {
    if (lost++ == 0) firstLost = aLine;
  };
  const auto passOver = [&](uint64_t aFirst, uint64_t aLines) {
    if (stray == 0) firstStray = aFirst;
    stray += aLines;
  };
  // Starts a stretch at this line, or at aUnknown (the line of no known word before it).
  const auto damage = [&](bool aFacetLine, uint64_t aUnknown = 0) {
    if (in == TIn::kDamaged) return;
    const uint64_t facet = in == TIn::kFacet ? facetLine : aFacetLine ? line : 0;
    const bool inFacet = in == TIn::kFacet || aFacetLine, corner = in == TIn::kFacet && corners > 0;
    stretch = {aUnknown != 0 ? aUnknown : line, corner, inFacet, inFacet || aUnknown != 0, line, 1, facet};
    in = TIn::kDamaged;
  };
  // Ends the stretch at a facet line or "endsolid", or at its "endfacet" (aOwnEnd), which is then one
  // of its lines.
  const auto endStretch = [&](bool aOwnEnd) {
    if ((stretch.Corner && (stretch.Framed || aOwnEnd)) || (aOwnEnd && stretch.FacetLine))
      lose(stretch.First);
    else
      passOver(stretch.StrayFirst, stretch.Lines + (aOwnEnd ? 1 : 0));
    in = TIn::kBetween;
  };
  TWords w;
  float v[3];
  TModelLoadProgress progress(FOnProgress, this, "Reading " + ExtractFileName(fn));
  ForEachLine(data, [&](std::string_view text) {
    ++line;
    progress.Report(static_cast<size_t>(text.data() - data.data()), data.size());
    SplitWords(text, w);
    if (w.N == 0) return;
    lastLine = line;
    const std::string_view t0 = w.W[0];
    const uint64_t unknown = unknownBefore;
    unknownBefore = 0;
    if (SameWord(t0, "facet")) {
      ended = false;
      if (in == TIn::kDamaged) {
        endStretch(false);
      } else if (in == TIn::kFacet && corners > 0) {
        // A facet line after a corner leaves that facet out. Before any corner it only repeats the
        // facet's start.
        lose(line);
      }
      in = TIn::kBetween;
      // Words past the three numbers are a number split by a blank or a line run into the next.
      if (w.N != 5 || !SameWord(w.W[1], "normal") || !ThreeNumbers(w, 2, true, v)) {
        damage(true);
        return;
      }
      in = TIn::kFacet;
      facetLine = line;
      corners = 0;
      room();
      SetStlFace(m.Faces[f], static_cast<uint32_t>(3 * f));
      T3dPoint* normal = m.Normals.data() + 3 * f;
      normal[0] = normal[1] = normal[2] = FromFile(v[0], v[1], v[2]);
    } else if (SameWord(t0, "vertex")) {
      ended = false;
      if (in == TIn::kDamaged)
        ++stretch.Lines;
      else if (in == TIn::kBetween)
        damage(false, unknown);  // a stray corner, or one of a facet whose first line was damaged
      else if (w.N != 4 || corners == 3 || !ThreeNumbers(w, 1, false, v))
        damage(false);
      if (in == TIn::kDamaged) {
        stretch.Corner = true;
        return;
      }
      m.Vertices[3 * f + corners++] = FromFile(v[0], v[1], v[2]);
    } else if (SameWord(t0, "outer")) {
      ended = false;
      if (in == TIn::kDamaged) {
        ++stretch.Lines;
      } else if (in == TIn::kBetween) {
        damage(false, unknown);
      } else if (w.N < 2 || !SameWord(w.W[1], "loop")) {
        damage(false);
      }
      if (in == TIn::kDamaged) stretch.Framed = true;
    } else if (SameWord(t0, "endloop")) {
      ended = false;
      if (in == TIn::kDamaged) {
        ++stretch.Lines;
        stretch.Framed = true;
      } else if (in == TIn::kBetween) {
        passOver(line, 1);  // it closes nothing (a repeated line)
      }
    } else if (SameWord(t0, "endfacet")) {
      ended = false;
      if (in == TIn::kDamaged) {
        endStretch(true);
      } else if (in == TIn::kBetween) {
        passOver(line, 1);  // it ends nothing (a repeated line)
      } else if (in == TIn::kFacet && corners < 3) {
        lose(line);
      } else if (in == TIn::kFacet) {
        // The corners are all read now: the stored normal can be checked against them.
        T3dPoint* normal = m.Normals.data() + 3 * f;
        const T3dPoint* c = m.Vertices.data() + 3 * f;
        normal[0] = normal[1] = normal[2] = FacetNormal(normal[0], c[0], c[1], c[2]);
        ++f;
      }
      in = TIn::kBetween;
    } else if (SameWord(t0, "endsolid")) {
      // The solid ends inside a facet: that facet is damaged, the file is not cut short.
      if (in == TIn::kDamaged)
        endStretch(false);
      else if (in == TIn::kFacet && corners > 0)
        lose(line);
      else if (in == TIn::kFacet)
        passOver(facetLine, 1);  // a facet line that opened nothing
      in = TIn::kBetween;
      ended = true;
    } else if (in == TIn::kFacet) {
      damage(false);  // a word no facet holds, such as a damaged "endfacet"
    } else if (in == TIn::kDamaged) {
      ++stretch.Lines;
    } else if (SameWord(t0, "solid")) {
      ended = false;
      if (w.N >= 2) m.Name = LowerCase(std::string(w.W[1]));
    } else {
      unknownBefore = line;
    }
  });
  // A file that ends inside a facet was cut short: the whole facets before the cut open, and the
  // facet it cuts is left out, as a damaged one is. A file with no whole facet is refused.
  const bool cut = in != TIn::kBetween;
  // A damaged stretch the cut ends that began at a facet's line or inside it costs that facet, which is
  // told with the cut; any other is told as at "endsolid": a lost facet, or stray lines.
  const bool cutFacet = in == TIn::kFacet || (in == TIn::kDamaged && stretch.Facet != 0);
  if (in == TIn::kDamaged && stretch.Facet != 0) facetLine = stretch.Facet;
  if (cut && f == 0) {
    NoteReadFailure("it is cut short: it ends inside a facet");
    return false;
  }
  if (in == TIn::kDamaged && !cutFacet) endStretch(false);
  if (f == 0) {
    if (lost > 0 || stray > 0)
      NoteReadFailure(
          "no faces were found in it: it holds no whole facet (" +
          (lost > 0
               ? Counted(lost, "damaged facet", "damaged facets") + ", the first at line " + std::to_string(firstLost)
               : Counted(stray, "stray line", "stray lines") + ", the first at line " + std::to_string(firstStray)) +
          ")");
    else if (fileBytes < kStlHeaderSize)
      NoteReadFailure("no faces were found in it: it holds no ASCII STL facet, and its " + std::to_string(fileBytes) +
                      " bytes are too few for a binary STL");
    else
      NoteReadFailure("no faces were found in it: it holds no ASCII STL facet");
    return false;
  }
  NoteReadLoss(lost, "damaged facet was skipped", "damaged facets were skipped", firstLost);
  NoteReadLoss(stray, "stray line was passed over", "stray lines were passed over", firstStray);
  if (cut)
    NoteReadWarning(
        "it is cut short: it ends inside a facet, at line " + std::to_string(lastLine) +
        (cutFacet ? ", and the facet begun at line " + std::to_string(facetLine) + " was left out" : std::string()));
  // Whole facets up to the end, but no "endsolid" after them: the file may have been cut between two.
  else if (!ended)
    NoteReadWarning("it ends without \"endsolid\": it may be cut short");
  SizeStlModel(m, f);
  AppendRead(aModels, aMaterials, std::move(m));
  return true;
}

// Whole records after the ones a binary STL's header counts are passed over, as the count is the
// file's word for its facets; they are said, unless they are zeros that pad the file.
namespace {
void NoteFacetsPastTheCount(const TFileReadAt& aFile, uint32_t aCount, uint64_t aSize) {
  const uint64_t from = kStlHeaderSize + uint64_t{kStlRecordSize} * aCount;
  const uint64_t more = (aSize - from) / kStlRecordSize;
  if (more == 0) return;
  std::vector<uint8_t> block(std::size_t{1} << 16);
  bool zeros = true;
  for (uint64_t at = from; zeros && at < aSize;) {
    std::size_t got = 0;
    if (!aFile.ReadSome(block.data(), block.size(), at, got) || got == 0) break;
    zeros =
        std::all_of(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got), [](uint8_t b) { return b == 0; });
    at += got;
  }
  if (zeros) return;
  NoteReadWarning("its header counts " + Counted(aCount, "triangle", "triangles") + ", and " +
                  Counted(more, "whole facet", "whole facets") + " after " + (aCount == 1 ? "it" : "them") +
                  (more == 1 ? " was" : " were") + " passed over");
}
}  // namespace

bool TOpglModelLoader::LoadFromFile_STL_Binary(const std::string& fn, T3dModels& aModels, TGLMaterials& aMaterials) {
  if (!FileExists(fn)) return false;
  ClearStates(aModels);
  uint64_t size = 0;
  if (!SizeHoldsHeader(fn, kStlHeaderSize, "a binary STL", size)) return false;
  const TFileReadAt file(fn);
  uint8_t header[kStlHeaderSize];
  if (!file.Read(header, kStlHeaderSize, 0)) {
    NoteReadFailure("it cannot be read");
    return false;
  }
  TBusyCursor busy;
  const uint32_t count = static_cast<uint32_t>(header[80]) | static_cast<uint32_t>(header[81]) << 8 |
                         static_cast<uint32_t>(header[82]) << 16 | static_cast<uint32_t>(header[83]) << 24;
  if (count == 0) {
    NoteReadFailure("no faces were found in it: its binary STL header counts 0 triangles");
    return false;
  }
  // The count must fit in the file before anything is sized by it; bytes after the last record are
  // padding, as other STL readers take them.
  if (count > (size - kStlHeaderSize) / kStlRecordSize) {
    const uint64_t need = kStlHeaderSize + uint64_t{kStlRecordSize} * count;
    NoteReadFailure("its header counts " + Counted(count, "triangle", "triangles") + ", " + std::to_string(need) +
                    " bytes with the header, but the file has " + Counted(size, "byte", "bytes") + kCutShort);
    return false;
  }

  T3DModel m;
  m.Name = ModelNameOf(fn);
  m.CoordSystem = csWorld;
  const size_t points = CheckedSizeMul(count, 3);
  ReserveForFill(m.Faces, count);
  ReserveForFill(m.Vertices, points);
  ReserveForFill(m.Normals, points);
  m.Faces.resize(count);
  m.Vertices.resize(points);
  m.Normals.resize(points);
  // The records are read and placed by several threads, each over its own run of them; the calling
  // thread's run stands for all in the progress reports.
  TModelLoadProgress progress(FOnProgress, this, "Reading " + ExtractFileName(fn));
  const size_t parts = ParallelParts(count, kStlGrain);
  std::atomic<bool> cut{false};
  // The first facet with a corner that is not a finite number: no file holds such a model so that
  // it reads back, and its box and normals are lost. Runs after one found stop; those before go on,
  // so that the first is named whatever the threads' pace.
  std::atomic<size_t> firstBad{count};
  ParallelFor(count, kStlGrain, [&](size_t aBegin, size_t aEnd, size_t aPart) {
    std::vector<uint8_t> batch(kStlBatch * kStlRecordSize);
    const bool reports = aPart + 1 == parts;
    for (size_t done = aBegin;
         done < aEnd && !cut.load(std::memory_order_relaxed) && done < firstBad.load(std::memory_order_relaxed);) {
      if (reports) progress.Report(done - aBegin, aEnd - aBegin);
      const size_t take = std::min(kStlBatch, aEnd - done);
      if (!file.Read(batch.data(), take * kStlRecordSize, kStlHeaderSize + uint64_t{kStlRecordSize} * done)) {
        cut = true;  // the file shrank under us
        return;
      }
      TTriangle* face = m.Faces.data() + done;
      T3dPoint* vertex = m.Vertices.data() + 3 * done;
      T3dPoint* normal = m.Normals.data() + 3 * done;
      const uint8_t* r = batch.data();
      for (size_t i = 0; i < take; ++i, r += kStlRecordSize, vertex += 3, normal += 3) {
        float v[12];
        std::memcpy(v, r, sizeof v);  // little-endian floats, as this platform's
        // x - x is 0 for every finite x and NaN for the rest.
        float corners = 0;
        for (int k = 3; k < 12; ++k) corners += v[k] - v[k];
        if (corners != 0) {
          LowerTo(firstBad, done + i);
          return;
        }
        for (int c = 0; c < 3; ++c) vertex[c] = FromFile(v[3 + 3 * c], v[4 + 3 * c], v[5 + 3 * c]);
        normal[0] = normal[1] = normal[2] = FacetNormal(FromFile(v[0], v[1], v[2]), vertex[0], vertex[1], vertex[2]);
        SetStlFace(face[i], static_cast<uint32_t>(3 * (done + i)));
      }
      done += take;
    }
  });
  if (cut) {
    NoteReadFailure("it could not be read to its end");
    return false;
  }
  if (const size_t bad = firstBad.load(); bad < count) {
    NoteReadFailure("facet " + std::to_string(bad + 1) + " has a corner that is not a finite number");
    return false;
  }
  SizeStlModel(m, count);  // sets the counts; the arrays are full already
  AppendRead(aModels, aMaterials, std::move(m));
  NoteFacetsPastTheCount(file, count, size);
  return true;
}

// ---- STL writing ----

bool TOpglModelLoader::SaveToFile_STL_Ascii(const std::string& fn, T3dModels& aModels, const TGLMaterials&,
                                            const int32_t* pSaveOnlyModelId) {
  // The facets' normals are made from the corners; a stored one is written only when it is finite.
  if (!ModelsWritable(aModels, pSaveOnlyModelId, wvFaceVertices)) return false;
  TBusyCursor busy;
  try {
    const TStlSelection sel = SelectForSave(fn, aModels, pSaveOnlyModelId);
    TAtomicFileWriter out(fn);
    TModelLoadProgress progress(FOnProgress, this, "Writing " + ExtractFileName(fn), "Save");
    out.Write("solid " + sel.Name + "\r\n");
    WriteFacets(out, sel, kAsciiFacetGrain, progress, AppendAsciiFacets);
    out.Write("endsolid " + sel.Name + "\r\n");
    out.Commit();
  } catch (...) {
    return RefuseFailedSave();
  }
  return true;
}

bool TOpglModelLoader::SaveToFile_STL_Binary(const std::string& fn, T3dModels& aModels, const TGLMaterials&,
                                             const int32_t* pSaveOnlyModelId) {
  if (!ModelsWritable(aModels, pSaveOnlyModelId, wvFaceVertices)) return false;
  TBusyCursor busy;
  const TStlSelection sel = SelectForSave(fn, aModels, pSaveOnlyModelId);
  size_t count = 0;
  for (const T3DModel* m : sel.Models) count += m->Faces.size();
  if (count > std::numeric_limits<uint32_t>::max())
    return RefuseSave(TModelSaveFault::StlTooMany, {}, {static_cast<int64_t>(count)});
  char header[kStlHeaderSize] = {};
  std::memcpy(header, sel.Name.data(), std::min<size_t>(80, sel.Name.size()));
  const uint32_t c32 = static_cast<uint32_t>(count);
  for (int i = 0; i < 4; ++i) header[80 + i] = static_cast<char>((c32 >> (8 * i)) & 0xFF);
  try {
    TAtomicFileWriter out(fn);
    TModelLoadProgress progress(FOnProgress, this, "Writing " + ExtractFileName(fn), "Save");
    out.Write(header, sizeof header);
    WriteFacets(out, sel, kStlBinaryGrain, progress, AppendBinaryFacets);
    out.Commit();
  } catch (...) {
    return RefuseFailedSave();
  }
  return true;
}
