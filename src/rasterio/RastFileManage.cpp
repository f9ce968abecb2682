// The raster file front end: dispatch by extension, the picture registry path and the savers.
#include "rasterio/RastFileManage.h"

#include <memory>
#include <new>

#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "raster/RastManage.h"
#include "utility/CrsFileManage.h"
#include "utility/MscMessageDefine.h"

TRastFileManager* RastFileManager = nullptr;

void RastFileManageStartup() { RastFileManager = TRastFileManager::Create(); }
void RastFileManageShutdown() { RastFileManager->Free(); }

namespace {

// Loaders and savers that ignore the progress time pointers pass nil for both.
std::string Caption(const std::string& aVerb, const std::string& aNoun) { return aVerb + " " + aNoun + "..."; }

}  // namespace

// ---- the format table ----

struct TRastFileManager::TFileFormat {
  const char* Extension;  // lower case, with the dot
  // The open dialogs' name for a format read by Load; "" when they do not offer it (its loader reads
  // nothing); nullptr when the picture registry names it.
  const char* Description;
  bool (TRastFileManager::*Load)(const std::string&, TBitmap*, bool, bool);  // nullptr: the picture registry reads it
  bool (TRastFileManager::*Save)(const std::string&, TBitmap*);              // nullptr: not written
  const char* SaveCaption;  // the picture save dialog's entry; nullptr when it does not offer the format
};

std::span<const TRastFileManager::TFileFormat> TRastFileManager::FileFormats() {
  using T = TRastFileManager;
  // The save dialog lists its rows in this order, and the open dialogs the described rows after the
  // registry's formats; the remembered filter index relies on the first order.
  static constexpr TFileFormat kFormats[] = {
      {".bmp", nullptr, nullptr, &T::SaveBmp, "Windows Bitmap(*.bmp)"},
      {".jpg", nullptr, nullptr, &T::SaveJpg, "JPEG(*.jpg)"},
      {".jpeg", nullptr, nullptr, &T::SaveJpg, nullptr},  // a JPEG by its other name, as typed
      {".gif", nullptr, nullptr, &T::SaveGif, "GIF(*.gif)"},
      {".png", nullptr, &T::LoadPngFile, &T::SavePng, "PNG(*.png)"},
      {".rle", "Run-length text pictures", &T::LoadRleFile, nullptr, nullptr},
      {".rleb", "", &T::LoadRleFile_RLEB, nullptr, nullptr},
      {".rlex", "Run-length pictures", &T::LoadRleFile_RLEX, nullptr, nullptr},
      // Read only: SaveMviFile writes nothing.
      {".mvi", "MVI run-length pictures", &T::LoadMviFile, nullptr, nullptr},
  };
  return kFormats;
}

const TRastFileManager::TFileFormat* TRastFileManager::FileFormatOf(const std::string& aExt) {
  for (const TFileFormat& f : FileFormats())
    if (SameText(aExt, f.Extension)) return &f;
  return nullptr;
}

std::vector<TRastFileManager::TReadableFormat> TRastFileManager::ReadableFormats() const {
  std::vector<TReadableFormat> out;
  // A format the table names itself is listed from the table, after the registry's.
  for (const TPicture::TFileFormatInfo& f : TPicture::FileFormats()) {
    const TFileFormat* own = FileFormatOf(f.Extension);
    if (own == nullptr || own->Description == nullptr) out.push_back({f.Extension, f.Description});
  }
  for (const TFileFormat& f : FileFormats())
    if (f.Load != nullptr && f.Description != nullptr && *f.Description != '\0')
      out.push_back({f.Extension, f.Description});
  return out;
}

bool TRastFileManager::Writes(const std::string& aExt) const {
  const TFileFormat* format = FileFormatOf(aExt);
  return format != nullptr && format->Save != nullptr;
}

std::vector<TRastFileManager::TSaveDialogFormat> TRastFileManager::SaveDialogFormats() const {
  std::vector<TSaveDialogFormat> out;
  for (const TFileFormat& f : FileFormats())
    if (f.Save != nullptr && f.SaveCaption != nullptr) out.push_back({f.Extension, f.SaveCaption});
  return out;
}

void TRastFileManager::Progress(const std::string& aCaption, uint8_t aPercent) {
  if (FOnRunningProgress) FOnRunningProgress(aCaption, aPercent, nullptr, nullptr);
}

void TRastFileManager::PictureProgress(TGraphic*, TProgressStage, uint8_t PercentDone, bool, const TRect&,
                                       const std::string& Msg) {
  Progress(Msg, PercentDone);
}

