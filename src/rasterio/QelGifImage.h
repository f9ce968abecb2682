#pragma once
// The GIF unit: its errors, the byte and data-sub-block stream helpers, the bases of the GIF block
// model (TGIFItem, TGIFList) and what they need of the owning picture (TGIFImageOwner), the row
// accessors TDIBReader and TDIBWriter, the colour lookups, the error-diffusion ditherers, the octree
// quantizer and the colour reductions built on them, and the GIF codec: colour maps and header,
// sub-block streams and the LZW coder, extensions, frames with the image list and trailer, and
// TGIFStreamImage, which reads and writes whole streams. The GIF graphic class, which registers
// itself for ".gif", is in QelGifImageGraphic.h.
//
// Sections: errors and helpers; block model; DIB accessors; colour lookups; ditherers; quantizer and
// reductions; colour maps and header; stream reader and writer, LZW coder; extensions; frames, image
// list and trailer; stream image.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Graphics.h"
#include "platform/List.h"
#include "platform/Picture.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "platform/Types.h"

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
// Drawing allocates the whole logical screen, which a header claims in four bytes: a screen above
// this many pixels (4096 x 4096) is read only when the frames' own pixels add up to as many.
constexpr int64_t GIFMaxBlankScreenPixels = int64_t(1) << 24;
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

// The unit's warning event: Sender, Severity, Msg.
using TGIFWarning = std::function<void(const void* Sender, TGIFSeverity Severity, const std::string& Msg)>;

class TGIFHeader;
class TGIFImageList;

// What frames, colour maps, extensions and lists need of the GIF picture that owns them: its header
// and frame list, its logical screen, palette and notifications. The GIF graphic class implements it;
// TGIFStreamImage (below) is the plain implementation that reads and writes whole streams.
class TGIFImageOwner : public TGIFWarningTarget {
 public:
  virtual TGIFHeader& Header() = 0;
  virtual TGIFImageList& Images() = 0;
  // The logical screen. SetWidth and SetHeight take 0..65535 (else 0), raised to every frame's edge.
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  virtual void SetWidth(int32_t Value) = 0;
  virtual void SetHeight(int32_t Value) = 0;
  // The highest version of the frames; gvUnknown without frames.
  virtual TGIFVersion Version() = 0;
  // The largest of the header's and the frames' bits per pixel.
  virtual int32_t BitsPerPixel() = 0;
  virtual bool ShouldDither() = 0;
  virtual HPALETTE GetPalette() = 0;
  virtual void SetPalette(const HPALETTE& Value) = 0;
  virtual bool PaletteModified() = 0;
  virtual void SetPaletteModified(bool Value) = 0;
  virtual void Changed(const void* Sender) = 0;
  virtual void NotifyProgress(const void* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                              const TRect& R, const std::string& Msg) = 0;

 protected:
  ~TGIFImageOwner() = default;
  // What every picture computes alike from its header and frames.
  // Value within 0..65535 (else 0), raised to every frame's right edge (Across) or bottom edge.
  int32_t ScreenSide(int32_t Value, bool Across);
  // After a stream was read: "Invalid image size" when the logical screen holds more than
  // GIFMaxBlankScreenPixels and more pixels than all frames hold together.
  void CheckScreenSize();
  TGIFVersion FramesVersion();
  int32_t LargestBitsPerPixel();
  // Preferred when set; else Cached; else the web-safe palette when dithering, or the global table's
  // (both kept in Cached); else the first frame's. Asked again from within (Inside), there is no
  // colour table anywhere: "No global or local color table defined".
  HPALETTE TablePalette(bool& Inside, HPALETTE& Cached, const HPALETTE& Preferred = nullptr);
  // Header, frames and trailer, between the progress reports "Saving".
  void WriteStream(TStream& Stream);
};

// One block of a GIF stream that can save and load itself.
class TGIFItem {
 public:
  explicit TGIFItem(TGIFImageOwner* AImage) : FImage(AImage) {}
  virtual ~TGIFItem() = default;
  TGIFItem(const TGIFItem&) = delete;
  TGIFItem& operator=(const TGIFItem&) = delete;

  TGIFImageOwner* Image() const { return FImage; }
  TGIFVersion Version() const { return GetVersion(); }
  virtual TGIFVersion GetVersion() const { return gv87a; }
  virtual void SaveToStream(TStream& Stream) = 0;
  virtual void LoadFromStream(TStream& Stream) = 0;
  void LoadFromFile(const std::string& Filename);
  // Through a temporary file and a rename.
  void SaveToFile(const std::string& Filename);
  void ReportWarning(TGIFSeverity Severity, const std::string& Msg);

 protected:
  TGIFImageOwner* FImage;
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
  explicit TColorLookup(const HPALETTE& /*Palette*/) {}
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
  rmNone,
  rmWindows20,
  rmWindows256,
  rmWindowsGray,
  rmMonochrome,
  rmGrayScale,
  rmNetscape,
  rmQuantize,
  rmQuantizeWindows,
  rmPalette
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

// ---- Colour maps and header ----

// One colour-table entry in file order.
struct TGIFColor {
  uint8_t Red, Green, Blue;
};
static_assert(sizeof(TGIFColor) == 3);
// Its length is the storage capacity, not the number of colours.
using TColorMap = std::vector<TGIFColor>;

// Working record of Optimize: pixels using the colour, and its index before sorting.
struct ColorUseEntry {
  int32_t Count;
  int32_t Index;
};
using TColorUseArray = std::array<ColorUseEntry, 256>;
// Old colour index to new one.
using TColorRemap = std::array<uint8_t, 256>;

class TGIFFrame;

// A GIF colour table of 0 to 256 entries. Optimized means sorted by use, most used first (the sort
// flag of the format).
class TGIFColorMap {
 public:
  TGIFColorMap() = default;
  virtual ~TGIFColorMap() = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;

