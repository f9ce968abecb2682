// The OBJ and MTL reader and writer.
//
// Sections: text scanning and numbers; MTL reading; the counting pass and the group plan; the filling
// pass; per-group compaction and normals; the reader's entry points; writing.
#include "modelio/OpglModelLoadOBJA.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modelio/ModelFileSupport.h"
#include "modelio/OpglModelLoadProgress.h"
#include "platform/Errors.h"
#include "platform/FillMemory.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglTextureManage.h"

TOpglModelLoadObjAer* OpglModelLoadObjAer = nullptr;

namespace {

using std::string_view;

// Every fault of the file ends the read through this one exception; its message says what is wrong in
// words that follow "not Opened: ".
struct EObjCorrupt : EStreamError {
  explicit EObjCorrupt(const std::string& aWhat) : EStreamError(aWhat) {}
};

// The file is read twice: what the second pass finds must be what the first counted.
const char* const kChanged = "it changed while it was being read";

// An index the file did not give (during the read; resolved when the group is packed).
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// ---- text scanning and numbers ----

// Blanks, tabs, carriage returns and other control bytes all separate words.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The unread rest of one line.
struct TCursor {
  const char* P = nullptr;
  const char* E = nullptr;

  void SkipBlanks() {
    while (P < E && IsBlank(*P)) ++P;
  }
  // The next word; empty at the end of the line.
  string_view Word() {
    SkipBlanks();
    const char* b = P;
    while (P < E && !IsBlank(*P)) ++P;
    return {b, static_cast<std::size_t>(P - b)};
  }
  // Everything left, without blanks at either end (names may hold blanks).
  string_view Rest() {
    SkipBlanks();
    const char* e = E;
    while (e > P && IsBlank(e[-1])) --e;
    return {P, static_cast<std::size_t>(e - P)};
  }
};

// The lines of a file, split at line feeds (a carriage return before one is a blank). The file is read
// in blocks into one buffer that is used again and again (a longer line widens it): a buffer for the
// whole file would cost a fresh, cleared page of memory for every page of the file, which for a large
// file takes as long as half the parse. A text in UTF-16 or UTF-32 is decoded block by block, and any
// text is checked for NUL characters and byte-order marks inside it.
class TFileLines {
 public:
  // False when the file is not a regular file (a pipe would block) or cannot be opened.
  bool Open(const std::string& aPath) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(aPath, ec)) return false;
    FIn.open(aPath, std::ios::binary);
    FSize = static_cast<std::size_t>(std::filesystem::file_size(aPath, ec));
    if (ec) FSize = 0;
    if (!FIn.is_open()) return false;
    char head[kEncodingHeadBytes];
    FIn.read(head, sizeof head);
    std::size_t mark = 0;
    const TTextEncoding encoding = TextEncodingOf(std::string_view(head, static_cast<std::size_t>(FIn.gcount())), mark);
    FIn.clear();
    FIn.seekg(static_cast<std::streamoff>(mark));
    FRead = mark;
    FDecoder = std::make_unique<TTextDecoder>(encoding, mark);
    return true;
  }
  // Called after every block read with the bytes read so far and the file's size.
  std::function<void(std::size_t aDone, std::size_t aSize)> OnBlock;
  // The next line; false after the last one. A read error raises EObjCorrupt.
  bool Next(TCursor& aLine) {
    for (;;) {
      if (FPos < FEnd) {
        const void* nl = std::memchr(FPos, '\n', static_cast<std::size_t>(FEnd - FPos));
        if (nl != nullptr || FEof) {
          const char* end = nl != nullptr ? static_cast<const char*>(nl) : FEnd;
          aLine.P = FPos;
          aLine.E = end;
          FPos = end < FEnd ? end + 1 : FEnd;
          return true;
        }
      } else if (FEof) {
        return false;
      }
      Refill();
    }
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{4} << 20;

  // Moves the unfinished line to the front (widening the buffer when it fills it) and reads behind it.
  void Refill() {
    const std::size_t keep = static_cast<std::size_t>(FEnd - FPos);
    if (FBuffer.empty()) {
      // A small file gets a small buffer: clearing 4 MB would cost more than reading it.
      FBuffer.resize(std::min(kBlock, std::max<std::size_t>(FSize + 1, 4096)));
    } else if (keep > FBuffer.size() / 2) {
      std::vector<char> wider(FBuffer.size() * 2);
      std::memcpy(wider.data(), FPos, keep);
      FBuffer.swap(wider);
      FPos = FBuffer.data();
    }
    if (keep > 0) std::memmove(FBuffer.data(), FPos, keep);
    const std::size_t room = FBuffer.size() - keep;
    std::size_t got = 0;
    if (FDecoder->Wide()) {
      got = ReadDecoded(FBuffer.data() + keep, room);
    } else {
      got = ReadRaw(FBuffer.data() + keep, room);
      // Plain text is checked where it lies, without a copy.
      if (!FDecoder->Check(std::string_view(FBuffer.data() + keep, got), got < room))
        throw EObjCorrupt(FDecoder->Fault());
    }
    FEof = got < room;
    FPos = FBuffer.data();
    FEnd = FPos + keep + got;
    if (OnBlock) OnBlock(FRead, FSize);
  }

  // Up to aRoom bytes of the file at aTo; fewer only at its end.
  std::size_t ReadRaw(char* aTo, std::size_t aRoom) {
    FIn.read(aTo, static_cast<std::streamsize>(aRoom));
    const std::size_t got = static_cast<std::size_t>(FIn.gcount());
    if (FIn.bad()) throw EObjCorrupt("it could not be read to its end");
    FRead += got;
    return got;
  }

  // Up to aRoom bytes of the decoded text at aTo; fewer only at its end.
  std::size_t ReadDecoded(char* aTo, std::size_t aRoom) {
    while (FDecoded.size() - FHanded < aRoom && !FRawEof) {
      std::vector<char>& raw = FRaw;
      raw.resize(std::min(kBlock, std::max<std::size_t>(aRoom, 4096)));
      const std::size_t got = ReadRaw(raw.data(), raw.size());
      FRawEof = got < raw.size();
      FDecoded.erase(0, FHanded);
      FHanded = 0;
      if (!FDecoder->Decode(std::string_view(raw.data(), got), FDecoded, FRawEof)) throw EObjCorrupt(FDecoder->Fault());
    }
    const std::size_t n = std::min(aRoom, FDecoded.size() - FHanded);
    std::memcpy(aTo, FDecoded.data() + FHanded, n);
    FHanded += n;
    return n;
  }

  std::ifstream FIn;
  std::unique_ptr<TTextDecoder> FDecoder;  // decodes UTF-16 and UTF-32, checks the rest
  std::vector<char> FRaw;                  // a block of the file before decoding
  std::string FDecoded;                    // decoded text, handed out from FHanded on
  std::size_t FHanded = 0;
  bool FRawEof = false;
  std::vector<char> FBuffer;
  const char* FPos = nullptr;
  const char* FEnd = nullptr;
  bool FEof = false;
  std::size_t FSize = 0, FRead = 0;
};

bool SameWord(string_view aWord, const char* aLower) {
  const std::size_t n = std::strlen(aLower);
  if (aWord.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = aWord[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != aLower[i]) return false;
  }
  return true;
}

