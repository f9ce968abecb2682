#pragma once
// The GIF unit's foundations: its errors, the byte and data-sub-block stream helpers, the bases of
// the GIF block model (TGIFItem, TGIFList), the row accessors TDIBReader and TDIBWriter, the colour
// lookups, the error-diffusion ditherers, the octree quantizer and the colour reductions built on
// them. The GIF graphic class itself comes later and registers itself for ".gif".
//
// Sections: errors and helpers; block model; DIB accessors; colour lookups; ditherers; quantizer and
// reductions.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Graphics.h"
#include "platform/List.h"

class TStream;
class TStringList;

// ---- Errors and helpers ----

enum TGIFVersion : uint8_t { gvUnknown, gv87a, gv89a };
enum TGIFSeverity : uint8_t { gsInfo, gsWarning, gsError };

// Every error the unit reports about GIF data.
class GIFException : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

// The system could not give a resource (a handle, a context).
class EOutOfResources : public ERvError {
 public:
  using ERvError::ERvError;
};

[[noreturn]] void RaiseGIFError(const std::string& Msg);
// EOutOfResources with the text of errno, or "Out of system resources" when errno is 0.
[[noreturn]] void RaiseSystemResourceError();
// Handle itself when it is not null; else RaiseSystemResourceError.
template <class H>
H CheckGDIHandle(H Handle) {
  if (!Handle) RaiseSystemResourceError();
  return Handle;
}

// Every change of a bitmap's pixel format in the unit goes through here.
void SetBitmapPixelFormat(TBitmap* Bitmap, TPixelFormat PixelFormat);
// 216 entries, entry r*36 + g*6 + b = (51r, 51g, 51b), flags 0.
HPALETTE CreateWebSafePalette();
// 0 for 0; else the least n >= 1 with 2^n >= Count.
int32_t BitsForColorCount(int32_t Count);

int32_t WriteByteToStream(TStream& Stream, uint8_t Value);
// 0 when the stream has no byte left.
uint8_t ReadByteFromStream(TStream& Stream);
// GIFException "Premature end of data" when fewer than Count bytes come.
void ReadExact(TStream& Stream, void* Buffer, int32_t Count);
// The lines as data sub-blocks of at most 255 bytes (Windows-1252 text), then a 0 byte.
void WriteSubBlockStrings(TStream& Stream, const TStringList& Strings);
void ReadSubBlockStrings(TStream& Stream, TStringList& Strings);

// ---- Block model ----

// What the blocks need of the GIF graphic that owns them: its warning handler.
class TGIFWarningTarget {
 public:
  virtual void Warning(const void* Sender, TGIFSeverity Severity, const std::string& Msg) = 0;

 protected:
  ~TGIFWarningTarget() = default;
};

// One block of a GIF stream that can save and load itself.
class TGIFItem {
 public:
  explicit TGIFItem(TGIFWarningTarget* AImage) : FImage(AImage) {}
  virtual ~TGIFItem() = default;
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  TGIFWarningTarget* Image() const { return FImage; }
  TGIFVersion Version() const { return GetVersion(); }
  virtual TGIFVersion GetVersion() const { return gv87a; }
  virtual void SaveToStream(TStream& Stream) = 0;
  virtual void LoadFromStream(TStream& Stream) = 0;
  void LoadFromFile(const std::string& Filename);
  // Through a temporary file and a rename.
  void SaveToFile(const std::string& Filename);
  void ReportWarning(TGIFSeverity Severity, const std::string& Msg);

 protected:
  TGIFWarningTarget* FImage;
};

// An owning list of blocks: Delete and Clear free them, Remove does not.
class TGIFList {
 public:
  TGIFList() = default;
  virtual ~TGIFList() { Clear(); }
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;

  int32_t Count() const { return FItems.Count(); }
  TList& List() { return FItems; }
  TGIFWarningTarget* Image() const { return GetImage(); }
  TGIFItem* Items(int32_t Index) const { return GetItem(Index); }
  TGIFItem* GetItem(int32_t Index) const { return static_cast<TGIFItem*>(FItems.Get(Index)); }
  // Does not free the item it replaces.
  void SetItem(int32_t Index, TGIFItem* Item) { FItems.Put(Index, Item); }