  int32_t Count() const { return FCount; }
  bool Optimized() const { return FOptimized; }
  void SetOptimized(bool Value) { FOptimized = Value; }
  const TColorMap& Data() const { return FColorMap; }
  int32_t BitsPerPixel() const { return BitsForColorCount(FCount); }
  TColor Colors(int32_t Index) { return GetColor(Index); }

  // Drops the entries; not optimized; no Changed.
  void Clear();
  static TGIFColor Color2RGB(TColor Color) { return TGIFColor{GetRValue(Color), GetGValue(Color), GetBValue(Color)}; }
  static TColor RGB2Color(TGIFColor Color) { return RGB(Color.Red, Color.Green, Color.Blue); }

  // Count entries, then zero entries up to 2^BitsPerPixel; nothing for an empty map.
  void SaveToStream(TStream& Stream) const;
  // ACount (1..256) entries; "Premature end of data" when the stream is short (the map is then empty).
  void LoadFromStream(TStream& Stream, int32_t ACount);
  // Optimized maps give the first match, others the last; -1 when absent.
  int32_t IndexOf(TColor Color) const;
  void ImportPalette(const HPALETTE& Palette);
  void ImportColorMap(const TColorMap& Map, int32_t ACount);
  // ACount quads (blue, green, red, reserved); more than 256 is a range error.
  void ImportColorTable(const RGBQUAD* Pal, int32_t ACount);
  // The colour table of an indexed bitmap.
  void ImportDIBColors(const TBitmap* Bitmap);
  // Null for an empty map.
  HPALETTE ExportPalette() const;
  // "Color table overflow" past 256 colours.
  int32_t Add(TColor Color);
  int32_t AddUnique(TColor Color);
  // "Invalid color index" outside the map.
  void Delete(int32_t Index);
  // Outside the map: a warning and entry 0 ("Color table is empty" when there is none).
  TColor GetColor(int32_t Index);
  // "Invalid color index" outside the map.
  void SetColor(int32_t Index, TColor Value);
  void Assign(const TGIFColorMap& Source);

  virtual void ReportWarning(TGIFSeverity Severity, const std::string& Msg) = 0;
  // Use counts of the pixels drawn with this map; entry i also gets Index i.
  virtual void CountColorUse(TColorUseArray& Use) = 0;
  // Renumbers the pixels (and transparent index) drawn with this map.
  virtual void RemapFramePixels(const TColorRemap& Map) = 0;
  // Sorts by use and drops unused colours; false when nothing could be sorted.
  virtual bool Optimize() = 0;
  virtual void Changed() = 0;

 protected:
  // The sort by use both maps share.
  bool OptimizeByUse();
  static void CountFramePixels(const TGIFFrame& Frame, TColorUseArray& Use);
  static void RemapPixelsOf(TGIFFrame& Frame, const TColorRemap& Map);
  TColorMap FColorMap;
  int32_t FCount = 0;
  bool FOptimized = false;

 private:
  void SetCapacity(int32_t Size);
};

class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFHeader* HeaderItem) : FHeader(HeaderItem) {}
  void ReportWarning(TGIFSeverity Severity, const std::string& Msg) override;
  void CountColorUse(TColorUseArray& Use) override;
  void RemapFramePixels(const TColorRemap& Map) override;
  // False when the picture has no frames.
  bool Optimize() override;
  // The picture rebuilds its palette.
  void Changed() override;

 private:
  TGIFImageOwner* Image() const;
  TGIFHeader* FHeader;
};

class TGIFLocalColorMap : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFFrame* AFrame) : FFrame(AFrame) {}
  TGIFFrame* Frame() const { return FFrame; }
  void ReportWarning(TGIFSeverity Severity, const std::string& Msg) override;
  void CountColorUse(TColorUseArray& Use) override;
  void RemapFramePixels(const TColorRemap& Map) override;
  bool Optimize() override;
  // The frame rebuilds its palette.
  void Changed() override;

 private:
  TGIFFrame* FFrame;
};

// The 7 bytes after the signature, little-endian in the file.
struct TLogicalScreenDescriptor {
  uint16_t ScreenWidth = 0;
  uint16_t ScreenHeight = 0;
  // Bit 7 global table, bits 4-6 colour resolution, bit 3 sorted, bits 0-2 table size 2^(n+1).
  uint8_t PackedFields = 0;
  uint8_t BackgroundColorIndex = 0;
  uint8_t AspectRatio = 0;
};

// Signature, logical screen descriptor and global colour table.
class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImageOwner* GIFImage);
  ~TGIFHeader() override;

  // Empties the map and zeroes the descriptor.
  void Clear();
  void Assign(const TGIFHeader& Source);
  // Clear, then the map takes Source's colours.
  void Assign(const TGIFColorMap& Source);
  // Recomputes PackedFields from the map.
  void Prepare();
  // "Cannot save empty GIF" when the picture has no version.
  void SaveToStream(TStream& Stream) override;
  // The signature may follow 4 bytes of other data. "Invalid GIF signature", "Premature end of data".
  void LoadFromStream(TStream& Stream) override;
  // gv89a for a sorted map or an aspect ratio.
  TGIFVersion GetVersion() const override;

  const TLogicalScreenDescriptor& LogicalScreenDescriptor() const { return FLogicalScreenDescriptor; }
  uint16_t Width() const { return FLogicalScreenDescriptor.ScreenWidth; }
  uint16_t Height() const { return FLogicalScreenDescriptor.ScreenHeight; }
  void SetWidth(uint16_t Value) { FLogicalScreenDescriptor.ScreenWidth = Value; }
  void SetHeight(uint16_t Value) { FLogicalScreenDescriptor.ScreenHeight = Value; }
  uint8_t BackgroundColorIndex() const { return FLogicalScreenDescriptor.BackgroundColorIndex; }
  // An index outside a non-empty map: a warning and 0.
  void SetBackgroundColorIndex(uint8_t Value);
  TColor GetBackgroundColor();
  void SetBackgroundColor(TColor Value);
  uint8_t AspectRatio() const { return FLogicalScreenDescriptor.AspectRatio; }
  void SetAspectRatio(uint8_t Value) { FLogicalScreenDescriptor.AspectRatio = Value; }
  TGIFColorMap& ColorMap() { return *FColorMap; }
  const TGIFColorMap& ColorMap() const { return *FColorMap; }
  int32_t BitsPerPixel() const { return FColorMap->BitsPerPixel(); }
  int32_t ColorResolution() const { return BitsPerPixel() - 1; }

 private:
  TLogicalScreenDescriptor FLogicalScreenDescriptor;
  std::unique_ptr<TGIFGlobalColorMap> FColorMap;
};