enum class TKey : uint8_t { kOther, kV, kVn, kVt, kF, kG, kO, kUseMtl, kMtlLib };

// The keyword of an OBJ line (letters in any case, blanks before it allowed), leaving the cursor after it.
TKey Classify(TCursor& c) {
  const string_view k = c.Word();
  if (k.size() == 1) {
    switch (k[0] | 0x20) {
      case 'v': return TKey::kV;
      case 'f': return TKey::kF;
      case 'g': return TKey::kG;
      case 'o': return TKey::kO;
      default: return TKey::kOther;
    }
  }
  if (k.size() == 2 && (k[0] | 0x20) == 'v') {
    if ((k[1] | 0x20) == 'n') return TKey::kVn;
    if ((k[1] | 0x20) == 't') return TKey::kVt;
    return TKey::kOther;
  }
  if (SameWord(k, "usemtl")) return TKey::kUseMtl;
  if (SameWord(k, "mtllib")) return TKey::kMtlLib;
  return TKey::kOther;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

enum class TNumber : uint8_t { kRead, kNotANumber, kTooLarge };

// A decimal number (optional sign, digits with '.', optional exponent) over the whole word; aValue is
// set only when read. A value that rounds beyond float's range is kTooLarge; one too small for a double
// reads as 0, the float nearest to it.
TNumber ReadNumber(string_view w, float& aValue) {
  const char* b = w.data();
  const char* e = b + w.size();
  if (b < e && *b == '+') ++b;
  const char* s = b < e && *b == '-' ? b + 1 : b;
  // Names such as inf or nan are not numbers here.
  if (s == e || !(IsDigit(*s) || *s == '.')) return TNumber::kNotANumber;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(b, e, v, std::chars_format::general);
  if (ptr != e) return TNumber::kNotANumber;
  if (ec == std::errc::result_out_of_range) {
    const char* ex = std::find_if(s, e, [](char c) { return c == 'e' || c == 'E'; });
    const bool tiny =
        ex != e ? ex + 1 < e && ex[1] == '-' : std::all_of(s, std::find(s, e, '.'), [](char c) { return c == '0'; });
    if (!tiny) return TNumber::kTooLarge;
    aValue = 0;
    return TNumber::kRead;
  }
  if (ec != std::errc()) return TNumber::kNotANumber;
  // The range is the float's the value rounds to: the largest float's shortest text lies above it.
  const float f = static_cast<float>(v);
  if (!std::isfinite(f)) return TNumber::kTooLarge;
  aValue = f;
  return TNumber::kRead;
}

// A number of an MTL line: one beyond float's range only leaves that line unread.
bool ParseNumber(string_view w, float& aValue) { return ReadNumber(w, aValue) == TNumber::kRead; }

// A coordinate of a "v", "vn" or "vt" line. A word that is not a number, or one beyond float's range,
// damages the file: a point read as anything else would not be the file's.
float Coordinate(string_view w) {
  float v = 0;
  const TNumber r = ReadNumber(w, v);
  if (r == TNumber::kTooLarge) throw EObjCorrupt("a coordinate is beyond the range of a float");
  if (r != TNumber::kRead) throw EObjCorrupt("a coordinate is not a number");
  return v;
}

// ---- MTL reading ----

// A texture picture a material is to get: loaded once the whole model file was read.
struct TPendingTexture {
  std::size_t Material;
  std::string Path;
};

constexpr std::size_t kMaxMaterials = 65536;

// Up to three colour numbers ("Ka r [g b]"; one number is a grey). False for a line without a number or
// with a word that is not one; "spectral" and "xyz" colours are not read (the colour stays).
bool ReadColour(TCursor& c, TGLColor& aColour) {
  const string_view r = c.Word(), g = c.Word(), b = c.Word();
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
        if (!ParseNumber(next.Word(), v)) break;
        c = next;
      }
      continue;
    }
    for (int k = 0; k < args; ++k) c.Word();
  }
}

// Reads every material of an MTL file into aMaterials. Pictures go to aPending when given, else they
// are loaded here. False when the file cannot be read (nothing appended) or a line could not be read.
bool ReadMtlFile(const std::string& aPath, TGLMaterials& aMaterials, std::vector<TPendingTexture>* aPending) {
  TFileLines lines;
  if (!lines.Open(aPath)) return false;
  TModelFileFinder finder(ExtractFilePath(aPath));
  bool allRead = true;
  aMaterials.push_back(OpaqueGrayMaterial());
  bool named = false;
  TCursor c;
  while (lines.Next(c)) {
    TGLMaterial& m = aMaterials.back();
    const string_view key = c.Word();
    bool ok = true;
    if (SameWord(key, "newmtl")) {
      // A file's first "newmtl" names the material its earlier lines wrote into.
      if (named) {
        // Material lists are searched by name from end to end: a few lines must not make millions.
        if (aMaterials.size() >= kMaxMaterials) throw EObjCorrupt("with it there are more than 65536 materials");
        aMaterials.push_back(OpaqueGrayMaterial());
      }
      named = true;
      aMaterials.back().mtName = c.Rest();
    } else if (SameWord(key, "ka")) {
      ok = ReadColour(c, m.mtAmbient);
    } else if (SameWord(key, "kd")) {
      ok = ReadColour(c, m.mtDiffuse);
    } else if (SameWord(key, "ks")) {
      ok = ReadColour(c, m.mtSpecular);
    } else if (SameWord(key, "illum")) {
      float v;
      ok = ParseNumber(c.Word(), v);
      if (ok) m.mtEmission = TGLColor{{v / 100, v / 100, v / 100, 1}};
    } else if (SameWord(key, "ns")) {
      float v;
      ok = ParseNumber(c.Word(), v);
      if (ok) m.mtShinePercent = v / 128;
    } else if (SameWord(key, "map_kd")) {
      const std::string path = finder.Find(std::string(MapFileName(c)));
      const std::size_t at = aMaterials.size() - 1;
      if (path.empty()) {
        aMaterials[at].mtTexture = 0;
      } else if (aPending != nullptr) {
        aPending->push_back({at, path});
      } else if (OpglTextureManager != nullptr) {
        OpglTextureManager->Add(path, aMaterials[at].mtTexture);
      }
    }
    allRead = allRead && ok;
  }
  return allRead;
}

// ---- the counting pass and the group plan ----

// A "g" or "o" line and the triangles of the faces after it, up to the next such line.
struct TBoundary {
  bool IsGroup;
  std::string Name;
  uint64_t Triangles = 0;
  int32_t Model = -1;  // the model the faces after the line go into
};

struct TModelPlan {
  std::string Name;
  uint64_t Triangles = 0;
};

struct TPlan {
  uint64_t VNum = 0, NNum = 0, TNum = 0, Triangles = 0;
  uint64_t TrianglesBefore = 0;  // of the faces before the first "g" or "o" line
  bool HasGroups = false;
  std::vector<TBoundary> Bounds;
  std::vector<std::string> MtlLibs;
  std::vector<TModelPlan> Models;
  int32_t FirstModel = -1;  // the model of the faces before the first boundary
};

// The corners of an "f" line (a word starting with '#' ends the line).
uint64_t CornerCount(TCursor c) {
  uint64_t n = 0;
  for (string_view w = c.Word(); !w.empty() && w[0] != '#'; w = c.Word()) ++n;
  return n;
}

