/*
 * Writes uncompressed BMP files of 1, 8, 24 or 32 bits per pixel and reads them back into a bitmap
 * or a plain byte buffer. To write, a file is opened with provisional headers and its colour
 * table, row writers append pixels and count them in FImageIncHeight, and CloseFile enters the
 * final size and height and commits the file. To read, ReadHeaders checks the headers against the
 * file size before LoadFromFile allocates pixel memory. Both directions use the same header fields
 * and pixel format.
 */
#include "rasterio/RastBmpFileManage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "math2d/M2dGVariable.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "raster/RastManage.h"
#include "raster/RastPaint.h"
#include "raster/RastQuery.h"
#include "rasterio/RastBmpOutFile.h"
#include "utility/MscMessageDefine.h"
#include "utility/MscUtility.h"

TRastBmpFileManager* RastBmpFileManager = nullptr;

void RastBmpFileManageStartup() { RastBmpFileManager = TRastBmpFileManager::Create(); }
void RastBmpFileManageShutdown() { RastBmpFileManager->Free(); }

namespace {

constexpr uint16_t BmpType = 0x4D42;  // "BM"
// Progress is reported once per this many rows, so shorter pictures report none while their rows
// pass.
constexpr int64_t ProgressRows = 5000;
// Largest single transfer of the stream (its counts are 32-bit).
constexpr int64_t MaxTransfer = int64_t(1) << 30;

// The result 0 doubles as the test for an unsupported format in CreateFile and SetPixelFormat.
int32_t FormatBits(TPixelFormat f) {
  switch (f) {
    case pf1bit: return 1;
    case pf8bit: return 8;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
  }
}

// The reverse of FormatBits; pfDevice marks a depth that is not supported.
TPixelFormat FormatOfBits(int32_t aBits) {
  switch (aBits) {
    case 1: return pf1bit;
    case 8: return pf8bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfDevice;
  }
}

bool ReadAll(TFileStream& s, void* aData, int64_t aCount) {
  uint8_t* p = static_cast<uint8_t*>(aData);
  while (aCount > 0) {
    const int32_t n = int32_t(std::min(aCount, MaxTransfer));
    // A short read counts as failure, so a file that ends too early is not taken for a complete
    // one.
    if (s.Read(p, n) != n) return false;
    p += n;
    aCount -= n;
  }
  return true;
}

std::string SaveImage() { return WordVerbs[1] + " " + WordNouns[2]; }
std::string OpenImage() { return WordVerbs[0] + " " + WordNouns[2]; }

}  // namespace

TRastBmpFileManager::TRastBmpFileManager() = default;
TRastBmpFileManager::~TRastBmpFileManager() = default;

void TRastBmpFileManager::InitialDefaults() {
  FImageDirection = idUpWard;
  ResetOffsets();
  FBmpFileHeader = BITMAPFILEHEADER{};
  FBmpFileHeader.bfType = BmpType;
  FBmpInfoHeader = BITMAPINFOHEADER{};
  FBmpInfoHeader.biSize = 40;
  FBmpInfoHeader.biPlanes = 1;
  FBmpInfoHeader.biBitCount = 8;
}

void TRastBmpFileManager::ReleaseObjects() {
  // Releasing must go on to the input file, so an error while finishing the output is dropped
  // here.
  try {
    CloseFile();
  } catch (const std::exception&) {
  }
  CloseInputFile();
}

void TRastBmpFileManager::ResetOffsets() {
  FFileHeaderOffset = 0;
  // The file header takes 14 bytes and the info header 40, which puts the colour table at 54.
  FInfoHeaderOffset = 14;
  FColorTableOffset = 54;
  // Zero means that no pixel area exists yet; ByteRow and SetByteRow refuse to work until
  // WriteColorTable has set the offset.
  FImageDataOffset = 0;
}

// ---- Properties ----

int64_t TRastBmpFileManager::RowBytes02(TPixelFormat aFormat, int64_t aWidth) {
  if (aWidth < 0) return 0;
  switch (aFormat) {
    // BMP rows fill up to a multiple of 4 bytes. A width of 10 gives 4 bytes at 1 bit, 12 at 8
    // bits, 32 at 24 bits and 40 at 32 bits.
    case pf1bit: return ((aWidth + 7) / 8 + 3) / 4 * 4;
    case pf8bit: return (aWidth + 3) / 4 * 4;
    case pf24bit: return (3 * aWidth + 3) / 4 * 4;
    case pf32bit: return 4 * aWidth;
    default: return 0;
  }
}

int64_t TRastBmpFileManager::RowBytes01(const TBitmap* aBmp) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return 0;
  return RowBytes02(aBmp->PixelFormat(), aBmp->Width());
}

void TRastBmpFileManager::SetPixelFormat(TPixelFormat aFormat) {
  // An unsupported format falls back to 8 bits, so the header and the row size keep a depth that
  // can be written.
  FPixelFormat = FormatBits(aFormat) ? aFormat : pf8bit;
  FBmpInfoHeader.biBitCount = uint16_t(FormatBits(FPixelFormat));
}