// ---- Stream reader and writer, LZW coder ----

// A stream over the data sub-blocks of another stream. Seek, and the direction a class does not
// replace, raise "Invalid stream operation".
class TGIFStream : public TStream {
 public:
  explicit TGIFStream(TStream& Stream) : FStream(Stream) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  TStream& Stream() const { return FStream; }
  virtual void Warning(const void* Sender, TGIFSeverity Severity, const std::string& Msg);
  virtual void ReportProgress(const void* Sender);

  TGIFWarning OnWarning;
  std::function<void(const void* Sender)> OnProgress;

 protected:
  TStream& FStream;
};

// The bytes of a run of sub-blocks up to its terminator. A short block gives the warning "Premature
// end of data" and the bytes that were there.
class TGIFReader : public TGIFStream {
 public:
  TGIFReader(TStream& aStream, int32_t ABufferSize);
  // Fewer than Count bytes only at the end of the data.
  int32_t Read(void* Buffer, int32_t Count) override;
  // Skips the rest of the sub-blocks, terminator included.
  void SkipData();
  bool Eof() const { return FEOF && FBufferCount == 0; }

 private:
  void RefillBuffer();
  std::vector<uint8_t> FBuffer;
  int32_t FData = 0;  // read position in FBuffer
  int32_t FBufferSize;
  int32_t FBufferCount = 0;
  bool FEOF = false;
};

// Bytes out as sub-blocks of up to 255 bytes. Flush (or destruction) writes the pending block; the
// terminator is the caller's.
class TGIFWriter : public TGIFStream {
 public:
  explicit TGIFWriter(TStream& aStream) : TGIFStream(aStream) {}
  ~TGIFWriter() override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int32_t WriteByte(uint8_t Value) {
    FBuffer[size_t(FBufferCount++)] = Value;
    FNeedsFlush = true;
    if (FBufferCount == 256) Flush();
    return 1;
  }
  // Four bytes, the lowest first.
  void WriteFour(uint32_t Value) {
    if (FBufferCount > 252) {
      for (int i = 0; i < 4; ++i, Value >>= 8) WriteByte(uint8_t(Value));
      return;
    }
    uint8_t* p = FBuffer.data() + FBufferCount;
    p[0] = uint8_t(Value);
    p[1] = uint8_t(Value >> 8);
    p[2] = uint8_t(Value >> 16);
    p[3] = uint8_t(Value >> 24);
    FBufferCount += 4;
    FNeedsFlush = true;
    if (FBufferCount == 256) Flush();
  }
  void Flush();

 private:
  std::array<uint8_t, 256> FBuffer{};  // [0] the block's length
  int32_t FBufferCount = 1;
  bool FNeedsFlush = false;
};

// LZW codes, least significant bit first, from the sub-blocks of a stream.
class TGIFBitReader {
 public:
  explicit TGIFBitReader(TStream& AStream);
  TGIFBitReader(const TGIFBitReader&) = delete;
  TGIFBitReader& operator=(const TGIFBitReader&) = delete;
  // The next code of Bits (1..15) bits; -1 with the warning "Decoder bit buffer under-run" when the
  // data holds fewer bits.
  int32_t ReadBits(int32_t Bits) {
    if (Bits > FLastBit - FStartBit && !Refill(Bits)) return -1;
    const uint8_t* p = FBuffer + (FStartBit >> 3);
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    const int32_t code = int32_t((v >> (FStartBit & 7)) & ((1u << Bits) - 1));
    FStartBit += Bits;
    return code;
  }
  void SkipData();
  bool Eof() const { return FEOF; }

  TGIFWarning OnWarning;

 private:
  bool Refill(int32_t Bits);
  TGIFReader FStream;
  // 256 bytes of data; the 4 after them keep the 3-byte read of the last code inside the array.
  uint8_t FBuffer[260] = {};
  int32_t FStartBit = 0;  // next bit, counted from bit 0 of FBuffer[0]
  int32_t FLastBit = 0;   // valid bits
  int32_t FLastByte = 2;  // valid bytes
  bool FEOF = false;
};

