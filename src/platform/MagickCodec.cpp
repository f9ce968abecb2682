// Formats read through GraphicsMagick's coders (SGI, Photo CD, RLA, Dr. Halo CUT, WMF): one coder
// is named for each call so that the library never guesses a format from the bytes, the size is asked
// first (a ping reads only the header) and checked against our pixel limit before anything is decoded,
// and the library may neither run programs nor open files or URLs. The library is opened on the first
// such read: a process that reads none of these formats never loads it.
// Tests: tests/platform/PictureMoreFormatsTest.cpp
#include <dlfcn.h>
#include <magick/api.h>

#include <cstring>

#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {

MagickPassFail DenyAccess(const ConfirmAccessMode, const char*, ExceptionInfo*) { return MagickFail; }

void IgnoreMessage(const ExceptionType, const char*, const char*) {}

// The library's entry points, looked up once it is opened.
struct TMagickApi {
  decltype(&::GetExceptionInfo) GetExceptionInfo = nullptr;
  decltype(&::DestroyExceptionInfo) DestroyExceptionInfo = nullptr;
  decltype(&::InitializeMagickEx) InitializeMagickEx = nullptr;
  decltype(&::MagickSetConfirmAccessHandler) MagickSetConfirmAccessHandler = nullptr;
  decltype(&::SetErrorHandler) SetErrorHandler = nullptr;
  decltype(&::SetWarningHandler) SetWarningHandler = nullptr;
  decltype(&::SetMagickResourceLimit) SetMagickResourceLimit = nullptr;
  decltype(&::CloneImageInfo) CloneImageInfo = nullptr;
  decltype(&::DestroyImageInfo) DestroyImageInfo = nullptr;
  decltype(&::DestroyImageList) DestroyImageList = nullptr;
  decltype(&::PingBlob) PingBlob = nullptr;
  decltype(&::BlobToImage) BlobToImage = nullptr;
  decltype(&::TransformColorspace) TransformColorspace = nullptr;
  decltype(&::DispatchImage) DispatchImage = nullptr;
  decltype(&::CloneString) CloneString = nullptr;
};

template <class F>
bool Lookup(void* aLibrary, const char* aName, F& aFunction) {
  aFunction = reinterpret_cast<F>(dlsym(aLibrary, aName));
  return aFunction != nullptr;
}

TMagickApi LoadMagick() {
  TMagickApi a;
  // Kept open for the life of the process.
  void* lib = dlopen(RV_MAGICK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return {};
  if (!Lookup(lib, "GetExceptionInfo", a.GetExceptionInfo) ||
      !Lookup(lib, "DestroyExceptionInfo", a.DestroyExceptionInfo) ||
      !Lookup(lib, "InitializeMagickEx", a.InitializeMagickEx) ||
      !Lookup(lib, "MagickSetConfirmAccessHandler", a.MagickSetConfirmAccessHandler) ||
      !Lookup(lib, "SetErrorHandler", a.SetErrorHandler) || !Lookup(lib, "SetWarningHandler", a.SetWarningHandler) ||
      !Lookup(lib, "SetMagickResourceLimit", a.SetMagickResourceLimit) ||
      !Lookup(lib, "CloneImageInfo", a.CloneImageInfo) || !Lookup(lib, "DestroyImageInfo", a.DestroyImageInfo) ||
      !Lookup(lib, "DestroyImageList", a.DestroyImageList) || !Lookup(lib, "PingBlob", a.PingBlob) ||
      !Lookup(lib, "BlobToImage", a.BlobToImage) || !Lookup(lib, "TransformColorspace", a.TransformColorspace) ||
      !Lookup(lib, "DispatchImage", a.DispatchImage) || !Lookup(lib, "CloneString", a.CloneString))
    return {};
  ExceptionInfo e;
  a.GetExceptionInfo(&e);
  // Its own signal handlers would stand in the way of the program's (and of the sanitizers').
  a.InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &e);
  a.DestroyExceptionInfo(&e);
  a.MagickSetConfirmAccessHandler(DenyAccess);
  a.SetErrorHandler(IgnoreMessage);
  a.SetWarningHandler(IgnoreMessage);
  // A second fence behind our own size check; the pixel cache never goes to disk.
  a.SetMagickResourceLimit(PixelsResource, TBitmap::MaxPixels);
  a.SetMagickResourceLimit(DiskResource, 0);
  return a;
}

