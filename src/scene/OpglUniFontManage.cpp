// Sections: the code page; the character-set rules shared with the texture-atlas fonts; glyph lists
// (bitmaps and extruded outlines); the service (life cycle, builds, text, properties).
#include "scene/OpglUniFontManage.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <deque>
#include <fstream>
#include <vector>

#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglFontFace.h"
#include "scene/OpglManage.h"
#include "scene/OpglOrthoMatrices.h"
#include "scene/OpglTextureManage.h"
#include "utility/WinFileManage.h"

TOpglUniFontManager* OpglUniFontManager = nullptr;
// Indexed by Latin character code. Entry 0 is overwritten with a double-byte character's metrics
// when such a set is built, and the centred Write3DText forms read entry 1 as their typical
// advance.
GLYPHMETRICSFLOAT FontGlyphMetrics[256] = {};

namespace {

constexpr const char* kAllEnglish = AllEnglishCharacters;
// Chordal tolerance of the flattened outlines, in em.
constexpr double kOutlineTolerance = 0.004;

// The second-byte ranges of a double-byte character. The lower range overlaps ASCII letters, which
// is why searches here compare whole characters instead of looking for single bytes.
bool IsTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }

// Length announced by the first byte of a UTF-8 sequence. A stray continuation byte or an invalid
// lead counts as 1, so the caller's skip always moves forward.
size_t Utf8SequenceLength(uint8_t b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

// One iconv conversion; a character that cannot be converted becomes '?'.
std::string Convert(std::string_view aText, const char* aTo, const char* aFrom, bool aFromUtf8) {
  if (aText.empty()) return {};
  iconv_t cd = iconv_open(aTo, aFrom);
  // Without a converter for this pair the text is passed on unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(aText);
  std::string out;
  out.reserve(aText.size() * 2);
  char* in = const_cast<char*>(aText.data());
  size_t inLeft = aText.size();
  char buf[512];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    const size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, size_t(o - buf));
    // A full output buffer is no failure: its bytes are already appended and the loop goes on with
    // the remaining input. Whatever is left below is an invalid or cut-off character.
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    const auto b = static_cast<uint8_t>(*in);
    // Decides how many input bytes one '?' replaces. From the code page, two bytes go only when
    // they form a valid lead and trail pair: for 0x81 0x20 just the lead is replaced and the space
    // is kept.
    size_t skip = aFromUtf8 ? Utf8SequenceLength(b)
                            : (IsDBCSLeadByte(b) && inLeft >= 2 && IsTrailByte(static_cast<uint8_t>(in[1])) ? 2 : 1);
    // A sequence cut off at the end of the text may announce more bytes than are left.
    skip = std::min(skip, inLeft);
    in += skip;
    inLeft -= skip;
    out += '?';
    // Puts the converter back into its initial state after the failed character.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

// Walks the characters of a code-page text: f(position of the character, its bytes). Stops at a
// lone lead byte at the end, which it reports through the result (false).
template <class F>
bool ForEachCharacter(std::string_view aText, F&& f) {
  size_t i = 0;
  while (i < aText.size()) {
    const size_t len = CodePageCharLength(aText, i);
    if (len == 0) return false;
    // A callback that returns false ends the walk early, and the result is still true. False is
    // therefore reserved for a text that ends in half a character.
    if (!f(aText.substr(i, len))) return true;
    i += len;
  }
  return true;
}

// ---- glyph lists ----

// Unicode of a Latin code: codes 128 to 255 are taken as Latin-1.
uint32_t LatinCode(uint32_t c) { return c; }

// One glBitmap list from a 1-bit glyph (rows flipped bottom row first, as glBitmap reads them).
void CompileBitmapGlyph(uint32_t aList, const TRasterGlyph& g) {
  // The bitmap rows are copied in reverse order: with a height of 3, source row 0 lands in row 2.
  std::vector<uint8_t> rows(g.Rows.size());
  for (int32_t y = 0; y < g.Height; ++y)
    std::copy_n(g.Rows.data() + size_t(y) * g.RowBytes, g.RowBytes,
                rows.data() + size_t(g.Height - 1 - y) * g.RowBytes);
  glNewList(aList, GL_COMPILE);
  // The origin is given from the bitmap's lower-left corner. A glyph 10 rows high whose top is 8
  // above the baseline gets 10 - 8 = 2, so its lowest two rows hang below the baseline. The
  // advance moves the raster position on for the next character, even when the glyph has no pixels
  // and a null bitmap is passed.
  glBitmap(g.Width, g.Height, static_cast<GLfloat>(-g.Left), static_cast<GLfloat>(g.Height - g.Top),
           static_cast<GLfloat>(g.Advance), 0, rows.empty() ? nullptr : rows.data());
  glEndList();
}

// The GLU tessellator turned into a triangle list.
class TTessellator {
 public:
  TTessellator() : FTess(gluNewTess()) {
    if (!FTess) return;
    // With the nonzero rule, overlapping contours that run the same way merge into one area, while
    // an inner contour that runs the opposite way cuts a hole.
    gluTessProperty(FTess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // The outlines are flat in the xy plane, so the normal is given and GLU need not work one out
    // from the points.
    gluTessNormal(FTess, 0, 0, 1);
    gluTessCallback(FTess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&Begin));
    gluTessCallback(FTess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&Vertex));
    // GLU calls this where contours cross or points coincide and it needs a new vertex. Without it
    // such an outline would end in an error.
    gluTessCallback(FTess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&Combine));
    // An edge-flag callback makes the tessellator hand out separate triangles only.
    gluTessCallback(FTess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&EdgeFlag));
    gluTessCallback(FTess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&Error));
  }
  ~TTessellator() {
    if (FTess) gluDeleteTess(FTess);
  }
  TTessellator(const TTessellator&) = delete;
  TTessellator& operator=(const TTessellator&) = delete;

  // Triangles (x, y pairs, three per triangle, counter-clockwise) filling the contours.
  bool Run(const std::vector<std::vector<TOutlinePoint>>& aContours, std::vector<double>& aTriangles) {
    // Cleared before anything can fail, so a caller that ignores the result sees no triangles
    // instead of the previous glyph's.
    aTriangles.clear();
    if (!FTess) return false;
    FInput.clear();
    FExtra.clear();
    FVerts.clear();
    FFailed = false;
    size_t total = 0;
    for (const auto& c : aContours) total += c.size();
    // GLU and FVerts keep pointers into FInput until the triangles are read out. All points are
    // therefore stored before the first one is handed over, and the vector must not grow after
    // that.
    FInput.reserve(total);
    for (const auto& c : aContours)
      for (const TOutlinePoint& p : c) FInput.push_back({p.X, p.Y, 0});
    gluTessBeginPolygon(FTess, this);
    size_t k = 0;
    for (const auto& c : aContours) {
      gluTessBeginContour(FTess);
      // The point is passed twice: once as the coordinates to tessellate and once as the data
      // pointer that comes back in the Vertex callback.
      for (size_t i = 0; i < c.size(); ++i, ++k) gluTessVertex(FTess, FInput[k].data(), FInput[k].data());
      gluTessEndContour(FTess);
    }
    gluTessEndPolygon(FTess);
    // Errors arrive through a callback during the calls above, so they can only be judged once the
    // polygon is closed.
    if (FFailed) return false;
    aTriangles.reserve(FVerts.size() * 2);
    for (size_t t = 0; t + 2 < FVerts.size(); t += 3) {
      const double* a = FVerts[t];
      const double* b = FVerts[t + 1];
      const double* c = FVerts[t + 2];
      // Twice the signed area, positive for counter-clockwise. For (0,0), (0,1), (1,0) it is -1,
      // so the last two corners are swapped and the triangle becomes (0,0), (1,0), (0,1).
      // Triangles of zero area are dropped.
      const double area = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
      if (area == 0) continue;
      if (area < 0) std::swap(b, c);
      for (const double* v : {a, b, c}) aTriangles.insert(aTriangles.end(), {v[0], v[1]});
    }
    return true;
  }

 private:
  static void Begin(GLenum, void*) {}
  static void EdgeFlag(GLboolean, void*) {}
  static void Vertex(void* aVertex, void* aSelf) {
    // Only the pointer is kept. It refers to FInput or FExtra, both of which stay untouched until
    // the next Run.
    static_cast<TTessellator*>(aSelf)->FVerts.push_back(static_cast<const double*>(aVertex));
  }
  static void Combine(GLdouble aCoords[3], void* /*aData*/[4], GLfloat /*aWeight*/[4], void** aOut, void* aSelf) {
    auto* self = static_cast<TTessellator*>(aSelf);
    self->FExtra.push_back({aCoords[0], aCoords[1], aCoords[2]});
    *aOut = self->FExtra.back().data();
  }
  static void Error(GLenum, void* aSelf) { static_cast<TTessellator*>(aSelf)->FFailed = true; }

  GLUtesselator* FTess;
  std::vector<std::array<double, 3>> FInput;
  std::deque<std::array<double, 3>> FExtra;  // stable addresses for the combined vertices
  std::vector<const double*> FVerts;
  bool FFailed = false;
};