string_view GroupName(string_view aName) { return aName.empty() ? string_view("default") : aName; }

void CountPass(TFileLines& lines, TPlan& aPlan) {
  TCursor c;
  uint64_t* triangles = &aPlan.TrianglesBefore;
  while (lines.Next(c)) {
    const TKey key = Classify(c);
    switch (key) {
      case TKey::kV: ++aPlan.VNum; break;
      case TKey::kVn: ++aPlan.NNum; break;
      case TKey::kVt: ++aPlan.TNum; break;
      case TKey::kF:
        if (const uint64_t n = CornerCount(c); n >= 3) {
          *triangles += n - 2;
          aPlan.Triangles += n - 2;
        }
        break;
      case TKey::kG:
      case TKey::kO:
        aPlan.HasGroups = aPlan.HasGroups || key == TKey::kG;
        aPlan.Bounds.push_back({key == TKey::kG, std::string(c.Rest())});
        triangles = &aPlan.Bounds.back().Triangles;
        break;
      case TKey::kMtlLib: aPlan.MtlLibs.push_back(std::string(c.Rest())); break;
      default: break;
    }
  }
  // Indices are 32-bit, with one value kept for "not given".
  if (aPlan.VNum >= kNone || aPlan.NNum >= kNone || aPlan.TNum >= kNone)
    throw EObjCorrupt("it holds more elements than 32-bit numbers can count");
}