// The started library, or nullptr where it cannot be opened.
const TMagickApi* StartMagick() {
  static const TMagickApi api = LoadMagick();
  return api.DispatchImage ? &api : nullptr;
}

struct TMagickRead {
  const TMagickApi& Api;
  ImageInfo* Info = nullptr;
  Image* Picture = nullptr;
  ExceptionInfo Exception;
  explicit TMagickRead(const TMagickApi& aApi) : Api(aApi) { Api.GetExceptionInfo(&Exception); }
  ~TMagickRead() {
    if (Picture) Api.DestroyImageList(Picture);
    if (Info) Api.DestroyImageInfo(Info);
    Api.DestroyExceptionInfo(&Exception);
  }
  TMagickRead(const TMagickRead&) = delete;
  TMagickRead& operator=(const TMagickRead&) = delete;
};

// Raises the library's complaint as ours: a coder or a missing delegate means a variant nothing here
// reads; anything else, damaged data.
void RaiseFor(const char* aFormat, const ExceptionInfo& e, const char* aFallback) {
  std::string what = e.reason ? e.reason : aFallback;
  if (e.description) what += std::string(" (") + e.description + ")";
  if (e.severity == CoderError || e.severity == MissingDelegateError || e.severity == DelegateError)
    rvpicture::Unsupported(aFormat, what);
  rvpicture::Corrupt(aFormat, what);
}

// Warnings that mean the data ran short or did not add up: the picture would have holes.
bool DamagedWarning(ExceptionType t) {
  return t == CorruptImageWarning || t == BlobWarning || t == StreamWarning || t == CoderWarning || t == CacheWarning;
}

}  // namespace