// One extruded outline glyph: the front face at z = 0 facing +Z, the back face at z = -aDepth facing
// -Z, the sides as quads with outward normals; then the origin moves on by the advance.
void CompileOutlineGlyph(uint32_t aList, const TOutlineGlyph& g, float aDepth, TTessellator& aTess) {
  std::vector<double> tris;
  // The result is not needed: a failed run leaves tris empty, and the glyph then has its sides but
  // no faces. A glyph without contours, such as a space, keeps only its advance.
  if (!g.Contours.empty()) aTess.Run(g.Contours, tris);
  const double d = -static_cast<double>(aDepth);
  glNewList(aList, GL_COMPILE);
  if (!tris.empty()) {
    glBegin(GL_TRIANGLES);
    glNormal3f(0, 0, 1);
    for (size_t i = 0; i + 1 < tris.size(); i += 2) glVertex3d(tris[i], tris[i + 1], 0);
    glNormal3f(0, 0, -1);
    // Each triangle is six numbers. Taking its corners in the order 0, 2, 1 reverses the winding,
    // so the back face looks towards -Z and survives back-face culling when seen from behind.
    for (size_t t = 0; t + 5 < tris.size(); t += 6)
      for (int k : {0, 2, 1}) glVertex3d(tris[t + 2 * k], tris[t + 2 * k + 1], d);
    glEnd();
  }
  // A depth of zero leaves the glyph flat, with no side walls to draw.
  if (aDepth != 0 && !g.Contours.empty()) {
    glBegin(GL_QUADS);
    for (const auto& c : g.Contours) {
      for (size_t i = 0; i < c.size(); ++i) {
        const TOutlinePoint& a = c[i];
        // The modulo joins the last point to the first, which closes the contour.
        const TOutlinePoint& b = c[(i + 1) % c.size()];
        // For an edge from (0,0) to (1,0) this gives (0,-1), which points away from a filled area
        // on the edge's left.
        double nx = b.Y - a.Y, ny = a.X - b.X;  // right of a -> b
        const double len = std::hypot(nx, ny);
        // Repeated points have no direction, and dividing by their length below would give NaN
        // normals.
        if (len == 0) continue;
        // Outward is away from the filled side.
        const bool outwardRight = !g.FillOnRight;
        if (!outwardRight) nx = -nx, ny = -ny;
        glNormal3d(nx / len, ny / len, 0);
        // The edge's ends are ordered so that the quad runs counter-clockwise seen from outside.
        // This keeps its winding in step with the normal, and culling would otherwise remove the
        // visible walls.
        const TOutlinePoint& p = outwardRight ? b : a;
        const TOutlinePoint& q = outwardRight ? a : b;
        glVertex3d(p.X, p.Y, 0);
        glVertex3d(q.X, q.Y, 0);
        glVertex3d(q.X, q.Y, d);
        glVertex3d(p.X, p.Y, d);
      }
    }
    glEnd();
  }
  // The move is part of the list, so calling lists one after another sets the characters side by
  // side. It also means that drawing text changes the current matrix.
  glTranslatef(g.AdvanceX, g.AdvanceY, 0);
  glEndList();
}

