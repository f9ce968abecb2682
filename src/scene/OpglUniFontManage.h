#pragma once
// The display-list fonts: flat text at viewport pixels from bitmap glyphs (glBitmap lists) and text in
// 3D from extruded outline glyphs, for the 256 Latin codes and a growing set of double-byte characters.
//
// Texts are byte strings in the program's code page, Big5 (CP950): a byte from 0x81 to 0xFE starts a
// double-byte character together with the next byte, every other byte is one Latin character. Callers
// convert their UTF-8 texts with Utf8ToCodePage before drawing.
//
// Glyphs come from FreeType through fontconfig: the Latin face "Arial" resolves to Liberation Sans and
// the Big5 face to AR PL UMing TW, both falling back to DejaVu Sans. Every operation that touches GL
// needs the GL context current on the calling thread.
//
// A build reserves the lists of every character and measures the Latin outlines at once, but compiles a
// character's glyph into its list only when a text first draws it: start-up does not pay for hundreds
// of glyphs it never shows.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EnumSet.h"
#include "platform/FontFace.h"
#include "platform/Graphics.h"
#include "platform/Types.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

// ---- the code page shared by both font services ----

// The character-set value of the Big5 face, and the one the Latin face is built with.
constexpr int32_t CHINESEBIG5_CHARSET = 136;
constexpr int32_t LatinFontCharSet = 100;
// The name of the Latin set: it always holds all 256 codes.
inline constexpr char AllEnglishCharacters[] = "All English";
// "新細明體", the Big5 face, as the code page stores it.
inline constexpr char ChtFontFaceName[] = "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9";

// The characters every double-byte set starts with ("中文字型" in Big5).
inline constexpr char PresetChtCharacters[] = "\xA4\xA4\xA4\xE5\xA6\x72\xAB\xAC";

// The Big5 (CP950) lead-byte test: 0x81 to 0xFE.
bool IsDBCSLeadByte(uint8_t aByte);
// UTF-8 to the code page and back (iconv). A character the other side cannot hold becomes '?';
// invalid input bytes become '?' as well.
std::string Utf8ToCodePage(std::string_view aUtf8);
std::string CodePageToUtf8(std::string_view aText);
// The Unicode code point of one code-page character (one byte, or a lead byte with its trail byte);
// 0 when the bytes do not encode a character.
uint32_t CodePageCharToUnicode(std::string_view aChar);
// The number of characters of a code-page text: a lead byte with the byte after it counts once;
// counting stops at the first zero byte; a lone lead byte at the end counts once.
uint32_t CodePageCharCount(std::string_view aText);
// The length in bytes (1 or 2) of the character that starts at aText[aPos]; 0 at or past the end, and
// for a lead byte with no trail byte.
size_t CodePageCharLength(std::string_view aText, size_t aPos);
// The position of the character aChar (one or two bytes) in aSet, every character counted from 0 and
// compared whole; 0 when the set lacks it (so a missing character draws as the set's first one).
uint32_t IndexOfCharacter(std::string_view aSet, std::string_view aChar);
// Whether aSet holds the whole character aChar.
bool ContainsCharacter(std::string_view aSet, std::string_view aChar);
// The characters of aText in order, each once, without zero bytes. Characters are compared whole, so
// a character whose bytes happen to straddle two others is still added. False, and aResult untouched,
// when the text ends with a lone lead byte.
bool RemoveRepeatedCharacters(std::string_view aText, std::string& aResult);
// Adds the characters of aText that the lists lack: single bytes to aEng, double-byte characters to
// aCht. True when something was added; false, both lists untouched, when nothing was or when the text
// ends with a lone lead byte.
bool AddMissingCharacters(std::string_view aText, std::string& aEng, std::string& aCht);
// The distinct double-byte characters of a code-page text file, in order of first occurrence, appended
// to aCollected (Latin bytes and zero bytes skipped). False, aCollected untouched, when the file cannot
// be opened; a line that ends with a lone lead byte or a read error ends the gathering (true).
bool GatherDoubleByteCharacters(const std::string& aFileName, std::string& aCollected);

// The lit shades of a font colour for both font services: ambient a fifth of it, specular 1.2 times it
// (at most 1), both with its alpha.
void FontColorShades(const TGLColor& aColor, TGLColor& aAmbient, TGLColor& aSpecular);

// The character sets a font service builds its lists from, and the set rules both services share: the
// Latin set is always all 256 codes, the double-byte set the preset followed by the characters asked
// for, each once.
class TFontCharacterSets {
 public:
  // Removes zero bytes and repeated characters (compared whole); unchanged when str ends with a lone
  // lead byte.
  void DeleteSameCharacter(std::string& str) const;
  // Adds the characters of aStr that the sets lack and renews the lists (ReNewFontList); nothing when
  // all are there. Errors of the scan and of the rebuild are swallowed.
  void CheckAndAddToFontList(const std::string& aStr);
  virtual void ReNewFontList(const std::string& EngStr, const std::string& ChtStr) = 0;

