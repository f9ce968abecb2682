/*
 * Makes GL textures from bitmaps, picture files and frame-buffer areas, lists their records, and
 * reads textures back into bitmaps or files. Bitmaps and files first become a raw buffer, which
 * UploadInto and UploadDib send to GL with mipmaps. FTextures holds the record pointers, and
 * FListed holds at the same index whether the manager owns the record and which share group its
 * name belongs to, so both must change together. Lookups by file or name skip entries of other
 * share groups, and ForgetGroup drops a group's entries when that group ends.
 */
#include "scene/OpglTextureManage.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <memory>

#include "platform/Bitmap.h"
#include "platform/EglContext.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglEntryPoints.h"
#include "scene/OpglManage.h"
#include "scene/OpglPixelStore.h"

TOpglTextureManager* OpglTextureManager = nullptr;

namespace {

// Frees a raw buffer on every way out.
class TDibHolder {
 public:
  // A null pData means there is nothing to free; the loaders fill Dib in place.
  TDibHolder() : Dib{itRGB24, 0, 0, nullptr, 0} {}
  ~TDibHolder() {
    if (Dib.pData != nullptr) RastManager->FreeDIB(Dib);
  }
  // A copy would hold the same buffer and free it a second time.
  TDibHolder(const TDibHolder&) = delete;
  TDibHolder& operator=(const TDibHolder&) = delete;
  TImageRaw Dib;
};

// Reads level 0 of the texture bound in the active unit, so the caller binds first. The result is
// 0 when GL writes no answer.
GLint LevelParameter(GLenum aName) {
  GLint v = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, aName, &v);
  return v;
}

bool PositiveArea(int32_t aWidth, int32_t aHeight) {
  // Widened before multiplying: 65536 x 65536 is 4294967296, which does not fit 32 bits and could
  // slip past the limit.
  return aWidth > 0 && aHeight > 0 && int64_t(aWidth) * aHeight <= TBitmap::MaxPixels;
}

}  // namespace

// Without multitexturing the active unit stays as it is, and callers that ignore the result then
// work on that unit.
bool SelectTextureUnit(uint32_t aUnit) {
  const TGLEntryPoints& gl = GLEntryPoints();
  if (!gl.HasMultitexture()) return false;
  gl.ActiveTexture(GL_TEXTURE0 + aUnit);
  return true;
}

// ---- construction ----

void TOpglTextureManager::CreateObjects() {
  FTextures = new TList();
  // The callback is a captureless lambda that gets this object as plain data, so it has to be
  // removed before the object goes. ReleaseObjects does that first.
  FGroupListener = EglAddShareGroupListener(
      [](void* aData, TEglShareGroup aGroup) { static_cast<TOpglTextureManager*>(aData)->ForgetGroup(aGroup); }, this);
}

void TOpglTextureManager::InitialDefaults() {
  FMagFilter = GL_LINEAR;
  // This filter needs a full mipmap chain, which UploadDib builds; a capture has none and sets its
  // own filters.
  FMinFilter = GL_LINEAR_MIPMAP_NEAREST;
  // FWrapMode is the parameter to set and FWrapType its value. Only the S axis is set this way; T
  // keeps GL's own default, which is also GL_REPEAT.
  FWrapMode = GL_TEXTURE_WRAP_S;
  FWrapType = GL_REPEAT;
  FSupportMultiTexture = false;
}

void TOpglTextureManager::ReleaseObjects() {
  EglRemoveShareGroupListener(FGroupListener);
  FGroupListener = 0;
  if (FTextures == nullptr) return;
  // Without a usable context the GL names cannot be deleted, but the owned records are still
  // freed.
  const bool gl = GLReady();
  for (int32_t i = 0; i < FTextures->Count(); ++i) {
    if (!FListed[i].Owned) continue;  // the caller's record: its owner releases it
    auto* t = static_cast<pGLTexture>(FTextures->Get(i));
    if (gl && InCurrentGroup(i) && t->hTxtObj != 0) glDeleteTextures(1, &t->hTxtObj);
    delete t;
  }
  delete FTextures;
  FTextures = nullptr;
  FListed.clear();
}