// Which model every run of faces goes into. A group line starts a model, except after a group without
// faces, whose model takes the new name instead. In a file without "g" lines every "o" line does the
// same; in one with them, an "o" line before the first group only names the faces before that group.
// Faces before any such line form a model named after the file.
void PlanGroups(TPlan& aPlan, const std::string& aFileModelName) {
  int32_t cur = -1;
  uint64_t curTriangles = 0;
  std::string implicitName = aFileModelName;
  auto faces = [&](uint64_t n) {
    if (n == 0) return;
    if (cur < 0) {
      aPlan.Models.push_back({implicitName, 0});
      cur = static_cast<int32_t>(aPlan.Models.size() - 1);
    }
    aPlan.Models[cur].Triangles += n;
    curTriangles += n;
  };
  auto start = [&](string_view aName) {
    if (cur >= 0 && curTriangles == 0) {
      aPlan.Models[cur].Name = aName;
    } else {
      if (aPlan.Models.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw EObjCorrupt("it holds more groups than can be counted");
      aPlan.Models.push_back({std::string(aName), 0});
      cur = static_cast<int32_t>(aPlan.Models.size() - 1);
    }
    curTriangles = 0;
  };
  faces(aPlan.TrianglesBefore);
  aPlan.FirstModel = cur;
  for (TBoundary& b : aPlan.Bounds) {
    if (b.IsGroup || !aPlan.HasGroups)
      start(GroupName(b.Name));
    else if (cur < 0)
      implicitName = GroupName(b.Name);
    faces(b.Triangles);
    b.Model = cur;
  }
  for (const TModelPlan& m : aPlan.Models)
    if (m.Triangles >= kNone) throw EObjCorrupt("a group holds more faces than 32-bit numbers can count");
}

// ---- the filling pass ----

struct TFileLists {
  T3DPoints V;
  T3DVectors N;
  TTextureSTs T;
};

struct TRead {
  T3dModels Models;
  TGLMaterials Materials;
  std::vector<TPendingTexture> Pending;
  TFileLists Lists;
};

// One number of a corner: from 1, or negative counting back from the elements read so far. aKind names
// the element in messages.
uint32_t CornerIndex(string_view f, uint64_t aSoFar, uint64_t aTotal, const char* aKind) {
  if (f.empty()) return kNone;
  const auto beyond = [&] {
    return EObjCorrupt(std::string("a face names a ") + aKind + " the file does not have (it has " +
                       std::to_string(aTotal) + ")");
  };
  const bool negative = f[0] == '-';
  std::size_t i = negative || f[0] == '+' ? 1 : 0;
  if (i == f.size()) throw EObjCorrupt(std::string("a face's ") + aKind + " number is a bare sign");
  uint64_t v = 0;
  for (; i < f.size(); ++i) {
    const unsigned d = static_cast<unsigned>(f[i] - '0');
    if (d > 9) throw EObjCorrupt(std::string("a face's ") + aKind + " number is not a whole number");
    v = v * 10 + d;
    if (v > aTotal + aSoFar + 1) throw beyond();  // beyond any list; also keeps v from overflowing
  }
  if (v == 0) throw EObjCorrupt(std::string("a face names ") + aKind + " 0 (they count from 1)");
  if (negative) {
    if (v > aSoFar) throw EObjCorrupt(std::string("a face counts back past the first ") + aKind);
    return static_cast<uint32_t>(aSoFar - v);
  }
  if (v > aTotal) throw beyond();
  return static_cast<uint32_t>(v - 1);
}

struct TCorner {
  uint32_t V, T, N;
};

// Reads the corners of an "f" line ("v", "v/t", "v//n", "v/t/n"). A line of fewer than three corners
// damages the file.
void ReadCorners(TCursor& c, const TPlan& aPlan, const TFileLists& aLists, std::vector<string_view>& aWords,
                 std::vector<TCorner>& aCorners) {
  aWords.clear();
  aCorners.clear();
  for (string_view w = c.Word(); !w.empty() && w[0] != '#'; w = c.Word()) aWords.push_back(w);
  if (aWords.size() < 3) throw EObjCorrupt("a face has fewer than three corners");
  for (const string_view w : aWords) {
    string_view field[3];
    int n = 0;
    std::size_t from = 0;
    for (;;) {
      const std::size_t slash = w.find('/', from);
      if (n == 3) throw EObjCorrupt("a face corner has more than three numbers");
      field[n++] = w.substr(from, slash == string_view::npos ? string_view::npos : slash - from);
      if (slash == string_view::npos) break;
      from = slash + 1;
    }
    TCorner k;
    k.V = CornerIndex(field[0], aLists.V.size(), aPlan.VNum, "vertex");
    if (k.V == kNone) throw EObjCorrupt("a face corner has no vertex number");
    k.T = CornerIndex(field[1], aLists.T.size(), aPlan.TNum, "texture coordinate");
    k.N = CornerIndex(field[2], aLists.N.size(), aPlan.NNum, "normal");
    aCorners.push_back(k);
  }
}

TTriangle Face(int32_t aMatID, const TCorner& a, const TCorner& b, const TCorner& c) {
  TTriangle t;
  t.MatID = aMatID;
  t.mStates = TObjStates();
  t.V1 = a.V, t.V2 = b.V, t.V3 = c.V;
  t.N1 = a.N, t.N2 = b.N, t.N3 = c.N;
  t.T1 = a.T, t.T2 = b.T, t.T3 = c.T;
  return t;
}

// Three coordinates (x, y, z) of a "v" or "vn" line; further words are ignored. Fewer than three
// damage the file.
void ThreeCoordinates(TCursor& c, float& x, float& y, float& z) {
  const string_view a = c.Word(), b = c.Word(), d = c.Word();
  if (d.empty()) throw EObjCorrupt("a point has fewer than three coordinates");
  x = Coordinate(a);
  y = Coordinate(b);
  z = Coordinate(d);
}

// The numbers of the files' materials (all but the built-in default at 0) by lower-cased name, the
// first of a repeated name winning (as the material service's IndexOfMaterialName finds them), made
// once: a lookup per "usemtl" line would cost a walk over up to 65536 materials.
std::unordered_map<std::string, int32_t> MaterialsByName(const TGLMaterials& aMaterials) {
  std::unordered_map<std::string, int32_t> byName;
  byName.reserve(aMaterials.size());
  for (std::size_t i = 1; i < aMaterials.size(); ++i)
    byName.try_emplace(LowerCase(aMaterials[i].mtName.str()), static_cast<int32_t>(i));
  return byName;
}

void FillPass(TFileLines& lines, const TPlan& aPlan, TRead& aRead) {
  TFileLists& lists = aRead.Lists;
  ReserveForFill(lists.V, aPlan.VNum);
  ReserveForFill(lists.N, aPlan.NNum);
  ReserveForFill(lists.T, aPlan.TNum);
  for (std::size_t i = 0; i < aPlan.Models.size(); ++i)
    ReserveForFill(aRead.Models[i].Faces, aPlan.Models[i].Triangles);
  const std::unordered_map<std::string, int32_t> materialOf = MaterialsByName(aRead.Materials);
  std::vector<string_view> words;
  std::vector<TCorner> corners;
  int32_t material = 0;
  int32_t model = aPlan.FirstModel;
  std::size_t bound = 0;
  TCursor c;
  uint64_t line = 0;
  // A fault names its line, so that the file can be mended.
  try {
    while (lines.Next(c)) {
      ++line;
      switch (Classify(c)) {
        case TKey::kV: {
          float x = 0, y = 0, z = 0;
          ThreeCoordinates(c, x, y, z);
          lists.V.push_back(Make3dPoint4(x, z, -y, 1));
          break;
        }
        case TKey::kVn: {
          float x = 0, y = 0, z = 0;
          ThreeCoordinates(c, x, y, z);
          lists.N.push_back(Make3dPoint4(x, z, -y, 1));
          break;
        }
        case TKey::kVt: {
          // "vt u" is the format's own short form, v being 0; a line without u is damaged.
          TTextureST st{{{0, 0}}};
          const string_view s = c.Word(), t = c.Word();
          if (s.empty()) throw EObjCorrupt("a texture coordinate has no number");
          st.tS = Coordinate(s);
          if (!t.empty()) st.tT = Coordinate(t);
          lists.T.push_back(st);
          break;
        }
        case TKey::kF: {
          ReadCorners(c, aPlan, lists, words, corners);
          const std::size_t n = corners.size();
          if (model < 0) throw EObjCorrupt(kChanged);
          TTriangles& faces = aRead.Models[model].Faces;
          if (n == 4) {
            faces.push_back(Face(material, corners[0], corners[1], corners[2]));
            faces.push_back(Face(material, corners[2], corners[3], corners[0]));
          } else {
            for (std::size_t i = 1; i + 1 < n; ++i)
              faces.push_back(Face(material, corners[0], corners[i], corners[i + 1]));
          }
          break;
        }
        case TKey::kG:
        case TKey::kO:
          if (bound >= aPlan.Bounds.size()) throw EObjCorrupt(kChanged);
          model = aPlan.Bounds[bound++].Model;
          break;
        case TKey::kUseMtl: {
          const string_view name = c.Rest();
          if (name.empty()) break;
          // A name no file's material has gets the built-in default.
          const auto it = materialOf.find(LowerCase(std::string(name)));
          material = it == materialOf.end() ? 0 : it->second;
          break;
        }
        default: break;
      }
    }
  } catch (const EObjCorrupt& e) {
    throw EObjCorrupt(std::string(e.what()) + " (line " + std::to_string(line) + ")");
  }
  // The file is read twice: one that changed in between is refused.
  if (lists.V.size() != aPlan.VNum || lists.N.size() != aPlan.NNum || lists.T.size() != aPlan.TNum ||
      bound != aPlan.Bounds.size())
    throw EObjCorrupt(kChanged);
  for (std::size_t i = 0; i < aPlan.Models.size(); ++i)
    if (aRead.Models[i].Faces.size() != aPlan.Models[i].Triangles) throw EObjCorrupt(kChanged);
}

// ---- per-group compaction and normals ----

// Marks and maps from file numbering to a model's, shared by the models of one read. Marks are 0
// between models; a map entry is valid only while its element is being packed.
struct TPacker {
  std::vector<uint8_t> Mark;
  std::unique_ptr<uint32_t[]> Map;
  std::vector<uint32_t> Used;  // the file indices a model takes

  explicit TPacker(std::size_t aLargestList)
      : Mark(aLargestList, 0), Map(new uint32_t[aLargestList > 0 ? aLargestList : 1]) {}
};

// Keeps the elements of aFrom the faces use (numbers other than kNone), in file order, and renumbers
// the faces. A model using every element keeps the file's numbering; the list itself moves into the
// model when aMayTake (no later model needs it).
template <class T, class Triple>
void PackUsed(TTriangles& aFaces, std::vector<T>& aFrom, bool aMayTake, TPacker& p, std::vector<T>& aOut,
              Triple aTriple) {
  p.Used.clear();
  for (TTriangle& f : aFaces)
    for (uint32_t i : aTriple(f))
      if (i != kNone && p.Mark[i] == 0) {
        p.Mark[i] = 1;
        p.Used.push_back(i);
      }
  for (uint32_t i : p.Used) p.Mark[i] = 0;
  if (p.Used.size() == aFrom.size()) {
    if (aMayTake) {
      aOut = std::move(aFrom);
    } else {
      ReserveForFill(aOut, aFrom.size());
      aOut.assign(aFrom.begin(), aFrom.end());
    }
    return;
  }
  if (!std::is_sorted(p.Used.begin(), p.Used.end())) std::sort(p.Used.begin(), p.Used.end());
  aOut.clear();
  ReserveForFill(aOut, p.Used.size());
  for (std::size_t k = 0; k < p.Used.size(); ++k) {
    p.Map[p.Used[k]] = static_cast<uint32_t>(k);
    aOut.push_back(aFrom[p.Used[k]]);
  }
  for (TTriangle& f : aFaces)
    for (uint32_t& i : aTriple(f))
      if (i != kNone) i = p.Map[i];
}

// The model keeps only what its faces use. Texture numbers a face does not give become 0 (the model has
// no coordinates when no face gives any). Faces that give no normal for some corner get smooth normals:
// the whole model when no face gives normals, else appended behind the file's normals. aLast: no later
// model uses the file's lists.
void PackModel(T3DModel& m, TFileLists& aLists, bool aLast, TPacker& aPacker) {
  auto vertexIds = [](TTriangle& f) -> T3Cardinals& { return f.VertexIDs; };
  auto normalIds = [](TTriangle& f) -> T3Cardinals& { return f.NormalIDs; };
  auto textureIds = [](TTriangle& f) -> T3Cardinals& { return f.TextureIDs; };
  bool anyT = false, anyN = false, allN = true;
  for (TTriangle& f : m.Faces) {
    const bool full = f.N1 != kNone && f.N2 != kNone && f.N3 != kNone;
    if (!full) f.N1 = f.N2 = f.N3 = kNone;
    anyN = anyN || full;
    allN = allN && full;
    anyT = anyT || f.T1 != kNone || f.T2 != kNone || f.T3 != kNone;
  }
  if (m.Faces.empty()) return;
  PackUsed(m.Faces, aLists.V, aLast, aPacker, m.Vertices, vertexIds);
  if (anyT) {
    PackUsed(m.Faces, aLists.T, aLast, aPacker, m.TextureCoords, textureIds);
    for (TTriangle& f : m.Faces)
      for (uint32_t& i : f.TextureIDs)
        if (i == kNone) i = 0;
  } else {
    for (TTriangle& f : m.Faces) f.T1 = f.T2 = f.T3 = 0;
  }
  m.VerticeNum = static_cast<uint32_t>(m.Vertices.size());
  m.TextureCoordNum = static_cast<uint32_t>(m.TextureCoords.size());
  m.FaceNum = static_cast<uint32_t>(m.Faces.size());
  if (allN) {
    PackUsed(m.Faces, aLists.N, aLast, aPacker, m.Normals, normalIds);
  } else if (!anyN) {
    OpglModelManager->ComputeNormals_ForSameVertices(m);  // sizes Normals and sets N := V
  } else {
    PackUsed(m.Faces, aLists.N, aLast, aPacker, m.Normals, normalIds);
    T3DModel smooth;
    smooth.Vertices = m.Vertices;
    smooth.Faces = m.Faces;
    OpglModelManager->ComputeNormals_ForSameVertices(smooth);
    const uint32_t base = static_cast<uint32_t>(m.Normals.size());
    if (smooth.Normals.size() > kNone - 1 - base)
      throw EObjCorrupt("it holds more normals than 32-bit numbers can count");
    m.Normals.insert(m.Normals.end(), smooth.Normals.begin(), smooth.Normals.end());
    for (TTriangle& f : m.Faces)
      if (f.N1 == kNone)
        for (int k = 0; k < 3; ++k) f.NormalIDs[k] = base + f.VertexIDs[k];
  }
  m.NormalNum = static_cast<uint32_t>(m.Normals.size());
}

std::string AbsolutePath(const std::string& aFileName) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(aFileName, ec);
  return ec ? std::string() : p.lexically_normal().string();
}

