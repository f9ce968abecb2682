// The OBJ reader: two passes over the file, the first counting elements and groups, the second
// filling the arrays; then each group keeps what its faces use.
//
// Sections: keywords and coordinates; the counting pass and the group plan; the filling pass;
// per-group compaction and normals; the reader's entry points.
// Tests: tests/modelio/OpglModelLoadObj*Test.cpp tests/modelio/OpglModelLoadPolygonFaceTest.cpp
#include "modelio/OpglModelLoadOBJA.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "modelio/ModelFileSupport.h"
#include "modelio/ModelPolygonTriangulate.h"
#include "modelio/OpglModelLoadOBJAText.h"
#include "modelio/OpglModelLoadProgress.h"
#include "platform/Errors.h"
#include "platform/FillMemory.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglTextureManage.h"

TOpglModelLoadObjAer* OpglModelLoadObjAer = nullptr;

using namespace objtext;

namespace {

// The file is read twice: what the second pass finds must be what the first counted.
const char* const kChanged = "it changed while it was being read";

// An index the file did not give (during the read; resolved when the group is packed).
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// A normal or texture coordinate a corner names that the file does not have: the corner keeps its
// position, and its face gets what a face that names none gets.
constexpr uint32_t kMissing = kNone - 1;

// ---- keywords and coordinates ----

enum class TKey : uint8_t { kOther, kV, kVn, kVt, kF, kG, kO, kUseMtl, kMtlLib };

// The line kind of a keyword (letters in any case).
TKey KeyOf(string_view k) {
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

// The kind of an OBJ line (blanks before its keyword allowed), leaving the cursor after the keyword.
// aGlued: a control byte is glued to the keyword (KeywordOf), so the line is a damaged one of its kind;
// every pass must count it as one, so that the numbers of the points after it stay theirs.
TKey Classify(TCursor& c, bool& aGlued) {
  const string_view w = c.Word();
  aGlued = false;
  // A keyword as it stands holds no control byte: only another word can be one with a byte glued to it.
  if (const TKey key = KeyOf(w); key != TKey::kOther) return key;
  const TKey key = KeyOf(KeywordOf(w, aGlued));
  aGlued = aGlued && key != TKey::kOther;
  return key;
}

// The kinds of point lines ("v", "vn", "vt"), in the order of their lists.
enum TPointKind : uint8_t { kVertex, kNormal, kTexture, kPointKinds };

const char* const kPointName[kPointKinds] = {"vertex", "normal", "texture coordinate"};

// The kinds flagged in aKinds (bit k: kind k) as words: "vertex", "vertex or normal", ...
std::string KindWords(unsigned aKinds) {
  std::vector<const char*> names;
  for (int k = 0; k < kPointKinds; ++k)
    if ((aKinds & (1u << k)) != 0) names.push_back(kPointName[k]);
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
  return out;
}

// What a point line gave.
struct TPointLine {
  const char* Fault = nullptr;  // why it cannot be read; null when it was read
  bool Extra = false;           // it holds words beyond those it takes
};

// Reads the first aUse numbers of a point line into aOut, aNeed of which must be there (the others keep
// their values). A word there that is no number, or one beyond float's range, damages the line: a point
// read as anything else would not be the file's. aTakes(n) says whether n numbers in all are a form of
// the line; another count, or a later word that is no number, is extra.
template <class TTakes>
TPointLine ReadPointLine(TCursor& c, float* aOut, int aNeed, int aUse, TTakes aTakes) {
  TPointLine r;
  int n = 0;
  for (; n < aUse; ++n) {
    const string_view w = c.Value();
    if (w.empty()) break;
    const TNumber got = ReadNumber(w, aOut[n]);
    if (got != TNumber::kRead) {
      r.Fault =
          got == TNumber::kTooLarge ? "a coordinate is beyond the range of a float" : "a coordinate is not a number";
      return r;
    }
  }
  if (n < aNeed) {
    r.Fault = aNeed == 3 ? "a point has fewer than three coordinates" : "a texture coordinate has no number";
    return r;
  }
  if (n < aUse) return r;
  for (string_view w = c.Value(); !w.empty(); w = c.Value()) {
    float v = 0;
    ++n;
    if (ReadNumber(w, v) != TNumber::kRead) r.Extra = true;
  }
  r.Extra = r.Extra || !aTakes(n);
  return r;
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
  struct TMtlLib {
    uint64_t Line;
    std::string Names;  // the rest of the line
  };
  std::vector<TMtlLib> MtlLibs;
  std::vector<TModelPlan> Models;
  int32_t FirstModel = -1;                    // the model of the faces before the first boundary
  uint64_t EdgeLines = 0, FirstEdgeLine = 0;  // "f" lines of fewer than three corners
};

// A face line that cannot be read refuses the file; its line is added.
const char* const kGluedFace = "a face line has a control byte glued to its keyword";

// The corners of an "f" line (a word starting with '#' ends the line).
uint64_t CornerCount(TCursor c) {
  uint64_t n = 0;
  for (string_view w = c.Word(); !w.empty() && w[0] != '#'; w = c.Word()) ++n;
  return n;
}

string_view GroupName(string_view aName) { return aName.empty() ? string_view("default") : aName; }

// Damaged point lines are counted as the others; damaged group and library lines are passed over, as
// the filling pass passes them over.
void CountPass(TFileLines& lines, TPlan& aPlan) {
  TCursor c;
  uint64_t* triangles = &aPlan.TrianglesBefore;
  uint64_t line = 0;
  while (lines.Next(c)) {
    line = lines.Line();
    bool glued = false;
    const TKey key = Classify(c, glued);
    switch (key) {
      case TKey::kV: ++aPlan.VNum; break;
      case TKey::kVn: ++aPlan.NNum; break;
      case TKey::kVt: ++aPlan.TNum; break;
      case TKey::kF:
        if (glued) throw EObjCorrupt(std::string(kGluedFace) + " (line " + std::to_string(line) + ")");
        if (const uint64_t n = CornerCount(c); n >= 3) {
          *triangles += n - 2;
          aPlan.Triangles += n - 2;
        } else if (aPlan.EdgeLines++ == 0) {
          aPlan.FirstEdgeLine = line;
        }
        break;
      case TKey::kG:
      case TKey::kO:
        if (glued) break;
        aPlan.HasGroups = aPlan.HasGroups || key == TKey::kG;
        aPlan.Bounds.push_back({key == TKey::kG, std::string(c.Rest())});
        triangles = &aPlan.Bounds.back().Triangles;
        break;
      case TKey::kMtlLib:
        if (!glued) aPlan.MtlLibs.push_back({line, std::string(c.Rest())});
        break;
      default: break;
    }
  }
  // Indices are 32-bit, with one value kept for "not given".
  if (aPlan.VNum >= kMissing || aPlan.NNum >= kMissing || aPlan.TNum >= kMissing)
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

// The point lines that could not be read. Each keeps its place in the numbering (a placeholder stands
// in its list), as the numbers of all later points depend on it, and every face that uses one is left
// out: a point read as anything else would not be the file's.
class TDamage {
 public:
  bool Any() const { return !FLines.empty(); }
  // The line of element aIndex of aKind, of which the file has aCount, cannot be read (aFault says why).
  void Add(TPointKind aKind, std::size_t aIndex, uint64_t aCount, uint64_t aLine, const char* aFault) {
    std::vector<uint8_t>& flags = FFlags[aKind];
    if (aIndex >= aCount) throw EObjCorrupt(kChanged);
    if (flags.empty()) flags.assign(aCount, 0);
    flags[aIndex] = 1;
    FLines.push_back({aLine, aFault, aKind, static_cast<uint32_t>(aIndex)});
  }
  // Whether element aIndex of aKind (kNone: not given) is damaged; if so it counts as used by a face.
  bool Use(TPointKind aKind, uint32_t aIndex) {
    std::vector<uint8_t>& flags = FFlags[aKind];
    if (aIndex >= flags.size() || flags[aIndex] == 0) return false;
    flags[aIndex] = 2;
    return true;
  }
  // Whether a face of these corners uses a damaged element (all that it uses count as used).
  template <class TCorners>
  bool UsedBy(const TCorners& aCorners) {
    bool used = false;
    for (const auto& k : aCorners) {
      used = Use(kVertex, k.V) || used;
      used = Use(kTexture, k.T) || used;
      used = Use(kNormal, k.N) || used;
    }
    return used;
  }

  struct TLine {
    uint64_t Line;
    const char* Fault;
    TPointKind Kind;
    uint32_t Index;
  };
  // Every damaged line, in file order.
  const std::vector<TLine>& Lines() const { return FLines; }
  bool Used(const TLine& aLine) const { return FFlags[aLine.Kind][aLine.Index] == 2; }

 private:
  std::vector<uint8_t> FFlags[kPointKinds];  // per element: 0 read, 1 damaged, 2 damaged and used
  std::vector<TLine> FLines;
};

// Faces whose "usemtl" names a material no file defines: they get the built-in default.
struct TUnknownMaterials {
  uint64_t Faces = 0;
  uint64_t FirstLine = 0;  // the "usemtl" line of the first such face, and the name it gives
  std::string FirstName;

  void Count(uint64_t aLine, string_view aName) {
    if (Faces++ > 0 && aLine >= FirstLine) return;
    FirstLine = aLine;
    FirstName = aName;
  }
};

// Corners that name a normal or texture coordinate the file does not have.
struct TMissingCorners {
  uint64_t Corners = 0, FirstLine = 0;
  unsigned Kinds = 0;  // bit k: TPointKind k
};

// What a read that succeeded left out or passed over, said once it is done.
struct TLosses {
  TDamage Damage;
  uint64_t FacesLeftOut = 0;
  uint64_t ExtraLines = 0, FirstExtraLine = 0;
  unsigned ExtraKinds = 0;
  TUnknownMaterials Unknown;
  // "g", "o", "usemtl" and "mtllib" lines with a control byte glued to their keyword, passed over.
  uint64_t GluedLines = 0, FirstGluedLine = 0;
  TMissingCorners Missing;
  struct TMtlFile {
    std::string Name;
    TMtlLosses Losses;
    std::string Fault;      // why it could not be read (wholly), or ""
    std::size_t Taken = 0;  // materials read from it whole before the fault
  };
  std::vector<TMtlFile> MtlFiles;  // the material files with something to say
  // Material files an "mtllib" line names that are not there, each name once, with the line that first
  // names it.
  struct TMissingFile {
    std::string Name;
    uint64_t Line;
  };
  std::vector<TMissingFile> MissingMtlFiles;
};

struct TRead {
  T3dModels Models;
  TGLMaterials Materials;
  std::vector<TPendingTexture> Pending;
  TFileLists Lists;
  TLosses Losses;
};

// One number of a corner: from 1, or negative counting back from the elements read so far. aKind and
// aKinds name the element in messages. A number beyond the file's list is kMissing where aMayMiss,
// else it refuses the file.
[[gnu::noinline]] uint32_t CornerIndexOf(string_view f, uint64_t aSoFar, uint64_t aTotal, const char* aKind,
                                         const char* aKinds, bool aMayMiss) {
  const bool negative = f[0] == '-';
  std::size_t i = negative || f[0] == '+' ? 1 : 0;
  if (i == f.size()) throw EObjCorrupt(std::string("a face's ") + aKind + " number is a bare sign");
  // Past any list the value no longer matters, only that every character is a digit.
  const uint64_t past = aTotal + aSoFar + 1;
  uint64_t v = 0;
  for (; i < f.size(); ++i) {
    const unsigned d = static_cast<unsigned>(f[i] - '0');
    if (d > 9) throw EObjCorrupt(std::string("a face's ") + aKind + " number is not a whole number");
    v = v > past ? v : v * 10 + d;
  }
  if (negative && v != 0) {
    if (v > aSoFar)
      throw EObjCorrupt(std::string("a face's ") + aKind + " number " + std::string(f) +
                        " counts back past the first " + aKind);
    return static_cast<uint32_t>(aSoFar - v);
  }
  if (v == 0 || v > aTotal) {
    if (aMayMiss && !negative && v != 0) return kMissing;
    throw EObjCorrupt(FaceNumberOutOfRange(f, aTotal, aKind, aKinds));
  }
  return static_cast<uint32_t>(v - 1);
}

// A corner's number as CornerIndexOf reads it. A plain number within its list, as nearly every corner
// of a file has, is read here, without the frame of a function that may throw: a face holds many.
inline uint32_t CornerIndex(string_view f, uint64_t aSoFar, uint64_t aTotal, const char* aKind, const char* aKinds,
                            bool aMayMiss = false) {
  if (f.empty()) return kNone;
  if (f.size() <= 10) {
    uint64_t v = 0;
    std::size_t i = 0;
    for (; i < f.size(); ++i) {
      const unsigned d = static_cast<unsigned>(f[i] - '0');
      if (d > 9) break;
      v = v * 10 + d;
    }
    if (i == f.size() && v != 0 && v <= aTotal) return static_cast<uint32_t>(v - 1);
  }
  return CornerIndexOf(f, aSoFar, aTotal, aKind, aKinds, aMayMiss);
}

struct TCorner {
  uint32_t V, T, N;
};

// Reads the corners of an "f" line ("v", "v/t", "v//n", "v/t/n"). True when a corner names an element
// after the line (not read yet). A line of fewer than three corners is an edge, as exporters write loose
// edges: it gives no corners, and its numbers are not read, as those of an "l" line are not (the
// program shows no edges, whatever they join). A normal or texture coordinate beyond the file's is
// taken as not given, and counted in aMissing.
bool ReadCorners(TCursor& c, const TPlan& aPlan, const TFileLists& aLists, std::vector<string_view>& aWords,
                 std::vector<TCorner>& aCorners, uint64_t aLine, TMissingCorners& aMissing) {
  bool ahead = false;
  aWords.clear();
  aCorners.clear();
  for (string_view w = c.Word(); !w.empty() && w[0] != '#'; w = c.Word()) aWords.push_back(w);
  if (aWords.size() < 3) return false;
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
    k.V = CornerIndex(field[0], aLists.V.size(), aPlan.VNum, "vertex", "vertices");
    if (k.V == kNone) throw EObjCorrupt("a face corner has no vertex number");
    k.T = CornerIndex(field[1], aLists.T.size(), aPlan.TNum, "texture coordinate", "texture coordinates", true);
    k.N = CornerIndex(field[2], aLists.N.size(), aPlan.NNum, "normal", "normals", true);
    if (k.T == kMissing || k.N == kMissing) [[unlikely]] {
      if (aMissing.Corners++ == 0) aMissing.FirstLine = aLine;
      aMissing.Kinds |= (k.T == kMissing ? 1u << kTexture : 0u) | (k.N == kMissing ? 1u << kNormal : 0u);
      if (k.T == kMissing) k.T = kNone;
      if (k.N == kMissing) k.N = kNone;
    }
    // kNone + 1 wraps to 0: a number not given is never ahead.
    ahead = ahead || k.V >= aLists.V.size() || static_cast<uint32_t>(k.T + 1) > aLists.T.size() ||
            static_cast<uint32_t>(k.N + 1) > aLists.N.size();
    aCorners.push_back(k);
  }
  return ahead;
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

// The corners of a face from the aCount triangles of the fan TPolygonCutter::Fan gave it.
void FanCorners(const TTriangle* aFan, uint32_t aCount, std::vector<TCorner>& aCorners) {
  aCorners.clear();
  for (int k = 0; k < 3; ++k) aCorners.push_back({aFan[0].VertexIDs[k], aFan[0].TextureIDs[k], aFan[0].NormalIDs[k]});
  if (aCount == 2)
    aCorners.push_back({aFan[1].V2, aFan[1].T2, aFan[1].N2});  // (2,3,0)
  else
    for (uint32_t i = 1; i < aCount; ++i) aCorners.push_back({aFan[i].V3, aFan[i].T3, aFan[i].N3});
}

// The files' materials by name (all but the built-in default at 0), made once: a lookup per "usemtl"
// line would cost a walk over up to 65536 materials. A name finds the material of exactly that name;
// only where none has it, one of that name in another case, as older files rely on. Of a repeated name
// the first wins, as the material service's IndexOfMaterialName finds it.
class TMaterialNames {
 public:
  explicit TMaterialNames(const TGLMaterials& aMaterials) {
    FExact.reserve(aMaterials.size());
    FFolded.reserve(aMaterials.size());
    for (std::size_t i = 1; i < aMaterials.size(); ++i) {
      FExact.try_emplace(aMaterials[i].mtName.str(), static_cast<int32_t>(i));
      FFolded.try_emplace(LowerCase(aMaterials[i].mtName.str()), static_cast<int32_t>(i));
    }
  }
  // The material of aName, or -1.
  int32_t Find(string_view aName) const {
    if (const auto it = FExact.find(aName); it != FExact.end()) return it->second;
    const auto it = FFolded.find(LowerCase(std::string(aName)));
    return it == FFolded.end() ? -1 : it->second;
  }

 private:
  struct THash {
    using is_transparent = void;
    std::size_t operator()(string_view s) const { return std::hash<string_view>{}(s); }
  };
  std::unordered_map<std::string, int32_t, THash, std::equal_to<>> FExact, FFolded;
};

// The triangles of a face that names an element not read yet: whether it stays is known only at the end.
struct TLaterFace {
  int32_t Model;
  uint32_t First, Count;    // its triangles in the model's faces
  bool Fan;                 // they are its fan, to be cut once its vertices are read
  uint64_t UnknownLine;     // 0, or the "usemtl" line naming a material no file defines
  std::size_t UnknownName;  // that name, in the list of such names
};

// Leaves out the faces that name an element after them when they use a damaged one, cuts those that
// stay whose vertices came after them, and counts the faces that stay on a material no file defines.
void SettleLaterFaces(const std::vector<TLaterFace>& aLater, const std::vector<std::string>& aUnknownNames,
                      TRead& aRead) {
  TLosses& losses = aRead.Losses;
  std::vector<uint8_t> thinned(aRead.Models.size(), 0);
  TPolygonCutter cutter;
  std::vector<TCorner> corners;
  const T3DPoints& points = aRead.Lists.V;
  for (const TLaterFace& f : aLater) {
    TTriangle* t = aRead.Models[f.Model].Faces.data() + f.First;
    bool out = false;
    for (uint32_t i = 0; i < f.Count; ++i) {
      out = losses.Damage.UsedBy(std::array<TCorner, 3>{TCorner{t[i].V1, t[i].T1, t[i].N1},
                                                        TCorner{t[i].V2, t[i].T2, t[i].N2},
                                                        TCorner{t[i].V3, t[i].T3, t[i].N3}}) ||
            out;
    }
    if (out) {
      for (uint32_t i = 0; i < f.Count; ++i) t[i].MatID = -1;
      thinned[f.Model] = 1;
      ++losses.FacesLeftOut;
      continue;
    }
    if (f.Fan) {
      FanCorners(t, f.Count, corners);
      const uint32_t* k =
          cutter.CutFace(corners.size(), TQuadForm::kHalves, [&](std::size_t i) { return points[corners[i].V]; });
      const int32_t material = t[0].MatID;
      for (uint32_t i = 0; i < f.Count; ++i, k += 3) t[i] = Face(material, corners[k[0]], corners[k[1]], corners[k[2]]);
    }
    if (f.UnknownLine != 0) losses.Unknown.Count(f.UnknownLine, aUnknownNames[f.UnknownName]);
  }
  for (std::size_t m = 0; m < aRead.Models.size(); ++m)
    if (thinned[m] != 0) std::erase_if(aRead.Models[m].Faces, [](const TTriangle& t) { return t.MatID < 0; });
}

void FillPass(TFileLines& lines, const TPlan& aPlan, TRead& aRead) {
  TFileLists& lists = aRead.Lists;
  TLosses& losses = aRead.Losses;
  TDamage& damage = losses.Damage;
  ReserveForFill(lists.V, aPlan.VNum);
  ReserveForFill(lists.N, aPlan.NNum);
  ReserveForFill(lists.T, aPlan.TNum);
  for (std::size_t i = 0; i < aPlan.Models.size(); ++i)
    ReserveForFill(aRead.Models[i].Faces, aPlan.Models[i].Triangles);
  // Triangles of faces left out, per model: the counting pass counted them.
  std::vector<uint64_t> leftOut(aPlan.Models.size(), 0);
  std::vector<TLaterFace> later;
  const TMaterialNames materialOf(aRead.Materials);
  std::vector<std::string> unknownNames;  // of "usemtl" lines naming a material no file defines
  std::vector<string_view> words;
  std::vector<TCorner> corners;
  TPolygonCutter cutter;
  int32_t material = 0;
  uint64_t unknownLine = 0;  // the "usemtl" line that named no file's material, while it holds
  int32_t model = aPlan.FirstModel;
  std::size_t bound = 0;
  TCursor c;
  uint64_t line = 0;
  const auto extra = [&](TPointKind aKind) {
    if (losses.ExtraLines++ == 0) losses.FirstExtraLine = line;
    losses.ExtraKinds |= 1u << aKind;
  };
  const auto passGlued = [&] {
    if (losses.GluedLines++ == 0) losses.FirstGluedLine = line;
  };
  // A point line with a control byte glued to its keyword is damaged as one whose numbers cannot be read.
  const TPointLine gluedPoint{"a control byte is glued to its keyword"};
  bool glued = false;
  // A fault names its line, so that the file can be mended.
  try {
    while (lines.Next(c)) {
      line = lines.Line();
      switch (Classify(c, glued)) {
        case TKey::kV: {
          // "x y z", with w and with colours ("x y z r g b", "x y z w r g b") as other tools write them.
          float p[3] = {0, 0, 0};
          const TPointLine r =
              glued ? gluedPoint
                    : ReadPointLine(c, p, 3, 3, [](int n) { return n == 3 || n == 4 || n == 6 || n == 7; });
          if (r.Fault != nullptr)
            damage.Add(kVertex, lists.V.size(), aPlan.VNum, line, r.Fault);
          else if (r.Extra)
            extra(kVertex);
          lists.V.push_back(Make3dPoint4(p[0], p[2], -p[1], 1));
          break;
        }
        case TKey::kVn: {
          float p[3] = {0, 0, 0};
          const TPointLine r = glued ? gluedPoint : ReadPointLine(c, p, 3, 3, [](int n) { return n == 3; });
          if (r.Fault != nullptr)
            damage.Add(kNormal, lists.N.size(), aPlan.NNum, line, r.Fault);
          else if (r.Extra)
            extra(kNormal);
          lists.N.push_back(Make3dPoint4(p[0], p[2], -p[1], 1));
          break;
        }
        case TKey::kVt: {
          // "vt u" is the format's own short form, v being 0; a third number (w) is not used.
          TTextureST st{{{0, 0}}};
          const TPointLine r = glued ? gluedPoint : ReadPointLine(c, st.Values, 1, 2, [](int n) { return n <= 3; });
          if (r.Fault != nullptr)
            damage.Add(kTexture, lists.T.size(), aPlan.TNum, line, r.Fault);
          else if (r.Extra)
            extra(kTexture);
          lists.T.push_back(st);
          break;
        }
        case TKey::kF: {
          if (glued) throw EObjCorrupt(kGluedFace);  // the counting pass refused it already
          const bool ahead = ReadCorners(c, aPlan, lists, words, corners, line, losses.Missing);
          const std::size_t n = corners.size();
          if (n < 3) break;  // an edge
          if (model < 0) throw EObjCorrupt(kChanged);
          if (damage.Any() && damage.UsedBy(corners)) {
            leftOut[model] += n - 2;
            ++losses.FacesLeftOut;
            break;
          }
          TTriangles& faces = aRead.Models[model].Faces;
          const std::size_t first = faces.size();
          // A face naming a vertex not read yet is cut once every vertex is: till then, its fan.
          const bool placed = !ahead || std::none_of(corners.begin(), corners.end(),
                                                     [&](const TCorner& k) { return k.V >= lists.V.size(); });
          const uint32_t* k =
              placed ? cutter.CutFace(n, TQuadForm::kHalves, [&](std::size_t i) { return lists.V[corners[i].V]; })
                     : cutter.Fan(n, TQuadForm::kHalves);
          for (std::size_t i = 0; i + 2 < n; ++i, k += 3)
            faces.push_back(Face(material, corners[k[0]], corners[k[1]], corners[k[2]]));
          if (ahead)
            later.push_back({model, static_cast<uint32_t>(first), static_cast<uint32_t>(n - 2), !placed && n > 3,
                             unknownLine, unknownLine != 0 ? unknownNames.size() - 1 : 0});
          else if (unknownLine != 0)
            losses.Unknown.Count(unknownLine, unknownNames.back());
          break;
        }
        case TKey::kG:
        case TKey::kO:
          if (glued) {
            passGlued();
            break;
          }
          if (bound >= aPlan.Bounds.size()) throw EObjCorrupt(kChanged);
          model = aPlan.Bounds[bound++].Model;
          break;
        case TKey::kUseMtl: {
          if (glued) {
            passGlued();
            break;
          }
          const string_view name = c.Rest();
          if (name.empty()) break;
          // A name no file's material has gets the built-in default; that is said after the read.
          material = materialOf.Find(name);
          unknownLine = material < 0 ? line : 0;
          if (material < 0) {
            material = 0;
            if (unknownNames.empty() || unknownNames.back() != name) unknownNames.emplace_back(name);
          }
          break;
        }
        case TKey::kMtlLib:
          if (glued) passGlued();
          break;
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
    if (aRead.Models[i].Faces.size() + leftOut[i] != aPlan.Models[i].Triangles) throw EObjCorrupt(kChanged);
  SettleLaterFaces(later, unknownNames, aRead);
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
  TNameSet taken;
  taken.Reserve(aMaterials.size());
  for (std::size_t i = 1; i < aMaterials.size(); ++i) taken.Take(aMaterials[i].mtName.str());
  const std::string base = GrayMaterial.mtName.str();
  return taken.TakeFree([&](int n) { return n == 1 ? base : base + "-" + std::to_string(n); });
}

// The names of an "mtllib" line that writes a blank inside a name as "\ ": split at the other blanks.
std::vector<std::string> EscapedNames(string_view aLine) {
  std::vector<std::string> names;
  std::string name;
  for (std::size_t i = 0; i < aLine.size(); ++i) {
    if (aLine[i] == '\\' && i + 1 < aLine.size() && IsBlank(aLine[i + 1])) {
      name += aLine[++i];
    } else if (!IsBlank(aLine[i])) {
      name += aLine[i];
    } else if (!name.empty()) {
      names.push_back(std::move(name));
      name.clear();
    }
  }
  if (!name.empty()) names.push_back(std::move(name));
  return names;
}

// Every MTL file an "mtllib" line names (a name may hold blanks, plain or written "\ "; when the whole
// rest of the line names no file, its words are tried one by one). Each file is read once. A material file that cannot
// be read never costs the model, as the model is whole without it: the materials read before the fault stay, and the
// fault is said after the read.
void ReadMaterialLibraries(const TPlan& aPlan, const std::string& aFolder, TRead& aRead) {
  TModelFileFinder finder(aFolder);
  std::unordered_set<std::string> done;
  auto read = [&](const std::string& aPath) {
    if (aPath.empty() || !done.insert(aPath).second) return;
    TLosses::TMtlFile file{ExtractFileName(aPath), {}, {}};
    if (file.Name.empty()) file.Name = aPath;  // a folder named with its '/
    const std::size_t before = aRead.Materials.size();
    try {
      ReadMtlFile(aPath, aRead.Materials, &aRead.Pending, &file.Losses);
    } catch (const EObjCorrupt& e) {
      file.Fault = e.what();
    }
    file.Taken = aRead.Materials.size() - before;
    if (file.Losses.Lines > 0 || !file.Losses.MissingPictures.empty() || !file.Fault.empty())
      aRead.Losses.MtlFiles.push_back(std::move(file));
  };
  // A name that finds no file may still name something there, such as a folder: that is said, not
  // taken for a file that is missing.
  auto find = [&](std::string aName) {
    std::string path = finder.Find(aName);
    if (!path.empty() || aName.empty()) return path;
    std::replace(aName.begin(), aName.end(), '\\', '/');
    path = aName[0] == '/' ? aName : aFolder + aName;
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? path : std::string();
  };
  std::unordered_set<std::string> missingNames;
  const auto missing = [&](string_view aName, uint64_t aLine) {
    if (missingNames.emplace(aName).second) aRead.Losses.MissingMtlFiles.push_back({std::string(aName), aLine});
  };
  for (const TPlan::TMtlLib& lib : aPlan.MtlLibs) {
    const std::string& line = lib.Names;
    if (line.empty()) continue;
    const std::string whole = find(line);
    if (!whole.empty()) {
      read(whole);
      continue;
    }
    if (line.find("\\ ") != std::string::npos || line.find("\\\t") != std::string::npos) {
      for (const std::string& name : EscapedNames(line)) {
        const std::string path = find(name);
        if (path.empty())
          missing(name, lib.Line);
        else
          read(path);
      }
      continue;
    }
    std::vector<string_view> notFound;
    bool found = false, named = true;  // named: every word has an extension, as a file name of its own
    TCursor c{line.data(), line.data() + line.size()};
    for (string_view w = c.Word(); !w.empty(); w = c.Word()) {
      const std::string path = find(std::string(w));
      found = found || !path.empty();
      named = named && w.find('.', 1) != string_view::npos;
      if (path.empty())
        notFound.push_back(w);
      else
        read(path);
    }
    // Words none of which finds a file may be one name with blanks in it ("My Model.mtl") as well as
    // several names: only words that each look like a file name are taken for several.
    if (!found && !named) {
      missing(line, lib.Line);
      continue;
    }
    for (const string_view w : notFound) missing(w, lib.Line);
  }
}

// Why a file without a face of three corners or more is refused.
std::string NoFacesReason(const TPlan& aPlan) {
  const std::string none = "no faces were found in it";
  const std::string line = std::to_string(aPlan.FirstEdgeLine);
  if (aPlan.EdgeLines == 0) return none;
  if (aPlan.EdgeLines == 1)
    return none + ": its one face line is an edge, of fewer than three corners (line " + line + ")";
  return none + ": its " + std::to_string(aPlan.EdgeLines) +
         " face lines are edges, of fewer than three corners (the first at line " + line + ")";
}

// Why a read of faces that all use damaged points fails, or "" when some face stays.
std::string AllFacesLeftOut(const TRead& aRead) {
  for (const T3DModel& m : aRead.Models)
    if (!m.Faces.empty()) return {};
  const TDamage& damage = aRead.Losses.Damage;
  unsigned kinds = 0;
  const TDamage::TLine* first = nullptr;
  for (const TDamage::TLine& l : damage.Lines())
    if (damage.Used(l)) {
      kinds |= 1u << l.Kind;
      if (first == nullptr) first = &l;
    }
  if (first == nullptr) return "no faces were found in it";
  return "every face in it uses a damaged " + KindWords(kinds) + " (the first at line " + std::to_string(first->Line) +
         ": " + first->Fault + ")";
}

// Notes aCount things of one kind that were not found, naming the first (aFirst: its name and place).
void NoteNotFound(uint64_t aCount, const std::string& aOne, const std::string& aMany, const std::string& aFirst) {
  if (aCount == 0) return;
  NoteReadWarning(aCount == 1 ? "1 " + aOne + " was not found (" + aFirst + ")"
                              : std::to_string(aCount) + " " + aMany + " were not found (the first " + aFirst + ")");
}

// Says once what the read left out or passed over, each kind with its count and first line.
void NoteLosses(const TLosses& aLosses) {
  const std::vector<TLosses::TMissingFile>& files = aLosses.MissingMtlFiles;
  if (!files.empty())
    NoteNotFound(files.size(), "material file its \"mtllib\" lines name", "material files its \"mtllib\" lines name",
                 "\"" + files[0].Name + "\", at line " + std::to_string(files[0].Line));
  bool mtlUnread = !files.empty();
  // Pictures by name over all material files: a picture many materials name is one picture.
  std::unordered_set<std::string> pictures;
  const TLosses::TMtlFile* firstMissing = nullptr;
  for (const TLosses::TMtlFile& f : aLosses.MtlFiles) {
    if (!f.Fault.empty()) {
      // Where materials came from it, it was read up to the fault.
      NoteReadWarning("its material file " + f.Name +
                      (f.Taken == 0 ? " cannot be read: "
                                    : " was read only up to a fault (" + std::to_string(f.Taken) +
                                          (f.Taken == 1 ? " material taken" : " materials taken") + "): ") +
                      f.Fault);
      mtlUnread = true;
    }
    const TMtlLosses& d = f.Losses;
    if (d.Lines > 0)
      NoteReadWarning("its material file " + f.Name + " has " +
                      (d.Lines == 1 ? "1 damaged line (at line " + std::to_string(d.FirstLine) + ")"
                                    : std::to_string(d.Lines) + " damaged lines (the first at line " +
                                          std::to_string(d.FirstLine) + ")"));
    if (!d.MissingPictures.empty() && firstMissing == nullptr) firstMissing = &f;
    pictures.insert(d.MissingPictures.begin(), d.MissingPictures.end());
  }
  if (firstMissing != nullptr) {
    const TMtlLosses& d = firstMissing->Losses;
    NoteNotFound(pictures.size(), "picture its materials name", "pictures its materials name",
                 "\"" + d.MissingPictures.front() + "\", in " + firstMissing->Name + " at line " +
                     std::to_string(d.FirstMissingLine));
  }
  // Where a material file is missing or could not be read, a name may be one of its materials: only what
  // was read is known not to define it.
  const char* const defines = mtlUnread ? "no material that could be read defines" : "no material file defines";
  const TUnknownMaterials& u = aLosses.Unknown;
  if (u.Faces > 0)
    NoteReadWarning((u.Faces == 1
                         ? "1 face got the default material, as " + std::string(defines) + " the one it names ("
                         : std::to_string(u.Faces) + " faces got the default material, as " + defines +
                               " the one they name (the first ") +
                    "\"" + u.FirstName + "\", at line " + std::to_string(u.FirstLine) + ")");
  const TDamage& damage = aLosses.Damage;
  unsigned usedKinds = 0, unusedKinds = 0;
  uint64_t firstUsed = 0, firstUnused = 0, unused = 0;
  for (const TDamage::TLine& l : damage.Lines()) {
    if (damage.Used(l)) {
      if (usedKinds == 0) firstUsed = l.Line;
      usedKinds |= 1u << l.Kind;
    } else {
      if (unused++ == 0) firstUnused = l.Line;
      unusedKinds |= 1u << l.Kind;
    }
  }
  NoteDamagedPointLoss(aLosses.FacesLeftOut, KindWords(usedKinds), firstUsed, unused, KindWords(unusedKinds),
                       firstUnused);
  NoteReadLoss(aLosses.GluedLines,
               "group, object or material line with a control byte glued to its keyword was passed over",
               "group, object or material lines with a control byte glued to their keyword were passed over",
               aLosses.FirstGluedLine);
  NoteExtraWordLoss(aLosses.ExtraLines, KindWords(aLosses.ExtraKinds), aLosses.FirstExtraLine);
  const TMissingCorners& m = aLosses.Missing;
  NoteReadLoss(
      m.Corners, "face corner that names a " + KindWords(m.Kinds) + " the file does not have was read without it",
      "face corners that name a " + KindWords(m.Kinds) + " the file does not have were read without them", m.FirstLine);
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
      NoteReadFailure(NoFacesReason(plan));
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
    if (const std::string reason = AllFacesLeftOut(read); !reason.empty()) {
      NoteReadFailure(reason);
      return false;
    }
    std::size_t last = 0;  // the last model with faces may take the file's lists
    for (std::size_t i = 0; i < read.Models.size(); ++i)
      if (!read.Models[i].Faces.empty()) last = i;
    TPacker packer(std::max({read.Lists.V.size(), read.Lists.N.size(), read.Lists.T.size()}));
    for (std::size_t i = 0; i < read.Models.size(); ++i) PackModel(read.Models[i], read.Lists, i == last, packer);
  } catch (...) {
    // Our own faults keep their words; running out of memory and anything else are worded once, there.
    NoteReadFailure(CurrentErrorReason());
    return false;
  }
  for (TGLMaterial& m : read.Materials) m.mtAmbient[3] = m.mtDiffuse[3] = m.mtSpecular[3] = m.mtEmission[3] = m.mtAlpha;
  // Pictures only now, so that a failed read leaves no textures behind.
  if (OpglTextureManager != nullptr)
    for (const TPendingTexture& t : read.Pending) OpglTextureManager->Add(t.Path, read.Materials[t.Material].mtTexture);
  for (T3DModel& m : read.Models) m.ModelStates = TObjStates();
  try {
    OpglModelManager->AppendModels(aModels, aMaterials, read.Models, read.Materials);
  } catch (...) {
    NoteReadFailure(CurrentErrorReason());
    return false;
  }
  // Materials whose names differ only in case get names of their own here; faces name materials by
  // number, so each stays on its own.
  OpglMaterialManager->RenameDuplicateName(aMaterials);
  OpglModelManager->RenameDuplicateName(aModels);
  NoteLosses(read.Losses);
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
  DivideTrimmed(divStr, Str, Strs);
}

bool TOpglModelLoadObjAer::GetFileInfo(const std::string& fn, uint32_t& NumVertice, uint32_t& NumNormal,
                                       uint32_t& NumTexture, uint32_t& NumFace) {
  NumVertice = NumNormal = NumTexture = NumFace = 0;
  TFileLines lines;
  if (!FileExists(fn) || !lines.Open(fn)) return false;
  TBusyCursor busy;
  uint64_t n[4] = {0, 0, 0, 0};
  TCursor c;
  bool glued = false;
  try {
    while (lines.Next(c)) {
      switch (Classify(c, glued)) {
        case TKey::kV: ++n[0]; break;
        case TKey::kVn: ++n[1]; break;
        case TKey::kVt: ++n[2]; break;
        case TKey::kF: n[3] += CornerCount(c) >= 3 ? 1 : 0; break;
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

void OpglModelLoadOBJAStartup() { OpglModelLoadObjAer = TOpglModelLoadObjAer::Create(); }
void OpglModelLoadOBJAShutdown() { OpglModelLoadObjAer->Free(); }
