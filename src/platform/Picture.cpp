// The picture registry and the graphic classes' common part.
#include "platform/Picture.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/FileMapping.h"
#include "platform/PictureSupport.h"
#include "platform/SysUtils.h"

namespace rvpicture {

// Picks a picture class by file extension, drives loading and saving through it, and gives the
// readers their shared error and bitmap set-up helpers. A load runs from TPicture::LoadFromFile
// through CreateGraphicForFile to a factory in the registry, and the new graphic then maps the
// file and decodes its bytes into FImage. The registry is one process-wide list behind one mutex,
// searched from its end so that later registrations win. TPicture adopts a new graphic only after
// its load returns, so an exception leaves the previous one in place.
void Corrupt(const char* aFormat, const std::string& aWhat) {
  throw EInvalidGraphic(std::string("Corrupt ") + aFormat + " file: " + aWhat);
}

// Throws the same type as Corrupt, so a handler can tell the two cases apart only by the message
// text.
void Unsupported(const char* aFormat, const std::string& aWhat) {
  throw EInvalidGraphic(std::string("Unsupported ") + aFormat + " file: " + aWhat);
}

void CheckSize(const char* aFormat, int64_t aWidth, int64_t aHeight) { CheckImageBytes(aFormat, aWidth, aHeight, 24); }

void PrepareBitmap(TBitmap& aBmp, TPixelFormat aFormat, int32_t aWidth, int32_t aHeight,
                   const std::vector<RGBQUAD>& aTable) {
  aBmp.FreeImage();
  aBmp.SetPixelFormat(aFormat);
  if (!aTable.empty()) {
    TMaxLogPalette p{};
    p.palVersion = 0x300;
    // Entries past 256 are dropped: a table of 300 colours gives a palette of 256.
    p.palNumEntries = uint16_t(std::min<size_t>(aTable.size(), 256));
    for (size_t i = 0; i < p.palNumEntries; ++i)
      p.palPalEntry[i] = PALETTEENTRY{aTable[i].rgbRed, aTable[i].rgbGreen, aTable[i].rgbBlue, 0};
    aBmp.SetPalette(CreatePalette(p));
  }
  aBmp.SetSize(aWidth, aHeight);
}

// Built once, on the first call, and kept for the life of the program, so callers may hold on to
// the reference.
const std::vector<RGBQUAD>& GreyTable() {
  static const std::vector<RGBQUAD> table = [] {
    std::vector<RGBQUAD> t(256);
    for (int i = 0; i < 256; ++i) t[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return t;
  }();
  return table;
}

}  // namespace rvpicture

// ---- TGraphic ----

void TGraphic::LoadFromFile(const std::string& aFileName) {
  TFileMapping file;
  if (aFileName.empty() || !file.Open(aFileName)) throw EStreamError("Cannot open file \"" + aFileName + "\"");
  // The rectangle in this event still has the old picture's size, because decoding has not begun.
  // If decoding throws, psEnding is not reported.
  Progress(psStarting, 0, "");
  LoadFromMappedFile(file);
  Progress(psEnding, 100, "");
}

void TGraphic::LoadFromMappedFile(const TFileMapping& aFile) { LoadFromBuffer(aFile.Data(), size_t(aFile.Size())); }

std::vector<uint8_t> TGraphic::SaveToBuffer() const {
  throw EInvalidGraphicOperation("Cannot save a picture in this format");
}

void TGraphic::SaveToFile(const std::string& aFileName) const {
  // Encoding finishes before the file is touched, so a format that cannot be written throws here
  // and an existing file keeps its content.
  const std::vector<uint8_t> data = SaveToBuffer();
  AtomicWriteFile(aFileName, data.data(), data.size());
}

void TGraphic::SaveBitmapToFile(const TBitmap* aBitmap, const std::string& aFileName) {
  Assign(aBitmap);
  SaveToFile(aFileName);
}

void TGraphic::Assign(const TBitmap* aBitmap) { FImage->Assign(aBitmap); }

void TGraphic::AssignTo(TBitmap* aBitmap) const {
  if (aBitmap) aBitmap->Assign(FImage.get());
}

// FImage gives up its content but stays allocated, so Width, Height and Empty still work
// afterwards. With a null aBitmap nothing moves and the graphic keeps its picture.
void TGraphic::ReleaseTo(TBitmap* aBitmap) {
  if (aBitmap) aBitmap->TakeFrom(*FImage);
}

void TGraphic::Progress(TProgressStage aStage, uint8_t aPercent, const std::string& aMsg) {
  if (OnProgress) OnProgress(this, aStage, aPercent, false, TRect{0, 0, Width(), Height()}, aMsg);
}

// ---- BMP ----

void TBmpGraphic::LoadFromBuffer(const void* aData, std::size_t aSize) {
  // Decodes into a separate bitmap, so an exception from the reader leaves FImage untouched.
  auto fresh = std::make_unique<TBitmap>();
  fresh->LoadFromBuffer(aData, aSize);
  FImage = std::move(fresh);
}

std::vector<uint8_t> TBmpGraphic::SaveToBuffer() const { return FImage->SaveToBuffer(); }

// ---- The registry ----

namespace {

struct TFileFormat {
  std::string Extension;  // lower case, with the dot
  std::string Description;
  // May hold an empty function, since RegisterFileFormat does not reject one; CreateGraphicForFile
  // and FileFormats pass such entries over.
  TPicture::TGraphicClass Class;
};

// Gives registered extensions the form lookups compare with: "PNG" and ".Png" both become ".png",
// and an empty string becomes ".".
std::string NormalExtension(const std::string& aExtension) {
  std::string e = LowerCase(aExtension);
  if (e.empty() || e[0] != '.') e.insert(e.begin(), '.');
  return e;
}

template <class T>
TPicture::TGraphicClass ClassOf() {
  return [] { return std::unique_ptr<TGraphic>(new T()); };
}

// The standard formats are added on the first call, ahead of whatever RegisterFileFormat appends.
// Callers hold FormatsLock for as long as they use the reference, because an append can move the
// entries.
std::vector<TFileFormat>& Formats() {
  static std::vector<TFileFormat> formats = [] {
    std::vector<TFileFormat> f;
    auto add = [&f](const char* ext, const char* desc, TPicture::TGraphicClass c) {
      f.push_back({ext, desc, std::move(c)});
    };
    add(".bmp", "Bitmaps", ClassOf<TBmpGraphic>());
    add(".dib", "Bitmaps", ClassOf<TBmpGraphic>());
    add(".ico", "Icons", ClassOf<TIcon>());
    add(".cur", "Cursors", ClassOf<TIcon>());
    add(".jpg", "JPEG Image File", ClassOf<TJPEGImage>());
    add(".jpeg", "JPEG Image File", ClassOf<TJPEGImage>());
    add(".jpe", "JPEG Image File", ClassOf<TJPEGImage>());
    add(".jfif", "JPEG Image File", ClassOf<TJPEGImage>());
    add(".png", "Portable Network Graphics", ClassOf<TPngImage>());
    add(".tif", "TIFF Image", ClassOf<TTiffImage>());
    add(".tiff", "TIFF Image", ClassOf<TTiffImage>());
    add(".tga", "Truevision Targa", ClassOf<TTargaImage>());
    add(".vda", "Truevision Targa", ClassOf<TTargaImage>());
    add(".icb", "Truevision Targa", ClassOf<TTargaImage>());
    add(".vst", "Truevision Targa", ClassOf<TTargaImage>());
    add(".pcx", "ZSoft Paintbrush", ClassOf<TPcxImage>());
    add(".pnm", "Portable Any Map", ClassOf<TPnmImage>());
    add(".pbm", "Portable Bitmap", ClassOf<TPnmImage>());
    add(".pgm", "Portable Graymap", ClassOf<TPnmImage>());
    add(".ppm", "Portable Pixmap", ClassOf<TPnmImage>());
    // One class serves several formats here, so the factory carries the format. It is captured by
    // value because the factory outlives this call.
    auto magick = [](TMagickImage::TMagickFormat m) -> TPicture::TGraphicClass {
      return [m] { return std::unique_ptr<TGraphic>(new TMagickImage(m)); };
    };
    add(".sgi", "SGI Image", magick(TMagickImage::mfSgi));
    add(".rgb", "SGI Image", magick(TMagickImage::mfSgi));
    add(".bw", "SGI Image", magick(TMagickImage::mfSgi));
    add(".psd", "Photoshop Image", ClassOf<TPsdImage>());
    add(".pcd", "Kodak Photo CD", magick(TMagickImage::mfPcd));
    add(".rla", "Wavefront RLA", magick(TMagickImage::mfRla));
    add(".rpf", "Wavefront RLA", magick(TMagickImage::mfRla));
    add(".cut", "Dr. Halo CUT", magick(TMagickImage::mfCut));
    add(".cel", "Autodesk Animator", ClassOf<TAutodeskImage>());
    add(".pic", "Autodesk Animator", ClassOf<TAutodeskImage>());
    add(".psp", "Paint Shop Pro", ClassOf<TPspImage>());
    add(".pspimage", "Paint Shop Pro", ClassOf<TPspImage>());
    add(".eps", "Encapsulated PostScript", ClassOf<TEpsImage>());
    add(".wmf", "Metafiles", ClassOf<TMetafile>());
    add(".emf", "Enhanced Metafiles", ClassOf<TMetafile>());
    return f;
  }();
  return formats;
}

// Created on first use, so formats can also be registered from the initialisers of static objects,
// before main runs.
std::mutex& FormatsLock() {
  static std::mutex m;
  return m;
}

}  // namespace

void TPicture::RegisterFileFormat(const std::string& aExtension, const std::string& aDescription,
                                  TGraphicClass aClass) {
  const std::lock_guard<std::mutex> lock(FormatsLock());
  // Appends and leaves any earlier entry in place. A second ".png" therefore shows up twice in
  // RegisteredFormats but once in FileFormats.
  Formats().push_back({NormalExtension(aExtension), aDescription, std::move(aClass)});
}

std::unique_ptr<TGraphic> TPicture::CreateGraphicForFile(const std::string& aFileName) {
  const std::string ext = LowerCase(ExtractFileExt(aFileName));
  if (ext.empty()) return nullptr;
  // The factory is copied under the lock and run after its release. Run under the lock, a factory
  // that itself used the registry would block on the mutex, which is not recursive.
  TGraphicClass found;
  {
    const std::lock_guard<std::mutex> lock(FormatsLock());
    const auto& formats = Formats();
    // Backwards, so the latest registration is met first. An entry without a factory is skipped,
    // and an older one for the same extension still serves.
    for (auto it = formats.rbegin(); it != formats.rend(); ++it) {
      if (it->Extension == ext && it->Class) {
        found = it->Class;
        break;
      }
    }
  }
  return found ? found() : nullptr;
}

std::vector<std::string> TPicture::RegisteredFormats() {
  const std::lock_guard<std::mutex> lock(FormatsLock());
  std::vector<std::string> out;
  for (const TFileFormat& f : Formats()) out.push_back(f.Description + " (*" + f.Extension + ")");
  return out;
}

std::vector<TPicture::TFileFormatInfo> TPicture::FileFormats() {
  const std::lock_guard<std::mutex> lock(FormatsLock());
  std::vector<TFileFormatInfo> out;
  for (const TFileFormat& f : Formats()) {
    if (!f.Class) continue;  // never chosen by a load
    // An extension seen before keeps its place and only its description changes. Registering "PNG"
    // again as "My PNG" leaves ".png" between ".jfif" and ".tif", now described as "My PNG".
    auto same =
        std::find_if(out.begin(), out.end(), [&](const TFileFormatInfo& o) { return o.Extension == f.Extension; });
    if (same == out.end())
      out.push_back({f.Extension, f.Description});
    else
      same->Description = f.Description;
  }
  return out;
}

void TPicture::LoadFromFile(const std::string& aFileName) {
  std::unique_ptr<TGraphic> g = CreateGraphicForFile(aFileName);
  if (!g) throw EInvalidGraphic("Unknown picture file extension (" + ExtractFileExt(aFileName) + ")");
  // Copied before the load so that its events reach the handler. Sender is then the new graphic,
  // while Graphic() still returns the old one.
  g->OnProgress = OnProgress;
  g->LoadFromFile(aFileName);
  FGraphic = std::move(g);
}

// The loaded graphic decides the format, not the extension of aFileName: a picture read from a PNG
// file and saved as "a.jpg" is still written as PNG.
void TPicture::SaveToFile(const std::string& aFileName) const {
  if (!FGraphic) throw EInvalidGraphicOperation("Cannot save an empty picture");
  FGraphic->SaveToFile(aFileName);
}

// FGraphic itself is kept after its pixels have moved out, so Graphic() does not become null.
void TPicture::ReleaseTo(TBitmap* aBitmap) {
  if (!aBitmap) return;
  if (FGraphic)
    FGraphic->ReleaseTo(aBitmap);
  else
    aBitmap->Assign(nullptr);
}

void TPicture::AssignTo(TBitmap* aBitmap) const {
  if (!aBitmap) return;
  if (FGraphic)
    FGraphic->AssignTo(aBitmap);
  else
    aBitmap->Assign(nullptr);
}