// The counting pass over a file and the group plan. False when the file cannot be opened.
bool MakePlan(const std::string& aPath, TPlan& aPlan, TModelLoadProgress* aProgress = nullptr) {
  TFileLines lines;
  if (!lines.Open(aPath)) return false;
  // The counting pass is the first half of the work.
  if (aProgress != nullptr) lines.OnBlock = [aProgress](std::size_t d, std::size_t n) { aProgress->Report(d, 2 * n); };
  CountPass(lines, aPlan);
  PlanGroups(aPlan, ModelNameOf(aPath));
  return true;
}

// The built-in default's name, or, when a file's material (behind it in the list) has that name, the
// first of "GrayMaterial-2", "-3", ... that none has: the name stays the file's material's.
std::string DefaultMaterialName(const TGLMaterials& aMaterials) {
  std::unordered_set<std::string> taken;
  for (std::size_t i = 1; i < aMaterials.size(); ++i) taken.insert(LowerCase(aMaterials[i].mtName.str()));
  const std::string base = GrayMaterial.mtName.str();
  std::string name = base;
  for (int k = 2; taken.count(LowerCase(name)) != 0; ++k) name = base + "-" + std::to_string(k);
  return name;
}

// Every MTL file an "mtllib" line names (a name may hold blanks; when the whole rest of the line names
// no file, its words are tried one by one). Each file is read once.
void ReadMaterialLibraries(const TPlan& aPlan, const std::string& aFolder, TRead& aRead) {
  TModelFileFinder finder(aFolder);
  std::unordered_set<std::string> done;
  auto read = [&](const std::string& aPath) {
    if (aPath.empty() || !done.insert(aPath).second) return;
    try {
      ReadMtlFile(aPath, aRead.Materials, &aRead.Pending);
    } catch (const EObjCorrupt& e) {
      // The reason is about the side file, not the model file the message names.
      throw EObjCorrupt("its material file " + ExtractFileName(aPath) + " cannot be read: " + e.what());
    }
  };
  for (const std::string& line : aPlan.MtlLibs) {
    if (line.empty()) continue;
    const std::string whole = finder.Find(line);
    if (!whole.empty()) {
      read(whole);
      continue;
    }
    TCursor c{line.data(), line.data() + line.size()};
    for (string_view w = c.Word(); !w.empty(); w = c.Word()) read(finder.Find(std::string(w)));
  }
}

}  // namespace

// ---- the reader's entry points ----

bool TOpglModelLoadObjAer::LoadFromFile(const std::string& FileName, T3dModels& aModels, TGLMaterials& aMaterials) {
  const std::string path = AbsolutePath(FileName);
  if (path.empty() || !FileExists(path)) return false;
  for (T3DModel& m : aModels) OpglModelManager->SetModelStates(m, TObjStates());
  TBusyCursor busy;
  TRead read;
  TModelLoadProgress progress(FOnProgress, this, "Reading " + ExtractFileName(path));
  try {
    TPlan plan;
    if (!MakePlan(path, plan, &progress)) {
      NoteReadFailure("it cannot be read");
      return false;
    }
    // The program shows faces only: points and lines alone make no model.
    if (plan.Triangles == 0) {
      NoteReadFailure("no faces were found in it");
      return false;
    }
    read.Models.resize(plan.Models.size());
    for (std::size_t i = 0; i < plan.Models.size(); ++i) read.Models[i].Name = plan.Models[i].Name;
    read.Materials.push_back(GrayMaterial);
    ReadMaterialLibraries(plan, ExtractFilePath(path), read);
    read.Materials[0].mtName = DefaultMaterialName(read.Materials);
    TFileLines lines;
    if (!lines.Open(path)) {
      NoteReadFailure("it cannot be read");
      return false;
    }
    lines.OnBlock = [&progress](std::size_t d, std::size_t n) { progress.Report(n + d, 2 * n); };
    FillPass(lines, plan, read);
    std::size_t last = 0;  // the last model with faces may take the file's lists
    for (std::size_t i = 0; i < read.Models.size(); ++i)
      if (!read.Models[i].Faces.empty()) last = i;
    TPacker packer(std::max({read.Lists.V.size(), read.Lists.N.size(), read.Lists.T.size()}));
    for (std::size_t i = 0; i < read.Models.size(); ++i) PackModel(read.Models[i], read.Lists, i == last, packer);
  } catch (const std::bad_alloc&) {
    NoteReadFailure("it is too large to read into memory");
    return false;
  } catch (const std::exception& e) {
    NoteReadFailure(e.what());
    return false;
  }
  for (TGLMaterial& m : read.Materials) m.mtAmbient[3] = m.mtDiffuse[3] = m.mtSpecular[3] = m.mtEmission[3] = m.mtAlpha;
  // Pictures only now, so that a failed read leaves no textures behind.
  if (OpglTextureManager != nullptr)
    for (const TPendingTexture& t : read.Pending) OpglTextureManager->Add(t.Path, read.Materials[t.Material].mtTexture);
  for (T3DModel& m : read.Models) m.ModelStates = TObjStates();
  try {
    OpglModelManager->AppendModels(aModels, aMaterials, read.Models, read.Materials);
  } catch (const std::exception& e) {
    NoteReadFailure(e.what());
    return false;
  }
  OpglMaterialManager->RenameDuplicateName(aMaterials);
  OpglModelManager->RenameDuplicateName(aModels);
  return true;
}

