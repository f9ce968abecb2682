#pragma once
// Pictures in files: TGraphic is one decoded picture of some file format, TPicture loads a file through
// the graphic class registered for its extension. The registry compares extensions without regard to
// ASCII case, and the last registration of an extension wins. The standard formats are registered on
// first use: BMP, PNG and JPEG (read and write), TIFF, TGA, PCX, PNM (P1 to P6), ICO, SGI, PSD, Photo
// CD, RLA, CUT, Animator CEL and PIC, Paint Shop Pro, EPS previews, WMF and EMF (read).
//
// Every reader treats its input as hostile: sizes, counts and offsets are checked before anything is
// allocated or written, at most TBitmap::MaxPixels pixels are accepted, and a failed load raises
// EInvalidGraphic and leaves the graphic as it was. Saves go through a temporary file and a rename.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"

enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };

class TGraphic;
class TFileMapping;
// The picture classes' progress event (Sender, Stage, PercentDone, RedrawNow, R, Msg); named apart from
// the system's own TProgressEvent.
using TPictureProgressEvent = std::function<void(TGraphic* Sender, TProgressStage Stage, uint8_t PercentDone,
                                                 bool RedrawNow, const TRect& R, const std::string& Msg)>;

class TGraphic {
 public:
  TGraphic() = default;
  virtual ~TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  int32_t Width() const { return FImage->Width(); }
  int32_t Height() const { return FImage->Height(); }
  bool Empty() const { return FImage->Width() <= 0 || FImage->Height() <= 0; }

  // Decodes a whole file held in memory. Raises EInvalidGraphic ("Corrupt ..." or "Unsupported ...")
  // and keeps the old picture when the data cannot be read.
  virtual void LoadFromBuffer(const void* aData, std::size_t aSize) = 0;
  // A file that cannot be opened raises EStreamError; otherwise as LoadFromBuffer. The file is mapped,
  // not copied. Reports psStarting and psEnding through OnProgress.
  void LoadFromFile(const std::string& aFileName);

  // Whether the format can be written; the others raise EInvalidGraphicOperation on save.
  virtual bool CanSave() const { return false; }
  virtual std::vector<uint8_t> SaveToBuffer() const;
  // Writes a temporary file beside aFileName and renames it (EInOutError when that fails).
  void SaveToFile(const std::string& aFileName) const;
  // Writes the file Assign(aBitmap) and then SaveToFile would write. Formats that can encode the
  // bitmap where it lies do so without taking a copy (the graphic is then left as it was); the
  // others take the bitmap first.
  virtual void SaveBitmapToFile(const TBitmap* aBitmap, const std::string& aFileName);

  // Takes the bitmap's picture (a null bitmap empties the graphic).
  virtual void Assign(const TBitmap* aBitmap);
  // Gives the picture to the bitmap in the format the graphic decides.
  virtual void AssignTo(TBitmap* aBitmap) const;
  // The same result as AssignTo, but the pixels move rather than being copied: the graphic is left
  // empty. A class that overrides AssignTo overrides this too.
  virtual void ReleaseTo(TBitmap* aBitmap);

  TPictureProgressEvent OnProgress;

 protected:
  void Progress(TProgressStage aStage, uint8_t aPercent, const std::string& aMsg);
  // Decodes the file LoadFromFile opened; the default hands its mapped bytes to LoadFromBuffer.
  virtual void LoadFromMappedFile(const TFileMapping& aFile);
  // The decoded picture; readers fill a fresh bitmap and move it in only when decoding succeeded.
  std::unique_ptr<TBitmap> FImage = std::make_unique<TBitmap>();
};

// BMP through TBitmap's own reader and writer.
class TBmpGraphic : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
  bool CanSave() const override { return true; }
  std::vector<uint8_t> SaveToBuffer() const override;
};

// PNG: every colour type and depth is read (16-bit channels are scaled to 8 bits). Palette images
// without transparency come out as pf8bit with their table, grey images as pf8bit with 256 greys, others
// as pf24bit; images with an alpha channel or a transparent colour as pf32bit with alpha.
class TPngImage : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
  bool CanSave() const override { return true; }
  // Colour type 6 (RGBA) when the image has an alpha channel, else 2 (RGB), 8 bits per channel.
  std::vector<uint8_t> SaveToBuffer() const override;
  void SaveBitmapToFile(const TBitmap* aBitmap, const std::string& aFileName) override;
  // Takes the bitmap's colours as 24-bit without alpha.
  void Assign(const TBitmap* aBitmap) override;
  void AssignTo(TBitmap* aBitmap) const override;
  void ReleaseTo(TBitmap* aBitmap) override;

  // A black picture of colour type 2 or 6 at bit depth 8; other types raise EInvalidGraphicOperation.
  // Type 6 comes with an opaque alpha channel.
  void CreateBlank(uint32_t aColorType, uint32_t aBitDepth, int32_t aWidth, int32_t aHeight);
  // Adds an opaque alpha channel when there is none (palette and grey images become 24-bit first).
  void CreateAlpha();
  bool HasAlpha() const { return !FAlpha.empty(); }
  // Row y counted from the top: 3 bytes a pixel, blue, green, red for true-colour pictures.
  uint8_t* Scanline(int32_t y) { return FImage->ScanLine(y); }
  // The alpha row y (Width bytes), nullptr without an alpha channel.
  uint8_t* AlphaScanline(int32_t y);

 private:
  std::vector<uint8_t> FAlpha;  // Width x Height, top row first; empty without alpha
};