TPictureProgressEvent TRastFileManager::ProgressHandler() {
  return [this](TGraphic* s, TProgressStage st, uint8_t p, bool r, const TRect& rc, const std::string& m) {
    PictureProgress(s, st, p, r, rc, m);
  };
}

// ---- Loading ----

bool TRastFileManager::LoadRasterFile(const std::string& fn, TBitmap* aBmp, bool aFreeBmpDataFirst) {
  FLastError.clear();
  if (!aBmp || !CrsFileManager->CrsFileExists(fn)) return false;
  if (aFreeBmpDataFirst) {
    aBmp->FreeImage();
    aBmp->SetWidth(0);
    aBmp->SetHeight(0);
  }
  const TFileFormat* own = FileFormatOf(ExtractFileExt(fn));
  if (own != nullptr && own->Load != nullptr) return (this->*own->Load)(fn, aBmp, false, true);

  // Success is tracked, not read off the bitmap's width: a failed load into a bitmap that already
  // had a picture is still a failure. Readers never touch the bitmap when they fail.
  bool ok = false;
  {
    const TBusyCursor busy;
    if (FOnRunningProgress) Progress(Caption(WordVerbs[0], "Image"), 50);
    try {
      TPicture pic;
      pic.OnProgress = ProgressHandler();
      pic.LoadFromFile(fn);
      pic.ReleaseTo(aBmp);
      ok = aBmp->Width() > 0;
    } catch (const std::exception& e) {
      FLastError = ErrorReason(e);
      ok = false;
    }
    if (FOnRunningProgress) ProgressReset();
  }
  return ok;
}

bool TRastFileManager::LoadPngFile(const std::string& fn, TBitmap* aBmp, bool, bool) {
  // The PNG class itself, whatever else is registered for ".png". A damaged file is a false result;
  // the bitmap only takes the picture once it has been read.
  try {
    TPngImage png;
    png.LoadFromFile(fn);
    png.ReleaseTo(aBmp);
    return aBmp->Width() > 0;
  } catch (const std::exception& e) {
    FLastError = ErrorReason(e);
    return false;
  }
}

bool TRastFileManager::LoadRasterFile(const std::string& fn, TImageRaw& dib, bool AutoSizeInPo2) {
  dib = TImageRaw{};
  if (!FileExists(fn)) return false;
  try {
    TBitmap bmp;
    if (!LoadRasterFile(fn, &bmp, true)) return false;
    return RastManager->TBitmapToDIB(&bmp, dib, AutoSizeInPo2);
  } catch (const std::exception&) {
    if (dib.pData) RastManager->FreeDIB(dib);
    dib = TImageRaw{};
    return false;
  }
}

bool TRastFileManager::LoadRasterFile(const std::string& fnImg, const std::string& fnAlpha, TImageRaw& dib,
                                      bool AutoSizeInPo2) {
  dib = TImageRaw{};
  if (!FileExists(fnImg)) return false;
  // Errors are caught here too: a damaged file is a false result, not an exception.
  try {
    TBitmap img, alpha;
    if (!LoadRasterFile(fnImg, &img, true)) return false;
    if (LoadRasterFile(fnAlpha, &alpha, true)) return RastManager->TBitmapToDIB(&img, &alpha, dib, AutoSizeInPo2);
    return RastManager->TBitmapToDIB(&img, dib, AutoSizeInPo2);
  } catch (const std::exception&) {
    if (dib.pData) RastManager->FreeDIB(dib);
    dib = TImageRaw{};
    return false;
  }
}

// ---- Saving ----

void TRastFileManager::EnsureFolder(const std::string& fn) {
  // A bare file name saves into the current folder: there is nothing to create.
  const std::string dir = ExtractFilePath(fn);
  if (!dir.empty() && !CrsFileManager->CrsDirectoryExists(dir)) ForceDirectories(dir);
}

void TRastFileManager::NoteSaveFailure(TPictureSaveFault aFault, const std::string& aExtension,
                                       const std::string& aText) {
  FLastError = aText;
  FLastSaveFailure = TPictureSaveFailure{};
  FLastSaveFailure.Fault = aFault;
  FLastSaveFailure.Extension = aExtension;
  FLastSaveFailure.Text = aText;
}

