/*
 * Draws text over a finished frame as textured quads, one GL display list per character. A build
 * stores the character sets, compiles the quads and only marks the atlases as pending; the first
 * text drawn with a current context paints them, a glyph texture and a mask texture for each set.
 * List number, atlas cell and position in the character set must all agree, because drawing finds
 * a glyph by base plus index. Drawing then sets pixel matrices, runs one or two blended passes and
 * restores GL state by hand.
 */
#include "scene/OpglTxtFontManage.h"

#include <GL/gl.h>

#include <algorithm>
#include <memory>

#include "platform/Bitmap.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "raster/RastTransform.h"
#include "scene/OpglFontFace.h"
#include "scene/OpglManage.h"
#include "scene/OpglOrthoMatrices.h"
#include "utility/WinFileManage.h"

TOpglTxtFontManager* OpglTxtFontManager = nullptr;

namespace {

constexpr const char* kAllEnglish = AllEnglishCharacters;
// Serves both as the cell's size in atlas pixels and as the quad's size in list units, so at scale
// 1 one atlas pixel covers one unit.
constexpr int32_t kCell = 64;
// The atlas glyphs are painted at 12 points; at the 96 dots per inch assumed here that is 16 pixels.
constexpr int32_t kAtlasPixelSize = 16;

// Walks the characters of a code-page text (stops at a lone lead byte at the end).
template <class F>
void ForEachCharacter(std::string_view aText, F&& f) {
  // A length of 0 has to end the walk, since i would otherwise never advance.
  size_t i = 0;
  while (i < aText.size()) {
    const size_t len = CodePageCharLength(aText, i);
    if (len == 0) return;
    f(aText.substr(i, len));
    i += len;
  }
}

// One cell's quad: 64 x 64 list units with the texture coordinates of glyph i of n.
void CompileQuad(uint32_t aList, uint32_t n, uint32_t i) {
  // The cell's bottom edge goes to y = 0 and its top edge to y = 64, so glyphs stand upright when
  // y grows upwards.
  const TFontAtlasCell c = FontAtlasCell(n, i);
  glNewList(aList, GL_COMPILE);
  glBegin(GL_QUADS);
  glTexCoord2f(c.Left, c.Bottom);
  glVertex2i(0, 0);
  glTexCoord2f(c.Right, c.Bottom);
  glVertex2i(kCell, 0);
  glTexCoord2f(c.Right, c.Top);
  glVertex2i(kCell, kCell);
  glTexCoord2f(c.Left, c.Top);
  glVertex2i(0, kCell);
  glEnd();
  glEndList();
}

// Paints a grey glyph in aColor onto the black atlas (32-bit rows), its pen at (aPenX, aBaseline).
void PaintGlyph(TBitmap& aBmp, const TRasterGlyph& g, int32_t aPenX, int32_t aBaseline, TColor aColor) {
  // Pixel bytes are blue, green, red. Each channel is scaled by coverage with rounding: 255 at
  // coverage 128 gives (32640 + 127) / 255 = 128, and full coverage gives the colour itself.
  // Taking the maximum keeps the brighter value where glyph boxes overlap.
  const uint8_t r = GetRValue(aColor), gr = GetGValue(aColor), b = GetBValue(aColor);
  for (int32_t j = 0; j < g.Height; ++j) {
    const int32_t y = aBaseline - g.Top + j;
    // Clipping is against the whole atlas, not the glyph's own cell, so the pen offsets and the
    // pixel size have to keep a glyph inside its 64 pixels.
    if (y < 0 || y >= aBmp.Height()) continue;
    uint8_t* row = aBmp.ScanLine(y);
    const uint8_t* cov = g.Rows.data() + size_t(j) * g.RowBytes;
    for (int32_t i = 0; i < g.Width; ++i) {
      const int32_t x = aPenX + g.Left + i;
      if (x < 0 || x >= aBmp.Width() || cov[i] == 0) continue;
      uint8_t* px = row + size_t(x) * 4;
      px[0] = std::max<uint8_t>(px[0], static_cast<uint8_t>((b * cov[i] + 127) / 255));
      px[1] = std::max<uint8_t>(px[1], static_cast<uint8_t>((gr * cov[i] + 127) / 255));
      px[2] = std::max<uint8_t>(px[2], static_cast<uint8_t>((r * cov[i] + 127) / 255));
    }
  }
}

// These letters start 5 pixels into their cell instead of 1; the advance between characters does
// not change with it.
bool IsNarrowLatin(uint32_t c) { return c == 'I' || c == 'N' || c == 'X' || c == 'f' || c == 'i' || c == 'l'; }

}  // namespace

