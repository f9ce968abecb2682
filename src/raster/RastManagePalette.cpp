// Colour tables, logical palettes and the palette text file of the raster manager.
#include <cstring>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/SysUtils.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "utility/CrsFileManage.h"
#include "utility/StringManage.h"

namespace {
// SavePaletteFile writes this as the first line of a palette file. LoadPaletteFile skips that line
// without comparing it, so changing the text does not stop older files from loading.
constexpr const char* kPaletteFileHeader = "Skelvarin-Palette";

// Entry i gets red, green and blue all equal to i, so entry 255 is white. RegisterUnitName in the
// painter relies on this: a red of 0 in the last entry tells it that the palette is not built yet.
TMaxLogPalette MakeGrayLevelPalette() {
  TMaxLogPalette p{};
  p.palVersion = 0x300;
  p.palNumEntries = 256;
  for (int i = 0; i < 256; ++i) p.palPalEntry[i] = PALETTEENTRY{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  return p;
}

// Reads 256 entries from aEntries, so the pointer must cover that many. Only the colours are taken
// over; the flags are written as 0 whatever the source holds.
void AssignFromEntries(TRastManager* m, TBitmap* aBmp, const PALETTEENTRY* aEntries) {
  TMaxLogPalette p{};
  p.palVersion = 0x300;
  p.palNumEntries = 256;
  for (int i = 0; i < 256; ++i)
    p.palPalEntry[i] = PALETTEENTRY{aEntries[i].peRed, aEntries[i].peGreen, aEntries[i].peBlue, 0};
  aBmp->ReleasePalette();
  aBmp->SetPalette(m->Create_Palette(p));
  aBmp->PaletteModified = true;
}
}  // namespace

// Filled at run time during static initialisation, so code in another source file that runs
// earlier can still see it all zero.
const TMaxLogPalette GrayLevelPalette = MakeGrayLevelPalette();

// All 256 reserved bytes become 255, also for a null bitmap or a shorter table. Entries that the
// bitmap does not supply keep the caller's colours, so callers that want black there pass a zeroed
// table. The canvas overload leaves the reserved bytes alone.
void TRastManager::GetTColorTable(const TBitmap* aBmp, TColorTable& aColorTable, int32_t& aColorCount) {
  aColorCount = aBmp ? int32_t(aBmp->GetColorTable(0, 256, aColorTable.data())) : 0;
  for (RGBQUAD& q : aColorTable) q.rgbReserved = 255;
}

void TRastManager::GetTColorTable(const TCanvas* aCanvasHandle, TColorTable& aColorTable, int32_t& aColorCount) {
  aColorCount = aCanvasHandle ? int32_t(aCanvasHandle->Bitmap().GetColorTable(0, 256, aColorTable.data())) : 0;
}

void TRastManager::AssignPalette_TColorTable(TBitmap* aBmp, const TColorTable& aColorTable) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit) return;
  // One write of all 256 entries: entries beyond the image's own table are ignored, as one call per
  // entry would ignore them.
  TColorTable t;
  // The copy puts the reserved byte back to 0, because tables read with GetTColorTable carry 255
  // there.
  for (int i = 0; i < 256; ++i)
    t[i] = RGBQUAD{aColorTable[i].rgbBlue, aColorTable[i].rgbGreen, aColorTable[i].rgbRed, 0};
  aBmp->SetColorTable(0, 256, t.data());
}

void TRastManager::AssignPaletteColor(TBitmap* aBmp, int32_t aIndex, TColor aColor) {
  if (!aBmp || aIndex < 0 || aIndex > 255) return;
  RGBQUAD q;
  TColorToTRGBQuad(aColor, q);
  aBmp->SetColorTable(uint32_t(aIndex), 1, &q);
}

bool TRastManager::GetPalette_TBitmap(const TBitmap* aBmp, TMaxLogPalette& aPalette) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  // Zeroed first, so entries beyond the bitmap's own table come out black while palNumEntries
  // still says 256.
  RGBQUAD table[256] = {};
  aBmp->GetColorTable(0, 256, table);
  aPalette.palVersion = 0x300;
  aPalette.palNumEntries = 256;
  for (int i = 0; i < 256; ++i)
    aPalette.palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, table[i].rgbReserved};
  return true;
}