void StoreMetrics(uint32_t aEntry, const TOutlineGlyph& g) {
  GLYPHMETRICSFLOAT& m = FontGlyphMetrics[aEntry];
  m.gmfBlackBoxX = g.BlackBoxX;
  m.gmfBlackBoxY = g.BlackBoxY;
  m.gmfptGlyphOrigin = {g.OriginX, g.OriginY};
  m.gmfCellIncX = g.AdvanceX;
  m.gmfCellIncY = g.AdvanceY;
}

// Pixel height of the bitmap glyphs for a font size (0 stands for the default size).
int32_t PixelSize(int32_t aFontSize) {
  // The sign of a size is ignored and 512 is the ceiling: -20 gives 20 and 1000 gives 512.
  // Widening to 64 bits first keeps the absolute value of the smallest int32_t from overflowing.
  if (aFontSize == 0) return 12;
  return std::min(std::abs(static_cast<int64_t>(aFontSize)), int64_t(512));
}

// Keeps the caller's pixel unpacking while glyph bitmaps are compiled with byte-aligned rows.
struct TUnpackScope {
  TUnpackScope() {
    // GL reads bitmap data with these settings when glBitmap is compiled, not when the list is
    // called, so they only have to hold during compilation. The destructor's pop must match this
    // push.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
  }
  ~TUnpackScope() { glPopClientAttrib(); }
  TUnpackScope(const TUnpackScope&) = delete;
  TUnpackScope& operator=(const TUnpackScope&) = delete;
};

}  // namespace

// ---- the code page ----

bool IsDBCSLeadByte(uint8_t aByte) { return aByte >= 0x81 && aByte <= 0xFE; }

std::string Utf8ToCodePage(std::string_view aUtf8) { return Convert(aUtf8, "CP950", "UTF-8", true); }

std::string CodePageToUtf8(std::string_view aText) { return Convert(aText, "UTF-8", "CP950", false); }

uint32_t CodePageCharToUnicode(std::string_view aChar) {
  // ASCII needs no converter, which spares opening one for the commonest characters.
  if (aChar.size() == 1 && static_cast<uint8_t>(aChar[0]) < 0x80) return static_cast<uint8_t>(aChar[0]);
  if (aChar.empty() || aChar.size() > 2) return 0;
  // The byte order is spelled out so that no byte order mark is written in front of the character.
  iconv_t cd = iconv_open("UTF-32LE", "CP950");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char* in = const_cast<char*>(aChar.data());
  size_t inLeft = aChar.size();
  uint8_t buf[8] = {};
  char* o = reinterpret_cast<char*>(buf);
  size_t oLeft = sizeof buf;
  const size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
  iconv_close(cd);
  // Zero also stands for a character that maps to more than one code point, because exactly four
  // output bytes are accepted.
  if (rc == static_cast<size_t>(-1) || inLeft != 0 || sizeof buf - oLeft != 4) return 0;
  // Assembled byte by byte, so the machine's own byte order does not matter: 0xA4 0x40 converts to
  // 00 4E 00 00 and gives 0x4E00.
  return uint32_t(buf[0]) | uint32_t(buf[1]) << 8 | uint32_t(buf[2]) << 16 | uint32_t(buf[3]) << 24;
}

size_t CodePageCharLength(std::string_view aText, size_t aPos) {
  if (aPos >= aText.size()) return 0;
  if (!IsDBCSLeadByte(static_cast<uint8_t>(aText[aPos]))) return 1;
  // A lead byte takes the next byte whatever its value. Zero means that the second half is
  // missing, and it is also the answer for a position past the end, so callers must test for it
  // before stepping on.
  return aPos + 1 < aText.size() ? 2 : 0;
}

uint32_t CodePageCharCount(std::string_view aText) {
  uint32_t n = 0;
  size_t i = 0;
  // Unlike the character walks, counting stops at a zero byte. A lone lead byte at the end counts
  // as one character: "A", 0xA4 0x40, "B" gives 3, and so does the same text with a lone 0xA4 in
  // place of "B".
  while (i < aText.size() && aText[i] != 0) {
    ++n;
    i += IsDBCSLeadByte(static_cast<uint8_t>(aText[i])) ? 2 : 1;
  }
  return n;
}

// Position in characters, not bytes, which is the offset from the set's first display list. Zero
// means either the first character or one that is not in the set. Where the difference matters,
// ask ContainsCharacter.
uint32_t IndexOfCharacter(std::string_view aSet, std::string_view aChar) {
  uint32_t p = 0, found = 0;
  bool hit = false;
  ForEachCharacter(aSet, [&](std::string_view c) {
    if (c == aChar) {
      found = p;
      hit = true;
      return false;
    }
    ++p;
    return true;
  });
  return hit ? found : 0;
}

bool AddMissingCharacters(std::string_view aText, std::string& aEng, std::string& aCht) {
  // Works on copies, so a text that turns out to end in half a character leaves both sets as they
  // were. New characters go to the end, which keeps the positions of the existing ones.
  std::string eng = aEng, cht = aCht;
  bool added = false;
  const bool whole = ForEachCharacter(aText, [&](std::string_view c) {
    if (c.size() == 1) {
      if (c[0] != 0 && eng.find(c[0]) == std::string::npos) {
        eng += c[0];
        added = true;
      }
    } else if (!ContainsCharacter(cht, c)) {
      cht.append(c);
      added = true;
    }
    return true;
  });
  // False covers both a damaged text and one with nothing new. In either case the caller has no
  // reason to rebuild.
  if (!whole || !added) return false;
  aEng = std::move(eng);
  aCht = std::move(cht);
  return true;
}