// ---- atlas geometry ----

TFontAtlasGeometry FontAtlasGeometry(uint32_t n) {
  // Up to 16 columns, then further rows, the last perhaps partly empty: 5 characters give 320 x
  // 64, 20 give 1024 x 128 and 256 give 1024 x 1024. For n = 0 the width is 0, which callers use
  // as the sign that there is nothing to paint.
  TFontAtlasGeometry g{};
  g.Columns = static_cast<int32_t>(std::min<uint32_t>(n, 16));
  g.Rows = n < 16 ? 1 : static_cast<int32_t>(n / 16 + (n % 16 != 0 ? 1 : 0));
  g.Width = g.Columns * kCell;
  g.Height = g.Rows * kCell;
  return g;
}

// Row 0 is the top of the picture and therefore has the highest texture coordinates. For n = 256
// and i = 65 the cell is column 1, row 4: left 0.0625, right 0.125, bottom 0.6875, top 0.75. An
// empty atlas returns zeros rather than dividing by zero.
TFontAtlasCell FontAtlasCell(uint32_t n, uint32_t i) {
  const TFontAtlasGeometry g = FontAtlasGeometry(n);
  if (g.Columns == 0) return TFontAtlasCell{0, 0, 0, 0};
  const auto cols = static_cast<uint32_t>(g.Columns);
  const float col = static_cast<float>(i % cols), row = static_cast<float>(i / cols);
  const float c = static_cast<float>(g.Columns), r = static_cast<float>(g.Rows);
  return TFontAtlasCell{col / c, (col + 1) / c, 1 - (row + 1) / r, 1 - row / r};
}

// ---- life cycle ----

void TOpglTxtFontManager::LoadIniSettings() {
  try {
    const std::unique_ptr<TIniFile> ini = ReadProgramSettings();
    if (ini && ini->ValueExists(IniSection, "FFontColor")) SetFontColor(FontColor());
  } catch (const std::exception&) {
  }
}

// Needs the texture manager still alive while any atlas exists, as the textures are deleted
// through it. Clearing the pending flag keeps a later draw from painting new atlases.
void TOpglTxtFontManager::ReleaseObjects() {
  DeleteTextures();
  FAtlasesPending = false;
  if (FEngCharNum > 0 && FontBaseEng2D) glDeleteLists(FontBaseEng2D, static_cast<GLsizei>(FEngCharNum));
  if (FChtCharNum > 0 && FontBaseCht2D) glDeleteLists(FontBaseCht2D, static_cast<GLsizei>(FChtCharNum));
}

// Deleting clears the record, so a second call finds handle 0 and does nothing.
void TOpglTxtFontManager::DeleteTextures() const {
  for (TGLTexture* t : {&FEngFontTexture, &FChtFontTexture, &FEngFontMaskTexture, &FChtFontMaskTexture})
    if (t->hTxtObj != 0) OpglTextureManager->Delete(*t);
}

// ---- building ----