void TRastBmpFileManager::SetImageWidth(int32_t aWidth) {
  if (aWidth < 0) throw ERangeError();
  // The row size depends on FPixelFormat, so the format has to be set before the width.
  const int64_t row = RowBytes02(FPixelFormat, aWidth);
  FImageXByteNum = uint32_t(std::min<int64_t>(row, UINT32_MAX));
  FImageWidth = aWidth;
  // Only a notice: rows of any size are written (padding comes in as many pieces as it needs).
  if (row > 4999999) UiServices().ShowMessage(Format("%s %s (%d) too Big", {WordNouns[2], WordNouns[9], row}));
  FBmpInfoHeader.biWidth = aWidth;
}

int32_t TRastBmpFileManager::ImageHeight() {
  // The height reported is the number of rows written so far, which replaces the value from
  // SetImageHeight.
  FImageHeight = int32_t(std::min<uint32_t>(FImageIncHeight, INT32_MAX));
  return FImageHeight;
}

void TRastBmpFileManager::SetImageHeight(int32_t aHeight) {
  FImageHeight = aHeight;
  FBmpInfoHeader.biHeight = aHeight;
}

int64_t TRastBmpFileManager::CurStreamPosition() const { return FStream ? FStream->Position() : 0; }

// ---- Headers ----

void TRastBmpFileManager::WriteFileHeader() {
  const int64_t pos = FStream->Position();
  FStream->Seek(int64_t(FFileHeaderOffset));
  FStream->Write(&FBmpFileHeader, sizeof FBmpFileHeader);
  // In a new file the position equals the offset, so it stays behind the header and the next one
  // follows on. Otherwise the caller's position returns, and appending rows can go on.
  if (pos != int64_t(FFileHeaderOffset)) FStream->Seek(pos);
}

void TRastBmpFileManager::WriteInfoHeader() {
  const int64_t pos = FStream->Position();
  FStream->Seek(int64_t(FInfoHeaderOffset));
  FStream->Write(&FBmpInfoHeader, sizeof FBmpInfoHeader);
  if (pos != int64_t(FInfoHeaderOffset)) FStream->Seek(pos);
}

// Picks the table, writes it and fixes where the pixels begin. A table passed in is written with
// 256 entries whatever the format; without one, 24 and 32 bits get no table.
void TRastBmpFileManager::WriteColorTable(const TBitmap* aBmp, const TColorTable* pTable, bool blNoAlpha) {
  TColorTable table{};
  uint32_t n = 0;
  if (pTable) {
    table = *pTable;
    n = 256;
    if (blNoAlpha)
      for (RGBQUAD& q : table) q.rgbReserved = 255;
  } else if (FPixelFormat == pf1bit) {
    // Entry 0 stays black from the initialization, so a set bit means white.
    table[1] = RGBQUAD{255, 255, 255, 0};
    n = 2;
  } else if (FPixelFormat == pf8bit) {
    // Entries the bitmap does not define stay 0.
    if (aBmp) aBmp->GetColorTable(0, 256, table.data());
    n = 256;
  }
  FBmpInfoHeader.biClrUsed = n;
  FBmpInfoHeader.biClrImportant = n;
  FStream->Seek(int64_t(FColorTableOffset));
  if (n) FStream->Write(table.data(), int64_t(n * sizeof(RGBQUAD)));
  // The pixels follow the table directly: at 54 without one, at 62 with 2 entries, at 1078 with
  // 256.
  FImageDataOffset = uint64_t(FStream->Position());
  FBmpFileHeader.bfOffBits = uint32_t(FImageDataOffset);
  // The headers go out again because the entry count and the pixel offset are known only now. Both
  // calls return to the position where the first row belongs.
  WriteInfoHeader();
  WriteFileHeader();
}

// ---- Writing ----

bool TRastBmpFileManager::OpenForWriting(const std::string& fn, TPixelFormat aFormat, int32_t aWidth, int32_t aHeight,
                                         const TBitmap* aTableBmp, const TColorTable* pTable, bool blNoAlpha) {
  // A height of 0 is accepted, since CloseFile stores the number of rows really written.
  if (fn.empty() || aWidth < 1 || aHeight < 0 || RowBytes02(aFormat, aWidth) > INT32_MAX) return false;
  // A file still open is completed and committed before the new one starts.
  if (FStream) CloseFile();
  const std::string dir = ExtractFileDir(fn);
  std::error_code ec;
  // Only the last folder of the path is created, and a failure here does not throw because ec
  // takes the error.
  if (!dir.empty() && !DirectoryExists(dir)) std::filesystem::create_directory(dir, ec);
  ResetOffsets();
  try {
    FStream = std::make_unique<TRastBmpOutFile>(fn);
    FBmpFileHeader = BITMAPFILEHEADER{};
    FBmpFileHeader.bfType = BmpType;
    FBmpInfoHeader = BITMAPINFOHEADER{};
    FBmpInfoHeader.biSize = 40;
    FBmpInfoHeader.biPlanes = 1;
    SetPixelFormat(aFormat);
    SetImageWidth(aWidth);
    SetImageHeight(aHeight);
    // A provisional value; WriteColorTable replaces it with the real entry count.
    FBmpInfoHeader.biClrUsed = FBmpInfoHeader.biClrImportant = 256;
    WriteFileHeader();
    WriteInfoHeader();
    WriteColorTable(aTableBmp, pTable, blNoAlpha);
  } catch (const std::exception&) {
    // Dropping the stream without Commit abandons the new file.
    FStream.reset();
    return false;
  }
  FImageIncHeight = 0;
  FImageDirection = idUpWard;
  return true;
}