bool ContainsCharacter(std::string_view aSet, std::string_view aChar) {
  bool hit = false;
  ForEachCharacter(aSet, [&](std::string_view c) {
    hit = c == aChar;
    return !hit;
  });
  return hit;
}

bool RemoveRepeatedCharacters(std::string_view aText, std::string& aResult) {
  std::string out;
  out.reserve(aText.size());
  // Whole characters are compared: a set of seen two-byte codes and of single bytes.
  std::vector<bool> seen(65536 + 256, false);
  const bool whole = ForEachCharacter(aText, [&](std::string_view c) {
    // Zero bytes are dropped, since CodePageCharCount would stop at one and count the set too
    // short.
    if (c.size() == 1 && c[0] == 0) return true;
    // Two-byte codes use the first 65536 flags and single bytes the 256 after them, so the two
    // kinds cannot collide: 0xA4 0x40 is 42048 and "A" is 65536 + 65 = 65601.
    const size_t key = c.size() == 1 ? 65536 + static_cast<uint8_t>(c[0])
                                     : size_t(static_cast<uint8_t>(c[0])) << 8 | static_cast<uint8_t>(c[1]);
    if (!seen[key]) {
      seen[key] = true;
      out.append(c);
    }
    return true;
  });
  if (!whole) return false;
  // The result is written only after the walk, which is why DeleteSameCharacter may pass the same
  // string as input and output.
  aResult.swap(out);
  return true;
}

// ---- the character sets of both font services ----

void TFontCharacterSets::DeleteSameCharacter(std::string& str) const {
  if (str.empty()) return;
  RemoveRepeatedCharacters(str, str);
}

// Grows the sets by the characters of a text they lack and rebuilds through the virtual
// ReNewFontList, so each font service renews its own lists. Exceptions derived from std::exception
// end here, and the text is then drawn with the set as it stands.
void TFontCharacterSets::CheckAndAddToFontList(const std::string& aStr) {
  if (aStr.empty()) return;
  try {
    std::string eng = FEngCharacters, cht = FChtCharacters;
    if (AddMissingCharacters(aStr, eng, cht)) ReNewFontList(eng, cht);
  } catch (const std::exception&) {
  }
}

void TFontCharacterSets::SetCharacterSets(const std::string& ChtStr) {
  // The preset comes first, so its characters keep the same positions whatever is added behind
  // them.
  std::string cht = std::string(PresetChtCharacters) + ChtStr;
  DeleteSameCharacter(cht);
  FEngCharacters = AllEnglishCharacters;
  FChtCharacters = std::move(cht);
  // The Latin range is addressed by byte value, so its size is fixed at 256 and does not follow
  // the length of FEngCharacters.
  FEngCharNum = 256;
  FChtCharNum = CodePageCharCount(FChtCharacters);
}

bool GatherDoubleByteCharacters(const std::string& aFileName, std::string& aCollected) {
  std::ifstream in(aFileName, std::ios::binary);
  if (!in) return false;
  std::string collected = aCollected;
  std::vector<bool> seen(65536, false);
  // Characters collected earlier are marked first, so the file adds only new ones and the order of
  // the old ones is kept.
  ForEachCharacter(collected, [&](std::string_view c) {
    if (c.size() == 2) seen[size_t(static_cast<uint8_t>(c[0])) << 8 | static_cast<uint8_t>(c[1])] = true;
    return true;
  });
  std::string line;
  while (std::getline(in, line)) {
    // Lines end with CR LF or LF alone.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool whole = true;
    size_t i = 0;
    while (i < line.size()) {
      const auto b = static_cast<uint8_t>(line[i]);
      if (!IsDBCSLeadByte(b)) {
        // Single-byte characters are passed over: the Latin lists cover all of them already.
        ++i;
        continue;
      }
      if (i + 1 >= line.size()) {
        whole = false;
        break;
      }
      const size_t key = size_t(b) << 8 | static_cast<uint8_t>(line[i + 1]);
      if (!seen[key]) {
        seen[key] = true;
        collected.append(line, i, 2);
      }
      i += 2;
    }
    // Half a character at the end of a line ends the reading of the file. What was gathered up to
    // there is kept and the result is still true.
    if (!whole) break;
  }
  aCollected.swap(collected);
  return true;
}

// ---- life cycle ----

struct TOpglUniFontManager::TGlyphBuilder {
  // [double-byte][outline]: the bitmap faces follow the font size and styles, the outline faces are
  // always bold and upright.
  std::unique_ptr<TFontFace> Faces[2][2];
  // Shared by all outline glyphs, so the GLU object is created once and not for each character.
  TTessellator Tess;
  TRasterGlyph Raster;
  TOutlineGlyph Outline;
};

// Constructor and destructor are defined here, after TGlyphBuilder, because destroying the builder
// needs its complete type.
TOpglUniFontManager::TOpglUniFontManager() = default;
TOpglUniFontManager::~TOpglUniFontManager() = default;

void TOpglUniFontManager::CreateObjects() {}

void TOpglUniFontManager::LoadIniSettings() {
  try {
    const std::unique_ptr<TIniFile> ini = ReadProgramSettings();
    // Only the key's presence counts: the current colour is applied again, the stored one not read.
    if (ini && ini->ValueExists(IniSection, "FFontColor")) SetFontColor(FontColor());
  } catch (const std::exception&) {
  }
}

void TOpglUniFontManager::InitialDefaults() {}

// Nothing is stored: the section is only ever tested for its colour key.
void TOpglUniFontManager::SaveIniSettings() {}

void TOpglUniFontManager::ReleaseObjects() {
  DeleteLists();
  FBuilder.reset();
}

