#pragma once
// The texture service: turns raster images (files, bitmaps, the frame buffer) into GL 2D textures and
// keeps the process-wide list of the textures it made. Materials name their textures by GL texture
// name; a file used by several materials is loaded once (the list is searched by file name first).
//
// Images go to GL in their raw buffer's byte order: itRGB24 buffers as RGB, itRGBA32 buffers (a 32-bit
// bitmap's blue, green, red, alpha) as BGRA into an RGBA texture, so alpha pictures keep their alpha.
// Every operation that touches GL needs a current context; without one it fails (false, or nothing).
// GL names are unique only within a share group: lookups see the current group's textures, and when a
// group's last context goes its entries leave the list (a caller's record is left empty).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/List.h"
#include "scene/OpglTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TBitmap;
struct TImageRaw;

struct TGLTexture {
  std::string ImageFn;  // the file name as given; "TBitmap" for bitmaps; "RenderCanvas" for captures
  int32_t TxtWidth = 0;
  int32_t TxtHeight = 0;
  std::string TxtName;   // file name without folder and extension, "TBitmap%d", "Capture%d" or the caller's
  uint32_t hTxtObj = 0;  // GL texture name; 0 = none
};
using pGLTexture = TGLTexture*;

// Makes texture unit GL_TEXTURE0 + aUnit active when the driver offers multitexture
// (GLEntryPoints().HasMultitexture()); false (and nothing done) when it does not.
bool SelectTextureUnit(uint32_t aUnit);

class TOpglTextureManager;
extern TOpglTextureManager* OpglTextureManager;

class TOpglTextureManager : public TService<TOpglTextureManager, &OpglTextureManager> {
  RV_SERVICE(TOpglTextureManager, OpglTextureManager)

 public:
  static constexpr const char* UnitName = "OpglTextureManage";

  // Texture from an image file (power-of-two sides, mipmaps), listed. A listed texture of the same file
  // name (ASCII letters without regard to case, names compared verbatim) is reused without reading the
  // file. False, hTexture 0 and nothing listed for a missing or unreadable file or no GL name.
  bool Add(const std::string& Fn, uint32_t& hTexture);
  // Texture from a bitmap, listed as "TBitmap%d". The caller's bitmap is brought to power-of-two sides
  // in place (and to 24 bits unless it has 24 or 32).
  bool Add(TBitmap* aBmp, uint32_t& hTexture);
  // aCount such textures of one bitmap, each listed as Add makes it, the bitmap converted once; a texture
  // that could not be made has handle 0. True when all were made.
  bool Add(TBitmap* aBmp, uint32_t* aHandles, size_t aCount);
  // Texture from an image file into the caller's record, which itself is listed (the service never
  // frees it; it must stay where it is while listed). On reuse only hTxtObj is set.
  bool Add(const std::string& Fn, TGLTexture& glTexture);
  // Lists a copy of a finished record; no GL call; always true.
  bool Add(const TGLTexture& texture, uint32_t& hTexture);
  // Texture from a bitmap into the caller's record, not listed.
  bool TBitmapToTGLTexture(TBitmap* aBmp, const std::string& aTxtName, TGLTexture& texture);
  // Reads the texture's level 0 back: a texture with alpha gives a 32-bit bitmap (blue, green, red,
  // alpha), any other a 24-bit one; upright, of the texture's size.
  bool TGLTextureToTBitmap(const TGLTexture& texture, TBitmap* aBmp);
  // The frame buffer rectangle (origin bottom left) into a 24-bit bitmap, upright. False for a side
  // below 1 (the bitmap untouched).
  bool CaptureToTBitmap(int32_t left, int32_t bottom, int32_t width, int32_t height, TBitmap* aBmp);
  // The rectangle at (left, top) of the source picture copied into a 24-bit bitmap of width x height
  // (parts outside the source stay black). No GL call.
  bool CaptureToTBitmap(const TBitmap* srcdc, int32_t left, int32_t top, int32_t width, int32_t height, TBitmap* aBmp);
  // The frame buffer rectangle copied into a new texture in the caller's record ("Capture%d" with
  // Count - 1), not listed; a texture the record held before is not deleted.
  bool CaptureToTGLTexture(int32_t left, int32_t bottom, int32_t width, int32_t height, TGLTexture& texture);
  // Writes entry Index's image to a picture file whose extension picks the format. False with the
  // reason in SaveError (WritePictureFile's words for a picture not written).
  bool SaveToFile(int32_t Index, const std::string& fn);
  const std::string& SaveError() const { return FSaveError; }
  // The file operation and error code behind SaveError, when the system refused the file.
  const TFileFailure& SaveFileFailure() const { return FSaveFileFailure; }