  uint32_t EngCharNum() const { return FEngCharNum; }
  uint32_t ChtCharNum() const { return FChtCharNum; }
  const std::string& EngCharacters() const { return FEngCharacters; }
  const std::string& ChtCharacters() const { return FChtCharacters; }

 protected:
  TFontCharacterSets() = default;
  virtual ~TFontCharacterSets() = default;
  // The sets of a build: all Latin codes, and the preset followed by ChtStr with repeats removed (ChtStr
  // may be ChtCharacters() itself); both counts follow.
  void SetCharacterSets(const std::string& ChtStr);
  // Whether a renewal with these texts would change the sets.
  bool DiffersFromSets(const std::string& EngStr, const std::string& ChtStr) const {
    return EngStr != FEngCharacters || ChtStr != FChtCharacters;
  }

  std::string FEngCharacters;
  std::string FChtCharacters;
  uint32_t FChtCharNum = 0;
  uint32_t FEngCharNum = 0;
};

// Outline-glyph metrics in units of the em height.
struct POINTFLOAT {
  float x;
  float y;
};
struct GLYPHMETRICSFLOAT {
  float gmfBlackBoxX;
  float gmfBlackBoxY;
  POINTFLOAT gmfptGlyphOrigin;  // left edge and top of the black box, relative to the pen position
  float gmfCellIncX;
  float gmfCellIncY;
};
// The metrics of the last outline builds: the Latin build fills entries 0 to 255, every double-byte
// character's build then entry 0 (so it ends with the set's last character). Centred 3D text reads the
// x advance of entry 1.
extern GLYPHMETRICSFLOAT FontGlyphMetrics[256];

class TAbstractOpglUniFontManager {
 protected:
  virtual ~TAbstractOpglUniFontManager() = default;
};

class TOpglUniFontManager;
extern TOpglUniFontManager* OpglUniFontManager;