void TOpglUniFontManager::DeleteLists() {
  // Empty flag vectors also tell BuildMissingGlyphs that there is no range to compile into, so it
  // skips every character until the next build.
  for (std::vector<bool>* built : {&FEng2DBuilt, &FEng3DBuilt, &FCht2DBuilt, &FCht3DBuilt}) built->clear();
  // The counts must still be those the ranges were reserved with. Callers therefore delete the
  // lists before they store a new set.
  if (FEngCharNum > 0) {
    if (FontBaseEng2D) glDeleteLists(FontBaseEng2D, static_cast<GLsizei>(FEngCharNum));
    if (FontBaseEng3D) glDeleteLists(FontBaseEng3D, static_cast<GLsizei>(FEngCharNum));
  }
  if (FChtCharNum > 0) {
    if (FontBaseCht2D) glDeleteLists(FontBaseCht2D, static_cast<GLsizei>(FChtCharNum));
    if (FontBaseCht3D) glDeleteLists(FontBaseCht3D, static_cast<GLsizei>(FChtCharNum));
  }
}

// ---- building ----

// The Latin lists always cover the 256 codes, whatever EngStr asks.
void TOpglUniFontManager::CreateFontList(uintptr_t srcDC, const std::string& /*EngStr*/, const std::string& ChtStr) {
  if (!OpglManager->RenderContextActivated()) return;
  // Copied first: the pointer form hands in the fields themselves.
  const std::string cht = ChtStr;
  // Must run before SetCharacterSets, which replaces the counts that the deletion relies on.
  DeleteLists();
  // Kept for ReNewFontList, which can only rebuild once a first build has supplied this value.
  FActiveHDC = srcDC;
  SetCharacterSets(cht);

  // Each call reserves one unbroken range of names, so a character's list is simply base plus code
  // or position. Nothing is compiled yet: a glyph is built when a text first uses it.
  FontBaseEng2D = glGenLists(256);
  FontBaseEng3D = glGenLists(256);
  FontBaseCht2D = FChtCharNum > 0 ? glGenLists(static_cast<GLsizei>(FChtCharNum)) : 0;
  FontBaseCht3D = FChtCharNum > 0 ? glGenLists(static_cast<GLsizei>(FChtCharNum)) : 0;

  // A range GL could not give (base 0) is not built: its lists would be names 1, 2, ... of others.
  if (!FEngCharacters.empty() && FontBaseEng2D != 0 && FontBaseEng3D != 0) {
    // The size of a flag vector is also the upper bound for valid codes, and each flag records
    // whether that list has been compiled.
    FEng2DBuilt.assign(FEngCharNum, false);
    FEng3DBuilt.assign(FEngCharNum, false);
  }
  if (!FChtCharacters.empty() && FontBaseCht2D != 0 && FontBaseCht3D != 0) {
    FCht2DBuilt.assign(FChtCharNum, false);
    FCht3DBuilt.assign(FChtCharNum, false);
  }
  // Glyphs are compiled one by one later on. Freezing the thickness here keeps one set uniform
  // even if FFontThickness changes between two texts.
  FListThickness = FFontThickness;
  // The metrics cannot wait for the first drawing as the glyphs do, because centring reads them
  // for a character that the text may not contain.
  StoreOutlineMetrics();
}

void TOpglUniFontManager::CreateFontList(uintptr_t srcDC, const char* /*EngStr*/, const char* ChtStr) {
  FEngCharacters = kAllEnglish;
  FChtCharacters = ChtStr ? ChtStr : "";
  CreateFontList(srcDC, FEngCharacters, FChtCharacters);
}

void TOpglUniFontManager::ReNewFontList(const std::string& EngStr, const std::string& ChtStr) {
  // Does nothing before the first build, when there is no device value to pass on, or when both
  // texts match the current sets. That spares deleting and recompiling every glyph.
  if (FActiveHDC != 0 && DiffersFromSets(EngStr, ChtStr)) CreateFontList(FActiveHDC, std::string(kAllEnglish), ChtStr);
}

bool TOpglUniFontManager::CreateFontListFromFile(uintptr_t srcDC, const std::string& Fn) {
  if (!FileExists(Fn)) return false;
  std::string collected;
  if (!GatherDoubleByteCharacters(Fn, collected)) return false;
  CreateFontList(srcDC, std::string(kAllEnglish), collected);
  // The result speaks for the file only. CreateFontList does not report whether it could build.
  return true;
}

TOpglUniFontManager::TGlyphBuilder& TOpglUniFontManager::Builder() {
  if (!FBuilder) FBuilder = std::make_unique<TGlyphBuilder>();
  return *FBuilder;
}

namespace {

// The face of a set, opened when first needed.
TFontFace& FaceOf(std::unique_ptr<TFontFace>& aFace, bool aCht, bool aBold, bool aItalic) {
  // The style arguments count only when the face is opened; an existing face is returned as it is.
  // A change of style therefore has to reset the slot first, as RebuildBitmapFonts does.
  if (!aFace) aFace = std::make_unique<TFontFace>(aCht ? CodePageToUtf8(ChtFontFaceName) : "Arial", aBold, aItalic);
  return *aFace;
}

// The Unicode code point a character of a set is drawn with.
uint32_t GlyphCode(std::string_view aChar) {
  // Single bytes bypass the code page, so 0xE9 is drawn as U+00E9 and is not taken for a lead
  // byte.
  return aChar.size() == 1 ? LatinCode(static_cast<uint8_t>(aChar[0])) : CodePageCharToUnicode(aChar);
}

}  // namespace

void TOpglUniFontManager::StoreOutlineMetrics() {
  TGlyphBuilder& b = Builder();
  if (!FEng3DBuilt.empty()) {
    TFontFace& face = FaceOf(b.Faces[0][1], false, true, false);
    for (uint32_t c = 0; c < FEngCharNum; ++c) {
      // A character without an outline stores the values of an empty glyph, not those left in the
      // shared Outline by the character before it.
      if (!face.GetOutline(LatinCode(c), kOutlineTolerance, b.Outline)) b.Outline = TOutlineGlyph{};
      StoreMetrics(c, b.Outline);
    }
  }
  if (FCht3DBuilt.empty()) return;
  // Every double-byte character's build wrote entry 0: the last one's metrics stay.
  std::string_view last;
  uint32_t p = 0;
  ForEachCharacter(FChtCharacters, [&](std::string_view c) {
    // The view points into FChtCharacters, which must not change before the glyph is fetched
    // below.
    if (p++ < FChtCharNum) last = c;
    return true;
  });
  if (last.empty()) return;
  if (!FaceOf(b.Faces[1][1], true, true, false).GetOutline(GlyphCode(last), kOutlineTolerance, b.Outline))
    b.Outline = TOutlineGlyph{};
  StoreMetrics(0, b.Outline);
}