// The encoder's dictionary: 8009 entries of (key shl 12) or code, keys of a 12-bit prefix and an
// 8-bit pixel; an entry whose upper 20 bits are all ones is empty.
class THashTable {
 public:
  static constexpr int32_t HashSize = 8009;
  THashTable() : HashTable(HashSize) { Clear(); }
  void Clear();
  void Insert(int32_t Key, int16_t Code) { InsertAt(Find(Key), Key, Code); }
  // -1 when absent.
  int16_t Lookup(int32_t Key) const {
    const uint32_t e = HashTable[size_t(Find(Key))];
    return e >> 12 == kEmpty ? int16_t(-1) : int16_t(e & 0xFFF);
  }
  // The entry of Key, or the empty entry where it would go: one probe sequence for both.
  int32_t Find(int32_t Key) const {
    // Keys have 20 bits, so x is below 2^20, where the reciprocal gives x mod 8009 exactly.
    const uint32_t k = uint32_t(Key), x = (k >> 4) ^ k;
    int32_t h = int32_t(x - uint32_t((uint64_t(x) * 536268u) >> 32) * uint32_t(HashSize));
    for (uint32_t e; (e = HashTable[size_t(h)] >> 12) != kEmpty && e != k;) h = NextProbe(h);
    return h;
  }
  bool Empty(int32_t Slot) const { return HashTable[size_t(Slot)] >> 12 == kEmpty; }
  int16_t CodeAt(int32_t Slot) const { return int16_t(HashTable[size_t(Slot)] & 0xFFF); }
  void InsertAt(int32_t Slot, int32_t Key, int16_t Code) {
    HashTable[size_t(Slot)] = uint32_t(Key) << 12 | (uint32_t(Code) & 0xFFFu);
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFF;
  static int32_t NextProbe(int32_t h) {
    h -= h == 0 ? 1 : HashSize - h;
    return h < 0 ? h + HashSize : h;
  }
  std::vector<uint32_t> HashTable;
};

// Writes one frame's image data: code size byte, sub-blocks, terminator.
class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;
  // "Color not in color table" when a pixel is not below AMaxColor.
  void Compress(TStream& AStream, int32_t ABitsPerPixel, int32_t AWidth, int32_t AHeight, bool AInterlace,
                const uint8_t* AData, int32_t AMaxColor);

  TGIFWarning Warning;

 protected:
  virtual void Output(int32_t Code);
  virtual void Clear();
  virtual void DoCompress() = 0;
  // The next run of pixels in coding order: the whole image, or one row at a time in interlace
  // order. False when the image is done.
  bool NextRun(const uint8_t*& Run, int64_t& Count);
  // Output's work: the code above the pending bits, whole bytes to the writer (four at a time:
  // the bucket has room for 31 pending bits and a code), and the last bits after the end code.
  void PutCode(int32_t Code) {
    OutputBucket |= uint64_t(uint32_t(Code)) << OutputBits;  // the bits above the pending ones are 0
    OutputBits += BitsPerCode;
    if (OutputBits >= 32) {
      GIFStream->WriteFour(uint32_t(OutputBucket));
      OutputBucket >>= 32;
      OutputBits -= 32;
    }
    if (Code == EOFCode) {
      for (; OutputBits > 0; OutputBits -= 8) {
        GIFStream->WriteByte(uint8_t(OutputBucket));
        OutputBucket >>= 8;
      }
      OutputBucket = 0;
      OutputBits = 0;
    }
  }

  int32_t MaxColor = 0;
  uint8_t BitsPerPixel = 0;
  TStream* Stream = nullptr;
  int32_t Width = 0, Height = 0;
  bool Interlace = false;
  const uint8_t* Data = nullptr;
  TGIFWriter* GIFStream = nullptr;
  uint64_t OutputBucket = 0;
  int32_t OutputBits = 0;
  bool ClearFlag = false;
  int32_t BitsPerCode = 0;
  int32_t InitialBitsPerCode = 0;
  int16_t MaxCode = 0;
  int16_t ClearCode = 0, EOFCode = 0, BaseCode = 0;
  const uint8_t* Pixel = nullptr;  // start of the next run; null when done
  int64_t cX = 0;                  // pixels in a run
  int32_t Y = 0;
  int32_t Pass = 0;
};

class TLZWEncoder final : public TGIFEncoder {
 protected:
  void Output(int32_t Code) override;
  void Clear() override;
  void DoCompress() override;

 private:
  // Output's work: the code, then the next code width (back to the first after a clear).
  void Emit(int32_t Code) {
    PutCode(Code);
    if (FreeEntry > MaxCode || ClearFlag) {
      if (ClearFlag) {
        BitsPerCode = InitialBitsPerCode;
        MaxCode = int16_t((1 << BitsPerCode) - 1);
        ClearFlag = false;
      } else {
        ++BitsPerCode;
        // At 12 bits no code is too large: the table is cleared before it would need 13.
        MaxCode = int16_t(BitsPerCode == 12 ? 4096 : (1 << BitsPerCode) - 1);
      }
    }
  }
  int16_t Prefix = 0;
  int16_t FreeEntry = 0;
  THashTable* HashTable = nullptr;
};

// Decodes the image data at the stream's position into the frame's pixels, which it allocates and
// fills with the transparent index first; afterwards the stream stands behind the terminator. Bad
// or short data gives warnings and ends the frame with what was decoded.
void DecodeFrameData(TGIFFrame& Frame, TStream& Stream);
// As above for image data coded StreamWidth x StreamHeight: the rows and columns past the frame's
// own size are decoded and dropped.
void DecodeFrameData(TGIFFrame& Frame, TStream& Stream, int32_t StreamWidth, int32_t StreamHeight);
// Writes the frame's pixels with the frame's colour map (the picture's when the frame has none).
void EncodeFrameData(TGIFFrame& Frame, TStream& Stream);

// ---- Extensions ----

class TGIFExtension;
struct TGIFExtensionClassRec;
// A class of extension block: how to make one, and how it chooses a subclass from the data.
using TGIFExtensionClass = const TGIFExtensionClassRec*;
struct TGIFExtensionClassRec {
  TGIFExtension* (*Create)(TGIFFrame* AFrame);
  // Reads what it needs from the stream (the caller restores the position); Self when no subclass fits.
  TGIFExtensionClass (*FindSubExtension)(TGIFExtensionClass Self, TStream& Stream);
};
template <class T>
TGIFExtensionClass GIFExtensionClass() {
  static constexpr TGIFExtensionClassRec Rec{[](TGIFFrame* AFrame) -> TGIFExtension* { return new T(AFrame); },
                                             &T::FindSubExtension};
  return &Rec;
}

