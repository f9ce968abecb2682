#include "scene/OpglFontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace {

// The free families that stand in for the system's faces.
struct TFaceAlias {
  const char* Face;
  const char* Family;
};
constexpr TFaceAlias kFaceAliases[] = {
    {"Arial", "Liberation Sans"}, {"新細明體", "AR PL UMing TW"}, {"PMingLiU", "AR PL UMing TW"},
    {"細明體", "AR PL UMing TW"}, {"MingLiU", "AR PL UMing TW"},
};
constexpr const char* kFallbackFamily = "DejaVu Sans";

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The process's FreeType library, made on first use.
FT_Library Library() {
  struct THolder {
    FT_Library Lib = nullptr;
    THolder() {
      if (FT_Init_FreeType(&Lib) != 0) Lib = nullptr;
    }
    ~THolder() {
      if (Lib) FT_Done_FreeType(Lib);
    }
  };
  static THolder holder;
  return holder.Lib;
}

struct TFaceFile {
  std::string Path;
  int Index = 0;
  std::string Family;
  bool Found = false;
};

// fontconfig's best match for the family, weight and slant.
TFaceFile MatchFamily(const std::string& aFamily, bool aBold, bool aItalic) {
  TFaceFile result;
  if (!FcInit()) return result;
  FcPattern* pat = FcPatternCreate();
  if (!pat) return result;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(aFamily.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, aBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, aItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return result;
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    result.Path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.Index = index;
    // A font may list several family names (localised ones first): any of them counts.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
      const std::string name = reinterpret_cast<const char*>(family);
      if (i == 0) result.Family = name;
      if (SameText(name, aFamily)) {
        result.Family = name;
        result.Found = true;
        break;
      }
    }
  }
  FcPatternDestroy(match);
  return result;
}

// The font file for a face name; looked up once per name, weight and slant.
TFaceFile ResolveFace(const std::string& aFaceName, bool aBold, bool aItalic) {
  static std::map<std::tuple<std::string, bool, bool>, TFaceFile> cache;
  const auto key = std::make_tuple(aFaceName, aBold, aItalic);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::string family = aFaceName;
  for (const TFaceAlias& a : kFaceAliases)
    if (SameText(aFaceName, a.Face)) family = a.Family;
  TFaceFile file = MatchFamily(family, aBold, aItalic);
  if (!file.Found) {
    TFaceFile fallback = MatchFamily(kFallbackFamily, aBold, aItalic);
    if (fallback.Found || file.Path.empty()) file = fallback;
  }
  cache[key] = file;
  return file;
}

// Flattens one outline into polygons (font units scaled by aScale).
struct TFlattener {
  std::vector<std::vector<TOutlinePoint>>* Contours;
  double Scale;
  double Tolerance;  // in font units
  TOutlinePoint Last{0, 0};

  TOutlinePoint P(const FT_Vector* v) const { return {double(v->x), double(v->y)}; }
  void Add(const TOutlinePoint& p) {
    Contours->back().push_back({p.X * Scale, p.Y * Scale});
    Last = p;
  }
  // Segments for a curve whose control polygon strays aDeviation from its chord: the error of n
  // uniform steps falls with n squared.
  int Steps(double aDeviation) const {
    if (!(aDeviation > Tolerance)) return 1;
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(aDeviation / Tolerance))), 1, 64);
  }

  static int MoveTo(const FT_Vector* to, void* user) {
    auto* f = static_cast<TFlattener*>(user);
    f->Contours->emplace_back();
    f->Add(f->P(to));
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    auto* f = static_cast<TFlattener*>(user);
    f->Add(f->P(to));
    return 0;
  }
  static int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* f = static_cast<TFlattener*>(user);
    const TOutlinePoint p0 = f->Last, p1 = f->P(c), p2 = f->P(to);
    const double dev = std::hypot(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y) / 4;
    const int n = f->Steps(dev);
    for (int i = 1; i <= n; ++i) {
      const double t = double(i) / n, u = 1 - t;
      f->Add({u * u * p0.X + 2 * u * t * p1.X + t * t * p2.X, u * u * p0.Y + 2 * u * t * p1.Y + t * t * p2.Y});
    }
    return 0;
  }
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* f = static_cast<TFlattener*>(user);
    const TOutlinePoint p0 = f->Last, p1 = f->P(c1), p2 = f->P(c2), p3 = f->P(to);
    const double dev = 0.75 * std::max(std::hypot(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y),
                                       std::hypot(p1.X - 2 * p2.X + p3.X, p1.Y - 2 * p2.Y + p3.Y));
    const int n = f->Steps(dev);
    for (int i = 1; i <= n; ++i) {
      const double t = double(i) / n, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      f->Add({a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
    }
    return 0;
  }
};