bool TOpglTextureManager::GLReady() const {
  // The null check comes first because the next test dereferences OpglManager.
  return OpglManager != nullptr && OpglManager->RenderContextActivated() && EglCurrentContext() != nullptr;
}

// ---- the list ----

void TOpglTextureManager::ListTexture(pGLTexture aTexture, bool aOwned) {
  // A caller's record reloaded in place (the sky box does so) stays one entry.
  if (FTextures->IndexOf(aTexture) >= 0) return;
  FTextures->Add(aTexture);
  // The group is that of the context current now, so a record must be listed while the context
  // that made its texture, or one sharing with it, is current. Later lookups and deletions rely on
  // it.
  FListed.push_back({aOwned, EglShareGroupOf(EglCurrentContext())});
}

bool TOpglTextureManager::InCurrentGroup(int32_t aIndex) const {
  const TEglShareGroup group = FListed[aIndex].Group;
  // A record listed without a context, or a lookup without one, cannot tell: it matches.
  if (group == nullptr) return true;
  const TEglShareGroup current = EglShareGroupOf(EglCurrentContext());
  // Contexts of one share group see the same texture names, so any context of the group will do.
  return current == nullptr || current == group;
}

void TOpglTextureManager::ForgetGroup(TEglShareGroup aGroup) {
  // The group's textures went with its last context: their names mean nothing now (or, soon, another
  // texture), so the entries go without a GL call and a caller's record is left empty.
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (FListed[i].Group != aGroup) continue;
    auto* t = static_cast<pGLTexture>(FTextures->Get(i));
    // Read before the erase, after which index i describes another entry or none.
    const bool owned = FListed[i].Owned;
    // Walking down from the end, a removal shifts only entries already visited: taking B out of A,
    // B, C moves C to index 1, and the walk goes on at 0.
    FTextures->Delete(i);
    FListed.erase(FListed.begin() + i);
    if (owned) {
      delete t;
    } else {
      t->hTxtObj = 0;
    }
  }
}

// Takes the record off the list without deleting its GL texture. An owned record is freed here, so
// the pointer is dead afterwards; a record not listed is ignored.
void TOpglTextureManager::UnlistTexture(pGLTexture aTexture) {
  const int32_t idx = FTextures->IndexOf(aTexture);
  if (idx < 0) return;
  const bool owned = FListed[idx].Owned;
  FTextures->Delete(idx);
  FListed.erase(FListed.begin() + idx);
  if (owned) delete aTexture;
}

pGLTexture TOpglTextureManager::FindFile(const std::string& Fn) const {
  for (int32_t i = 0; i < Count(); ++i) {
    auto* t = static_cast<pGLTexture>(FTextures->Get(i));
    // A file loaded only in another share group does not match, so it is loaded again for the
    // current one.
    if (SameText(t->ImageFn, Fn) && InCurrentGroup(i)) return t;
  }
  return nullptr;
}

// The name alone is not enough, since separate share groups number their textures independently
// and both may have a texture 5. A search for 0 finds the first matching record without a texture.
int32_t TOpglTextureManager::IndexOf(uint32_t hTexture) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (static_cast<pGLTexture>(FTextures->Get(i))->hTxtObj == hTexture && InCurrentGroup(i)) return i;
  return -1;
}

pGLTexture TOpglTextureManager::GetTexture(int32_t Index) const {
  // A negative index raises, while one past the end just gives null.
  if (Index < 0) throw ERangeError();
  if (Index >= Count()) return nullptr;
  return static_cast<pGLTexture>(FTextures->Get(Index));
}