// The Latin set always covers the 256 codes, whatever EngStr asks.
void TOpglTxtFontManager::CreateFontList(const std::string& /*EngStr*/, const std::string& ChtStr) {
  if (!OpglManager->RenderContextActivated()) return;
  // An own copy stays intact even if the caller passed a string that SetCharacterSets changes.
  const std::string cht = ChtStr;
  // The old ranges go before SetCharacterSets, because the counts still describe their lengths
  // here; afterwards they belong to the new sets.
  if (FEngCharNum > 0 && FontBaseEng2D) glDeleteLists(FontBaseEng2D, static_cast<GLsizei>(FEngCharNum));
  if (FChtCharNum > 0 && FontBaseCht2D) glDeleteLists(FontBaseCht2D, static_cast<GLsizei>(FChtCharNum));
  SetCharacterSets(cht);
  FontBaseEng2D = glGenLists(256);
  FontBaseCht2D = FChtCharNum > 0 ? glGenLists(static_cast<GLsizei>(FChtCharNum)) : 0;
  // A range GL could not give (base 0) is not built: its lists would be names 1, 2, ... of others.
  if (!FEngCharacters.empty() && FontBaseEng2D != 0) Build2Dfont(FEngCharacters, LatinFontCharSet);
  if (!FChtCharacters.empty() && FontBaseCht2D != 0) Build2Dfont(FChtCharacters, CHINESEBIG5_CHARSET);
  RebuildFontTextures();
}

// A null ChtStr counts as an empty set, which leaves only the Latin characters.
void TOpglTxtFontManager::CreateFontList(const char* /*EngStr*/, const char* ChtStr) {
  CreateFontList(std::string(kAllEnglish), std::string(ChtStr ? ChtStr : ""));
}

// EngStr only helps decide whether a rebuild is due; the rebuild itself always takes the full
// Latin set.
void TOpglTxtFontManager::ReNewFontList(const std::string& EngStr, const std::string& ChtStr) {
  if (DiffersFromSets(EngStr, ChtStr)) CreateFontList(std::string(kAllEnglish), ChtStr);
}

// On false the existing lists and atlases are untouched. True means the characters were gathered;
// without a current context CreateFontList still returns early.
bool TOpglTxtFontManager::CreateFontListFromFile(const std::string& Fn) {
  if (!FileExists(Fn)) return false;
  std::string collected;
  if (!GatherDoubleByteCharacters(Fn, collected)) return false;
  CreateFontList(kAllEnglish, collected.c_str());
  return true;
}

void TOpglTxtFontManager::Build2Dfont(const std::string& aSet, int32_t aCharSet) {
  try {
    if (aCharSet == LatinFontCharSet) {
      // The Latin lists are addressed by character code, so only the full set is accepted.
      if (!SameText(aSet, kAllEnglish)) {
        UiServices().ShowMessageCentred("GLUniFont.Build2Dfont( )");
        return;
      }
      for (uint32_t k = 0; k < 256; ++k) CompileQuad(FontBaseEng2D + k, 256, k);
      return;
    }
    // List p belongs to the p-th character of the set, the same order in which the atlas is
    // painted and IndexOfCharacter is used when drawing.
    const uint32_t n = FChtCharNum;
    for (uint32_t p = 0; p < n; ++p) CompileQuad(FontBaseCht2D + p, n, p);
  } catch (const std::exception&) {
  }
}

const TOpglTxtFontManager& TOpglTxtFontManager::PaintedAtlases() const {
  if (!FAtlasesPending || OpglManager == nullptr || !OpglManager->RenderContextActivated()) return *this;
  // Cleared before painting, so a failed attempt is not repeated on every draw but waits for the
  // next RebuildFontTextures. Without a current context the flag stays set and a later draw tries
  // again.
  FAtlasesPending = false;
  // A range GL could not give has no lists to show an atlas with.
  if (!FEngCharacters.empty() && FontBaseEng2D != 0) Build2DFontTextures(FEngCharacters, "Arial", LatinFontCharSet);
  if (!FChtCharacters.empty() && FontBaseCht2D != 0)
    Build2DFontTextures(FChtCharacters, CodePageToUtf8(ChtFontFaceName), CHINESEBIG5_CHARSET);
  return *this;
}