  // The index of Item when it is there already; else appends it.
  int32_t Add(TGIFItem* Item);
  void Clear();
  void Delete(int32_t Index);
  void Exchange(int32_t Index1, int32_t Index2) { FItems.Exchange(Index1, Index2); }
  void Move(int32_t CurIndex, int32_t NewIndex) { FItems.Move(CurIndex, NewIndex); }
  void Insert(int32_t Index, TGIFItem* Item) { FItems.Insert(Index, Item); }
  int32_t IndexOf(TGIFItem* Item) const { return FItems.IndexOf(Item); }
  TGIFItem* First() const { return GetItem(0); }
  TGIFItem* Last() const { return GetItem(Count() - 1); }
  int32_t Remove(TGIFItem* Item) { return FItems.Remove(Item); }

  virtual void ReportWarning(TGIFSeverity Severity, const std::string& Msg);
  virtual TGIFWarningTarget* GetImage() const = 0;
  virtual void SaveToStream(TStream& Stream);
  virtual void LoadFromStream(TStream& Stream) = 0;

 private:
  TList FItems;
};

// ---- DIB accessors ----

class TDIB {
 public:
  TDIB(TBitmap* ABitmap, TPixelFormat APixelFormat) : FBitmap(ABitmap), FPixelFormat(APixelFormat) {}
  virtual ~TDIB() = default;
  TBitmap* Bitmap() const { return FBitmap; }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Row 0 is the top row.
  uint8_t* Scanline(int32_t Row) { return static_cast<uint8_t*>(GetScanline(Row)); }
  virtual void* GetScanline(int32_t Row) = 0;

 protected:
  TBitmap* FBitmap;
  TPixelFormat FPixelFormat;
};

// Rows of an existing bitmap, which it converts to APixelFormat first (the caller's bitmap stays so).
class TDIBReader : public TDIB {
 public:
  TDIBReader(TBitmap* ABitmap, TPixelFormat APixelFormat);
  void* GetScanline(int32_t Row) override { return FBitmap->ScanLine(Row); }
};

// An 8 or 24-bit image built row by row; it goes into the bitmap when the writer is destroyed (or
// UpdateBitmap is called). A writer that never handed out a row leaves the bitmap alone. 8-bit images
// get a 256-entry table: the palette's entries, then zeros.
class TDIBWriter : public TDIB {
 public:
  TDIBWriter(TBitmap* ABitmap, TPixelFormat APixelFormat, int32_t AWidth, int32_t AHeight, HPALETTE APalette);
  ~TDIBWriter() override;
  void* GetScanline(int32_t Row) override;
  void UpdateBitmap();
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  HPALETTE Palette() const { return FPalette; }
  int32_t RowStride() const { return FStride; }

 private:
  std::vector<uint8_t> FDIBBits;  // bottom-up rows
  HPALETTE FPalette;
  int32_t FHeight, FWidth;
  int32_t FStride = 0;
};

// ---- Colour lookups ----

// Maps a colour to a palette index and reports the colour of that index.
class TColorLookup {
 public:
  explicit TColorLookup(const HPALETTE& Palette) {}
  virtual ~TColorLookup() = default;
  int32_t Colors() const { return FColors; }
  virtual uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) = 0;

 protected:
  void SetColorCount(int32_t Value) { FColors = Value; }
  int32_t FColors = 0;
};

// The nearest palette entry (least squared RGB distance, lowest index on ties), remembered per colour.
class TSlowColorLookup : public TColorLookup {
 public:
  explicit TSlowColorLookup(const HPALETTE& Palette);
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override;

 private:
  std::vector<PALETTEENTRY> FPaletteEntries;
  std::vector<RGBQUAD> FQuads;
  std::unique_ptr<TNearestColorIndex> FNearest;
  HPALETTE FPalette;
};