// The bitmap supplies the format and the colour table. The file may be given larger sides than the
// bitmap, so that it can be filled in strips or tiles.
bool TRastBmpFileManager::CreateFile(const std::string& fn, TBitmap* aSmallBmp, const int32_t* pFileBmpWidth,
                                     const int32_t* pFileBmpHeight, const TColorTable* pAtColorTable,
                                     bool blDisableColorTableAlphaValue) {
  if (RastQueryer->IsEmpty_TBitmap(aSmallBmp) || !FormatBits(aSmallBmp->PixelFormat())) return false;
  return OpenForWriting(fn, aSmallBmp->PixelFormat(), pFileBmpWidth ? *pFileBmpWidth : aSmallBmp->Width(),
                        pFileBmpHeight ? *pFileBmpHeight : aSmallBmp->Height(), aSmallBmp, pAtColorTable,
                        blDisableColorTableAlphaValue);
}

bool TRastBmpFileManager::CreateFile_ImageScan0(const std::string& fn, const void* aImgStart0, int32_t aImgWidth,
                                                int32_t aImgHeight, int64_t, int32_t aImgStrideBytes,
                                                uint8_t aImgBitsPerPixel, bool, const int32_t* pFileBmpWidth,
                                                const int32_t* pFileBmpHeight, const TColorTable* pAtColorTable,
                                                bool blDisableColorTableAlphaValue) {
  const TPixelFormat format = FormatOfBits(aImgBitsPerPixel);
  if (!aImgStart0 || aImgWidth < 1 || aImgHeight < 1 || aImgStrideBytes < 1 || format == pfDevice) return false;
  // Without a table, an 8-bit file gets the colour table a new 8-bit bitmap has.
  TBitmap tableBmp;
  tableBmp.SetPixelFormat(format);
  return OpenForWriting(fn, format, pFileBmpWidth ? *pFileBmpWidth : aImgWidth,
                        pFileBmpHeight ? *pFileBmpHeight : aImgHeight, &tableBmp, pAtColorTable,
                        blDisableColorTableAlphaValue);
}

void TRastBmpFileManager::WriteRow(const uint8_t* aRow, int64_t aBytes) {
  // A row that already has the file's length needs no copy.
  if (aBytes == int64_t(FImageXByteNum)) {
    FStream->Write(aRow, aBytes);
    return;
  }
  // One write per row: the row and its padding side by side.
  FRowBuffer.resize(FImageXByteNum);
  std::memcpy(FRowBuffer.data(), aRow, size_t(aBytes));
  // Callers make sure that aBytes does not exceed the file's row, or this length would wrap. A
  // 12-byte row in a file with 32-byte rows gets 20 zero bytes.
  std::memset(FRowBuffer.data() + aBytes, 0, FImageXByteNum - size_t(aBytes));
  FStream->Write(FRowBuffer.data(), FImageXByteNum);
}

void TRastBmpFileManager::WriteBitmapRows(TBitmap* aBmp, int32_t aFirst, int32_t aLast, TImageDirection aDirection,
                                          bool aProgress) {
  const int64_t rowBytes = RowBytes01(aBmp);
  // A bitmap wider than the file would break the row layout, so it is refused before anything is
  // written.
  if (rowBytes > int64_t(FImageXByteNum)) throw EIntOverflow();
  FImageDirection = aDirection;
  const int32_t step = aFirst <= aLast ? 1 : -1;
  // The distance is taken in 64 bits and includes both end rows: 9 down to 0 are 10 rows.
  const int64_t total = int64_t(std::abs(int64_t(aLast) - aFirst)) + 1;
  for (int32_t y = aFirst;; y += step) {
    ++FImageIncHeight;
    WriteRow(aBmp->ScanLine(y), rowBytes);
    if (aProgress && FImageIncHeight % ProgressRows == 0)
      Progress(SaveImage(), int64_t(std::abs(int64_t(y) - aFirst)) + 1, total);
    // The test comes after the write, so the last row is included and the loop works in both
    // directions, even for a single row.
    if (y == aLast) break;
  }
}