void TOpglTxtFontManager::Build2DFontTextures(const std::string& aSet, const std::string& aFace,
                                              int32_t aCharSet) const {
  if (aSet.empty()) return;
  const bool latin = aCharSet == LatinFontCharSet;
  TGLTexture& glyphs = latin ? FEngFontTexture : FChtFontTexture;
  TGLTexture& mask = latin ? FEngFontMaskTexture : FChtFontMaskTexture;
  // Both old textures are deleted first because an upload into a record does not free the texture
  // it held.
  if (glyphs.hTxtObj != 0) OpglTextureManager->Delete(glyphs);
  if (mask.hTxtObj != 0) OpglTextureManager->Delete(mask);

  const uint32_t n = latin ? 256 : FChtCharNum;
  const TFontAtlasGeometry geo = FontAtlasGeometry(n);
  if (geo.Width <= 0 || geo.Height <= 0) return;
  TBusyCursor busy;
  auto bmp = std::make_unique<TBitmap>();
  TBitmap* maskBmp = new TBitmap();
  std::unique_ptr<TBitmap> maskHolder(maskBmp);
  try {
    // A new 32-bit bitmap is all black: the atlas background.
    bmp->SetSize(geo.Width, geo.Height);
    maskBmp->Assign(bmp.get());
    TFontFace face(aFace, true, false);
    face.SetPixelSize(kAtlasPixelSize);
    const int32_t ascent = face.Ascender();
    TRasterGlyph g;
    auto paint = [&](uint32_t aCode, uint32_t aIndex, int32_t aLeft) {
      // Code 73 ('I') lies in column 9, row 4, so its pen is at x = 9 * 64 + 5 = 581 and its
      // baseline at y = 4 * 64 + 1 + ascent. A glyph the face cannot render leaves its cell black.
      const int32_t col = static_cast<int32_t>(aIndex % static_cast<uint32_t>(geo.Columns));
      const int32_t row = static_cast<int32_t>(aIndex / static_cast<uint32_t>(geo.Columns));
      if (face.RenderGlyph(aCode, false, g))
        PaintGlyph(*bmp, g, col * kCell + aLeft, row * kCell + 1 + ascent, FFontTextureColor);
    };
    if (latin) {
      if (!SameText(aSet, kAllEnglish)) {
        UiServices().ShowMessageCentred("GLUniFont.Build2DFontTextures( )");
        return;
      }
      // Codes 128 to 255 are painted as the Latin-1 characters.
      for (uint32_t k = 0; k < 256; ++k) paint(k, k, IsNarrowLatin(k) ? 5 : 1);
    } else {
      // The index counts every character, and the check against n keeps a set longer than the
      // stored count from painting outside the atlas.
      uint32_t p = 0;
      ForEachCharacter(aSet, [&](std::string_view c) {
        if (p < n) paint(CodePageCharToUnicode(c), p, 1);
        ++p;
      });
    }
    // The mask has to be made before the uploads, since TBitmapToTGLTexture brings the bitmap to
    // power-of-two sides in place; a 320-pixel-wide atlas would no longer match its mask.
    RastTransformer->GetMaskBitmap(bmp.get(), clBlack, maskBmp);
    OpglTextureManager->TBitmapToTGLTexture(bmp.get(), latin ? "Eng" : "Cht", glyphs);
    OpglTextureManager->TBitmapToTGLTexture(maskBmp, latin ? "EngMask" : "ChtMask", mask);
  } catch (const std::exception&) {
  }
}

void TOpglTxtFontManager::RebuildFontTextures() {
  // The old atlases go now; the new ones take the colour of this moment.
  DeleteTextures();
  // The OR lifts each channel to at least 128, so dark colours still leave visible glyphs:
  // 0x000040 becomes 0x8080C0 and black becomes mid grey.
  if (!FEngCharacters.empty() || !FChtCharacters.empty()) FFontTextureColor = GLColorToColor(FFontColor) | 0x808080;
  FAtlasesPending = true;
}