void TOpglUniFontManager::BuildMissingGlyphs(const std::string& text, bool a3D) {
  // Flat and solid glyphs have separate flags and ranges, so a character is compiled in a form
  // only when a text is drawn in that form.
  std::vector<bool>& eng = a3D ? FEng3DBuilt : FEng2DBuilt;
  std::vector<bool>& cht = a3D ? FCht3DBuilt : FCht2DBuilt;
  const uint32_t engBase = a3D ? FontBaseEng3D : FontBaseEng2D;
  const uint32_t chtBase = a3D ? FontBaseCht3D : FontBaseCht2D;
  // A list cannot be compiled while the caller compiles one: the text then draws what is built.
  bool checked = false;
  // GL does not allow one list to be opened inside another. The state is queried only when
  // something really has to be compiled, and once found free it is not asked again for this text.
  auto mayCompile = [&checked] {
    if (checked) return true;
    GLint compiling = 0;
    glGetIntegerv(GL_LIST_INDEX, &compiling);
    checked = compiling == 0;
    return checked;
  };
  ForEachCharacter(text, [&](std::string_view c) {
    if (c.size() == 1) {
      const auto code = static_cast<uint8_t>(c[0]);
      // A code beyond the vector means that no range was reserved, so it is skipped just like a
      // finished glyph.
      if (code >= eng.size() || eng[code]) return true;
      if (!mayCompile()) return false;
      // Marked before the build, so a glyph whose build throws is not attempted again on each
      // draw.
      eng[code] = true;
      if (a3D)
        Build3DGlyph(false, engBase + code, c);
      else
        Build2DGlyph(false, engBase + code, c);
      return true;
    }
    // A character the set lacks is drawn as its first one.
    const uint32_t p = IndexOfCharacter(FChtCharacters, c);
    if (p >= cht.size() || cht[p]) return true;
    if (!mayCompile()) return false;
    cht[p] = true;
    const std::string_view set = FChtCharacters;
    // Position 0 may stand for a character that the set lacks. Its list must hold the set's real
    // first character, or the first unknown one drawn would take its place for good.
    const std::string_view own = p != 0 ? c : set.substr(0, CodePageCharLength(set, 0));
    if (a3D)
      Build3DGlyph(true, chtBase + p, own);
    else if (own.size() == 2)  // single-byte characters of the set are drawn from the Latin lists
      Build2DGlyph(true, chtBase + p, own);
    return true;
  });
}

void TOpglUniFontManager::Build2DGlyph(bool aCht, uint32_t aList, std::string_view aChar) {
  TGlyphBuilder& b = Builder();
  std::unique_ptr<TFontFace>& slot = b.Faces[aCht ? 1 : 0][0];
  if (!slot) {
    // Size and styles are read when the face is opened. Later glyphs reuse it, which keeps all
    // bitmaps of a set alike until RebuildBitmapFonts closes it.
    FaceOf(slot, aCht, FFontStyles.Contains(fsBold), FFontStyles.Contains(fsItalic));
    slot->SetPixelSize(PixelSize(FFontSize));
  }
  TUnpackScope unpack;
  // Raster is shared between glyphs, so a failed rendering replaces it with an empty one.
  // Otherwise the previous character would be compiled under this list.
  if (!slot->RenderGlyph(GlyphCode(aChar), true, b.Raster)) b.Raster = TRasterGlyph{};
  CompileBitmapGlyph(aList, b.Raster);
}

void TOpglUniFontManager::Build3DGlyph(bool aCht, uint32_t aList, std::string_view aChar) {
  TGlyphBuilder& b = Builder();
  TFontFace& face = FaceOf(b.Faces[aCht ? 1 : 0][1], aCht, true, false);
  if (!face.GetOutline(GlyphCode(aChar), kOutlineTolerance, b.Outline)) b.Outline = TOutlineGlyph{};
  // Uses the thickness stored by CreateFontList rather than the current FFontThickness, so a new
  // thickness shows after the next build.
  CompileOutlineGlyph(aList, b.Outline, FListThickness, b.Tess);
}

void TOpglUniFontManager::RebuildBitmapFonts() {
  // The lists stay reserved; their glyphs are compiled again at the new size or style when drawn.
  if (FBuilder) {
    // Only the bitmap faces are closed. The outline faces depend on neither size nor styles, so
    // the solid glyphs stay compiled.
    FBuilder->Faces[0][0].reset();
    FBuilder->Faces[1][0].reset();
  }
  // The length is kept while the flags are cleared, so a range that was never reserved stays empty
  // and unbuilt.
  FEng2DBuilt.assign(FEng2DBuilt.size(), false);
  FCht2DBuilt.assign(FCht2DBuilt.size(), false);
}

// ---- text ----

void TOpglUniFontManager::DrawCharacters(const std::string& text, uint32_t aEngBase, uint32_t aChtBase) const {
  glPushAttrib(GL_LIST_BIT);
  // Without a range (before the first build) nothing is called: base 0 + code would name other lists.
  ForEachCharacter(text, [&](std::string_view c) {
    if (c.size() == 1) {
      if (aEngBase != 0) glCallList(aEngBase + static_cast<uint8_t>(c[0]));
    } else if (aChtBase != 0) {
      // A character outside the set resolves to position 0 and shows the set's first character,
      // the same rule BuildMissingGlyphs follows. The search walks the set from its start for each
      // character drawn.
      glCallList(aChtBase + IndexOfCharacter(FChtCharacters, c));
    }
    return true;
  });
  glPopAttrib();
}