// Drops repeated points and the closing point, and contours too small to enclose anything.
void CleanContours(std::vector<std::vector<TOutlinePoint>>& aContours) {
  constexpr double kEps = 1e-9;
  auto same = [](const TOutlinePoint& a, const TOutlinePoint& b) {
    return std::fabs(a.X - b.X) < kEps && std::fabs(a.Y - b.Y) < kEps;
  };
  for (auto& c : aContours) {
    std::vector<TOutlinePoint> out;
    out.reserve(c.size());
    for (const TOutlinePoint& p : c)
      if (out.empty() || !same(out.back(), p)) out.push_back(p);
    while (out.size() > 1 && same(out.front(), out.back())) out.pop_back();
    c.swap(out);
  }
  aContours.erase(std::remove_if(aContours.begin(), aContours.end(), [](const auto& c) { return c.size() < 3; }),
                  aContours.end());
}

}  // namespace

struct TFontFace::TImpl {
  FT_Face Face = nullptr;
  std::string Family;
  bool Embolden = false;  // bold asked for, but the font has no bold cut
  bool Slant = false;     // italic asked for, but the font has no italic cut

  ~TImpl() {
    if (Face) FT_Done_Face(Face);
  }

  // Loads the glyph of the code point (the missing-glyph shape when the font lacks it).
  bool Load(uint32_t aCode, FT_Int32 aFlags) {
    const FT_UInt index = FT_Get_Char_Index(Face, aCode);
    if (FT_Load_Glyph(Face, index, aFlags) != 0) return false;
    if (Face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return true;
    if (Slant) {
      // The 12-degree shear the system applies to a face without an italic cut.
      FT_Matrix shear{0x10000, 0x366A, 0, 0x10000};
      FT_Outline_Transform(&Face->glyph->outline, &shear);
    }
    return true;
  }
};

TFontFace::TFontFace(const std::string& aFaceName, bool aBold, bool aItalic) : F(std::make_unique<TImpl>()) {
  FT_Library lib = Library();
  if (!lib) return;
  const TFaceFile file = ResolveFace(aFaceName, aBold, aItalic);
  if (file.Path.empty()) return;
  if (FT_New_Face(lib, file.Path.c_str(), file.Index, &F->Face) != 0) {
    F->Face = nullptr;
    return;
  }
  if (!F->Face->charmap) FT_Select_Charmap(F->Face, FT_ENCODING_UNICODE);
  F->Family = file.Family;
  F->Embolden = aBold && !(F->Face->style_flags & FT_STYLE_FLAG_BOLD);
  F->Slant = aItalic && !(F->Face->style_flags & FT_STYLE_FLAG_ITALIC);
}

TFontFace::~TFontFace() = default;

bool TFontFace::Valid() const { return F->Face != nullptr; }

std::string TFontFace::FamilyName() const { return F->Family; }

bool TFontFace::SetPixelSize(int32_t aPixels) {
  if (!F->Face) return false;
  const FT_UInt px = static_cast<FT_UInt>(std::clamp(aPixels, 1, 512));
  return FT_Set_Pixel_Sizes(F->Face, 0, px) == 0;
}

int32_t TFontFace::Ascender() const {
  if (!F->Face || !F->Face->size) return 0;
  return static_cast<int32_t>((F->Face->size->metrics.ascender + 63) >> 6);
}

bool TFontFace::RenderGlyph(uint32_t aCode, bool aMono, TRasterGlyph& aGlyph) {
  aGlyph = TRasterGlyph{};
  if (!F->Face) return false;
  // Mono glyphs may come from a font's own bitmap strikes, as the system's do; grey ones are always
  // rendered from the outline so that they are anti-aliased.
  const FT_Int32 flags = aMono ? FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO : FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL;
  if (!F->Load(aCode, flags)) return false;
  FT_GlyphSlot slot = F->Face->glyph;
  if (F->Embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(slot);
  if (FT_Render_Glyph(slot, aMono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  aGlyph.Width = static_cast<int32_t>(bm.width);
  aGlyph.Height = static_cast<int32_t>(bm.rows);
  aGlyph.Left = slot->bitmap_left;
  aGlyph.Top = slot->bitmap_top;
  aGlyph.Advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  aGlyph.RowBytes = aMono ? (aGlyph.Width + 7) / 8 : aGlyph.Width;
  if (aGlyph.Width == 0 || aGlyph.Height == 0) {
    aGlyph.Width = aGlyph.Height = aGlyph.RowBytes = 0;
    return true;
  }
  const bool monoBits = bm.pixel_mode == FT_PIXEL_MODE_MONO;
  if (!monoBits && bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  aGlyph.Rows.assign(size_t(aGlyph.RowBytes) * aGlyph.Height, 0);
  for (int32_t y = 0; y < aGlyph.Height; ++y) {
    // A negative pitch means the rows lie bottom-up in memory.
    const uint8_t* src = bm.pitch >= 0 ? bm.buffer + size_t(y) * bm.pitch
                                       : bm.buffer + size_t(aGlyph.Height - 1 - y) * size_t(-bm.pitch);
    uint8_t* dst = aGlyph.Rows.data() + size_t(y) * aGlyph.RowBytes;
    if (monoBits == aMono) {
      std::memcpy(dst, src, size_t(aGlyph.RowBytes));
    } else if (monoBits) {
      for (int32_t x = 0; x < aGlyph.Width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    } else {
      for (int32_t x = 0; x < aGlyph.Width; ++x)
        if (src[x] >= 128) dst[x >> 3] = static_cast<uint8_t>(dst[x >> 3] | (0x80 >> (x & 7)));
    }
  }
  return true;
}

bool TFontFace::GetOutline(uint32_t aCode, double aTolerance, TOutlineGlyph& aGlyph) {
  aGlyph = TOutlineGlyph{};
  if (!F->Face || F->Face->units_per_EM == 0) return false;
  if (!F->Load(aCode, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) return false;
  FT_GlyphSlot slot = F->Face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  const double em = F->Face->units_per_EM;
  FT_Outline& outline = slot->outline;
  if (F->Embolden) FT_Outline_Embolden(&outline, static_cast<FT_Pos>(em / 24));

  const FT_Orientation orientation = FT_Outline_Get_Orientation(&outline);
  aGlyph.FillOnRight = orientation != FT_ORIENTATION_FILL_LEFT;
  TFlattener flat{&aGlyph.Contours, 1 / em, std::max(aTolerance, 1e-4) * em};
  FT_Outline_Funcs funcs{};
  funcs.move_to = &TFlattener::MoveTo;
  funcs.line_to = &TFlattener::LineTo;
  funcs.conic_to = &TFlattener::ConicTo;
  funcs.cubic_to = &TFlattener::CubicTo;
  if (outline.n_contours > 0 && FT_Outline_Decompose(&outline, &funcs, &flat) != 0) {
    aGlyph.Contours.clear();
    return false;
  }
  CleanContours(aGlyph.Contours);

  FT_BBox box{};
  FT_Outline_Get_CBox(&outline, &box);
  if (aGlyph.Contours.empty()) box = FT_BBox{0, 0, 0, 0};
  aGlyph.BlackBoxX = static_cast<float>((box.xMax - box.xMin) / em);
  aGlyph.BlackBoxY = static_cast<float>((box.yMax - box.yMin) / em);
  aGlyph.OriginX = static_cast<float>(box.xMin / em);
  aGlyph.OriginY = static_cast<float>(box.yMax / em);
  FT_Pos advance = slot->metrics.horiAdvance;
  if (F->Embolden) advance += static_cast<FT_Pos>(em / 24);
  aGlyph.AdvanceX = static_cast<float>(advance / em);
  aGlyph.AdvanceY = 0;
  return true;
}