class TOpglUniFontManager : public TAbstractOpglUniFontManager,
                            public TFontCharacterSets,
                            public TService<TOpglUniFontManager, &OpglUniFontManager> {
  RV_SERVICE(TOpglUniFontManager, OpglUniFontManager)

 public:
  static constexpr const char* UnitName = "OpglUniFontManage";
  static constexpr const char* IniSection = "TOpglUniFontManager";

  // First display list of each range (read them; only the builds write them). The Latin ranges hold
  // EngCharNum lists (list base + byte code), the double-byte ranges ChtCharNum (base + position).
  uint32_t FontBaseEng2D = 0;
  uint32_t FontBaseEng3D = 0;
  uint32_t FontBaseCht2D = 0;
  uint32_t FontBaseCht3D = 0;

  // Builds all four list ranges: the 256 Latin codes and the preset followed by ChtStr, repeats
  // removed. The old ranges are deleted first; EngStr is not used. srcDC is remembered for rebuilds
  // (ReNewFontList does nothing while it is 0). The outline metrics are stored now; each glyph list is
  // compiled when a text first draws its character, with the thickness of this build.
  void CreateFontList(uintptr_t srcDC, const std::string& EngStr, const std::string& ChtStr);
  // The same from zero-terminated strings (nullptr counts as empty).
  void CreateFontList(uintptr_t srcDC, const char* EngStr, const char* ChtStr);
  // CreateFontList(ActiveHDC, "All English", ChtStr) when a device context is remembered and either
  // text differs from the current set; otherwise nothing.
  void ReNewFontList(const std::string& EngStr, const std::string& ChtStr) override;
  // Builds the lists from the distinct double-byte characters of a code-page text file. False, with
  // nothing changed, when the file does not exist.
  bool CreateFontListFromFile(uintptr_t srcDC, const std::string& Fn);

  // Bitmap text with its first pen position at (RelativeViewPortX, RelativeViewPortY) pixels from the
  // viewport's lower-left corner. Texture units 0 and 1 are switched on when it ends.
  void Write2DText(uint32_t RelativeViewPortX, uint32_t RelativeViewPortY, const std::string& text);
  // Outline text at the model-view origin, one em high, extruded by FontThickness towards -Z; with
  // Central shifted left to centre it. pMaterial nullptr: the font colours (when UseFontColor). The
  // glyphs advance the model-view origin, which stays moved (and scaled): callers push and pop the
  // matrix. Back faces are culled; texture units 0 and 1 are switched on when it ends.
  void Write3DText(const std::string& text, bool Central, const TGLMaterial* pMaterial);
  // The same scaled by scale on every axis (normals are renormalised while it draws).
  void Write3DText(const std::string& text, float scale, bool Central, const TGLMaterial* pMaterial);
  // Outline text in a flat projection of the desktop's size (DesktopRect), at (X, Y) pixels, turned by
  // RotAngle degrees about (RotX, RotY, RotZ), 32 x scale pixels per em (24 x scale high).
  void Write3DText(uint32_t X, uint32_t Y, float scale, float RotAngle, float RotX, float RotY, float RotZ,
                   const std::string& text);

  // ---- properties ----
  TFontStyles FontStyles() const { return FFontStyles; }
  // Stores a different value and rebuilds the bitmap glyphs of both sets in place.
  void SetFontStyles(TFontStyles aValue);
  int32_t FontSize() const { return FFontSize; }
  // Character height of the bitmap glyphs in pixels; a different value rebuilds them in place (each
  // when it is next drawn).
  void SetFontSize(int32_t aValue);
  bool UseFontColor() const { return FUseFontColor; }
  void SetUseFontColor(bool aValue) { FUseFontColor = aValue; }
  float FontThickness() const { return FFontThickness; }
  void SetFontThickness(float aValue) { FFontThickness = aValue; }
  float AlphaValue() const { return FAlphaValue; }
  void SetAlphaValue(float aValue) { FAlphaValue = aValue; }
  bool AutoAddNonExistFont() const { return FAutoAddNonExistFont; }
  void SetAutoAddNonExistFont(bool aValue) { FAutoAddNonExistFont = aValue; }
  TColor FontColor() const;
  // The colour with alpha 0.5; ambient 0.2 x colour, specular min(1.2 x colour, 1).
  void SetFontColor(TColor aValue);
  const TGLColor& FontColorGL() const { return FFontColor; }
  const TGLColor& FontColorAmbient() const { return FFontColorAmbient; }
  const TGLColor& FontColorSpecular() const { return FFontColorSpecular; }
  uintptr_t ActiveHDC() const { return FActiveHDC; }
  // The desktop rectangle the flat projection of the third Write3DText spans; the program sets it from
  // its screen. An empty rectangle (the default) stands for the current viewport's size.
  const TRect& DesktopRect() const { return FDesktopRect; }
  void SetDesktopRect(const TRect& aRect) { FDesktopRect = aRect; }

 private:
  TOpglUniFontManager();
  ~TOpglUniFontManager() override;

  void CreateObjects();
  void LoadIniSettings();
  void InitialDefaults();
  void SaveIniSettings();
  void ReleaseObjects();

  void DeleteLists();
  // The faces, tessellator and scratch glyphs of the builds (OpglUniFontManage.cpp).
  struct TGlyphBuilder;
  TGlyphBuilder& Builder();
  // Stores the outline metrics the way whole builds of both sets leave them.
  void StoreOutlineMetrics();
  // Compiles the lists the characters of text lack: bitmap glyphs, or outlines with a3D.
  void BuildMissingGlyphs(const std::string& text, bool a3D);
  void Build2DGlyph(bool aCht, uint32_t aList, std::string_view aChar);
  void Build3DGlyph(bool aCht, uint32_t aList, std::string_view aChar);
  void RebuildBitmapFonts();
  // Calls the lists of each character of text: Latin bytes from aEngBase + byte, double-byte
  // characters from aChtBase + position.
  void DrawCharacters(const std::string& text, uint32_t aEngBase, uint32_t aChtBase) const;
  void SetFrontMaterial(const TGLMaterial& aMaterial) const;
  void SetFontColorMaterial(float aShininess, const TGLColor* aEmission) const;
  // The set-up and take-down around solid (outline) text: units 0 and 1 off, back faces culled, the
  // material given, else the font colour (with aFontEmission) when it is used. The end gives back the
  // culling and, when the font colour was used, the colour-material switch.
  struct TSolidTextState {
    bool Cull = false;
    bool ColorMaterial = false;
  };
  TSolidTextState BeginSolidText(const TGLMaterial* pMaterial, const TGLColor* aFontEmission) const;
  void EndSolidText(const TSolidTextState& aState) const;

  uintptr_t FActiveHDC = 0;
  TGLColor FFontColorAmbient{{0, 0, 0, 0}};
  TGLColor FFontColor{{0, 0.5f, 0.5f, 1}};
  TGLColor FFontColorSpecular{{0, 0, 0, 0}};
  float FFontThickness = 0.1f;
  bool FUseFontColor = true;
  int32_t FFontSize = 12;
  TFontStyles FFontStyles;
  bool FAutoAddNonExistFont = false;
  float FAlphaValue = 0.5f;
  TRect FDesktopRect{0, 0, 0, 0};
  // Which lists hold their glyph (Latin by code, double-byte by position); empty for a range that was
  // not reserved.
  std::vector<bool> FEng2DBuilt, FEng3DBuilt, FCht2DBuilt, FCht3DBuilt;
  float FListThickness = 0.1f;  // the extrusion of the current build
  std::unique_ptr<TGlyphBuilder> FBuilder;
};

// Module start-up and shutdown (registered in SceneModules.cpp).
void OpglUniFontManageStartup();
void OpglUniFontManageShutdown();