void TRastManager::AssignPalette_TBitmap(TBitmap* aBmp, const TMaxLogPalette& aPalette) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return;
  AssignFromEntries(this, aBmp, aPalette.palPalEntry);
}

void TRastManager::AssignGrayLevePalette(TBitmap* aBmp) { AssignPalette_TBitmap(aBmp, GrayLevelPalette); }

void TRastManager::AssignPalette(TBitmap* frBmp, TBitmap* toBmp) {
  if (!frBmp || !toBmp) return;
  PALETTEENTRY sys[256] = {};
  GetSystemPaletteEntries(0, 256, sys);
  AssignFromEntries(this, toBmp, sys);
}

void TRastManager::AssignSystemPalette(TBitmap* aBmp) {
  if (!aBmp) return;
  PALETTEENTRY sys[256] = {};
  GetSystemPaletteEntries(0, 256, sys);
  AssignFromEntries(this, aBmp, sys);
}

HPALETTE TRastManager::Create_Palette(const TMaxLogPalette& aPal) { return CreatePalette(aPal); }

uint8_t TRastManager::Get8bitColorIndex(TBitmap* aBmp, TColor aColor) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit || aBmp->Width() < 1 || aBmp->Height() < 1)
    return 0;
  // The index is found by drawing: the colour is set on the top left pixel, the byte stored there
  // is read, and the old byte is put back. The bitmap is therefore changed for a moment and must
  // not be read or drawn elsewhere meanwhile.
  uint8_t* top = aBmp->ScanLine(0);
  const uint8_t saved = top[0];
  aBmp->Canvas().SetPixels(0, 0, aColor);
  const uint8_t index = top[0];
  top[0] = saved;
  return index;
}

bool TRastManager::LoadPaletteFile(const std::string& fn, TMaxLogPalette& aPalette) {
  if (!CrsFileManager->CrsFileExists(fn)) return false;
  std::string text;
  if (!ReadWholeFile(fn, text)) throw EInOutError("Cannot read file \"" + fn + "\"");
  std::vector<std::string> lines;
  size_t start = 0;
  // Splits at line feeds and drops a carriage return before them. A last line without a line feed
  // still counts, and a final line feed adds no empty line.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  static const std::string kNumberChars = "+-.0123456789";
  int32_t filled = 0;
  // Starts after the three lines for header, version and count. Entries fill in order without
  // gaps, since a skipped line does not advance filled; entries the file does not reach keep the
  // caller's values.
  for (size_t li = 3; li < lines.size() && filled < 256; ++li) {
    const std::string& line = lines[li];
    const size_t first = line.find_first_of(kNumberChars);
    if (first == std::string::npos) continue;
    int32_t pos = int32_t(first) + 1;
    int32_t values[3];
    int32_t count = 0;
    bool wholeNumbers = true;
    std::string token;
    while (count < 3 && StringManager->GetNextNumber(line, pos, token, true, true)) {
      int32_t v;
      // A token that is not a whole 32-bit number spoils the line: it is skipped like a short one.
      if (!TryStrToInt(token, v)) {
        wholeNumbers = false;
        break;
      }
      values[count++] = v;
    }
    if (!wholeNumbers || count < 3) continue;
    PALETTEENTRY& e = aPalette.palPalEntry[filled++];
    // The file order is blue, green, red, matching SavePaletteFile. Only the low eight bits are
    // kept, so 300 would become 44.
    e.peBlue = uint8_t(values[0]);
    e.peGreen = uint8_t(values[1]);
    e.peRed = uint8_t(values[2]);
  }
  return true;
}

bool TRastManager::SavePaletteFile(const std::string& fn, const TMaxLogPalette& aPalette) {
  std::string text = std::string(kPaletteFileHeader) + "\r\n" + std::to_string(aPalette.palVersion) + "\r\n" +
                     std::to_string(aPalette.palNumEntries) + "\r\n";
  // Writes all 256 entries whatever palNumEntries says. An entry with red 10, green 20 and blue 30
  // becomes the line "30 20 10".
  for (const PALETTEENTRY& e : aPalette.palPalEntry)
    text += std::to_string(e.peBlue) + " " + std::to_string(e.peGreen) + " " + std::to_string(e.peRed) + "\r\n";
  AtomicWriteFile(fn, text.data(), text.size());
  return true;
}