bool TOpglModelLoadObjAer::InitialModels(const std::string& fn, T3dModels& aModels, TGLMaterials& aMaterials,
                                         uint32_t& vNum, uint32_t& nNum, uint32_t& tNum, uint32_t& fNum) {
  aModels.clear();
  aMaterials.clear();
  vNum = nNum = tNum = fNum = 0;
  const std::string path = AbsolutePath(fn);
  if (path.empty() || !FileExists(path)) return false;
  TBusyCursor busy;
  TPlan plan;
  try {
    if (!MakePlan(path, plan)) return false;
  } catch (const std::exception&) {
    return false;
  }
  if (plan.Models.empty() || plan.Triangles >= kNone) return false;
  for (const TModelPlan& p : plan.Models) {
    aModels.emplace_back();
    aModels.back().Name = p.Name;
    OpglModelManager->InitialModel(aModels.back(), 0, 0, 0, static_cast<uint32_t>(p.Triangles));
  }
  aMaterials.push_back(GrayMaterial);
  vNum = static_cast<uint32_t>(plan.VNum);
  nNum = static_cast<uint32_t>(plan.NNum);
  tNum = static_cast<uint32_t>(plan.TNum);
  fNum = static_cast<uint32_t>(plan.Triangles);
  return true;
}

bool TOpglModelLoadObjAer::LoadMaterialFile(const std::string& fn, TGLMaterials& aMaterials) {
  const std::string path = AbsolutePath(fn);
  if (path.empty() || !FileExists(path)) return false;
  try {
    return ReadMtlFile(path, aMaterials, nullptr);
  } catch (const std::exception&) {
    return false;  // a read error: the materials read so far stay
  }
}

void TOpglModelLoadObjAer::DoDivideString(const std::string& divStr, const std::string& Str, TStringArray& Strs) const {
  std::string t = Str;
  StringManager->TrimLeadTailBlank(t);
  Strs.clear();
  if (t.empty()) return;
  StringManager->DivideString(divStr, t, Strs);
}

bool TOpglModelLoadObjAer::GetFileInfo(const std::string& fn, uint32_t& NumVertice, uint32_t& NumNormal,
                                       uint32_t& NumTexture, uint32_t& NumFace) {
  NumVertice = NumNormal = NumTexture = NumFace = 0;
  TFileLines lines;
  if (!FileExists(fn) || !lines.Open(fn)) return false;
  TBusyCursor busy;
  uint64_t n[4] = {0, 0, 0, 0};
  TCursor c;
  try {
    while (lines.Next(c)) {
      switch (Classify(c)) {
        case TKey::kV: ++n[0]; break;
        case TKey::kVn: ++n[1]; break;
        case TKey::kVt: ++n[2]; break;
        case TKey::kF: ++n[3]; break;
        default: break;
      }
    }
  } catch (const std::exception&) {
    return false;
  }
  auto clamp = [](uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, kNone)); };
  NumVertice = clamp(n[0]);
  NumNormal = clamp(n[1]);
  NumTexture = clamp(n[2]);
  NumFace = clamp(n[3]);
  return NumVertice > 0 && NumFace > 0;
}

// ---- writing ----

namespace {

const char* const kMaker = "# Maker: ReliefViewer";
// Picture names stay well inside the 255 bytes file systems allow.
constexpr std::size_t kPictureNameBytes = 200;

// A name as one line of its own: control characters (a line feed would start a line of its own)
// become '_'.
std::string OneLine(std::string aName) {
  for (char& c : aName)
    if (static_cast<unsigned char>(c) < ' ') c = '_';
  return aName;
}

void AppendInt(std::string& aOut, uint64_t aValue) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, aValue);
  aOut.append(buf, r.ptr);
}

void AppendPoint(std::string& aOut, const char* aKey, const T3dPoint& p) {
  // Scene axes back to the file's: (x, -z, y).
  aOut += aKey;
  AppendModelNumber(aOut, p.X, 4);
  aOut += ' ';
  AppendModelNumber(aOut, -p.Z, 4);
  aOut += ' ';
  AppendModelNumber(aOut, p.Y, 4);
  aOut += "\r\n";
}

// The texture pictures of one save, named after the file saved: no other save writes these names.
struct TPictures {
  TPictureNamer Names;
  std::string Folder;
  std::vector<std::pair<int32_t, std::string>> ToWrite;  // texture index, path

  explicit TPictures(const std::string& aPath)
      : Names(aPath, RasFileExts[OpglModelManager->RasFileExt()], kPictureNameBytes), Folder(ExtractFilePath(aPath)) {}
  // Written before the files that name them, so a picture that cannot be written fails the save.
  void Write() const {
    for (const auto& [texture, path] : ToWrite) SaveTexturePicture(texture, path);
  }
};

// The names the materials go under in an MTL file, by material number (only those of aIds get one):
// one line each, without blanks at the ends (readers trim them) and never empty, and unique without
// regard to case, as "usemtl" finds them. A name met before gets "-2", "-3", ...; the first material
// of the list with a name keeps it, and one without a name becomes "Material-2", ...
std::vector<std::string> WrittenMaterialNames(const TGLMaterials& aMaterials, TIntegers aIds) {
  std::sort(aIds.begin(), aIds.end());
  std::vector<std::string> names(aMaterials.size());
  std::unordered_set<std::string> taken;  // lower case
  std::vector<int32_t> again;
  for (const int32_t id : aIds) {
    std::string name = OneLine(Trim(aMaterials[id].mtName.str()));
    // A material without a name takes none from one that has it.
    const bool unnamed = name.empty();
    if (unnamed) name = "Material";
    if (unnamed || !taken.insert(LowerCase(name)).second) again.push_back(id);
    names[id] = std::move(name);
  }
  // Every name a material keeps is taken before the others look for a free one.
  for (const int32_t id : again) {
    const std::string base = names[id];
    for (int k = 2; !taken.insert(LowerCase(names[id] = base + "-" + std::to_string(k))).second; ++k) {
    }
  }
  return names;
}

std::string MaterialFileHead() {
  std::string s = "# Wavefront Material MTL file\r\n#\r\n# Writer: TOpglModelLoadObjAer\r\n";
  s += kMaker;
  s += "\r\n#\r\n";
  return s;
}

