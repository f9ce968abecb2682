// The program's run-length raster formats: ".rle" text and the binary ".rlex"/".mvi". White shapes on
// black, read into a 1-bit image (bit 1 white) or an 8-bit one (the palette's white and black).
// Runs are clipped to their row (text) or to the image (binary: runs flow on to the next rows), and
// sizes are capped, so no file can make a reader write outside the bitmap.
#include <cstring>
#include <fstream>

#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/PictureLimits.h"
#include "platform/Rounding.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "raster/RastManage.h"
#include "rasterio/RastFileManage.h"
#include "utility/CrsFileManage.h"
#include "utility/MscMessageDefine.h"

namespace {

constexpr int32_t kVerbOpen = 0;
constexpr int32_t kVerbAllocate = 44;
constexpr int32_t kNounMemory = 31;

bool SizeAllowed(int64_t w, int64_t h) {
  return w >= 0 && h >= 0 && w <= TRastFileManager::MaxRleSide && h <= TRastFileManager::MaxRleSide &&
         w * h <= TBitmap::MaxPixels;
}

// The picture's memory against the readers' cap (platform/PictureLimits.h): an empty message when it
// fits, else why it is refused.
std::string MemoryRefusal(const char* aFormat, int64_t w, int64_t h, bool a8Bit) {
  const std::string refusal = rvpicture::ImageBytesRefusal(w, h, a8Bit ? 8 : 1);
  return refusal.empty() ? refusal : std::string("Unsupported ") + aFormat + " file: " + refusal;
}

// The target of the readers: 1-bit rows addressed by bit, or 8-bit rows with the white and black
// indices of the bitmap's palette.
class TRunPainter {
 public:
  TRunPainter(TBitmap& aBmp, bool a8Bit) : FBmp(aBmp), F8Bit(a8Bit) {
    if (F8Bit) {
      FWhite = RastManager->Get8bitColorIndex(&aBmp, clWhite);
      FBlack = RastManager->Get8bitColorIndex(&aBmp, clBlack);
    }
  }
  // Everything black.
  void Clear() {
    if (FBmp.Width() <= 0) return;
    for (int32_t y = 0; y < FBmp.Height(); ++y) {
      if (F8Bit)
        std::memset(FBmp.ScanLine(y), FBlack, size_t(FBmp.Width()));
      else
        std::memset(FBmp.ScanLine(y), 0, size_t(FBmp.RowBytes()));
    }
  }
  // Pixels x .. x + n - 1 of row y; the caller keeps them inside the row.
  void Paint(int32_t y, int32_t x, int32_t n, bool aWhite) {
    if (n <= 0) return;
    uint8_t* row = FBmp.ScanLine(y);
    if (F8Bit) {
      std::memset(row + x, aWhite ? FWhite : FBlack, size_t(n));
      return;
    }
    // Leading bits up to a byte boundary, whole bytes, then trailing bits (leftmost pixel = 0x80).
    int32_t end = x + n;
    while (x < end && (x & 7)) SetBit(row, x++, aWhite);
    const int32_t whole = (end - x) / 8;
    if (whole > 0) {
      std::memset(row + x / 8, aWhite ? 0xFF : 0x00, size_t(whole));
      x += whole * 8;
    }
    while (x < end) SetBit(row, x++, aWhite);
  }
  // Entry 0 black, entry 1 white for the 1-bit form.
  void Finish() {
    if (F8Bit) return;
    const RGBQUAD bw[2] = {RGBQUAD{0, 0, 0, 255}, RGBQUAD{255, 255, 255, 255}};
    FBmp.SetColorTable(0, 2, bw);
  }

 private:
  static void SetBit(uint8_t* row, int32_t x, bool on) {
    const uint8_t mask = uint8_t(0x80 >> (x & 7));
    if (on)
      row[x >> 3] |= mask;
    else
      row[x >> 3] &= uint8_t(~mask);
  }
  TBitmap& FBmp;
  bool F8Bit;
  uint8_t FWhite = 255, FBlack = 0;
};

void PrepareTarget(TBitmap& aBmp, bool a8Bit, int32_t w, int32_t h) {
  aBmp.SetPixelFormat(a8Bit ? pf8bit : pf1bit);
  aBmp.SetSize(w, h);
}

void EmptyBitmap(TBitmap* aBmp) {
  aBmp->FreeImage();
  aBmp->SetWidth(0);
  aBmp->SetHeight(0);
}

// A whole decimal integer with an optional sign, nothing else; false otherwise.
bool ParseInt(const std::string& s, int64_t& v) {
  if (s.empty() || s.size() > 18) return false;
  size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (i == s.size()) return false;
  int64_t r = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    r = r * 10 + (s[i] - '0');
  }
  v = s[0] == '-' ? -r : r;
  return true;
}