// 8 identifier bytes and 3 authentication bytes.
struct TGIFApplicationRec {
  std::array<uint8_t, 8> Identifier{};
  std::array<uint8_t, 3> Authentication{};
  bool operator==(const TGIFApplicationRec&) const = default;
};
// "NETSCAPE2.0" and the like.
TGIFApplicationRec MakeApplicationRec(const std::string& IdentAndAuth);

// Extension classes by label; the last registration of a label wins.
class TExtensionList {
 public:
  TExtensionList();
  void Add(uint8_t eLabel, TGIFExtensionClass eClass) { FEntries.push_back({eClass, eLabel}); }
  TGIFExtensionClass FindExt(uint8_t eLabel) const;
  void Remove(TGIFExtensionClass eClass);

 private:
  struct TEntry {
    TGIFExtensionClass ExtClass;
    uint8_t ExtLabel;
  };
  std::vector<TEntry> FEntries;
};

// Application extension classes by their 11-byte identifier; the last registration wins.
class TAppExtensionList {
 public:
  TAppExtensionList();
  void Add(const TGIFApplicationRec& eIdent, TGIFExtensionClass eClass) { FEntries.push_back({eClass, eIdent}); }
  TGIFExtensionClass FindExt(const TGIFApplicationRec& eIdent) const;
  void Remove(TGIFExtensionClass eClass);

 private:
  struct TEntry {
    TGIFExtensionClass ExtClass;
    TGIFApplicationRec Ident;
  };
  std::vector<TEntry> FEntries;
};

// The unit's registries, made on first use; FreeExtensionRegistries (the unit's shutdown) frees them.
TExtensionList& ExtensionRegistry();
TAppExtensionList& AppExtensionRegistry();
void FreeExtensionRegistries();

// An extension block in front of a frame; it lives in the frame's extension list, which it joins when
// made and leaves when destroyed.
class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFFrame* AFrame);
  ~TGIFExtension() override;

  TGIFFrame* Frame() const { return FFrame; }
  uint8_t ExtensionType() const { return GetExtensionType(); }
  virtual uint8_t GetExtensionType() const = 0;
  TGIFVersion GetVersion() const override { return gv89a; }
  // Introducer and label.
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  // Through a memory stream: Source's bytes read back into this one.
  void Assign(TGIFExtension& Source);

  static void RegisterExtension(uint8_t eLabel, TGIFExtensionClass eClass);
  // The class for the block whose label is next in the stream (position unchanged); null for an
  // unregistered label or at the end.
  static TGIFExtensionClass FindExtension(TStream& Stream);
  static TGIFExtensionClass FindSubExtension(TGIFExtensionClass Self, TStream&) { return Self; }

 protected:
  // "Invalid extension introducer"; "Internal error: Extension Instance does not match Extension Label".
  void ReadExtensionHeader(TStream& Stream);
  TGIFFrame* FFrame;
};

enum TDisposalMethod : uint8_t { dmNone, dmNoDisposal, dmBackground, dmPrevious };

// Unit setting: the colour of every colour-table entry added to carry transparency.
inline TColor TransparentEntryColor = clBlack;

// The 6 bytes after the label.
struct TGIFGCERec {
  uint8_t BlockSize = 4;
  uint8_t PackedFields = 0;  // bit 0 transparent, bit 1 user input, bits 2-4 disposal
  uint16_t DelayTime = 0;    // hundredths of a second
  uint8_t TransparentColorIndex = 0;
  uint8_t Terminator = 0;
};

// Label 249. A frame's first one is its graphic control extension; later ones are kept in the list
// with a warning.
class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  explicit TGIFGraphicControlExtension(TGIFFrame* AFrame);
  ~TGIFGraphicControlExtension() override;
  uint8_t GetExtensionType() const override { return 0xF9; }
  void SaveToStream(TStream& Stream) override;
  // A block cut short gives the warning "Premature end of data".
  void LoadFromStream(TStream& Stream) override;

  bool Transparent() const { return FGCExtension.PackedFields & 1; }
  void SetTransparent(bool Value);
  uint8_t TransparentColorIndex() const { return FGCExtension.TransparentColorIndex; }
  // An index past the frame's colours is a warning: exactly the count grows the map by one entry, a
  // larger one becomes 0.
  void SetTransparentColorIndex(uint8_t Value);
  TColor TransparentColor();
  void SetTransparentColor(TColor Color);
  uint16_t Delay() const { return FGCExtension.DelayTime; }
  void SetDelay(uint16_t Value) { FGCExtension.DelayTime = Value; }
  bool UserInput() const { return FGCExtension.PackedFields & 2; }
  void SetUserInput(bool Value);
  // 0..7: values 4 to 7 come back as they are.
  TDisposalMethod Disposal() const { return TDisposalMethod((FGCExtension.PackedFields & 0x1C) >> 2); }
  void SetDisposal(TDisposalMethod Value);
  const TGIFGCERec& GCExtension() const { return FGCExtension; }

 private:
  friend class TGIFColorMap;  // renumbers the transparent index with the pixels
  TGIFGCERec FGCExtension;
};

// The 13 bytes after the label.
struct TGIFPlainTextExtensionRec {
  uint8_t BlockSize = 12;
  uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
  uint8_t CellWidth = 0, CellHeight = 0;
  uint8_t TextFGColorIndex = 0, TextBGColorIndex = 0;
};

