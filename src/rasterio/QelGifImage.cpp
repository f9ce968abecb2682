// The GIF unit's foundations: errors, stream helpers, the block model, the DIB accessors and the
// colour lookups.
#include "rasterio/QelGifImage.h"

#include <cerrno>
#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

// ---- Errors and helpers ----

void RaiseGIFError(const std::string& Msg) { throw GIFException(Msg); }

void RaiseSystemResourceError() {
  // errno is copied at once, because later library calls may overwrite it.
  const int code = errno;
  if (code != 0) throw EOutOfResources(std::strerror(code));
  throw EOutOfResources("Out of system resources");
}

void SetBitmapPixelFormat(TBitmap* Bitmap, TPixelFormat PixelFormat) { Bitmap->SetPixelFormat(PixelFormat); }

// The entry order r * 36 + g * 6 + b must match TNetscapeColorLookup::Lookup, which computes the
// index without reading a palette. Colour (255, 0, 51) sits at 5 * 36 + 0 + 1 = 181.
HPALETTE CreateWebSafePalette() {
  TMaxLogPalette p{};
  p.palVersion = 0x300;
  p.palNumEntries = 216;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.palPalEntry[r * 36 + g * 6 + b] = PALETTEENTRY{uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0};
  return CreatePalette(p);
}

// Gives the smallest n of at least 1 with 2^n >= Count: 2 gives 1, 3 gives 2, 216 gives 8 and 257
// gives 9. Zero or negative counts give 0.
int32_t BitsForColorCount(int32_t Count) {
  if (Count <= 0) return 0;
  int32_t n = 1;
  while (n < 31 && (int64_t(1) << n) < Count) ++n;
  return n;
}

int32_t WriteByteToStream(TStream& Stream, uint8_t Value) { return Stream.Write(&Value, 1); }

// The end of the data reads as a zero byte here; use ReadExact where missing data must raise an
// error.
uint8_t ReadByteFromStream(TStream& Stream) {
  uint8_t b = 0;
  Stream.Read(&b, 1);
  return b;
}

void ReadExact(TStream& Stream, void* Buffer, int32_t Count) {
  if (Stream.Read(Buffer, Count) != Count) RaiseGIFError("Premature end of data");
}

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unused ones.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes one UTF-8 sequence at a time and writes one byte for it, with '?' for what the code page
// lacks. The bytes C3 A9 give 0xE9, which is written unchanged.
std::string Utf8ToCp1252(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = uint8_t(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      cp = (c & 0x1Fu) << 6 | (uint8_t(s[i + 1]) & 0x3Fu);
      len = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
      cp = (c & 0x0Fu) << 12 | (uint8_t(s[i + 1]) & 0x3Fu) << 6 | (uint8_t(s[i + 2]) & 0x3Fu);
      len = 3;
    } else {
      cp = '?';
      // A four-byte sequence is skipped whole and leaves a single '?'; a stray or cut-off lead
      // byte advances by one so decoding can resume at the next byte.
      len = (c & 0xF8) == 0xF0 ? 4 : 1;
    }
    i += len;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += char(cp);
      continue;
    }
    char mapped = '?';
    // The table position gives the byte: U+201A is at index 2 and becomes 0x82.
    for (int k = 0; k < 32; ++k)
      if (kCp1252High[k] && kCp1252High[k] == cp) mapped = char(0x80 + k);
    out += mapped;
  }
  return out;
}

// Byte 0x80 becomes U+20AC and is written as E2 82 AC. Three bytes are enough, as no table value
// exceeds 0xFFFF.
std::string Cp1252ToUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (const char ch : s) {
    const uint8_t c = uint8_t(ch);
    uint32_t cp = c;
    if (c >= 0x80 && c < 0xA0) cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : '?';
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | cp >> 6);
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xE0 | cp >> 12);
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace

// Each block is a length byte and up to 255 bytes, and a zero length ends the chain: 600 bytes go
// out as 255, 255 and 90. Conversion comes first because the lengths count converted bytes. Empty
// text writes the terminator alone.
void WriteSubBlockStrings(TStream& Stream, const TStringList& Strings) {
  const std::string text = Utf8ToCp1252(Strings.Text());
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t n = std::min<size_t>(255, text.size() - pos);
    WriteByteToStream(Stream, uint8_t(n));
    Stream.WriteBuffer(text.data() + pos, int32_t(n));
    pos += n;
  }
  WriteByteToStream(Stream, 0);
}