// The number of a size line: right after the first space, digits and points with a leading sign.
// Anything that is not a whole integer gives no number.
bool SizeLineNumber(const std::string& line, int64_t& v) {
  const size_t sp = line.find(' ');
  if (sp == std::string::npos) return false;
  size_t i = sp + 1, j = i;
  if (j < line.size() && (line[j] == '+' || line[j] == '-')) ++j;
  while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == '.')) ++j;
  return ParseInt(line.substr(i, j - i), v);
}

// Fields split at spaces, each trimmed of tabs and spaces; an empty last piece is left out.
void SplitFields(const std::string& line, std::vector<std::string>& fields) {
  fields.clear();
  size_t start = 0;
  while (start <= line.size()) {
    size_t sp = line.find(' ', start);
    if (sp == std::string::npos) sp = line.size();
    fields.push_back(Trim(line.substr(start, sp - start)));
    start = sp + 1;
  }
  if (!fields.empty() && fields.back().empty()) fields.pop_back();
}

void StripCr(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

bool TRastFileManager::LoadRleFile(const std::string& fn, TBitmap* aBmp, bool aBmpIn8Bit, bool aFreeBmpDataFirst) {
  if (!aBmp || !CrsFileManager->CrsFileExists(fn)) return false;
  if (aFreeBmpDataFirst) EmptyBitmap(aBmp);

  // Step 1: the size lines among the first 100 lines.
  int64_t w = 0, h = 0;
  {
    std::ifstream in(fn, std::ios::binary);
    std::string line;
    bool haveW = false, haveH = false;
    for (int32_t n = 0; n < 100 && !(haveW && haveH) && std::getline(in, line); ++n) {
      StripCr(line);
      if (line.empty()) continue;
      int64_t v;
      if ((line[0] == 'W' || line[0] == 'w') && SizeLineNumber(line, v)) {
        w = v;
        haveW = true;
      } else if ((line[0] == 'H' || line[0] == 'h') && SizeLineNumber(line, v)) {
        h = v;
        haveH = true;
      }
    }
  }
  if (w <= 0 || h <= 0 || !SizeAllowed(w, h)) return false;
  FLastError = MemoryRefusal("RLE", w, h, aBmpIn8Bit);
  if (!FLastError.empty()) return false;

  const TBusyCursor busy;
  struct TReset {
    TRastFileManager* M;
    ~TReset() { M->ProgressReset(); }
  } reset{this};
  if (FOnRunningProgress) Progress(WordVerbs[kVerbAllocate] + " " + WordNouns[kNounMemory] + "...", 50);
  const double fileSize = std::max(1.0, double(std::ifstream(fn, std::ios::binary | std::ios::ate).tellg()));

  const int32_t width = int32_t(w), height = int32_t(h);
  PrepareTarget(*aBmp, aBmpIn8Bit, width, height);
  TRunPainter painter(*aBmp, aBmpIn8Bit);
  painter.Clear();

  std::ifstream in(fn, std::ios::binary);
  std::string line;
  std::vector<std::string> fields;
  double charsRead = 0;
  int64_t lineCount = 0;
  while (std::getline(in, line)) {
    StripCr(line);
    charsRead += double(line.size());
    ++lineCount;
    if (FOnRunningProgress && lineCount % 10000 == 0)
      Progress(WordVerbs[kVerbOpen] + " RLE...",
               uint8_t(RoundToInt32(std::min(100.0, charsRead / fileSize * 100.0)) + 1));
    SplitFields(line, fields);
    if (fields.size() < 3 || fields[0].empty() || fields[0][0] < '0' || fields[0][0] > '9') continue;
    int64_t row;
    // A field that is not a whole integer spoils its line: the line is skipped.
    if (!ParseInt(fields[0], row) || row < 0 || row >= height) continue;
    const size_t pairs = (fields.size() - 1) / 2;
    std::vector<std::pair<int64_t, int64_t>> runs;
    bool good = true;
    for (size_t k = 1; k <= pairs && good; ++k) {
      int64_t start, count;
      good = ParseInt(fields[2 * k - 1], start) && ParseInt(fields[2 * k], count);
      if (good) runs.emplace_back(start, count);
    }
    if (!good) continue;
    for (const auto& [start, count] : runs) {
      // Clipped to the row.
      const int64_t x0 = std::max<int64_t>(start, 0), x1 = std::min<int64_t>(start + count, width);
      if (count > 0 && x1 > x0) painter.Paint(int32_t(row), int32_t(x0), int32_t(x1 - x0), true);
    }
  }
  painter.Finish();
  return aBmp->Width() >= 1 && aBmp->Height() >= 1;
}

bool TRastFileManager::LoadRleFile_RLEB(const std::string&, TBitmap*, bool, bool) { return false; }

bool TRastFileManager::LoadRleFile_RLEX(const std::string& fn, TBitmap* aBmp, bool aBmpIn8Bit, bool aFreeBmpDataFirst) {
  return LoadBinaryRle(fn, aBmp, aBmpIn8Bit, aFreeBmpDataFirst, "RLEX");
}

bool TRastFileManager::LoadMviFile(const std::string& fn, TBitmap* aBmp, bool aBmpIn8Bit, bool aFreeBmpDataFirst) {
  return LoadBinaryRle(fn, aBmp, aBmpIn8Bit, aFreeBmpDataFirst, "MVI");
}

bool TRastFileManager::LoadBinaryRle(const std::string& fn, TBitmap* aBmp, bool aBmpIn8Bit, bool aFreeBmpDataFirst,
                                     const std::string& aCaptionWord) {
  if (!aBmp || !CrsFileManager->CrsFileExists(fn)) return false;
  if (aFreeBmpDataFirst) EmptyBitmap(aBmp);
  bool ok = false;
  try {
    if (FOnRunningProgress) Progress(WordVerbs[kVerbAllocate] + " " + WordNouns[kNounMemory] + "...", 50);
    const TBusyCursor busy;
    std::ifstream in(fn, std::ios::binary);
    uint8_t header[34];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) throw EInOutError("Read beyond end of file");
    auto i32 = [&](int at) {
      return int32_t(uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 | uint32_t(header[at + 2]) << 16 |
                     uint32_t(header[at + 3]) << 24);
    };
    const int32_t w = i32(22), h = i32(26);
    if (!SizeAllowed(w, h)) throw ERangeError("Range check error");
    in.seekg(0, std::ios::end);
    const int64_t fileBytes = int64_t(in.tellg());
    const double fileSize = std::max(1.0, double(fileBytes));
    in.seekg(34);
    // A run covers at most 32767 pixels: refuse a file too short to fill the image before allocating it.
    if ((fileBytes - 34) / 2 * 32767 < int64_t(w) * h) throw EInOutError("Read beyond end of file");
    FLastError = MemoryRefusal(aCaptionWord.c_str(), w, h, aBmpIn8Bit);
    if (!FLastError.empty()) throw ERangeError(FLastError);
    PrepareTarget(*aBmp, aBmpIn8Bit, w, h);
    const int64_t total = int64_t(w) * h;
    TRunPainter painter(*aBmp, aBmpIn8Bit);
    painter.Clear();

    // Runs flow on from row to row by pixel index; the one that completes the image is painted,
    // clipped at its end. A file that ends before the image is complete is a failure.
    std::vector<uint8_t> chunk(16384);
    int64_t p = 0, bytesRead = 0, chunks = 0;
    while (p < total) {
      if (FOnRunningProgress && chunks % 50 == 0)
        Progress(WordVerbs[kVerbOpen] + " " + aCaptionWord + "...",
                 uint8_t(RoundToInt32(std::min(100.0, double(bytesRead) / fileSize * 100.0))));
      in.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(chunk.size()));
      const std::streamsize got = in.gcount() & ~std::streamsize(1);
      if (got <= 0) throw EInOutError("Read beyond end of file");
      bytesRead += got;
      ++chunks;
      for (std::streamsize i = 0; i < got && p < total; i += 2) {
        const int16_t v = int16_t(chunk[i] | chunk[i + 1] << 8);
        if (v == INT16_MIN) throw EIntOverflow();
        int64_t n = v < 0 ? -int64_t(v) : v;
        const bool white = v <= 0;
        n = std::min(n, total - p);
        while (n > 0) {
          const int32_t y = int32_t(p / w), x = int32_t(p % w);
          const int32_t len = int32_t(std::min<int64_t>(n, w - x));
          painter.Paint(y, x, len, white);
          p += len;
          n -= len;
        }
      }
    }
    painter.Finish();
    ok = true;
  } catch (const std::exception&) {
    ok = false;
  }
  if (FOnRunningProgress) ProgressReset();
  if (!ok) EmptyBitmap(aBmp);
  return ok;
}

bool TRastFileManager::SaveMviFile(const std::string& fn, TBitmap* aBmp) {
  if (!aBmp) return false;
  EnsureFolder(fn);
  return false;
}

bool TRastFileManager::SaveRleFile_RLEB(const std::string&, TBitmap*) { return false; }
bool TRastFileManager::SaveRleFile_RLEX(const std::string&, TBitmap*) { return false; }