namespace {
// The bitmap's pixel memory is at hand: a format of 1, 8, 24 or 32 bits and both sides at least 1.
bool Writable(TBitmap* aBmp) {
  void* scan0;
  int32_t rowBytes, bits;
  bool up;
  return aBmp && RastManager->GetTBitmapScan0Data(aBmp, scan0, rowBytes, bits, up);
}
}  // namespace

void TRastBmpFileManager::WriteImageData_UpWard01(TBitmap* aBmp) {
  if (!FStream || !Writable(aBmp)) return;
  // BMP rows normally run from the bottom up, so the last bitmap row goes first and CloseFile
  // stores a positive height.
  WriteBitmapRows(aBmp, aBmp->Height() - 1, 0, idUpWard, false);
}

void TRastBmpFileManager::WriteImageData_DownWard01(TBitmap* aBmp) {
  if (!FStream || !Writable(aBmp)) return;
  // Top row first; the direction makes CloseFile store a negative height, the BMP mark for
  // top-down rows.
  WriteBitmapRows(aBmp, 0, aBmp->Height() - 1, idDownWard, true);
}

void TRastBmpFileManager::WriteImageData_UpWard02(TBitmap* aBmp, int32_t hiY, int32_t loY) {
  if (!FStream || !Writable(aBmp)) return;
  // The bounds may come in either order and reach past the bitmap. They are sorted and cut, and a
  // strip wholly outside writes nothing.
  if (hiY < loY) std::swap(hiY, loY);
  hiY = std::min(hiY, aBmp->Height() - 1);
  loY = std::max(loY, 0);
  if (hiY < loY) return;
  WriteBitmapRows(aBmp, hiY, loY, idUpWard, false);
}

void TRastBmpFileManager::WriteImageData_DownWard02(TBitmap* aBmp, int32_t hiY, int32_t loY) {
  if (!FStream || !Writable(aBmp)) return;
  if (hiY < loY) std::swap(hiY, loY);
  hiY = std::min(hiY, aBmp->Height() - 1);
  loY = std::max(loY, 0);
  if (hiY < loY) return;
  // The strip starts at its upper row, so strips must be passed from the top of the picture to the
  // bottom.
  WriteBitmapRows(aBmp, loY, hiY, idDownWard, false);
}

// Places a tile at any position of the file image instead of appending it, so tiles may come in
// any order. Format and width must match the open file.
void TRastBmpFileManager::WriteImageData_UpWard03(TBitmap* aBmp, int32_t curFileBmpX, int32_t curFileBmpY,
                                                  int32_t FileBmpWidth, int32_t FileBmpHeight, const int32_t* pHiY,
                                                  const int32_t* pLoY, const int32_t* pLoX, const int32_t* pHiX) {
  if (!FStream || !Writable(aBmp) || aBmp->PixelFormat() != FPixelFormat || FImageWidth != FileBmpWidth) return;
  const int64_t bpp = aBmp->BitsPerPixel() / 8;
  if (bpp < 1 || FileBmpHeight < 1) return;  // 1-bit pixels do not start on byte boundaries
  FImageDirection = idUpWard;
  int64_t hiY = pHiY ? *pHiY : aBmp->Height() - 1, loY = pLoY ? *pLoY : 0;
  int64_t loX = pLoX ? *pLoX : 0, hiX = pHiX ? *pHiX : aBmp->Width() - 1;
  if (hiY < loY) std::swap(hiY, loY);
  if (hiX < loX) std::swap(hiX, loX);
  hiY = std::min<int64_t>(hiY, aBmp->Height() - 1), loY = std::max<int64_t>(loY, 0);
  hiX = std::min<int64_t>(hiX, aBmp->Width() - 1), loX = std::max<int64_t>(loX, 0);
  if (hiY < loY || hiX < loX) return;
  // Cut to the file image's columns and top rows: nothing lands outside its pixel area.
  int64_t x = curFileBmpX, y = curFileBmpY;
  // A tile that begins left of the image loses the columns outside: x = -3 moves loX from 0 to 3
  // and x to 0. Rows above the top are cut the same way below.
  if (x < 0) loX -= x, x = 0;
  if (y < 0) loY -= y, y = 0;
  // With a file width of 100 and x = 90, at most ten columns are left.
  hiX = std::min<int64_t>(hiX, loX + (FileBmpWidth - x) - 1);
  if (hiY < loY || hiX < loX) return;
  const int64_t rows = hiY - loY + 1;
  // Unlike the other sides, the bottom is not cut: a tile that reaches past it is skipped whole.
  if (y + rows > FileBmpHeight) return;
  // The full height counts as written from the first tile on, so CloseFile stores FileBmpHeight.
  FImageIncHeight = uint32_t(FileBmpHeight);
  const int64_t area = int64_t(FImageDataOffset) + int64_t(FileBmpHeight) * FImageXByteNum;
  // The whole pixel area at once; the position stays at its end, where the file ends.
  FStream->ExtendTo(area);
  const int64_t pos = FStream->Position();
  const int64_t segment = (hiX - loX + 1) * bpp;
  // The tile's bottom row goes lowest; file rows count from the bottom.
  int64_t fileRow = FileBmpHeight - y - rows;
  for (int64_t r = hiY; r >= loY; --r, ++fileRow) {
    FStream->Seek(int64_t(FImageDataOffset) + fileRow * FImageXByteNum + x * bpp);
    // Only the tile's own columns are written, so neighbouring tiles in the same file row keep
    // their pixels.
    FStream->Write(aBmp->ScanLine(int32_t(r)) + loX * bpp, segment);
  }
  FStream->Seek(pos);
}