// ---- text ----

void TOpglTxtFontManager::DrawPass(const std::string& text, const TGLTexture& aEng, const TGLTexture& aCht) const {
  // Each character moves the matrix on by its advance, even when no list is called, so spacing
  // holds. The matrix is left at the end of the text; the caller has to save it if it needs the
  // start again.
  ForEachCharacter(text, [&](std::string_view c) {
    // Without a range (before the first build) nothing is called: base 0 + code would name other lists.
    if (c.size() == 2) {
      glBindTexture(GL_TEXTURE_2D, aCht.hTxtObj);
      if (FontBaseCht2D != 0) glCallList(FontBaseCht2D + IndexOfCharacter(FChtCharacters, c));
      glTranslatef(ChtAdvance, 0, 0);
    } else {
      glBindTexture(GL_TEXTURE_2D, aEng.hTxtObj);
      // The cast matters where char is signed: code 200 would otherwise be -56 and name a list
      // before the range.
      if (FontBaseEng2D != 0) glCallList(FontBaseEng2D + static_cast<uint8_t>(c[0]));
      glTranslatef(EngAdvance, 0, 0);
    }
  });
}

void TOpglTxtFontManager::Draw2DCharacters(const std::string& text) {
  GLint src = GL_ONE, dst = GL_ZERO;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  const bool textured = glIsEnabled(GL_TEXTURE_2D);
  // Unit 1 is handled first so that unit 0 is the active one afterwards; the texture binds in
  // DrawPass go to whichever unit is active.
  OpglTextureManager->DisableTextureUnit(1);
  OpglTextureManager->EnableTextureUnit(0);
  if (FFontMode == fmOpaque || FFontMode == fmTransparentBackground) {
    // The picture is multiplied by the mask: black under the glyph shapes. The mask goes through
    // white, not the glyph colour, so that the picture around the glyphs keeps its colours.
    GLfloat color[4] = {1, 1, 1, 1};
    glGetFloatv(GL_CURRENT_COLOR, color);
    glColor4f(1, 1, 1, 1);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    // The saved matrix brings the glyph pass back to the first character; otherwise it would be
    // drawn behind the end of the mask pass.
    glPushMatrix();
    DrawPass(text, FEngFontMaskTexture, FChtFontMaskTexture);
    glPopMatrix();
    glColor4fv(color);
  }
  // Additive blending: the atlas's black background adds nothing, and over an area blackened by
  // the mask the glyph shows its own colour.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  DrawPass(text, FEngFontTexture, FChtFontTexture);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!textured) glDisable(GL_TEXTURE_2D);
  glBlendFunc(static_cast<GLenum>(src), static_cast<GLenum>(dst));
}