// The 216-colour cube of CreateWebSafePalette.
class TNetscapeColorLookup : public TColorLookup {
 public:
  explicit TNetscapeColorLookup(const HPALETTE& Palette);
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override;
};

// (77 R + 150 G + 29 B) shr 8.
class TGrayScaleLookup : public TColorLookup {
 public:
  explicit TGrayScaleLookup(const HPALETTE& Palette);
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override;
};

// White above 77 R + 150 G + 29 B = $7F00.
class TMonochromeLookup : public TColorLookup {
 public:
  explicit TMonochromeLookup(const HPALETTE& Palette);
  uint8_t Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override;
};

// ---- Ditherers ----

// Serpentine walk: even rows left to right, odd rows right to left. The caller reads Column and
// Direction, calls Dither once per pixel (which advances the column) and NextLine after each row.
// The base maps each pixel to its nearest colour; the others diffuse the error.
class TDitherEngine {
 public:
  TDitherEngine(int32_t AWidth, TColorLookup* Lookup);
  virtual ~TDitherEngine() = default;
  int32_t Direction() const { return FDirection; }
  int32_t Column() const { return FColumn; }
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t Value) { FWidth = Value; }
  virtual void Reset();
  virtual uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B);
  virtual void NextLine();
  void NextColumn() { FColumn += FDirection; }

  // Error term -255..255 to the value added to a pixel.
  std::array<int32_t, 511> ErrorLimitTable{};
  int32_t ErrorLimit(int32_t i) const { return ErrorLimitTable[size_t(std::clamp(i, -255, 255) + 255)]; }

 protected:
  // Entry i: i below a, then a + (i - a) div 2 below b, then the value at b; odd symmetric.
  void FillErrorLimit(int32_t a, int32_t b);
  int32_t FDirection = 1;
  int32_t FColumn = 0;
  TColorLookup* FLookup;
  int32_t FWidth;
};

// Floyd-Steinberg (7, 3, 5, 1 over 16) with one error row. The pending sums move on for every pixel,
// also when its error is 0, so later errors land in their own column.
class TFloydSteinbergDitherer : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int32_t AWidth, TColorLookup* Lookup);
  void Reset() override;
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override;
  void NextLine() override;

 private:
  int32_t Entry() const { return FDirection > 0 ? FColumn : FColumn + 2; }
  std::vector<int32_t> FErrors[3];
  int32_t FCurrentError[3] = {}, FBelowError[3] = {}, FBelowPrevError[3] = {};
};

// The multi-row kernels: weights at (row, offset in the walking direction) over a divisor, with
// rotating error rows of width + 2 * margin entries.
class TKernelDitherer : public TDitherEngine {
 public:
  struct TTap {
    int32_t Row, Offset, Weight;
  };
  TKernelDitherer(int32_t AWidth, TColorLookup* Lookup, int32_t aRows, int32_t aMargin);
  void Reset() override;
  uint8_t Dither(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) override;
  void NextLine() override;

 protected:
  int32_t FDivisor = 1;
  std::vector<TTap> FKernel;

 private:
  int32_t FMargin;
  std::vector<std::vector<int32_t>> FErrors[3];  // [channel][row]
};

class T5by3Ditherer : public TKernelDitherer {
 public:
  T5by3Ditherer(int32_t AWidth, TColorLookup* Lookup);
};
class TStuckiDitherer : public T5by3Ditherer {
 public:
  TStuckiDitherer(int32_t AWidth, TColorLookup* Lookup);
};
class TSierraDitherer : public T5by3Ditherer {
 public:
  TSierraDitherer(int32_t AWidth, TColorLookup* Lookup);
};
class TJaJuNiDitherer : public T5by3Ditherer {
 public:
  TJaJuNiDitherer(int32_t AWidth, TColorLookup* Lookup);
};
class TSteveArcheDitherer : public TKernelDitherer {
 public:
  TSteveArcheDitherer(int32_t AWidth, TColorLookup* Lookup);
};
class TBurkesDitherer : public TKernelDitherer {
 public:
  TBurkesDitherer(int32_t AWidth, TColorLookup* Lookup);
};

// ---- Quantizer and reductions ----