// Appends the rows of a memory buffer, in order or from the last one back. It returns false on
// unusable arguments and throws if a row is longer than the file's.
bool TRastBmpFileManager::WriteRawRows(const void* aImgStart0, int32_t aImgHeight, int64_t aImgTotalBytes,
                                       int32_t aImgStrideBytes, int64_t aRowBytes, bool aReverse,
                                       TImageDirection aDirection, bool aTimed) {
  if (!FStream || !aImgStart0 || aImgHeight < 1 || aImgStrideBytes < 1 || aRowBytes < 1) return false;
  // A total of 0 or less means the size is not known, and the check is left out. The product is
  // taken in 64 bits.
  if (aImgTotalBytes > 0 && int64_t(aImgStrideBytes) * aImgHeight > aImgTotalBytes) return false;
  if (aRowBytes > int64_t(FImageXByteNum)) throw EIntOverflow();
  FImageDirection = aDirection;
  const uint8_t* base = static_cast<const uint8_t*>(aImgStart0);
  const uint32_t start = GetSystemTickCount();
  const double mb = double(aImgStrideBytes) / 1048576.0 * aImgHeight;
  for (int64_t i = 0; i < aImgHeight; ++i) {
    // For 5 rows in reverse, i = 0 takes row 4 and i = 4 takes row 0.
    const int64_t row = aReverse ? aImgHeight - 1 - i : i;
    ++FImageIncHeight;
    WriteRow(base + row * aImgStrideBytes, aRowBytes);
    // The interval counts rows of the whole file, while the amounts reported are those of this
    // buffer.
    if (FImageIncHeight % ProgressRows == 0) {
      if (aTimed)
        TimedProgress(i + 1, aImgHeight, mb, start);
      else
        Progress(SaveImage(), i + 1, aImgHeight);
    }
  }
  return true;
}

bool TRastBmpFileManager::WriteImageData_UpWard_ImageScan0(const void* aImgStart0, int32_t aImgWidth,
                                                           int32_t aImgHeight, int64_t aImgTotalBytes,
                                                           int32_t aImgStrideBytes, uint8_t) {
  if (aImgWidth < 1) return false;
  // The rows are written a full stride long in buffer order, so the first buffer row becomes the
  // lowest. A stride shorter than the file's row is padded, a longer one throws.
  return WriteRawRows(aImgStart0, aImgHeight, aImgTotalBytes, aImgStrideBytes, aImgStrideBytes, false, idUpWard, true);
}

bool TRastBmpFileManager::WriteImageData_DownWard_ImageScan0(const void* aImgStart0, int32_t aImgWidth,
                                                             int32_t aImgHeight, int64_t aImgTotalBytes,
                                                             int32_t aImgStrideBytes, uint8_t aImgBitsPerPixel) {
  if (aImgWidth < 1) return false;
  // Never more than a stride per row: an unpadded buffer's last row has no padding to read.
  const int64_t rowBytes = std::min<int64_t>(RowBytes02(FormatOfBits(aImgBitsPerPixel), aImgWidth), aImgStrideBytes);
  // The buffer is taken from its last row back and the file marked top-down, so the last buffer
  // row becomes the top of the picture.
  return WriteRawRows(aImgStart0, aImgHeight, aImgTotalBytes, aImgStrideBytes, rowBytes, true, idDownWard, false);
}

void TRastBmpFileManager::WriteImageData02(const void* pImageRow) {
  if (!FStream || !pImageRow) return;
  ++FImageIncHeight;
  // The caller's row must hold the full file row, padding included, as FImageXByteNum bytes are
  // read from it.
  FStream->Write(pImageRow, FImageXByteNum);
}

// Index counts rows in file order, so 0 is the bottom row of a bottom-up file. An empty result
// means that the row could not be read.
TDynBytes TRastBmpFileManager::ByteRow(int32_t Index) {
  TDynBytes row;
  if (!FStream || FImageDataOffset == 0 || Index < 0) return row;
  row.resize(FImageXByteNum);
  if (!FStream->Read(int64_t(FImageDataOffset) + int64_t(Index) * FImageXByteNum, row.data(), FImageXByteNum))
    row.clear();
  return row;
}