// JPEG: grey pictures come out as pf8bit with 256 greys, colour and CMYK pictures as pf24bit. Writing
// uses CompressionQuality (1..100).
class TJPEGImage : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
  bool CanSave() const override { return true; }
  std::vector<uint8_t> SaveToBuffer() const override;
  void SaveBitmapToFile(const TBitmap* aBitmap, const std::string& aFileName) override;
  int32_t CompressionQuality = 90;
};

// TIFF (read only): the first directory, any photometric interpretation libtiff can turn into RGBA,
// upright whatever its orientation; pf32bit when the file has an alpha channel (straight), else pf24bit.
class TTiffImage : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;

 protected:
  // Reads the file at offsets rather than through its mapping: the pages of a mapping that has been
  // read would stay counted as the program's memory, as much again as an uncompressed picture.
  void LoadFromMappedFile(const TFileMapping& aFile) override;
};

// Truevision TGA (read only): colour-mapped, true-colour and grey, raw or run-length, 8 to 32 bits,
// either origin. 32-bit pictures keep their alpha (pf32bit).
class TTargaImage : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
};

// ZSoft PCX (read only): 1, 2, 4 and 8 bits in 1 to 4 planes.
class TPcxImage : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
};

// Netpbm P1 to P6 (read only): bitmaps as pf1bit (white 0, black 1 in the table), grey maps as pf8bit
// with 256 greys, pixmaps as pf24bit; maximum values up to 65535 are scaled to 8 bits.
class TPnmImage : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
};

// Windows icons and cursors (read only): the largest image of the directory, BMP or PNG coded, as
// pf32bit with the AND mask (or the image's own alpha) in the fourth byte.
class TIcon : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
};

// Read only, through GraphicsMagick: SGI, Kodak Photo CD (the base image, 768 x 512), Wavefront RLA
// and Dr. Halo CUT (in greys: its palette file is not looked for). pf32bit when the picture has
// alpha, else pf24bit.
class TMagickImage : public TGraphic {
 public:
  enum TMagickFormat : uint8_t { mfSgi, mfPcd, mfRla, mfCut };
  explicit TMagickImage(TMagickFormat aFormat);
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;

 private:
  TMagickFormat FFormat;
};

// Photoshop PSD (read only): the flattened composite of bitmap (pf1bit), grey and indexed (pf8bit),
// RGB and CMYK (pf24bit) pictures at 1, 8 or 16 bits; with an alpha channel pf32bit.
class TPsdImage : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
};

// Autodesk Animator CEL and PIC (read only): 8-bit pictures with their 6-bit palette, as pf8bit.
class TAutodeskImage : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
};

// Paint Shop Pro (read only, file version 5 and later): the composite image the file carries, raw,
// run-length, LZ77 or JPEG coded, as pf8bit with its palette or pf24bit. Layers are not merged: a
// file without a composite image is unsupported.
class TPspImage : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
};

// Encapsulated PostScript (read only): the TIFF or WMF preview of an EPS file with the binary
// header. PostScript itself is not interpreted: a file without a preview is unsupported.
class TEpsImage : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
};

// Windows metafiles (read only), told apart by content: WMF, placeable or not, played through libwmf
// (in GraphicsMagick), at 72 dots per inch for a placeable file; EMF played by our own player on
// white at the size of its bounds (shapes, pens and brushes; text and bitmaps are passed over).
// pf24bit.
class TMetafile : public TGraphic {
 public:
  void LoadFromBuffer(const void* aData, std::size_t aSize) override;
};

class TPicture {
 public:
  using TGraphicClass = std::function<std::unique_ptr<TGraphic>()>;

  // Registers aClass for aExtension (".png" or "png"); a later registration of the same extension,
  // in any letter case, replaces it.
  static void RegisterFileFormat(const std::string& aExtension, const std::string& aDescription, TGraphicClass aClass);
  // A new graphic of the class registered for the extension of aFileName; nullptr when none is.
  static std::unique_ptr<TGraphic> CreateGraphicForFile(const std::string& aFileName);
  // "Description (*.ext)" for every registered extension, in registration order.
  static std::vector<std::string> RegisteredFormats();
  struct TFileFormatInfo {
    std::string Extension;  // lower case, with the dot
    std::string Description;
  };
  // Every registered extension once, where it was first registered, with the description of the
  // registration that wins; for file dialogs' filters.
  static std::vector<TFileFormatInfo> FileFormats();

  TGraphic* Graphic() const { return FGraphic.get(); }
  int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // Loads through the class registered for the file's extension. An unknown extension raises
  // EInvalidGraphic "Unknown picture file extension (.xyz)"; reader errors pass through. On failure
  // the picture keeps its old graphic.
  void LoadFromFile(const std::string& aFileName);
  // Saves the graphic in its own format (EInvalidGraphicOperation when there is none or it cannot).
  void SaveToFile(const std::string& aFileName) const;
  // Gives the graphic to the bitmap (an empty picture empties the bitmap).
  void AssignTo(TBitmap* aBitmap) const;
  // As AssignTo, moving the pixels out of the graphic (see TGraphic::ReleaseTo).
  void ReleaseTo(TBitmap* aBitmap);

  TPictureProgressEvent OnProgress;

 private:
  std::unique_ptr<TGraphic> FGraphic;
};