void TOpglUniFontManager::SetFrontMaterial(const TGLMaterial& aMaterial) const {
  glMaterialfv(GL_FRONT, GL_AMBIENT, aMaterial.mtAmbient.data());
  glMaterialfv(GL_FRONT, GL_DIFFUSE, aMaterial.mtDiffuse.data());
  glMaterialfv(GL_FRONT, GL_SPECULAR, aMaterial.mtSpecular.data());
  // The shine fraction as stored, not scaled to GL's 0..128.
  const float shine = aMaterial.mtShinePercent;
  // GL rejects a shininess outside 0 to 128, and a NaN would pass through the clamp, so it is
  // replaced by 0.
  glMaterialf(GL_FRONT, GL_SHININESS, std::isnan(shine) ? 0.0f : std::clamp(shine, 0.0f, 128.0f));
  glMaterialfv(GL_FRONT, GL_EMISSION, aMaterial.mtEmission.data());
}

void TOpglUniFontManager::SetFontColorMaterial(float aShininess, const TGLColor* aEmission) const {
  glMaterialfv(GL_FRONT, GL_AMBIENT, FFontColorAmbient.data());
  glMaterialfv(GL_FRONT, GL_DIFFUSE, FFontColor.data());
  glMaterialfv(GL_FRONT, GL_SPECULAR, FFontColorSpecular.data());
  glMaterialf(GL_FRONT, GL_SHININESS, aShininess);
  // With a null pointer the emission set earlier stays in force.
  if (aEmission) glMaterialfv(GL_FRONT, GL_EMISSION, aEmission->data());
}

void TOpglUniFontManager::Write2DText(uint32_t RelativeViewPortX, uint32_t RelativeViewPortY, const std::string& text) {
  if (text.empty() || !OpglManager->RenderContextActivated()) return;
  // Compiles what the text still needs before any state is changed. The same order holds in the
  // solid forms.
  BuildMissingGlyphs(text, false);
  OpglTextureManager->DisableTextureUnit(0);
  OpglTextureManager->DisableTextureUnit(1);
  glPushAttrib(0x0B71);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  PushWindowPixelMatrices(vp);

  TGLMaterial m = SelfIllumMaterial;
  m.mtAlpha = FAlphaValue;
  m.mtAmbient = m.mtDiffuse = m.mtSpecular = m.mtEmission = FFontColor;
  OpglMaterialManager->SelectMaterial(m, FAlphaValue, false);
  // Unlit raster positions take the current colour: the font colour, so text keeps its colour with
  // lighting off as well.
  const TGLColor current{{FFontColor[0], FFontColor[1], FFontColor[2], FAlphaValue}};
  glColor4fv(current.data());
  // GL stores the current colour with the raster position, so the colour must be set before this
  // line. The offset counts from the viewport's corner: a viewport at (100, 50) and an offset of
  // (10, 20) start the text at (110, 70). Should the point be clipped, the whole text disappears,
  // as glBitmap draws nothing from an invalid position.
  glRasterPos2i(vp[0] + static_cast<GLint>(RelativeViewPortX), vp[1] + static_cast<GLint>(RelativeViewPortY));
  DrawCharacters(text, FontBaseEng2D, FontBaseCht2D);

  PopOrthoMatrices();
  glEnable(GL_TEXTURE_2D);
  glPopAttrib();
  OpglTextureManager->EnableTextureUnit(0);
  OpglTextureManager->EnableTextureUnit(1);
}