void rvpicture::DecodeWithMagick(const char* aFormat, const char* aCoder, const uint8_t* aData, size_t aSize,
                                 TBitmap& aBmp, bool aVector) {
  if (!aData || aSize == 0) Corrupt(aFormat, "empty file");
  const TMagickApi* api = StartMagick();
  if (!api) Unsupported(aFormat, "GraphicsMagick (" RV_MAGICK_LIBRARY ") cannot be loaded");
  TMagickRead ping(*api);
  ping.Info = api->CloneImageInfo(nullptr);
  std::snprintf(ping.Info->magick, sizeof ping.Info->magick, "%s", aCoder);
  std::snprintf(ping.Info->filename, sizeof ping.Info->filename, "%s:", aCoder);
  ping.Info->affirm = MagickTrue;
  ping.Picture = api->PingBlob(ping.Info, aData, aSize, &ping.Exception);
  if (!ping.Picture || ping.Exception.severity >= ErrorException)
    RaiseFor(aFormat, ping.Exception, "unreadable header");
  CheckDrawingSize(aFormat, int64_t(ping.Picture->columns), int64_t(ping.Picture->rows));
  if (aVector) {
    // A drawing is rendered at the coder's 72 dots per inch unless its bounds would make the canvas
    // too large: then at the resolution that fits it into the cap.
    const double scale = MetafileScale(int64_t(ping.Picture->columns), int64_t(ping.Picture->rows));
    if (scale < 1) {
      char density[64];
      std::snprintf(density, sizeof density, "%.6gx%.6g", 72 * scale, 72 * scale);
      api->CloneString(&ping.Info->density, density);
      api->DestroyImageList(ping.Picture);
      ping.Picture = nullptr;
      api->DestroyExceptionInfo(&ping.Exception);
      api->GetExceptionInfo(&ping.Exception);
      ping.Picture = api->PingBlob(ping.Info, aData, aSize, &ping.Exception);
      if (!ping.Picture || ping.Exception.severity >= ErrorException)
        RaiseFor(aFormat, ping.Exception, "unreadable header");
      if (int64_t(ping.Picture->columns) * int64_t(ping.Picture->rows) > 2 * MaxMetafilePixels)
        Unsupported(aFormat, "drawing cannot be scaled to a bounded size");
    }
  }
  // The library's own image (16 bits a sample, four samples) and our bitmap are both alive at the end.
  CheckImageBytes(aFormat, int64_t(ping.Picture->columns), int64_t(ping.Picture->rows), 64 + 32);

  TMagickRead read(*api);
  read.Info = api->CloneImageInfo(ping.Info);
  read.Picture = api->BlobToImage(read.Info, aData, aSize, &read.Exception);
  if (!read.Picture || read.Exception.severity >= ErrorException || DamagedWarning(read.Exception.severity))
    RaiseFor(aFormat, read.Exception, "unreadable image data");
  Image* img = read.Picture;
  // The pixels we take are RGB, whatever colour space the coder left them in.
  if (img->colorspace != RGBColorspace && api->TransformColorspace(img, RGBColorspace) != MagickPass)
    Unsupported(aFormat, "colour space");
  if (img->columns != ping.Picture->columns || img->rows != ping.Picture->rows)
    Corrupt(aFormat, "size differs from the header");
  const int32_t w = int32_t(img->columns), h = int32_t(img->rows);
  const bool alpha = img->matte != MagickFalse;
  // Straight into the bitmap's rows: the library's image is the only other copy.
  PrepareBitmap(aBmp, alpha ? pf32bit : pf24bit, w, h);
  for (int32_t y = 0; y < h; ++y)
    if (api->DispatchImage(img, 0, y, img->columns, 1, alpha ? "BGRA" : "BGR", CharPixel, aBmp.ScanLine(y),
                           &read.Exception) != MagickPass) {
      aBmp.FreeImage();
      RaiseFor(aFormat, read.Exception, "unreadable image data");
    }
}

namespace {

struct TCoder {
  const char* Name;   // in messages
  const char* Coder;  // GraphicsMagick's name for it
};

// In the order of TMagickImage::TMagickFormat.
constexpr TCoder kCoders[] = {{"SGI", "SGI"}, {"Photo CD", "PCD"}, {"RLA", "RLA"}, {"CUT", "CUT"}};

// GraphicsMagick's RLA coder takes rows it cannot find as empty: every row's channels must be there.
void CheckRlaRows(const uint8_t* aData, size_t aSize) {
  const rvpicture::TReader r("RLA", aData, aSize);
  r.Need(0, 740, "truncated header");
  auto be16 = [&r](size_t at) { return uint32_t(r.U8(at) << 8 | r.U8(at + 1)); };
  const int32_t bottom = int16_t(be16(12)), top = int16_t(be16(14));
  const uint32_t channels = be16(20) + be16(22);
  if (top < bottom) rvpicture::Corrupt("RLA", "empty image");
  if (channels < 1 || channels > 16) rvpicture::Corrupt("RLA", std::to_string(channels) + " channels");
  const size_t rows = size_t(top - bottom) + 1;
  r.Need(740, rows * 4, "truncated row offsets");
  for (size_t y = 0; y < rows; ++y) {
    size_t at = size_t(be16(740 + 4 * y)) << 16 | be16(742 + 4 * y);
    for (uint32_t c = 0; c < channels; ++c) {
      const size_t length = be16(at);
      r.Need(at + 2, length, "truncated row");
      at += 2 + length;
    }
  }
}

}  // namespace

TMagickImage::TMagickImage(TMagickFormat aFormat) : FFormat(aFormat) {}

void TMagickImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  const TCoder& f = kCoders[FFormat];
  if (FFormat == mfRla) CheckRlaRows(static_cast<const uint8_t*>(aData), aData ? aSize : 0);
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodeWithMagick(f.Name, f.Coder, static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}