void TOpglTxtFontManager::Write2DText(uint32_t RelativeViewPortX, uint32_t RelativeViewPortY, float scale,
                                      const std::string& text) {
  if (text.empty() || !OpglManager->RenderContextActivated()) return;
  // Atlases still pending are painted here, before any state is saved or changed for drawing.
  PaintedAtlases();
  FScale = scale;
  GLint src = GL_ONE, dst = GL_ZERO;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  GLint polygonMode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  const bool lighting = glIsEnabled(GL_LIGHTING);
  const bool colorMaterial = glIsEnabled(GL_COLOR_MATERIAL);
  const bool textured = glIsEnabled(GL_TEXTURE_2D);
  const bool blend = glIsEnabled(GL_BLEND);
  // In line or point mode the cells would appear as outlines or corners instead of glyphs.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // Generated coordinates would override the ones stored in the quads and show the wrong part of
  // the atlas.
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glDisable(GL_TEXTURE_GEN_R);

  glPushAttrib(0x0B71);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_BLEND);
  GLint vp[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, vp);
  PushWindowPixelMatrices(vp);

  // The current colour tints the atlas: white leaves the painted colour as it is, the transparent
  // modes use the font colour, and the lit mode takes its look from material values, with emission
  // added so that text does not depend on lights alone.
  switch (FFontMode) {
    case fmOpaque:
      glDisable(GL_LIGHTING);
      glEnable(GL_COLOR_MATERIAL);
      glColor3fv(GLColorWhite.data());
      break;
    case fmLighting:
      glEnable(GL_LIGHTING);
      glEnable(GL_COLOR_MATERIAL);
      glMaterialfv(GL_FRONT, GL_AMBIENT, FFontColorAmbient.data());
      glMaterialfv(GL_FRONT, GL_DIFFUSE, FFontColor.data());
      glMaterialfv(GL_FRONT, GL_SPECULAR, FFontColorSpecular.data());
      glMaterialf(GL_FRONT, GL_SHININESS, ShininessMid);
      glMaterialfv(GL_FRONT, GL_EMISSION, FFontColor.data());
      break;
    case fmTransparent:
    case fmTransparentBackground:
      glDisable(GL_LIGHTING);
      glEnable(GL_COLOR_MATERIAL);
      glColor3fv(FFontColor.data());
      break;
  }
  // The shift comes before the scaling, so it stays in pixels. With a viewport at 0, Y = 100 and
  // font size 18, the quads start at y = 64. The sum is done in float, so a small Y goes negative
  // instead of wrapping round as an unsigned number.
  glTranslatef(static_cast<float>(vp[0]) + static_cast<float>(RelativeViewPortX),
               static_cast<float>(vp[1]) + static_cast<float>(RelativeViewPortY) - 2.0f * static_cast<float>(FFontSize),
               0);
  glPushAttrib(GL_LIST_BIT);
  // glScalef also scales normals; normalizing keeps lit text equally bright at any scale.
  glEnable(GL_NORMALIZE);
  glScalef(scale, scale, scale);
  Draw2DCharacters(text);
  glPopAttrib();

  // Also discards the translations that the glyph pass left on the matrix.
  PopOrthoMatrices();
  glPopAttrib();
  if (lighting) glEnable(GL_LIGHTING);
  if (colorMaterial)
    glEnable(GL_COLOR_MATERIAL);
  else
    glDisable(GL_COLOR_MATERIAL);
  if (!textured) glDisable(GL_TEXTURE_2D);
  // Depth testing is left on whatever it was before: the overlay is drawn last in a frame.
  glEnable(GL_DEPTH_TEST);
  if (!blend) glDisable(GL_BLEND);
  // The lit mode set emission to the font colour; black, the GL default, keeps later lit objects
  // from glowing.
  glMaterialfv(GL_FRONT, GL_EMISSION, GLColorBlack.data());
  glBlendFunc(static_cast<GLenum>(src), static_cast<GLenum>(dst));
  glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(polygonMode[0]));
}

// Size 18 is scale 1, a 64-pixel cell; size 9 gives 0.5 and 32 pixels.
void TOpglTxtFontManager::Write2DText(uint32_t RelativeViewPortX, uint32_t RelativeViewPortY, const std::string& text) {
  Write2DText(RelativeViewPortX, RelativeViewPortY, static_cast<float>(FFontSize) / 18, text);
}

// ---- properties ----

TColor TOpglTxtFontManager::FontColor() const { return GLColorToColor(FFontColor); }

// The ambient and specular shades are derived from FFontColor, so they follow its assignment.
// Atlases already painted keep their colour until the next RebuildFontTextures; only the drawing
// colour changes at once.
void TOpglTxtFontManager::SetFontColor(TColor aValue) {
  FFontColor = ColorToGLColor(aValue);
  FontColorShades(FFontColor, FFontColorAmbient, FFontColorSpecular);
}

// ---- module ----

void OpglTxtFontManageStartup() { OpglTxtFontManager = TOpglTxtFontManager::Create(); }

// Does nothing when startup never ran, as the pointer is then still null.
void OpglTxtFontManageShutdown() {
  if (OpglTxtFontManager) OpglTxtFontManager->Free();
}
