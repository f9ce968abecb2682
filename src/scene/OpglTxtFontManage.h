#pragma once
// The texture-atlas fonts: every glyph of the Latin set and of the double-byte set is painted once into
// an atlas bitmap (grey anti-aliased FreeType glyphs, "Arial" bold 16 pixels, which is 12 points at
// 96 dots per inch), the atlas and a black-and-white mask of it become two textures per set, and each
// glyph is replayed as a 64 x 64 textured quad from a display list. Text is added to the picture, or
// first cut into it with the mask and then filled, or lit like a surface.
//
// Texts, character sets and the preset are those of the display-list fonts (OpglUniFontManage.h).
// Every operation that touches GL needs the GL context current on the calling thread. The atlases are
// painted when first needed (a write, or a read of one of the four textures), not by the build: the
// program starts without painting hundreds of glyphs it may never show.
#include <cstdint>
#include <string>

#include "platform/Graphics.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglTypeDefine.h"
#include "scene/OpglUniFontManage.h"
#include "utility/ServiceTemplate.h"

enum TFontMode : uint8_t { fmOpaque, fmLighting, fmTransparent, fmTransparentBackground };

// The atlas of n glyphs: Columns = min(n, 16) cells of 64 pixels across, Rows = n div 16 (plus one for
// a partial row; one row when n < 16). Glyph i lies at column i mod Columns, row i div Columns, row 0
// at the top.
struct TFontAtlasGeometry {
  int32_t Columns;
  int32_t Rows;
  int32_t Width;   // Columns x 64
  int32_t Height;  // Rows x 64
};
TFontAtlasGeometry FontAtlasGeometry(uint32_t n);
// The texture coordinates of glyph i's cell: u from Left to Right, v from Bottom to Top (v = 1 is the
// bitmap's top row).
struct TFontAtlasCell {
  float Left;
  float Right;
  float Bottom;
  float Top;
};
TFontAtlasCell FontAtlasCell(uint32_t n, uint32_t i);

class TAbstractOpglTxtFontManager {
 protected:
  virtual ~TAbstractOpglTxtFontManager() = default;
};

class TOpglTxtFontManager;
extern TOpglTxtFontManager* OpglTxtFontManager;

class TOpglTxtFontManager : public TAbstractOpglTxtFontManager,
                            public TFontCharacterSets,
                            public TService<TOpglTxtFontManager, &OpglTxtFontManager> {
  RV_SERVICE(TOpglTxtFontManager, OpglTxtFontManager)

 public:
  static constexpr const char* UnitName = "OpglTxtFontManage";
  static constexpr const char* IniSection = "TOpglTxtFontManager";
  // Quad side in list units, and the advances of a double-byte and a Latin character in those units.
  static constexpr float CellSize = 64;
  static constexpr float ChtAdvance = 64.0f / 3;
  static constexpr float EngAdvance = 64.0f / 5;

  // First display list of the 256 Latin quads (base + byte code) and of the double-byte set's quads
  // (base + position). Read them; only the builds write them.
  uint32_t FontBaseEng2D = 0;
  uint32_t FontBaseCht2D = 0;

  // Builds the lists and atlases of the 256 Latin codes and of the preset followed by ChtStr, repeats
  // removed; the old ones are deleted first. EngStr is not used. The atlases take the current
  // FontColor and are painted on first use.
  void CreateFontList(const std::string& EngStr, const std::string& ChtStr);
  // The same from zero-terminated strings (nullptr counts as empty).
  void CreateFontList(const char* EngStr, const char* ChtStr);
  // CreateFontList("All English", ChtStr) when either text differs from the current set.
  void ReNewFontList(const std::string& EngStr, const std::string& ChtStr) override;
  // Builds from the distinct double-byte characters of a code-page text file; false, nothing changed,
  // when the file does not exist.
  bool CreateFontListFromFile(const std::string& Fn);
  // Paints both atlases again in the current FontColor (on first use); the lists stay.
  void RebuildFontTextures();

  // Text whose first cell's lower-left corner lies at (RelativeViewPortX, RelativeViewPortY - 2 x
  // FontSize) pixels from the viewport's lower-left corner, each quad 64 x scale pixels. Depth testing
  // is on when it ends.
  void Write2DText(uint32_t RelativeViewPortX, uint32_t RelativeViewPortY, float scale, const std::string& text);
  // The same at scale FontSize / 18.
  void Write2DText(uint32_t RelativeViewPortX, uint32_t RelativeViewPortY, const std::string& text);

  // ---- properties ----
  // The atlases; the first read after a build paints them (with the context current).
  const TGLTexture& EngFontTexture() const { return PaintedAtlases().FEngFontTexture; }
  const TGLTexture& ChtFontTexture() const { return PaintedAtlases().FChtFontTexture; }
  const TGLTexture& EngFontMaskTexture() const { return PaintedAtlases().FEngFontMaskTexture; }
  const TGLTexture& ChtFontMaskTexture() const { return PaintedAtlases().FChtFontMaskTexture; }
  int32_t FontSize() const { return FFontSize; }
  // Stores the value; rebuilds nothing.
  void SetFontSize(int32_t aValue) { FFontSize = aValue; }
  TColor FontColor() const;
  // As the display-list font's colour (alpha 0.5, derived ambient and specular); repaints nothing.
  void SetFontColor(TColor aValue);
  const TGLColor& FontColorGL() const { return FFontColor; }
  TColor FontTextureColor() const { return FFontTextureColor; }
  void SetFontTextureColor(TColor aValue) { FFontTextureColor = aValue; }
  float FontThickness() const { return FFontThickness; }
  void SetFontThickness(float aValue) { FFontThickness = aValue; }
  TFontMode FontMode() const { return FFontMode; }
  void SetFontMode(TFontMode aValue) { FFontMode = aValue; }
  float Scale() const { return FScale; }

 private:
  TOpglTxtFontManager() = default;
  ~TOpglTxtFontManager() override = default;

  void LoadIniSettings();
  void ReleaseObjects();

  void DeleteTextures() const;
  void Build2Dfont(const std::string& aSet, int32_t aCharSet);
  // Paints the atlases that wait for it; nothing without an active render context.
  const TOpglTxtFontManager& PaintedAtlases() const;
  void Build2DFontTextures(const std::string& aSet, const std::string& aFace, int32_t aCharSet) const;
  void Draw2DCharacters(const std::string& text);
  void DrawPass(const std::string& text, const TGLTexture& aEng, const TGLTexture& aCht) const;

  TGLColor FFontColorAmbient{{0, 0, 0, 0}};
  TGLColor FFontColor{{0, 0.8f, 0.8f, 1}};
  TGLColor FFontColorSpecular{{0, 0, 0, 0}};
  float FFontThickness = 0;
  TFontMode FFontMode = fmTransparent;
  TColor FFontTextureColor = 0;
  // Painted on first use (PaintedAtlases), so reads of them may fill them.
  mutable TGLTexture FChtFontTexture;
  mutable TGLTexture FChtFontMaskTexture;
  mutable TGLTexture FEngFontTexture;
  mutable TGLTexture FEngFontMaskTexture;
  mutable bool FAtlasesPending = false;
  int32_t FFontSize = 12;
  float FScale = 0;
};

// Module start-up and shutdown (registered in SceneModules.cpp).
void OpglTxtFontManageStartup();
void OpglTxtFontManageShutdown();