void TRastBmpFileManager::SetByteRow(int32_t Index, const void* pRow) {
  // Only rows already counted as written can be replaced; this call does not extend the file.
  if (!FStream || FImageDataOffset == 0 || !pRow || Index < 0 || uint32_t(Index) >= FImageIncHeight) return;
  const int64_t pos = FStream->Position();
  FStream->Seek(int64_t(FImageDataOffset) + int64_t(Index) * FImageXByteNum);
  FStream->Write(pRow, FImageXByteNum);
  // Returning to the old position lets the next appended row land behind the last one.
  FStream->Seek(pos);
}

void TRastBmpFileManager::CloseFile() {
  if (!FStream) return;
  try {
    // A file beyond 4 GiB keeps its pixels; its size field saturates, as readers recompute it anyway.
    FBmpFileHeader.bfSize = uint32_t(std::min<int64_t>(FStream->Size(), UINT32_MAX));
    WriteFileHeader();
    const int32_t rows = int32_t(std::min<uint32_t>(FImageIncHeight, INT32_MAX));
    // The height comes from the rows written, not from the one announced at opening. A negative
    // value tells readers that the first row is the top one.
    FBmpInfoHeader.biHeight = FImageDirection == idUpWard ? rows : -rows;
    WriteInfoHeader();
    // The commit comes last, when both headers hold their final values.
    FStream->Commit();
  } catch (...) {
    // The temporary file goes with the writer; the old file stays.
    FStream.reset();
    throw;
  }
  FStream.reset();
}

bool TRastBmpFileManager::SaveToFile(const std::string& fn, TBitmap* aBmp) {
  if (!CreateFile(fn, aBmp, nullptr, nullptr, nullptr, false)) return false;
  try {
    WriteImageData_UpWard01(aBmp);
  } catch (...) {
    // The stream is dropped instead of closed, because CloseFile would commit a half-written
    // picture.
    FStream.reset();
    throw;
  }
  CloseFile();
  return true;
}

bool TRastBmpFileManager::SaveToFile(const std::string& fn, const void* aImgStart0, int32_t aImgWidth,
                                     int32_t aImgHeight, uint64_t aImgTotalBytes, int32_t aImgStrideBytes,
                                     uint8_t aImgBitsPerPixel, bool aImgDibUpWard, const TColorTable* pAtColorTable,
                                     bool blDisableColorTableAlphaValue) {
  if (!aImgStart0 || aImgWidth < 1 || aImgHeight < 1 || aImgStrideBytes < 1 || aImgBitsPerPixel == 0) return false;
  // The size is capped before the conversion, since a larger unsigned value could turn negative
  // and would then pass as unknown.
  const int64_t total = int64_t(std::min<uint64_t>(aImgTotalBytes, INT64_MAX));
  // This overload sets the extension to .bmp, while the bitmap overload takes the name as it is.
  if (!CreateFile_ImageScan0(ChangeFileExt(fn, ".bmp"), aImgStart0, aImgWidth, aImgHeight, total, aImgStrideBytes,
                             aImgBitsPerPixel, aImgDibUpWard, nullptr, nullptr, pAtColorTable,
                             blDisableColorTableAlphaValue))
    return false;
  bool ok = false;
  try {
    // Bottom-up either way: a buffer whose first row is the top row is written from its last row back.
    const int64_t rowBytes = std::min<int64_t>(FImageXByteNum, aImgStrideBytes);
    ok = WriteRawRows(aImgStart0, aImgHeight, total, aImgStrideBytes, rowBytes, !aImgDibUpWard, idUpWard, true);
  } catch (...) {
    FStream.reset();
    throw;
  }
  // WriteRawRows refuses, for example, a total smaller than stride times height. The file opened
  // above is then dropped without a commit.
  if (!ok) {
    FStream.reset();
    return false;
  }
  CloseFile();
  return true;
}

// ---- Reading ----