TOpglUniFontManager::TSolidTextState TOpglUniFontManager::BeginSolidText(const TGLMaterial* pMaterial,
                                                                         const TGLColor* aFontEmission) const {
  OpglTextureManager->DisableTextureUnit(0);
  OpglTextureManager->DisableTextureUnit(1);
  TSolidTextState state;
  // Switches are recorded before they are changed. The returned state belongs to the EndSolidText
  // call that closes this text.
  state.Cull = glIsEnabled(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  state.ColorMaterial = glIsEnabled(GL_COLOR_MATERIAL);
  // A given material wins over the font colour; with neither, the material already set in GL is
  // used. Colour tracking is switched off because it would let the current colour override the
  // material values.
  if (pMaterial) {
    glDisable(GL_COLOR_MATERIAL);
    SetFrontMaterial(*pMaterial);
  } else if (FUseFontColor) {
    glDisable(GL_COLOR_MATERIAL);
    SetFontColorMaterial(ShininessMid, aFontEmission);
  }
  return state;
}

void TOpglUniFontManager::EndSolidText(const TSolidTextState& aState) const {
  if (FUseFontColor) {
    if (aState.ColorMaterial)
      glEnable(GL_COLOR_MATERIAL);
    else
      glDisable(GL_COLOR_MATERIAL);
  }
  glFrontFace(GL_CCW);
  // BeginSolidText always turns culling on, so it only has to be turned off again if it was off
  // before.
  if (!aState.Cull) glDisable(GL_CULL_FACE);
  OpglTextureManager->EnableTextureUnit(0);
  OpglTextureManager->EnableTextureUnit(1);
}

void TOpglUniFontManager::Write3DText(const std::string& text, bool Central, const TGLMaterial* pMaterial) {
  if (text.empty() || !OpglManager->RenderContextActivated()) return;
  BuildMissingGlyphs(text, true);
  const TSolidTextState state = BeginSolidText(pMaterial, &GLColorGray);
  if (Central) {
    // An estimate from the byte count, so a double-byte character counts twice. Five bytes with an
    // advance of 0.6 give 4 x 1.5 x 0.6 = 3.6, and the text starts 1.8 to the left. The matrix is
    // not saved here: it stays moved by this shift and by the characters' advances.
    const float w = static_cast<float>(text.size() - 1) * 1.5f * FontGlyphMetrics[1].gmfCellIncX;
    glTranslatef(-w / 2, 0, 0);
  }
  DrawCharacters(text, FontBaseEng3D, FontBaseCht3D);
  EndSolidText(state);
}

void TOpglUniFontManager::Write3DText(const std::string& text, float scale, bool Central,
                                      const TGLMaterial* pMaterial) {
  if (text.empty() || !OpglManager->RenderContextActivated()) return;
  BuildMissingGlyphs(text, true);
  const TSolidTextState state = BeginSolidText(pMaterial, nullptr);
  if (Central) {
    // The shift is applied before glScalef, in unscaled units, so the width has to include the
    // scale itself: five bytes, an advance of 0.5 and a scale of 2 give 4.8 and a shift of -2.4.
    const float w = static_cast<float>(text.size() - 1) * 1.2f * FontGlyphMetrics[1].gmfCellIncX * scale;
    glTranslatef(-w / 2, 0, 0);
  }
  // The scale shrinks or stretches the glyphs' normals as well; lighting needs them unit length.
  const bool normalize = glIsEnabled(GL_NORMALIZE);
  glEnable(GL_NORMALIZE);
  glPushAttrib(GL_LIST_BIT);
  glScalef(scale, scale, scale);
  DrawCharacters(text, FontBaseEng3D, FontBaseCht3D);
  glPopAttrib();
  if (!normalize) glDisable(GL_NORMALIZE);
  EndSolidText(state);
}

void TOpglUniFontManager::Write3DText(uint32_t X, uint32_t Y, float scale, float RotAngle, float RotX, float RotY,
                                      float RotZ, const std::string& text) {
  if (text.empty() || !OpglManager->RenderContextActivated()) return;
  BuildMissingGlyphs(text, true);
  const bool cull = glIsEnabled(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  const bool blend = glIsEnabled(GL_BLEND);
  glDisable(GL_BLEND);
  const bool colorMaterial = glIsEnabled(GL_COLOR_MATERIAL);
  glDisable(GL_COLOR_MATERIAL);
  glPushAttrib(0x0B71);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);

  double right = FDesktopRect.Right, bottom = FDesktopRect.Bottom;
  // An empty desktop rectangle would make a projection of zero width or height, so the viewport's
  // size takes its place.
  if (FDesktopRect.Right <= FDesktopRect.Left || FDesktopRect.Bottom <= FDesktopRect.Top) {
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    right = vp[2];
    bottom = vp[3];
  }
  PushOrthoMatrices(0, right, 0, bottom, -1000, 1000);
  if (FUseFontColor) SetFontColorMaterial(ShininessHigh, &GLColorGray);
  // Half the estimated text width, at 16 units per byte: eight bytes at scale 1 give 64. Moving
  // there, rotating and moving back by the same amount turns the text about its approximate
  // middle, not its left end. With no rotation the two moves cancel and the text starts at (X, Y).
  const float h = scale * 32 * static_cast<float>(text.size()) / 4;
  glTranslatef(static_cast<float>(X) + h, static_cast<float>(Y), 0);
  glRotatef(RotAngle, RotX, RotY, RotZ);
  glTranslatef(-h, 0, 0);
  glPushAttrib(GL_LIST_BIT);
  glEnable(GL_NORMALIZE);
  // The outlines are measured in em, so this sets their size in the units of the projection above:
  // 32 wide and 24 high per em at scale 1.
  glScalef(32 * scale, 24 * scale, 32 * scale);
  DrawCharacters(text, FontBaseEng3D, FontBaseCht3D);
  glPopAttrib();

  PopOrthoMatrices();
  glEnable(GL_TEXTURE_2D);
  glPopAttrib();
  if (colorMaterial) glEnable(GL_COLOR_MATERIAL);
  if (blend) glEnable(GL_BLEND);
  // The font material above may have set a grey emission, which would make whatever is drawn next
  // seem to glow.
  glMaterialfv(GL_FRONT, GL_EMISSION, GLColorBlack.data());
  glFrontFace(GL_CCW);
  if (!cull) glDisable(GL_CULL_FACE);
}

// ---- properties ----

void FontColorShades(const TGLColor& aColor, TGLColor& aAmbient, TGLColor& aSpecular) {
  for (int i = 0; i < 3; ++i) {
    // Ambient is a fifth of the colour and specular a little brighter, capped at 1: a channel of
    // 0.8 gives 0.16 and 0.96, while 0.9 would give 1.08 and is held at 1.
    aAmbient[i] = 0.2f * aColor[i];
    aSpecular[i] = std::min(1.2f * aColor[i], 1.0f);
  }
  aAmbient[3] = aSpecular[3] = aColor[3];
}

// Alpha is dropped. A colour set through SetFontColor comes back unchanged, since each byte
// divided by 255 rounds back to itself.
TColor TOpglUniFontManager::FontColor() const { return GLColorToColor(FFontColor); }

void TOpglUniFontManager::SetFontColor(TColor aValue) {
  // No list is rebuilt: the lists hold shapes only, and the colour is applied each time a text is
  // written.
  FFontColor = ColorToGLColor(aValue);
  FontColorShades(FFontColor, FFontColorAmbient, FFontColorSpecular);
}

void TOpglUniFontManager::SetFontSize(int32_t aValue) {
  // Without an active context the new value is not stored at all, so the size must be set again
  // once there is one. SetFontStyles follows the same rule.
  if (!OpglManager->RenderContextActivated() || aValue == FFontSize) return;
  FFontSize = aValue;
  RebuildBitmapFonts();
}

void TOpglUniFontManager::SetFontStyles(TFontStyles aValue) {
  if (!OpglManager->RenderContextActivated() || aValue == FFontStyles) return;
  FFontStyles = aValue;
  RebuildBitmapFonts();
}

// ---- module ----

void OpglUniFontManageStartup() { OpglUniFontManager = TOpglUniFontManager::Create(); }

void OpglUniFontManageShutdown() {
  if (OpglUniFontManager) OpglUniFontManager->Free();
}