// One material of an MTL file under aName; its texture picture joins the pictures to write.
void AppendMaterial(std::string& s, const TGLMaterial& m, const std::string& aName, TPictures& aPictures) {
  s += "newmtl ";
  s += aName;
  s += "\r\n";
  auto colour = [&s](const char* aKey, const TGLColor& c) {
    s += '\t';
    s += aKey;
    for (int k = 0; k < 3; ++k) {
      s += ' ';
      AppendModelNumber(s, c[k], 5);
    }
    s += "\r\n";
  };
  colour("Ka", m.mtAmbient);
  colour("Kd", m.mtDiffuse);
  colour("Ks", m.mtSpecular);
  // The emission grey goes out as "illum" (percent), the shine on the scale "Ns" is read with.
  const double illum = std::nearbyint(static_cast<double>(m.mtEmission[0]) * 100);
  s += "\tillum ";
  s += std::to_string(std::isfinite(illum) ? static_cast<long long>(std::clamp(illum, -1e9, 1e9)) : 0LL);
  s += "\r\n\tNs ";
  AppendModelNumber(s, m.mtShinePercent * 128, 4);
  s += "\r\n";
  if (OpglTextureManager != nullptr && m.mtTexture != 0) {
    const int32_t k = OpglTextureManager->IndexOf(m.mtTexture);
    if (k >= 0 && OpglTextureManager->GetTexture(k) != nullptr) {
      bool isNew = false;
      const std::string name = aPictures.Names.NameOf(k, m.mtName.str(), isNew);
      s += "\tmap_Kd ";
      s += name;
      s += "\r\n";
      if (isNew) aPictures.ToWrite.emplace_back(k, aPictures.Folder + name);
    }
  }
}

// The MTL file of the materials aIds, under the names aNames gives them.
std::string MaterialFileText(const TGLMaterials& aMaterials, const TIntegers& aIds,
                             const std::vector<std::string>& aNames, TPictures& aPictures) {
  std::string s = MaterialFileHead();
  for (const int32_t id : aIds) AppendMaterial(s, aMaterials[id], aNames[id], aPictures);
  return s;
}

void WriteText(const std::string& aPath, const std::string& aText) {
  AtomicWriteFile(aPath, aText.data(), aText.size());
}

// How a model's corners are written: texture and normal numbers only when the model has those elements
// and every face's numbers lie inside them (a reference to a missing element breaks other readers).
struct TCornerForm {
  bool T, N;
};

TCornerForm CornerFormOf(const T3DModel& m) {
  TCornerForm form{!m.TextureCoords.empty(), !m.Normals.empty()};
  for (const TTriangle& f : m.Faces)
    for (int k = 0; k < 3; ++k) {
      form.T = form.T && f.TextureIDs[k] < m.TextureCoords.size();
      form.N = form.N && f.NormalIDs[k] < m.Normals.size();
    }
  return form;
}

// What the next model's corner numbers start after: the elements of the models written before it.
struct TOffsets {
  uint64_t V = 0, T = 0, N = 0;
  void Pass(const T3DModel& m) {
    V += m.Vertices.size();
    T += m.TextureCoords.size();
    N += m.Normals.size();
  }
};

void AppendTexCoord(std::string& aOut, const TTextureST& t) {
  aOut += "vt ";
  AppendModelNumber(aOut, t.tS, 4);
  aOut += ' ';
  AppendModelNumber(aOut, t.tT, 4);
  aOut += "\r\n";
}

void AppendFace(std::string& s, const TTriangle& f, const TCornerForm& aForm, const TOffsets& o) {
  s += 'f';
  for (int k = 0; k < 3; ++k) {
    s += ' ';
    AppendInt(s, f.VertexIDs[k] + o.V + 1);
    if (aForm.T || aForm.N) s += '/';
    if (aForm.T) AppendInt(s, f.TextureIDs[k] + o.T + 1);
    if (aForm.N) {
      s += '/';
      AppendInt(s, f.NormalIDs[k] + o.N + 1);
    }
  }
  s += "\r\n";
}

// Elements or faces per run of text one thread formats (a few hundred kilobytes).
constexpr std::size_t kObjGrain = 8192;

template <class TItem, class TAppend>
void WriteEach(TAtomicFileWriter& w, const std::vector<TItem>& aItems, TSaveProgress& aProgress, TAppend aAppend) {
  WriteItemsInOrder(
      w, aItems.size(), kObjGrain,
      [&](std::size_t aBegin, std::size_t aEnd, std::string& s) {
        for (std::size_t i = aBegin; i < aEnd; ++i) aAppend(s, aItems[i]);
      },
      &aProgress);
}

void WriteVertices(TAtomicFileWriter& w, const T3DModel& m, TSaveProgress& aProgress) {
  WriteEach(w, m.Vertices, aProgress, [](std::string& s, const T3dPoint& p) { AppendPoint(s, "v ", p); });
}
void WriteNormals(TAtomicFileWriter& w, const T3DModel& m, TSaveProgress& aProgress) {
  WriteEach(w, m.Normals, aProgress, [](std::string& s, const T3dPoint& p) { AppendPoint(s, "vn ", p); });
}
void WriteTexCoords(TAtomicFileWriter& w, const T3DModel& m, TSaveProgress& aProgress) {
  WriteEach(w, m.TextureCoords, aProgress, AppendTexCoord);
}

// The faces of one model numbered after the models before it, then o moved past it. With aNames (the
// written material names by material number) a "usemtl" line goes before every face whose material
// differs from aLastMaterial (the last one named).
void WriteFaces(TAtomicFileWriter& w, const T3DModel& m, TOffsets& o, const std::vector<std::string>* aNames,
                int32_t& aLastMaterial, TSaveProgress& aProgress) {
  const TCornerForm form = CornerFormOf(m);
  const int32_t before = aLastMaterial;
  WriteItemsInOrder(
      w, m.Faces.size(), kObjGrain,
      [&](std::size_t aBegin, std::size_t aEnd, std::string& s) {
        // A run that starts inside the model continues from the material of the face before it.
        int32_t last = aBegin == 0 ? before : m.Faces[aBegin - 1].MatID;
        for (std::size_t i = aBegin; i < aEnd; ++i) {
          const TTriangle& f = m.Faces[i];
          if (aNames != nullptr && f.MatID != last) {
            s += "usemtl ";
            s += (*aNames)[f.MatID];
            s += "\r\n";
            last = f.MatID;
          }
          AppendFace(s, f, form, o);
        }
      },
      &aProgress);
  if (aNames != nullptr && !m.Faces.empty()) aLastMaterial = m.Faces.back().MatID;
  o.Pass(m);
}

void AppendObject(std::string& s, const std::string& aName) {
  s += "# Object " + OneLine(aName) + "\r\ng " + OneLine(aName) + "\r\n";
}

using TTextFiles = std::vector<std::pair<std::string, std::string>>;  // path, text

// The pictures first, then the material files: the model file, written last, is only renamed into
// place once everything it names is there.
void WriteNamedFiles(const TPictures& aPictures, const TTextFiles& aMaterialFiles) {
  aPictures.Write();
  for (const auto& [mtl, text] : aMaterialFiles) WriteText(mtl, text);
}

// The vertices, normals, texture coordinates and faces of a save: its progress counts them all.
std::size_t ItemsOf(const std::vector<const T3DModel*>& aWritten) {
  std::size_t n = 0;
  for (const T3DModel* m : aWritten)
    if (!OpglModelManager->IsEmpty(*m))
      n += m->Vertices.size() + m->Normals.size() + m->TextureCoords.size() + m->Faces.size();
  return n;
}

void AppendHeader(std::string& s, std::size_t aModelTotal, const std::vector<const T3DModel*>& aWritten) {
  uint64_t v = 0, n = 0, t = 0, f = 0;
  for (const T3DModel* m : aWritten) {
    v += m->Vertices.size();
    n += m->Normals.size();
    t += m->TextureCoords.size();
    f += m->Faces.size();
  }
  s += "# Wavefront OBJ file\r\n# Total Models ";
  AppendInt(s, aModelTotal);
  s += "\r\n# Total Vertices ";
  AppendInt(s, v);
  s += "\r\n# Total Normals ";
  AppendInt(s, n);
  s += "\r\n# Total Texturecoords ";
  AppendInt(s, t);
  s += "\r\n# Total Faces ";
  AppendInt(s, f);
  s += "\r\n#\r\n# Writer: TOpglModelLoadObjAer\r\n";
  s += kMaker;
  s += "\r\n#\r\n";
}