bool TRastBmpFileManager::CreateInputFile(const std::string& fn) {
  ResetOffsets();
  CloseInputFile();
  try {
    // Others may read the file meanwhile but not write to it, so the size checked in ReadHeaders
    // stays valid for the rows.
    FInStream = std::make_unique<TFileStream>(fn, fmOpenRead | fmShareDenyWrite);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TRastBmpFileManager::CloseInputFile() { FInStream.reset(); }

// Checks the headers, loads the colour table and leaves the stream at the first pixel row. The
// members change only after all checks and reads have succeeded.
bool TRastBmpFileManager::ReadHeaders(TColorTable& aTable, int64_t& aRowBytes, int32_t& aHeight, bool& aTopDown) {
  TFileStream& s = *FInStream;
  const int64_t size = s.Size();
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  if (size < 54 || !ReadAll(s, &fh, sizeof fh) || !ReadAll(s, &ih, sizeof ih)) return false;
  // One check per field; all sizes in 64 bits.
  if (fh.bfType != BmpType) return false;
  // Longer info headers are accepted: the first 40 bytes are used, and biSize tells where the
  // table starts.
  if (ih.biSize < 40 || int64_t(ih.biSize) > size - 14) return false;
  // Compression 0 is plain RGB; other encodings do not have rows of a fixed length.
  if (ih.biPlanes != 1 || ih.biCompression != 0) return false;
  const TPixelFormat format = FormatOfBits(ih.biBitCount);
  if (format == pfDevice) return false;
  if (ih.biWidth < 1 || ih.biWidth > MaxRowPixels) return false;
  // The lowest int32_t has no positive counterpart, so its row count would not fit aHeight.
  if (ih.biHeight == 0 || ih.biHeight == INT32_MIN) return false;
  if (ih.biClrUsed > 256) return false;
  int64_t entries = 0;
  if (format == pf1bit) entries = std::min<int64_t>(ih.biClrUsed ? ih.biClrUsed : 2, 2);
  // A count of 0 means the full table for the depth, 256 entries here and 2 at 1 bit.
  if (format == pf8bit) entries = ih.biClrUsed ? ih.biClrUsed : 256;
  const int64_t tableEnd = 14 + int64_t(ih.biSize) + 4 * entries;
  // Pixels may start later than the table ends but not inside it. With a 40-byte header and 256
  // entries the earliest offset is 1078.
  if (int64_t(fh.bfOffBits) < tableEnd) return false;
  const int64_t rowBytes = RowBytes02(format, ih.biWidth), height = std::abs(int64_t(ih.biHeight));
  // All the rows must be present in the file, which also keeps a false height from causing a huge
  // allocation.
  if (int64_t(fh.bfOffBits) + rowBytes * height > size) return false;
  aTable = TColorTable{};
  if (entries) {
    s.Seek(14 + int64_t(ih.biSize), soBeginning);
    if (!ReadAll(s, aTable.data(), entries * 4)) return false;
  }
  // The pixels are found by bfOffBits, so a gap after the table is skipped.
  s.Seek(fh.bfOffBits, soBeginning);
  FBmpFileHeader = fh;
  FBmpInfoHeader = ih;
  FPixelFormat = format;
  aRowBytes = rowBytes;
  aHeight = int32_t(height);
  aTopDown = ih.biHeight < 0;
  return true;
}

// Reads into a local bitmap and assigns it at the end, so a failed read leaves aBmp unchanged.
bool TRastBmpFileManager::LoadFromFile(const std::string& fn, TBitmap* aBmp) {
  if (!aBmp || !FileExists(fn) || !CreateInputFile(fn)) return false;
  TReadScope scope{this};
  TColorTable table;
  int64_t rowBytes = 0;
  int32_t height = 0;
  bool topDown = false;
  if (!ReadHeaders(table, rowBytes, height, topDown)) return false;
  const int32_t w = FBmpInfoHeader.biWidth;
  // The rows that fit the limits, lowered by fifths as a failed allocation would have lowered them.
  int64_t h = height;
  auto fits = [&](int64_t rows) { return rows * rowBytes <= FMaxReadBytes && w * rows <= TBitmap::MaxPixels; };
  while (h > 1 && !fits(h)) h = std::min<int64_t>(h - 1, std::llround(double(h) * 4 / 5));
  // Even a single row can be too long for the limits.
  if (!fits(h)) return false;
  TBitmap bmp;
  bmp.SetPixelFormat(FPixelFormat);
  bmp.SetSize(w, int32_t(h));
  if (FPixelFormat == pf8bit) {
    RastPainter->Assign_ActColorTable(table);
    RastManager->AssignPalette_TColorTable(&bmp, table);
  } else if (FPixelFormat == pf1bit) {
    bmp.SetColorTable(0, 2, table.data());
  }
  for (int64_t i = 0; i < h; ++i) {
    // A bottom-up file fills the bitmap from its last line. If h was lowered, the first h file
    // rows are kept, which are then the bottom rows of the picture.
    uint8_t* row = bmp.ScanLine(int32_t(topDown ? i : h - 1 - i));
    if (!ReadAll(*FInStream, row, rowBytes)) return false;
    if ((i + 1) % ProgressRows == 0) Progress(OpenImage(), i + 1, h);
  }
  scope.MB = double(w) / 1048576.0 * double(h) * FBmpInfoHeader.biBitCount / 8;
  aBmp->Assign(&bmp);
  return aBmp->Width() > 0;
}

// Returns the rows as they lie in the file, padding included and not turned over; aImgDIBUpWard
// tells the caller which end is the top.
bool TRastBmpFileManager::LoadFromFile(const std::string& fn, TDynBytes& aScanlines, int32_t& imagePixelWidth,
                                       int32_t& imagePixelHeight, int32_t& stride_BytesPerRow, uint8_t& aBitsPerPixel,
                                       bool& aImgDIBUpWard, TColorTable* pReturnColorTable) {
  if (!FileExists(fn) || !CreateInputFile(fn)) return false;
  TReadScope scope{this};
  TColorTable table;
  int64_t rowBytes = 0;
  int32_t height = 0;
  bool topDown = false;
  // Here a picture over the limit is refused, not shortened as in the bitmap overload.
  if (!ReadHeaders(table, rowBytes, height, topDown) || rowBytes * height > FMaxReadBytes) return false;
  if (FPixelFormat == pf8bit) RastPainter->Assign_ActColorTable(table);
  TDynBytes data(size_t(rowBytes * height));
  for (int64_t i = 0; i < height; ++i) {
    if (!ReadAll(*FInStream, data.data() + i * rowBytes, rowBytes)) return false;
    if ((i + 1) % ProgressRows == 0) Progress(OpenImage(), i + 1, height);
  }
  scope.MB = double(height) / 1048576.0 * double(rowBytes);
  // The caller's buffer and values are set only after the last row was read, so they keep their
  // old contents on failure.
  aScanlines.swap(data);
  imagePixelWidth = FBmpInfoHeader.biWidth;
  imagePixelHeight = height;
  stride_BytesPerRow = int32_t(rowBytes);
  aBitsPerPixel = uint8_t(FBmpInfoHeader.biBitCount);
  aImgDIBUpWard = !topDown;
  if (pReturnColorTable) *pReturnColorTable = table;
  return FBmpInfoHeader.biWidth > 0;
}

// ---- Progress ----

void TRastBmpFileManager::Progress(const std::string& aVerb, int64_t aDone, int64_t aTotal) {
  // Without a total there is no percentage, and the division below would have no meaning.
  if (aTotal < 1) return;
  const int32_t percent = std::clamp<int32_t>(RoundToInt32(double(aDone) / double(aTotal) * 100), 0, 100);
  if (FOnRunningProgress) FOnRunningProgress(aVerb + "...", uint8_t(percent), nullptr, nullptr);
  if (ExternalProgressProc) {
    // The external percentage runs one ahead of the callback's: 50 there is 51 here.
    ExternalProgressSubPercent = uint8_t(percent + 1);
    ExternalProgressSubCaption = Format("%s (%d/%d)", {aVerb, aDone, aTotal});
    ExternalProgressProc(&ExternalProgressMainPercent, &ExternalProgressSubPercent, ExternalProgressMainCaption.c_str(),
                         ExternalProgressSubCaption.c_str());
  }
}

void TRastBmpFileManager::TimedProgress(int64_t aDone, int64_t aTotal, double aMegaBytes, uint32_t aStart) {
  if (aTotal < 1) return;
  // The unsigned difference stays right when the tick count wraps around.
  const uint32_t elapsed = GetSystemTickCount() - aStart;
  const int32_t percent = std::clamp<int32_t>(RoundToInt32(double(aDone) / double(aTotal) * 100), 0, 100);
  // Before the first whole percent there is nothing to extrapolate from: the estimate is the time so far.
  auto estimate = [&](int32_t p) { return p > 0 ? double(elapsed) / (p / 100.0) : double(elapsed); };
  const double sec = elapsed / 1000.0;
  if (FOnRunningProgress)
    FOnRunningProgress(Format("%s (%.3fMB)(Elapse:%.1f\", Remain:%.1f\")...",
                              {SaveImage(), aMegaBytes, sec, (estimate(percent) - elapsed) / 1000.0}),
                       uint8_t(percent), nullptr, nullptr);
  if (ExternalProgressProc) {
    ExternalProgressSubPercent = uint8_t(percent + 1);
    ExternalProgressSubCaption =
        Format("%s(%.3fMB)(Elapse:%.1f\", Remain:%.1f\") (%d/%d)",
               {SaveImage(), aMegaBytes, sec, (estimate(percent + 1) - elapsed) / 1000.0, aDone, aTotal});
    ExternalProgressProc(&ExternalProgressMainPercent, &ExternalProgressSubPercent, ExternalProgressMainCaption.c_str(),
                         ExternalProgressSubCaption.c_str());
  }
}

void TRastBmpFileManager::ReadComplete(double aMegaBytes) {
  if (ExternalProgressProc) {
    // The end of a read is reported as exactly 100, whatever the last row report showed; short
    // pictures get this report too.
    ExternalProgressSubPercent = 100;
    ExternalProgressSubCaption = Format("%s (%.3fMB) Complete.", {OpenImage(), aMegaBytes});
    ExternalProgressProc(&ExternalProgressMainPercent, &ExternalProgressSubPercent, ExternalProgressMainCaption.c_str(),
                         ExternalProgressSubCaption.c_str());
  }
  if (FOnRunningProgress) FOnRunningProgress("", 0, nullptr, nullptr);
}