void TOpglTextureManager::Delete(int32_t Index) {
  if (Index < 0) throw ERangeError();
  if (Index >= Count()) return;
  auto* t = static_cast<pGLTexture>(FTextures->Get(Index));
  // Another group's name would delete some other texture of the current one.
  if (GLReady() && InCurrentGroup(Index) && t->hTxtObj != 0) glDeleteTextures(1, &t->hTxtObj);
  const bool owned = FListed[Index].Owned;
  FTextures->Delete(Index);
  FListed.erase(FListed.begin() + Index);
  // A caller's record only leaves the list and keeps its fields; the overload taking a record is
  // the one that clears it.
  if (owned) delete t;
}

// Works on the record alone: if it is listed, its entry stays, now with name 0, until it is
// deleted by index. The record is cleared even when no context is ready.
void TOpglTextureManager::Delete(TGLTexture& texture) {
  if (GLReady() && texture.hTxtObj != 0) glDeleteTextures(1, &texture.hTxtObj);
  texture = TGLTexture{};
}

void TOpglTextureManager::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

// ---- upload ----

namespace {

// Uploads the buffer as a new texture with mipmaps, in the buffer's byte order (itRGBA32 buffers come
// from 32-bit bitmaps: blue, green, red, alpha). Returns the GL name, 0 when GL gave none or refused
// the image (nothing is left behind then). The texture stays bound.
GLuint UploadDib(const TImageRaw& aDib, GLint aMagFilter, GLint aMinFilter, GLenum aWrapMode, GLint aWrapType) {
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return 0;
  const bool rgba = aDib.ImgTp == itRGBA32;
  const GLenum format = rgba ? GL_BGRA : GL_RGB;
  const GLint internal = rgba ? GL_RGBA : GL_RGB;
  TPixelStoreScope store;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, aMagFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, aMinFilter);
  glTexParameteri(GL_TEXTURE_2D, aWrapMode, aWrapType);
  // The mipmap build loads level 0 as well: the picture goes to GL once.
  const int rc = gluBuild2DMipmaps(GL_TEXTURE_2D, internal, aDib.ImgW, aDib.ImgH, format, GL_UNSIGNED_BYTE, aDib.pData);
  // GLU returns 0 on success but may scale a picture to power-of-two sides. A 300 x 200 picture
  // stored as 256 x 256 therefore counts as refused, as the record would give the wrong size.
  if (rc != 0 || LevelParameter(GL_TEXTURE_WIDTH) != aDib.ImgW || LevelParameter(GL_TEXTURE_HEIGHT) != aDib.ImgH) {
    // Deleting the bound texture also sets the binding back to 0.
    glDeleteTextures(1, &name);
    return 0;
  }
  return name;
}

}  // namespace

bool TOpglTextureManager::UploadInto(const TImageRaw& aDib, const std::string& aImageFn, const std::string& aTxtName,
                                     TGLTexture& aTexture) const {
  // The whole record is overwritten before the upload. A GL name already in it is forgotten, not
  // deleted, so the caller releases it beforehand; after a refused upload the record describes the
  // picture with name 0.
  aTexture = TGLTexture{};
  aTexture.ImageFn = aImageFn;
  aTexture.TxtWidth = aDib.ImgW;
  aTexture.TxtHeight = aDib.ImgH;
  aTexture.TxtName = aTxtName;
  aTexture.hTxtObj = UploadDib(aDib, FMagFilter, FMinFilter, static_cast<GLenum>(FWrapMode), FWrapType);
  return aTexture.hTxtObj != 0;
}

bool TOpglTextureManager::LoadBitmapInto(TBitmap* aBmp, const std::string& aTxtName, TGLTexture& aTexture) const {
  TDibHolder h;
  // A failed conversion returns before the record is touched.
  if (!RastManager->TBitmapToDIB(aBmp, h.Dib, true) || RastQueryer->IsEmpty(h.Dib)) return false;
  return UploadInto(h.Dib, "TBitmap", aTxtName, aTexture);
}