// The material files cover the whole list, so every face of it must name a material.
bool MaterialsInside(const T3dModels& aModels, const TGLMaterials& aMaterials) {
  for (const T3DModel& m : aModels)
    for (std::size_t f = 0; f < m.Faces.size(); ++f)
      if (const int32_t id = m.Faces[f].MatID; id < 0 || static_cast<std::size_t>(id) >= aMaterials.size())
        return RefuseSave("model \"" + m.Name + "\" has a face whose material the list does not have (face " +
                          std::to_string(f + 1) + " names material " + std::to_string(id) + ", and there are " +
                          std::to_string(aMaterials.size()) + ")");
  return true;
}

// The absolute form of a save's path, or "" with the save refused.
std::string SavePath(const std::string& aFileName) {
  const std::string path = AbsolutePath(aFileName);
  if (path.empty()) RefuseSave("its folder cannot be found");
  return path;
}

// The one MTL file a save writes: the OBJ file's name with ".mtl", which no save of another name
// writes. "" with the save refused when that is the OBJ file itself.
std::string MaterialLibraryPath(const std::string& aPath) {
  const std::string mtl = ChangeFileExt(aPath, ".mtl");
  if (!SameText(mtl, aPath)) return mtl;
  RefuseSave("its material file would be the file itself: give it the extension .obj");
  return std::string();
}

}  // namespace

bool TOpglModelLoadObjAer::SaveToFile(const std::string& FileName, T3dModels& aModels, const TGLMaterials& aMaterials,
                                      const int32_t* pSaveModelId) {
  if (!ModelsWritable(aModels, pSaveModelId, wvVertices | wvNormals | wvTextureCoords) ||
      !MaterialsInside(aModels, aMaterials))
    return false;
  std::vector<const T3DModel*> written;
  for (std::size_t i = 0; i < aModels.size(); ++i)
    if (pSaveModelId == nullptr || static_cast<std::size_t>(*pSaveModelId) == i) written.push_back(&aModels[i]);
  const std::string path = SavePath(FileName);
  if (path.empty()) return false;
  const std::string mtlPath = MaterialLibraryPath(path);
  if (mtlPath.empty()) return false;
  TIntegers used;
  OpglModelManager->GetUsedMaterialID(aModels, aMaterials, used);
  const std::vector<std::string> names = WrittenMaterialNames(aMaterials, used);
  try {
    TPictures pictures(path);
    TTextFiles mtls;
    if (!used.empty()) mtls.emplace_back(mtlPath, MaterialFileText(aMaterials, used, names, pictures));
    WriteNamedFiles(pictures, mtls);
    TAtomicFileWriter w(path);
    std::string& s = w.Text();
    AppendHeader(s, aModels.size(), written);
    for (const auto& mtl : mtls) {
      s += "mtllib ";
      s += ExtractFileName(mtl.first);
      s += "\r\n";
    }
    TModelLoadProgress report(FOnProgress, this, "Writing " + ExtractFileName(path), "Save");
    TSaveProgress progress{report, ItemsOf(written)};
    TOffsets o;
    int32_t lastMaterial = -1;
    for (const T3DModel* m : written) {
      if (OpglModelManager->IsEmpty(*m)) continue;
      AppendObject(w.Text(), m->Name);
      WriteVertices(w, *m, progress);
      WriteNormals(w, *m, progress);
      WriteTexCoords(w, *m, progress);
      WriteFaces(w, *m, o, &names, lastMaterial, progress);
    }
    w.Commit();
  } catch (...) {
    return RefuseFailedSave();
  }
  return true;
}

bool TOpglModelLoadObjAer::SaveMaterialFile(const std::string& fn, const TGLMaterials& aMaterials, int32_t matID) {
  if (matID < 0 || static_cast<std::size_t>(matID) >= aMaterials.size()) return false;
  const std::string path = AbsolutePath(fn);
  if (path.empty()) return false;
  try {
    TPictures pictures(path);
    const TIntegers one{matID};
    const std::string text = MaterialFileText(aMaterials, one, WrittenMaterialNames(aMaterials, one), pictures);
    pictures.Write();
    WriteText(path, text);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool TOpglModelLoadObjAer::SaveToFile_Pack(const std::string& fn, const T3dModels& aModels,
                                           const TGLMaterials& aMaterials) {
  if (!ModelsWritable(aModels, nullptr, wvVertices | wvNormals | wvTextureCoords)) return false;
  std::vector<const T3DModel*> written;
  bool faces = false;
  for (const T3DModel& m : aModels) {
    faces = faces || !m.Faces.empty();
    written.push_back(&m);
  }
  if (faces && aMaterials.empty())
    return RefuseSave("the faces are written with the first material, and there is none");
  const std::string path = SavePath(fn);
  if (path.empty()) return false;
  const std::string mtlPath = MaterialLibraryPath(path);
  if (mtlPath.empty()) return false;
  try {
    TIntegers used;
    OpglModelManager->GetUsedMaterialID(aModels, aMaterials, used);
    // Every face goes out with the first material.
    const TIntegers first{0};
    const std::vector<std::string> names =
        aMaterials.empty() ? std::vector<std::string>() : WrittenMaterialNames(aMaterials, first);
    TPictures pictures(path);
    TTextFiles mtls;
    if (!used.empty()) mtls.emplace_back(mtlPath, MaterialFileText(aMaterials, first, names, pictures));
    WriteNamedFiles(pictures, mtls);
    TAtomicFileWriter w(path);
    std::string& s = w.Text();
    AppendHeader(s, 1, written);
    if (!mtls.empty()) s += "mtllib " + ExtractFileName(mtls[0].first) + "\r\n";
    AppendObject(s, aModels[0].Name);
    TModelLoadProgress report(FOnProgress, this, "Writing " + ExtractFileName(path), "Save");
    TSaveProgress progress{report, ItemsOf(written)};
    std::vector<const T3DModel*> drawn;
    for (const T3DModel* m : written)
      if (!OpglModelManager->IsEmpty(*m)) drawn.push_back(m);
    for (const T3DModel* m : drawn) WriteVertices(w, *m, progress);
    for (const T3DModel* m : drawn) WriteNormals(w, *m, progress);
    for (const T3DModel* m : drawn) WriteTexCoords(w, *m, progress);
    if (!aMaterials.empty()) w.Text() += "usemtl " + names[0] + "\r\n";
    TOffsets o;
    int32_t noMaterial = -1;
    for (const T3DModel* m : drawn) WriteFaces(w, *m, o, nullptr, noMaterial, progress);
    w.Commit();
  } catch (...) {
    return RefuseFailedSave();
  }
  return true;
}

void OpglModelLoadOBJAStartup() { OpglModelLoadObjAer = TOpglModelLoadObjAer::Create(); }
void OpglModelLoadOBJAShutdown() { OpglModelLoadObjAer->Free(); }