// Label 1: a text grid and its text as sub-blocks.
class TGIFTextExtension : public TGIFExtension {
 public:
  explicit TGIFTextExtension(TGIFFrame* ASubImage);
  ~TGIFTextExtension() override;
  uint8_t GetExtensionType() const override { return 0x01; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;

  // The grid and its colours, read and written through the record: Left, Top, GridWidth (Width),
  // GridHeight (Height), CharWidth (CellWidth), CharHeight (CellHeight), ForegroundColorIndex
  // (TextFGColorIndex), BackgroundColorIndex (TextBGColorIndex).
  TGIFPlainTextExtensionRec& PlainTextExtension() { return FPlainTextExtension; }
  uint16_t GridWidth() const { return FPlainTextExtension.Width; }
  uint8_t CharHeight() const { return FPlainTextExtension.CellHeight; }
  // From the frame's own colour map.
  TColor ForegroundColor();
  // From the frame's active colour map.
  TColor BackgroundColor();
  TStringList& Text() { return *FText; }
  void SetText(const TStringList& Value);

 private:
  std::unique_ptr<TStringList> FText;
  TGIFPlainTextExtensionRec FPlainTextExtension;
};

// Label 254: text as sub-blocks.
class TGIFCommentExtension : public TGIFExtension {
 public:
  explicit TGIFCommentExtension(TGIFFrame* AFrame);
  ~TGIFCommentExtension() override;
  uint8_t GetExtensionType() const override { return 0xFE; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  TStringList& Text() { return *FText; }

 private:
  std::unique_ptr<TStringList> FText;
};

// Label 255: an 11-byte identifier, then data sub-blocks its subclass reads and writes.
class TGIFApplicationExtension : public TGIFExtension {
 public:
  explicit TGIFApplicationExtension(TGIFFrame* ASubImage) : TGIFExtension(ASubImage) {}
  TGIFApplicationExtension(TGIFFrame* ASubImage, const TGIFApplicationRec& Ident)
      : TGIFExtension(ASubImage), FIdent(Ident) {}
  uint8_t GetExtensionType() const override { return 0xFF; }
  void SaveToStream(TStream& Stream) override;
  // "Unsupported Application Extension block size" below 10.
  void LoadFromStream(TStream& Stream) override;
  // Up to the first 0 byte.
  std::string Identifier() const;
  std::string Authentication() const;
  // Cut to the field, padded with spaces.
  void SetIdentifier(const std::string& Value);
  void SetAuthentication(const std::string& Value);
  const TGIFApplicationRec& Ident() const { return FIdent; }

  static void RegisterExtension(const TGIFApplicationRec& eIdent, TGIFExtensionClass eClass);
  static TGIFExtensionClass FindSubExtension(TGIFExtensionClass Self, TStream& Stream);

 protected:
  virtual void SaveData(TStream& Stream) = 0;
  virtual void LoadData(TStream& Stream) = 0;
  TGIFApplicationRec FIdent;
};

// Dest reads what Source writes: how the unit copies blocks and lists of blocks.
template <class TSource, class TDest>
void CopyThroughStream(TSource& Source, TDest& Dest) {
  TMemoryStream s;
  Source.SaveToStream(s);
  s.SetPosition(0);
  Dest.LoadFromStream(s);
}

// One data sub-block.
class TGIFBlock {
 public:
  explicit TGIFBlock(int32_t ASize) : FSize(uint8_t(ASize)), FData(size_t(uint8_t(ASize)), 0) {}
  uint8_t Size() const { return FSize; }
  uint8_t* Data() { return FData.data(); }
  const uint8_t* Data() const { return FData.data(); }
  void SaveToStream(TStream& Stream) const;
  void LoadFromStream(TStream& Stream);

 private:
  uint8_t FSize;
  std::vector<uint8_t> FData;
};
using TGIFBlocks = std::vector<std::unique_ptr<TGIFBlock>>;

// An application extension no class is registered for, kept as its sub-blocks.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  explicit TGIFUnknownAppExtension(TGIFFrame* ASubImage) : TGIFApplicationExtension(ASubImage) {}
  const TGIFBlocks& Blocks() const { return FBlocks; }

 protected:
  void SaveData(TStream& Stream) override;
  void LoadData(TStream& Stream) override;

 private:
  TGIFBlocks FBlocks;
};

// The looping extension ("NETSCAPE2.0", read also as "ANIMEXTS1.0"): a loop count (0 loops for ever)
// and an optional buffer size.
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  explicit TGIFAppExtNSLoop(TGIFFrame* AFrame);
  uint16_t Loops() const { return FLoops; }
  void SetLoops(uint16_t Value) { FLoops = Value; }
  uint32_t BufferSize() const { return FBufferSize; }
  void SetBufferSize(uint32_t Value) { FBufferSize = Value; }

 protected:
  void SaveData(TStream& Stream) override;
  // "Invalid GIF data" for a loop or buffer sub-block too short for its value.
  void LoadData(TStream& Stream) override;

 private:
  uint16_t FLoops = 0;
  uint32_t FBufferSize = 0;
};

// Any other label, kept as its sub-blocks and written back as it came (a private extension must not
// stop a file from loading).
class TGIFUnknownExtension : public TGIFExtension {
 public:
  explicit TGIFUnknownExtension(TGIFFrame* AFrame) : TGIFExtension(AFrame) {}
  uint8_t GetExtensionType() const override { return FLabel; }
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream) override;
  const TGIFBlocks& Blocks() const { return FBlocks; }

 private:
  uint8_t FLabel = 0;
  TGIFBlocks FBlocks;
};

// ---- Frames, image list and trailer ----

// The 10-byte image descriptor, little-endian in the file.
struct TImageDescriptor {
  uint8_t Separator = 0x2C;
  uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
  // Bit 7 local table, bit 6 interlaced, bit 5 sorted, bits 0-2 table size 2^(n+1).
  uint8_t PackedFields = 0;
};