void ReadSubBlockStrings(TStream& Stream, TStringList& Strings) {
  Strings.Clear();
  uint8_t size = 0;
  // No length byte at all leaves the list empty, without an error.
  if (Stream.Read(&size, 1) != 1) return;
  std::string text;
  char block[256];
  while (size != 0) {
    ReadExact(Stream, block, size);
    // Text after a NUL is dropped within its own block only; later blocks are still appended.
    text.append(block, strnlen(block, size));
    // Data that ends between blocks counts as the end of the text, whereas a block cut short
    // throws in ReadExact.
    if (Stream.Read(&size, 1) != 1) break;
  }
  Strings.SetText(Cp1252ToUtf8(text));
}

// ---- Block model ----

void TGIFItem::LoadFromFile(const std::string& Filename) {
  TFileStream s(Filename, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(s);
}

void TGIFItem::SaveToFile(const std::string& Filename) {
  // The whole item is serialised in memory first, so an exception from SaveToStream leaves the
  // target file untouched.
  TMemoryStream s;
  SaveToStream(s);
  AtomicWriteFile(Filename, s.Memory(), size_t(s.Size()));
}

void TGIFItem::ReportWarning(TGIFSeverity Severity, const std::string& Msg) {
  if (FImage) FImage->Warning(this, Severity, Msg);
}

// An item already in the list keeps its index. A second entry would make Clear delete the same
// object twice.
int32_t TGIFList::Add(TGIFItem* Item) {
  const int32_t i = FItems.IndexOf(Item);
  return i >= 0 ? i : FItems.Add(Item);
}

void TGIFList::Clear() {
  while (FItems.Count() > 0) Delete(0);
}

// The list owns its items. The entry is removed before the object is destroyed, so the item's
// destructor never runs while the list still points to it.
void TGIFList::Delete(int32_t Index) {
  TGIFItem* item = GetItem(Index);
  FItems.Delete(Index);
  delete item;
}

void TGIFList::ReportWarning(TGIFSeverity Severity, const std::string& Msg) {
  if (TGIFWarningTarget* image = GetImage()) image->Warning(this, Severity, Msg);
}

void TGIFList::SaveToStream(TStream& Stream) {
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->SaveToStream(Stream);
}

// ---- DIB accessors ----

TDIBReader::TDIBReader(TBitmap* ABitmap, TPixelFormat APixelFormat) : TDIB(ABitmap, APixelFormat) {
  // This changes the caller's own bitmap to the requested format, not a copy.
  SetBitmapPixelFormat(ABitmap, APixelFormat);
}

TDIBWriter::TDIBWriter(TBitmap* ABitmap, TPixelFormat APixelFormat, int32_t AWidth, int32_t AHeight, HPALETTE APalette)
    : TDIB(ABitmap, APixelFormat), FPalette(std::move(APalette)), FHeight(AHeight), FWidth(AWidth) {
  // If a check here throws, the destructor does not run, so the bitmap stays as it was.
  if (APixelFormat != pf8bit && APixelFormat != pf24bit) RaiseGIFError("Unsupported PixelFormat");
  if (AWidth <= 0 || AHeight <= 0) RaiseGIFError("Invalid image dimensions");
  if (int64_t(AWidth) * AHeight > TBitmap::MaxPixels) RaiseGIFError("Invalid image dimensions");
}

TDIBWriter::~TDIBWriter() {
  try {
    UpdateBitmap();
  } catch (...) {
    // A destructor must not throw; the bitmap keeps what it had.
  }
}

// The buffer is created zeroed on first use and then kept, so row pointers from earlier calls stay
// valid. Rows lie bottom up: with a height of 3, row 0 starts at 2 * FStride.
void* TDIBWriter::GetScanline(int32_t Row) {
  if (FDIBBits.empty()) {
    FStride = int32_t(rvpixel::Stride(FWidth, PixelFormatBits(FPixelFormat)));
    FDIBBits.assign(size_t(FStride) * size_t(FHeight), 0);
  }
  if (Row < 0 || Row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  return FDIBBits.data() + size_t(FHeight - 1 - Row) * size_t(FStride);
}

void TDIBWriter::UpdateBitmap() {
  // Rows handed out earlier may have been written since the last update: load them all every time.
  if (FDIBBits.empty() || !FBitmap) return;
  // The writer's rows have the bitmap's own layout: fill it directly, same size, depth and table.
  FBitmap->FreeImage();
  SetBitmapPixelFormat(FBitmap, FPixelFormat);
  if (FPixelFormat == pf8bit) {
    TMaxLogPalette p{};
    p.palVersion = 0x300;
    p.palNumEntries = 256;
    // Entries the palette does not supply stay black from the zeroed structure, so the bitmap
    // still gets a full table of 256.
    GetPaletteEntries(FPalette, 0, 256, p.palPalEntry);
    for (PALETTEENTRY& e : p.palPalEntry) e.peFlags = 0;
    FBitmap->SetPalette(CreatePalette(p));
  }
  FBitmap->SetSize(FWidth, FHeight);
  for (int32_t y = 0; y < FHeight; ++y)
    std::memcpy(FBitmap->ScanLine(y), FDIBBits.data() + size_t(FHeight - 1 - y) * size_t(FStride), size_t(FStride));
}

// ---- Colour lookups ----

TSlowColorLookup::TSlowColorLookup(const HPALETTE& Palette) : TColorLookup(Palette), FPalette(Palette) {
  const uint32_t n = Palette ? Palette->palNumEntries : 0;
  if (n > 0) {
    // Capped at 256 because Lookup returns the index in one byte.
    FPaletteEntries.resize(std::min<uint32_t>(n, 256));
    SetColorCount(int32_t(GetPaletteEntries(Palette, 0, uint32_t(FPaletteEntries.size()), FPaletteEntries.data())));
    // FQuads keeps the order of FPaletteEntries, so an index found in one is valid in the other.
    for (const PALETTEENTRY& e : FPaletteEntries) FQuads.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
    FNearest = std::make_unique<TNearestColorIndex>(FQuads.data(), int32_t(FQuads.size()));
  }
}

uint8_t TSlowColorLookup::Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
  // With a null or empty palette the result is index 0, and R, G and B keep the caller's values.
  if (!FNearest) return 0;
  const uint8_t i = FNearest->Find(Red, Green, Blue);
  R = FPaletteEntries[i].peRed;
  G = FPaletteEntries[i].peGreen;
  B = FPaletteEntries[i].peBlue;
  return i;
}

TNetscapeColorLookup::TNetscapeColorLookup(const HPALETTE& Palette) : TColorLookup(Palette) { SetColorCount(216); }

uint8_t TNetscapeColorLookup::Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
  // A channel rounds down to a step of 51 unless it is within 3 of the next: 47 gives 0, 48 gives
  // 1 and 255 gives 5. Colour (200, 100, 50) has steps 3, 2, 1, so it returns index 121 and (153,
  // 102, 51).
  const int r = (Red + 3) / 51, g = (Green + 3) / 51, b = (Blue + 3) / 51;
  R = uint8_t(r * 51);
  G = uint8_t(g * 51);
  B = uint8_t(b * 51);
  return uint8_t(r * 36 + g * 6 + b);
}

TGrayScaleLookup::TGrayScaleLookup(const HPALETTE& Palette) : TColorLookup(Palette) { SetColorCount(256); }

uint8_t TGrayScaleLookup::Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
  // The weights add up to 256, so white stays 255 after the shift; pure red gives 19635 >> 8 = 76.
  const uint8_t y = uint8_t((Red * 77 + Green * 150 + Blue * 29) >> 8);
  R = G = B = y;
  return y;
}

TMonochromeLookup::TMonochromeLookup(const HPALETTE& Palette) : TColorLookup(Palette) { SetColorCount(2); }

uint8_t TMonochromeLookup::Lookup(uint8_t Red, uint8_t Green, uint8_t Blue, uint8_t& R, uint8_t& G, uint8_t& B) {
  // The threshold is 127 * 256 on the unshifted grey sum: grey 127 is still black and 128 is
  // white. The results assume index 0 is black and 1 is white.
  if (Red * 77 + Green * 150 + Blue * 29 > 0x7F00) {
    R = G = B = 255;
    return 1;
  }
  R = G = B = 0;
  return 0;
}