bool TOpglTextureManager::Add(TBitmap* aBmp, uint32_t& hTexture) {
  hTexture = 0;
  if (!GLReady() || RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  auto* t = new TGLTexture();
  // Listed before the upload, so each failure below must unlist it, which also frees it.
  ListTexture(t, true);
  try {
    // The record is already counted, so the number is its own index: with three entries before it,
    // it becomes TBitmap3.
    if (!LoadBitmapInto(aBmp, Format("TBitmap%d", {Count() - 1}), *t)) {
      UnlistTexture(t);
      return false;
    }
  } catch (const std::exception&) {
    UnlistTexture(t);
    return false;
  }
  hTexture = t->hTxtObj;
  return true;
}

bool TOpglTextureManager::Add(TBitmap* aBmp, uint32_t* aHandles, size_t aCount) {
  // Cleared first, so that an early return or a failed copy leaves 0 in its slot.
  for (size_t i = 0; i < aCount; ++i) aHandles[i] = 0;
  if (!GLReady() || RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  // One conversion serves every copy: Add would make the same picture each time.
  TDibHolder h;
  try {
    if (!RastManager->TBitmapToDIB(aBmp, h.Dib, true) || RastQueryer->IsEmpty(h.Dib)) return false;
  } catch (const std::exception&) {
    return false;
  }
  bool all = true;
  for (size_t i = 0; i < aCount; ++i) {
    auto* t = new TGLTexture();
    ListTexture(t, true);
    try {
      if (UploadInto(h.Dib, "TBitmap", Format("TBitmap%d", {Count() - 1}), *t)) {
        aHandles[i] = t->hTxtObj;
        continue;
      }
    } catch (const std::exception&) {
    }
    // Reached when the upload was refused or threw. The remaining copies are still tried, so a
    // false result can come with some valid handles.
    UnlistTexture(t);
    all = false;
  }
  return all;
}

// Fills the caller's record without listing it, so releasing the texture is up to the caller.
bool TOpglTextureManager::TBitmapToTGLTexture(TBitmap* aBmp, const std::string& aTxtName, TGLTexture& texture) {
  if (!GLReady() || RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  try {
    return LoadBitmapInto(aBmp, aTxtName, texture);
  } catch (const std::exception&) {
    return false;
  }
}

bool TOpglTextureManager::Add(const TGLTexture& texture, uint32_t& hTexture) {
  // The list gets its own copy of the record but the same GL name. Deleting the entry deletes that
  // texture, so the caller must not delete it as well.
  auto* t = new TGLTexture(texture);
  ListTexture(t, true);
  hTexture = t->hTxtObj;
  return true;
}

// ---- image files ----

bool TOpglTextureManager::Add(const std::string& Fn, uint32_t& hTexture) {
  hTexture = 0;
  if (!GLReady()) return false;
  if (const pGLTexture listed = FindFile(Fn)) {
    // Both callers now share one texture and one entry; deleting the entry ends it for both.
    hTexture = listed->hTxtObj;
    return true;
  }
  // Held outside the list until the upload succeeds, so a failure has nothing to unlist.
  auto t = std::make_unique<TGLTexture>();
  try {
    TDibHolder h;
    if (!RastFileManager->LoadRasterFile(Fn, h.Dib, true) || RastQueryer->IsEmpty(h.Dib)) return false;
    if (!UploadInto(h.Dib, Fn, ChangeFileExt(ExtractFileName(Fn), ""), *t)) return false;
  } catch (const std::exception&) {
    if (t->hTxtObj != 0) glDeleteTextures(1, &t->hTxtObj);
    return false;
  }
  hTexture = t->hTxtObj;
  // From here on the list owns the record.
  ListTexture(t.release(), true);
  return true;
}

bool TOpglTextureManager::Add(const std::string& Fn, TGLTexture& glTexture) {
  if (!GLReady()) return false;
  if (const pGLTexture listed = FindFile(Fn)) {
    // Only the name is copied: the other fields stay, and this record is not added to the list.
    // The texture still belongs to the listed record.
    glTexture.hTxtObj = listed->hTxtObj;
    return true;
  }
  TDibHolder h;
  try {
    // A missing or unreadable file changes neither the record nor the list.
    if (!RastFileManager->LoadRasterFile(Fn, h.Dib, true) || RastQueryer->IsEmpty(h.Dib)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // From here on the record is changed, unlike in the loading step above.
  bool made = false;
  try {
    made = UploadInto(h.Dib, Fn, ChangeFileExt(ExtractFileName(Fn), ""), glTexture);
  } catch (const std::exception&) {
    if (glTexture.hTxtObj != 0) glDeleteTextures(1, &glTexture.hTxtObj);
    glTexture.hTxtObj = 0;
  }
  if (!made) {
    // A record reloaded in place was listed before; without a texture it leaves the list.
    const int32_t idx = FTextures->IndexOf(&glTexture);
    // Only an entry the caller owns is taken off; unlisting an owned one would free the very
    // record glTexture refers to.
    if (idx >= 0 && !FListed[idx].Owned) UnlistTexture(&glTexture);
    return false;
  }
  // The list keeps a pointer to the caller's record, which must stay at its address until the
  // entry is gone.
  ListTexture(&glTexture, false);
  return true;
}

bool TOpglTextureManager::SaveToFile(int32_t Index, const std::string& fn) {
  // Both are reset, so that they describe this call and not an earlier one.
  FSaveError.clear();
  FSaveFileFailure = {};
  if (!GLReady() || Index < 0 || Index >= Count() || !InCurrentGroup(Index)) {
    FSaveError = "the texture is not in the current GL context";
    return false;
  }
  try {
    TBitmap bmp;
    if (!TGLTextureToTBitmap(*GetTexture(Index), &bmp)) {
      FSaveError = "its pixels could not be read back";
      return false;
    }
    TPictureSaveFailure failure;
    const bool written = WritePictureFile(fn, &bmp, failure);
    FSaveError = failure.Text;
    FSaveFileFailure = failure.File;
    return written;
  } catch (const std::exception& e) {
    FSaveError = ErrorReason(e);  // no memory for the picture
  }
  return false;
}

// ---- read-back and capture ----

bool TOpglTextureManager::TGLTextureToTBitmap(const TGLTexture& texture, TBitmap* aBmp) {
  if (!GLReady() || texture.hTxtObj == 0 || aBmp == nullptr) return false;
  try {
    // The size queries and the read-back work on the bound texture, which stays bound afterwards.
    glBindTexture(GL_TEXTURE_2D, texture.hTxtObj);
    // The buffer is sized from what GL holds, never from the record alone.
    const int32_t w = LevelParameter(GL_TEXTURE_WIDTH), h = LevelParameter(GL_TEXTURE_HEIGHT);
    if (!PositiveArea(w, h)) return false;
    TPixelStoreScope store;
    if (LevelParameter(GL_TEXTURE_ALPHA_SIZE) > 0) {
      // A 32-bit bitmap is one bottom-up block of 4-byte pixels: GL writes straight into it.
      aBmp->FreeImage();
      aBmp->SetPixelFormat(pf32bit);
      aBmp->SetSize(w, h);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, aBmp->Bits());
      return true;
    }
    TDibHolder d;
    // Without alpha the pixels go through a raw RGB buffer, which DIBToTBitmap then turns into the
    // bitmap.
    RastManager->CreateDIB(d.Dib, w, h, itRGB24);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, d.Dib.pData);
    return RastManager->DIBToTBitmap(d.Dib, aBmp);
  } catch (const std::exception&) {
    return false;
  }
}

bool TOpglTextureManager::CaptureToTBitmap(int32_t left, int32_t bottom, int32_t width, int32_t height, TBitmap* aBmp) {
  if (!GLReady() || !PositiveArea(width, height) || aBmp == nullptr) return false;
  try {
    aBmp->FreeImage();
    aBmp->SetPixelFormat(pf24bit);
    aBmp->SetSize(width, height);
    // The bitmap's rows are bottom-up, blue-green-red and padded to 4 bytes: GL's pack layout exactly.
    TPixelStoreScope store;
    // The position counts from the lower-left corner of the read buffer.
    glReadPixels(left, bottom, width, height, GL_BGR, GL_UNSIGNED_BYTE, aBmp->Bits());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TOpglTextureManager::CaptureToTBitmap(const TBitmap* srcdc, int32_t left, int32_t top, int32_t width,
                                           int32_t height, TBitmap* aBmp) {
  if (!PositiveArea(width, height) || aBmp == nullptr || srcdc == nullptr) return false;
  try {
    aBmp->FreeImage();
    aBmp->SetPixelFormat(pf24bit);
    aBmp->SetSize(width, height);
    // Drawing the source shifted puts its pixel (left, top) at the origin: with left 10 and top
    // 20, source pixel (15, 25) lands on (5, 5). No GL context is needed here.
    aBmp->Canvas().Draw(-left, -top, srcdc);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TOpglTextureManager::CaptureToTGLTexture(int32_t left, int32_t bottom, int32_t width, int32_t height,
                                              TGLTexture& texture) {
  if (width < 1 || height < 1 || !GLReady()) return false;
  texture.ImageFn = "RenderCanvas";
  texture.TxtWidth = width;
  texture.TxtHeight = height;
  // The capture is not listed, so the number is the last list index and two captures in a row can
  // get the same name.
  texture.TxtName = Format("Capture%d", {Count() - 1});
  // Set before the GL work, so a failure below leaves the record without a texture.
  texture.hTxtObj = 0;
  glEnable(GL_TEXTURE_2D);
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return false;
  glBindTexture(GL_TEXTURE_2D, name);
  // The capture has no mipmaps: both filters linear.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, static_cast<GLenum>(FWrapMode), FWrapType);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, left, bottom, width, height, 0);
  // The copy returns no result; a refused one shows in a level 0 that lacks the requested size.
  if (LevelParameter(GL_TEXTURE_WIDTH) != width || LevelParameter(GL_TEXTURE_HEIGHT) != height) {
    glDeleteTextures(1, &name);
    return false;
  }
  texture.hTxtObj = name;
  return true;
}

// ---- texture units and environment ----

bool TOpglTextureManager::LoadMultiTextureFunctions() {
  // The stored flag is only a report: SelectTextureUnit asks the entry points itself.
  FSupportMultiTexture = GLEntryPoints().HasMultitexture();
  return FSupportMultiTexture;
}

// The unit stays active, so later texture calls act on it. To end on unit 0, handle unit 1 first.
void TOpglTextureManager::EnableTextureUnit(uint8_t UnitID) {
  SelectTextureUnit(UnitID);
  glEnable(GL_TEXTURE_2D);
}

void TOpglTextureManager::DisableTextureUnit(uint8_t UnitID) {
  SelectTextureUnit(UnitID);
  glDisable(GL_TEXTURE_2D);
}

int32_t TOpglTextureManager::MaxTextureUnit() const {
  GLint v = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &v);
  return v;
}

// The environment belongs to the active texture unit, so select the unit before reading or setting
// it.
int32_t TOpglTextureManager::TextureEnvironmentMode() const {
  GLint v = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
  return v;
}

void TOpglTextureManager::SetTextureEnvironmentMode(int32_t aMode) {
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, aMode);
}

TGLColor TOpglTextureManager::TextureEnvironmentCOLOR() const {
  TGLColor c{{0, 0, 0, 0}};
  glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c.data());
  return c;
}

void TOpglTextureManager::SetTextureEnvironmentCOLOR(const TGLColor& aColor) {
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, aColor.data());
}

void OpglTextureManageStartup() { OpglTextureManager = TOpglTextureManager::Create(); }

void OpglTextureManageShutdown() {
  if (OpglTextureManager != nullptr) OpglTextureManager->Free();
}