// The extension blocks in front of one frame.
class TGIFExtensionList : public TGIFList {
 public:
  explicit TGIFExtensionList(TGIFFrame* AFrame) : FFrame(AFrame) {}
  TGIFImageOwner* GetImage() const override;
  TGIFExtension* GetExtension(int32_t Index) const { return static_cast<TGIFExtension*>(GetItem(Index)); }
  void SetExtension(int32_t Index, TGIFExtension* Extension) { SetItem(Index, Extension); }
  // Extensions up to the next image descriptor or trailer; a stray byte ends the list with the
  // warning "Invalid extension introducer".
  void LoadFromStream(TStream& Stream) override;
  // Source's blocks, appended.
  void Assign(TGIFExtensionList& Source);

 private:
  TGIFFrame* FFrame;
};

// Unit setting: frames render their bitmap as soon as they are read.
inline bool RenderFramesOnLoad = false;

// One image of a GIF stream: descriptor, local colour map, 8-bit pixels (rows top-down, no gaps), the
// extensions in front of it, and the bitmap, mask and palette made from it for drawing (caches).
class TGIFFrame : public TGIFItem {
 public:
  // Joins the picture's frame list.
  explicit TGIFFrame(TGIFImageOwner* GIFImage);
  // Leaves the picture's frame list.
  ~TGIFFrame() override;

  void Clear();
  // Frees the bitmap, mask and palette; the pixels stay.
  void Dormant();
  // "Invalid pixel coordinates" outside the frame.
  uint8_t* GetScanline(int32_t y);
  uint8_t GetPixel(int32_t x, int32_t y);
  // "Color not in color table" for a value past the active map.
  void SetPixel(int32_t x, int32_t y, uint8_t Value);
  // Rect is the whole logical screen (unless tiling): the frame draws into its part of it.
  void Draw(TCanvas& ACanvas, const TRect& Rect, bool DoTransparent, bool DoTile);
  void StretchDraw(TCanvas& ACanvas, const TRect& Rect, bool DoTransparent, bool DoTile);
  TRect ScaleRect(const TRect& DestRect);
  // The frame's bitmap into Dest.
  void AssignTo(TBitmap* Dest);
  void SaveToStream(TStream& Stream) override;
  // Frames larger than the logical screen keep the part on it ("Image exceeds Logical Screen size");
  // more than TBitmap::MaxPixels raises "Invalid image size" before anything is allocated, and so does
  // a frame of no size (which takes the screen's) on a screen above GIFMaxBlankScreenPixels.
  void LoadFromStream(TStream& Stream) override;
  // gv89a with a sorted local map or any extension.
  TGIFVersion GetVersion() const override;

  uint16_t Left() const { return FImageDescriptor.Left; }
  uint16_t Top() const { return FImageDescriptor.Top; }
  uint16_t Width() const { return FImageDescriptor.Width; }
  uint16_t Height() const { return FImageDescriptor.Height; }
  void SetLeft(int32_t Value) { SetBounds(Value, Top(), Width(), Height()); }
  void SetTop(int32_t Value) { SetBounds(Left(), Value, Width(), Height()); }
  void SetWidth(int32_t Value) { SetBounds(Left(), Top(), Value, Height()); }
  void SetHeight(int32_t Value) { SetBounds(Left(), Top(), Width(), Value); }
  TRect BoundsRect() const { return TRect{Left(), Top(), Left() + Width(), Top() + Height()}; }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
  TRect ClientRect() const { return TRect{0, 0, Width(), Height()}; }
  bool Interlaced() const { return FImageDescriptor.PackedFields & 0x40; }
  void SetInterlaced(bool Value);
  const TImageDescriptor& ImageDescriptor() const { return FImageDescriptor; }

  TGIFColorMap& ColorMap() { return *FColorMap; }
  const TGIFColorMap& ColorMap() const { return *FColorMap; }
  // The local map when it has colours, else the picture's global one when that has, else the local.
  TGIFColorMap& ActiveColorMap();
  uint8_t* Data() { return FData.empty() ? nullptr : FData.data(); }
  const uint8_t* Data() const { return FData.empty() ? nullptr : FData.data(); }
  int32_t DataSize() const { return int32_t(FData.size()); }
  TGIFExtensionList& Extensions() { return *FExtensions; }
  const TGIFExtensionList& Extensions() const { return *FExtensions; }
  // 1 bits where the pixel holds the transparent index; null when none is.
  const TBitmap* Mask() const { return FMask.get(); }
  TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }
  int32_t ColorResolution() const { return BitsPerPixel() - 1; }
  int32_t BitsPerPixel() const { return FColorMap->BitsPerPixel(); }
  // The frame as an 8-bit bitmap, made on demand; null for an empty frame.
  TBitmap* Bitmap();
  bool HasBitmap() const { return FBitmap != nullptr; }
  void SetHasBitmap(bool Value);
  HPALETTE Palette();
  void SetPalette(const HPALETTE& Value);
  bool Empty() const { return FData.empty() || Width() == 0 || Height() == 0; }
  bool Transparent() const;

  // "Invalid image size" when the rectangle leaves 0..65535 or holds more than TBitmap::MaxPixels;
  // a new size reallocates and clears the pixels; the logical screen grows to take the frame.
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
  // Allocates (and clears) the pixels when there are none; "Image is empty" for a 0-size frame.
  void NeedImageData();
  // The transparent index when transparent, else 0.
  void ClearImageData();
  void AllocateImageData();
  void FreeImageData();
  void FreeBitmap();
  void FreeMask();
  void FreePalette();
  // Builds the mask when one is due; true when there is one.
  bool HasMask();
  void PrepareDescriptor();

  // The frame becomes a copy of Source (null clears it). Bitmaps of 1, 4 and 8 bits are taken as they
  // are, deeper ones reduced with the picture's ColorReduction ("Color table overflow" past 256
  // colours with rmNone); a transparent bitmap or an icon gives a transparent frame.
  void Assign(std::nullptr_t) { Clear(); }
  void Assign(TGIFFrame* Source);
  void Assign(const TBitmap* Source);
  void Assign(const TGraphic* Source);
  void Assign(const TPicture* Source);
  // A transparent frame shrinks to the rectangle of its opaque pixels; one with none becomes 1 x 1
  // when it has a delay or is the only frame, else empty.
  void Crop();
  // Pixels that repeat what Previous left on the screen become transparent.
  void Merge(TGIFFrame* Previous);

 private:
  friend class TGIFGraphicControlExtension;  // sets and clears FGCE
  std::unique_ptr<TBitmap> NewBitmap();
  std::unique_ptr<TBitmap> RenderIndexedBitmap();
  std::unique_ptr<TBitmap> RenderDitheredBitmap();
  // Mask rows, word-aligned, bit 7 leftmost; made into FMask when a bit is set.
  void StartMask(std::vector<uint8_t>& Rows) const;
  void FinishMask(const std::vector<uint8_t>& Rows, bool AnySet);
  void RenderProgress(TProgressStage Stage, uint8_t Percent, bool RedrawNow);

  std::unique_ptr<TBitmap> FBitmap;
  std::unique_ptr<TBitmap> FMask;  // pf1bit
  bool FNeedMask = true;
  HPALETTE FLocalPalette;
  std::vector<uint8_t> FData;
  std::unique_ptr<TGIFLocalColorMap> FColorMap;
  TImageDescriptor FImageDescriptor;
  std::unique_ptr<TGIFExtensionList> FExtensions;
  TGIFGraphicControlExtension* FGCE = nullptr;
};