enum TColorReduction : uint8_t {
  rmNone, rmWindows20, rmWindows256, rmWindowsGray, rmMonochrome, rmGrayScale, rmNetscape, rmQuantize,
  rmQuantizeWindows, rmPalette
};
enum TDitherMode : uint8_t { dmNearest, dmFloydSteinberg, dmStucki, dmSierra, dmJaJuNI, dmSteveArche, dmBurkes };

constexpr int32_t LargeBitmapPixelThreshold = 500000;

using TRGBQuadArray = std::array<RGBQUAD, 256>;

class TOctreeNode;
using TReducibleNodes = std::array<TOctreeNode*, 8>;

class TOctreeNode {
 public:
  TOctreeNode(int32_t Level, int32_t ColorBits, int32_t& LeafCount, TReducibleNodes& ReducibleNodes);
  ~TOctreeNode();
  bool IsLeaf = false;
  // 64-bit: a leaf may gather any number of pixels.
  int64_t PixelCount = 0;
  int64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
  TOctreeNode* Next = nullptr;
  TReducibleNodes Child{};
};

// Octree colour quantizer: at most MaxColors leaves at depth ColorBits; the deepest reducible node
// (the most recently made one of its level) is merged first.
class TColorQuantizer {
 public:
  TColorQuantizer(int32_t MaxColors, int32_t ColorBits);
  virtual ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;
  int32_t ColorCount() const { return FLeafCount; }
  void InsertColor(uint8_t Red, uint8_t Green, uint8_t Blue);
  // The leaves' mean colours (truncated) from entry 0 in depth-first order; other entries untouched.
  void GetColorTable(TRGBQuadArray& RGBQuadArray) const;

 protected:
  TOctreeNode* FTree = nullptr;
  int32_t FLeafCount = 0;
  TReducibleNodes FReducibleNodes{};
  int32_t FMaxColors;
  int32_t FColorBits;
};

class TDIBQuantizer : public TColorQuantizer {
 public:
  using TColorQuantizer::TColorQuantizer;
  // Every pixel of the reader's 24-bit rows, top row first.
  bool ProcessImage(TDIBReader& DIB);
};

HPALETTE CreatePaletteFromRGBQuads(const RGBQUAD* Colors, int32_t Count, bool IncludeSystemColors);
// ColorCount colours (at most 256; 236 after the 20 system colours); entries past the last leaf black.
HPALETTE BuildOctreePalette(TDIBReader& DIB, int32_t ColorCount, int32_t ColorBits, bool IncludeSystemColors);
HPALETTE CreateGray256Palette();
HPALETTE CreateBlackWhitePalette();
HPALETTE CreateGray4Palette();
HPALETTE CreateScreenHalftonePalette();
HPALETTE CreateReductionPalette(TColorReduction ColorReduction, const HPALETTE& CustomPalette);
std::unique_ptr<TColorLookup> CreateColorLookup(const HPALETTE& Palette, TColorReduction ColorReduction);
// nullptr for a value outside TDitherMode.
std::unique_ptr<TDitherEngine> CreateDitherer(TDitherMode DitherMode, int32_t Width, TColorLookup* Lookup);

// A new 8-bit bitmap (24-bit for rmNone) the caller owns; except with rmNone the source ends up 24-bit.
// ReductionBits gives the quantizing reductions 2^ReductionBits colours (at most 256).
std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap* Bitmap, TColorReduction ColorReduction, TDitherMode DitherMode,
                                            int32_t ReductionBits, const HPALETTE& CustomPalette);
// Octree reduction to ColorCount colours (raised to 2, at most 256) with nearest-colour mapping. With
// PaletteEntries (256 entries), ColorCount becomes the palette's size and the entries are copied, the
// rest zeroed. The source ends up 24-bit. The last two arguments are not read.
std::unique_ptr<TBitmap> ReduceColorsToPalette(TBitmap* Bitmap, int32_t& ColorCount, PALETTEENTRY* PaletteEntries,
                                               void* aReserved1 = nullptr, void* aReserved2 = nullptr);