bool TRastFileManager::SaveRasterFile(const std::string& fn, TBitmap* aBmp) {
  FLastError.clear();
  FLastSaveFailure = TPictureSaveFailure{};
  if (!aBmp) {
    NoteSaveFailure(TPictureSaveFault::NoPicture, "", "there is no picture to write");
    return false;
  }
  const std::string ext = ExtractFileExt(fn);
  const std::string formatName = ext.size() > 1 ? UpperCase(ext.substr(1)) : "";
  const TFileFormat* format = FileFormatOf(ext);
  try {
    EnsureFolder(fn);
    if (format == nullptr || format->Save == nullptr) {
      if (ext.empty() || ext == ".")
        NoteSaveFailure(TPictureSaveFault::NoExtension, "", "its name has no extension to tell the picture format");
      else
        NoteSaveFailure(TPictureSaveFault::NoFormat, formatName,
                        "no picture format is written for the extension " + ext);
      return false;
    }
    if ((this->*format->Save)(fn, aBmp)) return true;
    NoteSaveFailure(TPictureSaveFault::NoWriter, formatName, "the " + formatName + " writer is not available");
    return false;
  } catch (const std::exception& e) {
    // Kept for the caller's message; the error goes on to it as before.
    const TFileFailure file = FileFailureOf(e);
    const auto* tooLarge = dynamic_cast<const EPictureTooLarge*>(&e);
    const bool noMemory = ErrorReason(e) == ErrorReason(std::bad_alloc());
    NoteSaveFailure(file.Op != TFileOp::None ? TPictureSaveFault::File
                    : tooLarge != nullptr    ? TPictureSaveFault::TooLarge
                    : noMemory               ? TPictureSaveFault::NoMemory
                                             : TPictureSaveFault::Other,
                    formatName, ErrorReason(e));
    FLastSaveFailure.File = file;
    if (tooLarge != nullptr) FLastSaveFailure.MaxSide = tooLarge->MaxSide;
    throw;
  }
}

bool WritePictureFile(const std::string& fn, TBitmap* aBmp, TPictureSaveFailure& aFailure) {
  aFailure = TPictureSaveFailure{};
  try {
    if (RastFileManager->SaveRasterFile(fn, aBmp)) return true;
  } catch (const std::exception&) {
    // SaveRasterFile kept the writer's reason.
  }
  aFailure = RastFileManager->LastSaveFailure();
  return false;
}

bool WritePictureFile(const std::string& fn, TBitmap* aBmp, std::string& aReason) {
  TPictureSaveFailure failure;
  const bool written = WritePictureFile(fn, aBmp, failure);
  aReason = failure.Text;
  return written;
}

namespace {

// Reports the progress reset also when the save raises.
struct TResetOnExit {
  TRastFileManager* Owner;
  std::function<void()> Reset;
  ~TResetOnExit() { Reset(); }
};

}  // namespace

bool TRastFileManager::SaveBmp(const std::string& fn, TBitmap* aBmp) {
  if (!aBmp) return false;
  const TResetOnExit reset{this, [this] { ProgressReset(); }};
  aBmp->SaveToFile(fn);
  return true;
}

bool TRastFileManager::SaveJpg(const std::string& fn, TBitmap* aBmp) {
  if (!aBmp) return false;
  const TResetOnExit reset{this, [this] { ProgressReset(); }};
  TJPEGImage jpg;
  jpg.OnProgress = ProgressHandler();
  jpg.SaveBitmapToFile(aBmp, fn);
  return true;
}

bool TRastFileManager::SaveGif(const std::string& fn, TBitmap* aBmp) {
  if (!aBmp) return false;
  const TResetOnExit reset{this, [this] { ProgressReset(); }};
  // The GIF class registers itself for ".gif"; until one does, nothing is written.
  std::unique_ptr<TGraphic> gif = TPicture::CreateGraphicForFile("picture.gif");
  if (!gif || !gif->CanSave()) return false;
  gif->OnProgress = ProgressHandler();
  gif->SaveBitmapToFile(aBmp, fn);
  return true;
}

bool TRastFileManager::SavePng(const std::string& fn, TBitmap* aBmp) {
  if (!aBmp) return false;
  const TResetOnExit reset{this, [this] { ProgressReset(); }};
  TPngImage png;
  png.OnProgress = ProgressHandler();
  if (aBmp->PixelFormat() == pf32bit && aBmp->Width() > 0 && aBmp->Height() > 0) {
    // Colour type 6: the fourth byte of each pixel becomes its alpha (no size limit on the rows).
    const int32_t w = aBmp->Width(), h = aBmp->Height();
    png.CreateBlank(6, 8, w, h);
    png.CreateAlpha();
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* s = aBmp->ScanLine(y);
      uint8_t* d = png.Scanline(y);
      uint8_t* a = png.AlphaScanline(y);
      for (int32_t x = 0; x < w; ++x, s += 4, d += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        a[x] = s[3];
      }
    }
    png.SaveToFile(fn);
  } else {
    png.SaveBitmapToFile(aBmp, fn);
  }
  return true;
}