// Copies the source rectangle, stretched to the destination one, where the mask's bit is 0 (the
// frame's opaque pixels); elsewhere the destination stays. The mask is read from (MX, MY) at the
// source's scale.
bool MaskedStretchBlt(TCanvas& Dest, int32_t X, int32_t Y, int32_t W, int32_t H, const TBitmap& Source, int32_t SX,
                      int32_t SY, int32_t SW, int32_t SH, const TBitmap& Mask, int32_t MX, int32_t MY);

// The frames of a picture, in stream order.
class TGIFImageList : public TGIFList {
 public:
  explicit TGIFImageList(TGIFImageOwner* AImage) : FImage(AImage) {}
  TGIFImageOwner* GetImage() const override { return FImage; }
  TGIFFrame* GetFrame(int32_t Index) const { return static_cast<TGIFFrame*>(GetItem(Index)); }
  void SetFrame(int32_t Index, TGIFFrame* Frame) { SetItem(Index, Frame); }
  // The blocks after the header up to the trailer (left for the trailer to read).
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;

 private:
  TGIFImageOwner* FImage;
};

class TGIFTrailer : public TGIFItem {
 public:
  explicit TGIFTrailer(TGIFImageOwner* AImage) : TGIFItem(AImage) {}
  void SaveToStream(TStream& Stream) override;
  // Another byte than ';' gives the warning "Invalid Image trailer".
  void LoadFromStream(TStream& Stream) override;
};

// ---- Stream image ----

// A GIF picture as header, frames and trailer, read and written whole, with no drawing of its own.
// Without an OnWarning handler, gsError warnings raise and the others are dropped.
class TGIFStreamImage : public TGIFImageOwner {
 public:
  TGIFStreamImage();
  ~TGIFStreamImage();
  TGIFStreamImage(const TGIFStreamImage&) = delete;
  TGIFStreamImage& operator=(const TGIFStreamImage&) = delete;

  // Frees the frames, empties the global map, a 0 x 0 screen.
  void Clear();
  // Header, frames, trailer. On failure the stream goes back to where it was and the error passes
  // on; the frames read before it stay.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  // Through a temporary file and a rename.
  void SaveToFile(const std::string& FileName);
  int32_t Count() { return FImages->Count(); }
  TGIFFrame* Frames(int32_t Index) { return FImages->GetFrame(Index); }
  TGIFColorMap& GlobalColorMap() { return FHeader->ColorMap(); }

  TGIFHeader& Header() override { return *FHeader; }
  TGIFImageList& Images() override { return *FImages; }
  int32_t GetWidth() override { return FHeader->Width(); }
  int32_t GetHeight() override { return FHeader->Height(); }
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  TGIFVersion Version() override;
  int32_t BitsPerPixel() override;
  bool ShouldDither() override { return Dithering; }
  // Web-safe when dithering, else the global map's, else the first frame's. "No global or local
  // color table defined" when there is no colour table anywhere.
  HPALETTE GetPalette() override;
  void SetPalette(const HPALETTE& Value) override { FGlobalPalette = Value; }
  bool PaletteModified() override { return FPaletteModified; }
  void SetPaletteModified(bool Value) override { FPaletteModified = Value; }
  void Changed(const void* Sender) override {
    if (OnChange) OnChange(Sender);
  }
  void NotifyProgress(const void* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow, const TRect& R,
                      const std::string& Msg) override;
  void Warning(const void* Sender, TGIFSeverity Severity, const std::string& Msg) override;

  bool Dithering = false;
  TGIFWarning OnWarning;
  std::function<void(const void* Sender)> OnChange;
  std::function<void(const void* Sender, TProgressStage Stage, uint8_t PercentDone, const std::string& Msg)> OnProgress;

 private:
  std::unique_ptr<TGIFImageList> FImages;
  std::unique_ptr<TGIFHeader> FHeader;
  HPALETTE FGlobalPalette;
  bool FPaletteModified = false;
  bool FInsideGetPalette = false;
};
