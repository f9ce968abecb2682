// Tests: tests/platform/CanvasTextTest.cpp tests/scene/OpglUniFontManageTest.cpp
#include "platform/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <tuple>

namespace {

// The free families that stand in for the system's faces.
struct TFaceAlias {
  const char* Face;
  const char* Family;
};
constexpr TFaceAlias kFaceAliases[] = {
    {"Arial", "Liberation Sans"},   {"MS Sans Serif", "DejaVu Sans"}, {"Tahoma", "DejaVu Sans"},
    {"新細明體", "AR PL UMing TW"}, {"PMingLiU", "AR PL UMing TW"},   {"細明體", "AR PL UMing TW"},
    {"MingLiU", "AR PL UMing TW"},
};
constexpr const char* kFallbackFamily = "DejaVu Sans";

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The process's FreeType library, made on first use. FreeType wants face creation and release
// serialised per library: FaceMutex() guards them.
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

std::mutex& FaceMutex() {
  static std::mutex m;
  return m;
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
  static std::mutex cacheMutex;
  static std::map<std::tuple<std::string, bool, bool>, TFaceFile> cache;
  const auto key = std::make_tuple(aFaceName, aBold, aItalic);
  std::lock_guard<std::mutex> lock(cacheMutex);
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

int32_t RoundPos(FT_Pos a26d6) { return static_cast<int32_t>(std::lround(static_cast<double>(a26d6) / 64.0)); }

// Copies a rendered FreeType bitmap into aGlyph (rows top first), converting between mono and grey.
bool CopyBitmap(const FT_Bitmap& aBitmap, bool aMono, TRasterGlyph& aGlyph) {
  aGlyph.Width = static_cast<int32_t>(aBitmap.width);
  aGlyph.Height = static_cast<int32_t>(aBitmap.rows);
  aGlyph.RowBytes = aMono ? (aGlyph.Width + 7) / 8 : aGlyph.Width;
  aGlyph.Rows.clear();
  if (aGlyph.Width == 0 || aGlyph.Height == 0) {
    aGlyph.Width = aGlyph.Height = aGlyph.RowBytes = 0;
    return true;
  }
  const bool monoBits = aBitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  if (!monoBits && aBitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  aGlyph.Rows.assign(size_t(aGlyph.RowBytes) * aGlyph.Height, 0);
  for (int32_t y = 0; y < aGlyph.Height; ++y) {
    // A negative pitch means the rows lie bottom-up in memory.
    const uint8_t* src = aBitmap.pitch >= 0 ? aBitmap.buffer + size_t(y) * aBitmap.pitch
                                            : aBitmap.buffer + size_t(aGlyph.Height - 1 - y) * size_t(-aBitmap.pitch);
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

}  // namespace

struct TFreeTypeFace::TImpl {
  FT_Face Face = nullptr;
  std::string Family;
  bool Embolden = false;  // bold asked for, but the font has no bold cut
  bool Slant = false;     // italic asked for, but the font has no italic cut

  ~TImpl() {
    if (Face) {
      std::lock_guard<std::mutex> lock(FaceMutex());
      FT_Done_Face(Face);
    }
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

TFreeTypeFace::TFreeTypeFace(const std::string& aFaceName, bool aBold, bool aItalic) : F(std::make_unique<TImpl>()) {
  FT_Library lib = Library();
  if (!lib) return;
  const TFaceFile file = ResolveFace(aFaceName, aBold, aItalic);
  if (file.Path.empty()) return;
  std::lock_guard<std::mutex> lock(FaceMutex());
  if (FT_New_Face(lib, file.Path.c_str(), file.Index, &F->Face) != 0) {
    F->Face = nullptr;
    return;
  }
  if (!F->Face->charmap) FT_Select_Charmap(F->Face, FT_ENCODING_UNICODE);
  F->Family = file.Family;
  F->Embolden = aBold && !(F->Face->style_flags & FT_STYLE_FLAG_BOLD);
  F->Slant = aItalic && !(F->Face->style_flags & FT_STYLE_FLAG_ITALIC);
}

TFreeTypeFace::~TFreeTypeFace() = default;

bool TFreeTypeFace::Valid() const { return F->Face != nullptr; }

std::string TFreeTypeFace::FamilyName() const { return F->Family; }

FT_FaceRec_* TFreeTypeFace::NativeFace() const { return F->Face; }

bool TFreeTypeFace::LoadGlyph(uint32_t aCode, int32_t aLoadFlags) { return F->Face && F->Load(aCode, aLoadFlags); }

bool TFreeTypeFace::SynthesisedBold() const { return F->Embolden; }

bool TFreeTypeFace::SetPixelSize(int32_t aPixels) {
  if (!F->Face) return false;
  const FT_UInt px = static_cast<FT_UInt>(std::clamp(aPixels, 1, 512));
  return FT_Set_Pixel_Sizes(F->Face, 0, px) == 0;
}

bool TFreeTypeFace::SetEmPixels(double aPixels) {
  if (!F->Face) return false;
  const double px = std::isfinite(aPixels) ? std::clamp(aPixels, 1.0, 2048.0) : 1.0;
  // At 72 dots per inch a point is a pixel.
  return FT_Set_Char_Size(F->Face, 0, static_cast<FT_F26Dot6>(std::lround(px * 64)), 72, 72) == 0;
}

double TFreeTypeFace::EmPixelsForCellHeight(int32_t aCellPixels) const {
  if (!F->Face) return aCellPixels;
  const double cell = double(F->Face->ascender) - double(F->Face->descender);
  if (cell <= 0 || F->Face->units_per_EM == 0) return aCellPixels;
  return aCellPixels * double(F->Face->units_per_EM) / cell;
}

int32_t TFreeTypeFace::Ascender() const {
  if (!F->Face || !F->Face->size) return 0;
  return static_cast<int32_t>((F->Face->size->metrics.ascender + 63) >> 6);
}

TFontLineMetrics TFreeTypeFace::LineMetrics() const {
  TFontLineMetrics m;
  if (!F->Face || !F->Face->size) return m;
  const FT_Size_Metrics& sm = F->Face->size->metrics;
  m.Ascent = static_cast<int32_t>((sm.ascender + 63) >> 6);
  m.Descent = static_cast<int32_t>((-sm.descender + 63) >> 6);
  if (!FT_IS_SCALABLE(F->Face)) {
    m.UnderlinePosition = std::max(1, m.Descent / 2);
    m.StrikeOutPosition = m.Ascent / 3;
    return m;
  }
  // The underline position is the centre of its stem; the strike-out position is the top of its stroke.
  const FT_Pos ulThick = FT_MulFix(F->Face->underline_thickness, sm.y_scale);
  const FT_Pos ulCentre = FT_MulFix(F->Face->underline_position, sm.y_scale);
  m.UnderlineThickness = std::max(1, RoundPos(ulThick));
  m.UnderlinePosition = std::max(0, RoundPos(-ulCentre) - m.UnderlineThickness / 2);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(F->Face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    m.StrikeOutThickness = std::max(1, RoundPos(FT_MulFix(os2->yStrikeoutSize, sm.y_scale)));
    m.StrikeOutPosition = RoundPos(FT_MulFix(os2->yStrikeoutPosition, sm.y_scale));
  } else {
    m.StrikeOutThickness = m.UnderlineThickness;
    m.StrikeOutPosition = RoundPos(sm.y_ppem * 64 * 3 / 10);
  }
  return m;
}

int32_t TFreeTypeFace::Advance(uint32_t aCode) {
  if (!F->Face || !F->Load(aCode, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL)) return 0;
  FT_GlyphSlot slot = F->Face->glyph;
  if (F->Embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(slot);
  return static_cast<int32_t>((slot->advance.x + 32) >> 6);
}

bool TFreeTypeFace::RenderGlyph(uint32_t aCode, bool aMono, TRasterGlyph& aGlyph) {
  aGlyph = TRasterGlyph{};
  if (!F->Face) return false;
  // Mono glyphs may come from a font's own bitmap strikes, as the system's do; grey ones are always
  // rendered from the outline so that they are anti-aliased.
  const FT_Int32 flags = aMono ? FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO : FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL;
  if (!F->Load(aCode, flags)) return false;
  FT_GlyphSlot slot = F->Face->glyph;
  if (F->Embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_GlyphSlot_Embolden(slot);
  if (FT_Render_Glyph(slot, aMono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
  aGlyph.Left = slot->bitmap_left;
  aGlyph.Top = slot->bitmap_top;
  aGlyph.Advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  return CopyBitmap(slot->bitmap, aMono, aGlyph);
}

bool TFreeTypeFace::RenderGlyphTurned(uint32_t aCode, double aDegrees, double aPenX, double aPenY,
                                      TRasterGlyph& aGlyph) {
  aGlyph = TRasterGlyph{};
  if (!F->Face || !std::isfinite(aDegrees) || !std::isfinite(aPenX) || !std::isfinite(aPenY)) return false;
  // Hinted upright, then turned: the glyph keeps the shapes of its upright form.
  if (!F->Load(aCode, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL)) return false;
  FT_GlyphSlot slot = F->Face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (F->Embolden) FT_GlyphSlot_Embolden(slot);
    if (aDegrees != 0) {
      const double a = aDegrees * (std::numbers::pi / 180.0);
      const auto fix = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); };
      FT_Matrix turn{fix(std::cos(a)), fix(-std::sin(a)), fix(std::sin(a)), fix(std::cos(a))};
      FT_Outline_Transform(&slot->outline, &turn);
    }
    // FreeType's y grows upward: a pen lower on the bitmap is a negative shift.
    const FT_Pos dx = static_cast<FT_Pos>(std::lround((aPenX - std::floor(aPenX)) * 64));
    const FT_Pos dy = -static_cast<FT_Pos>(std::lround((aPenY - std::floor(aPenY)) * 64));
    FT_Outline_Translate(&slot->outline, dx, dy);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  aGlyph.Left = slot->bitmap_left;
  aGlyph.Top = slot->bitmap_top;
  return CopyBitmap(slot->bitmap, false, aGlyph);
}