  int32_t IndexOf(uint32_t hTexture) const;
  // nullptr when the list is empty or Index >= Count; a negative Index raises ERangeError.
  pGLTexture GetTexture(int32_t Index) const;
  pGLTexture Textures(int32_t Index) const { return GetTexture(Index); }
  // Deletes the entry's GL texture (while a context is current), frees the record when the service owns
  // it, and takes the entry out of the list. Nothing for an index past the end.
  void Delete(int32_t Index);
  // Deletes the record's GL texture and clears the record; does not look at the list.
  void Delete(TGLTexture& texture);
  void Clear();
  bool IsEmpty(const TGLTexture& Texture) const { return Texture.hTxtObj == 0; }
  bool IsEmpty(const TList* list) const { return list == nullptr || list->Count() == 0; }

  // Sets SupportMultiTexture to whether the driver offers multitexture (GLEntryPoints().HasMultitexture())
  // and returns it.
  bool LoadMultiTextureFunctions();
  // Make unit GL_TEXTURE0 + UnitID active (when the driver can switch units) and switch GL_TEXTURE_2D
  // on or off there.
  void EnableTextureUnit(uint8_t UnitID);
  void DisableTextureUnit(uint8_t UnitID);

  int32_t Count() const { return FTextures == nullptr ? 0 : FTextures->Count(); }
  int32_t MaxTextureUnit() const;
  bool SupportMultiTexture() const { return FSupportMultiTexture; }
  int32_t TextureEnvironmentMode() const;
  void SetTextureEnvironmentMode(int32_t aMode);
  TGLColor TextureEnvironmentCOLOR() const;
  void SetTextureEnvironmentCOLOR(const TGLColor& aColor);

 private:
  TOpglTextureManager() = default;
  ~TOpglTextureManager() = default;

  void CreateObjects();
  void InitialDefaults();
  void ReleaseObjects();

  bool GLReady() const;
  // Lists a record; aOwned records are freed by the service.
  void ListTexture(pGLTexture aTexture, bool aOwned);
  void UnlistTexture(pGLTexture aTexture);
  // The listed record for the file name, or nullptr.
  pGLTexture FindFile(const std::string& Fn) const;
  // Clears aTexture, names it and uploads the buffer into it; false (hTxtObj 0) when GL made no texture.
  bool UploadInto(const TImageRaw& aDib, const std::string& aImageFn, const std::string& aTxtName,
                  TGLTexture& aTexture) const;
  // Converts the bitmap (power-of-two sides, in place) and uploads it; a bitmap that gives no pixels
  // leaves aTexture as it was.
  bool LoadBitmapInto(TBitmap* aBmp, const std::string& aTxtName, TGLTexture& aTexture) const;

  std::string FSaveError;
  TFileFailure FSaveFileFailure;
  int32_t FMagFilter = 0;
  int32_t FMinFilter = 0;
  int32_t FWrapMode = 0;
  int32_t FWrapType = 0;
  // Whether the entry's texture lives in the current context's share group (true when either is unknown).
  bool InCurrentGroup(int32_t aIndex) const;
  // Drops the entries of a share group whose last context was destroyed.
  void ForgetGroup(const void* aGroup);

  struct TListed {
    bool Owned;         // the service frees the record
    const void* Group;  // the share group the texture was made in; nullptr: made without a context
  };
  TList* FTextures = nullptr;
  std::vector<TListed> FListed;  // in step with FTextures
  int32_t FGroupListener = 0;
  bool FSupportMultiTexture = false;
};

void OpglTextureManageStartup();
void OpglTextureManageShutdown();
