#pragma once
// The streaming BMP file manager: writes uncompressed BMP files straight to disk a row, a band of rows
// or a tile at a time, so that a picture larger than memory can be assembled, and reads BMP files into
// a bitmap (lowering the height to what the memory limit allows) or into a byte buffer.
//
// Writing: CreateFile / CreateFile_ImageScan0 -> row, band, tile and ByteRow writes -> CloseFile. The
// file is written through TAtomicFileWriter and put in place by CloseFile, so an unfinished or failed
// file never replaces an old one, a replaced file keeps its permissions and a read-only one is kept.
// Creating while a file is open closes that file first. CloseFile completes the headers (a size
// beyond 32 bits is stored as 0xFFFFFFFF) and always closes.
//
// Reading accepts only BI_RGB files of 1, 8, 24 or 32 bits whose header fields, colour table and pixel
// rows all fit in the file; anything else gives false with the caller's bitmap or buffer as it was.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "raster/RastTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TFileStream;
class TRastBmpOutFile;

enum TImageDirection : uint8_t { idUpWard, idDownWard };

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
  uint16_t bfType;
  uint32_t bfSize;
  uint16_t bfReserved1;
  uint16_t bfReserved2;
  uint32_t bfOffBits;
};
struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14 && sizeof(BITMAPINFOHEADER) == 40);

class TAbstractRastBmpFileManager {
 protected:
  virtual ~TAbstractRastBmpFileManager() = default;
};

class TRastBmpFileManager;
extern TRastBmpFileManager* RastBmpFileManager;

class TRastBmpFileManager : public TAbstractRastBmpFileManager,
                            public TService<TRastBmpFileManager, &RastBmpFileManager> {
  RV_SERVICE(TRastBmpFileManager, RastBmpFileManager)

 public:
  static constexpr const char* UnitName = "RastBmpFileManage";

  // Largest pixel block the readers allocate: a bitmap is cut to fewer rows, a byte buffer refused.
  int64_t FMaxReadBytes = int64_t(1) << 30;

  // ---- Writing ----
  // The format comes from aSmallBmp (1, 8, 24 or 32 bits), the size from the pointers or aSmallBmp, the
  // colour table from pAtColorTable (256 entries; fourth bytes 255 with blDisableColorTableAlphaValue)
  // or aSmallBmp. False (nothing on disk) for a refused bitmap or size, or when the file cannot be made.
  bool CreateFile(const std::string& fn, TBitmap* aSmallBmp, const int32_t* pFileBmpWidth,
                  const int32_t* pFileBmpHeight, const TColorTable* pAtColorTable, bool blDisableColorTableAlphaValue);
  // For a raw buffer of aImgBitsPerPixel 1, 8, 24 or 32; sizes from the pointers or the buffer's.
  bool CreateFile_ImageScan0(const std::string& fn, const void* aImgStart0, int32_t aImgWidth, int32_t aImgHeight,
                             int64_t aImgTotalBytes, int32_t aImgStrideBytes, uint8_t aImgBitsPerPixel,
                             bool aImgDibUpWard, const int32_t* pFileBmpWidth, const int32_t* pFileBmpHeight,
                             const TColorTable* pAtColorTable, bool blDisableColorTableAlphaValue);
  // Append the bitmap's rows, bottom row first (UpWard) or top row first (DownWard); a bitmap row wider
  // than the file row raises EIntOverflow. Nothing without an open file or for an empty bitmap.
  void WriteImageData_UpWard01(TBitmap* aBmp);
  void WriteImageData_DownWard01(TBitmap* aBmp);
  void WriteImageData01(TBitmap* aBmp) { WriteImageData_UpWard01(aBmp); }
  // Rows hiY down to loY (UpWard) or loY to hiY (DownWard), the range ordered and clamped to the bitmap.
  void WriteImageData_UpWard02(TBitmap* aBmp, int32_t hiY, int32_t loY);
  void WriteImageData_DownWard02(TBitmap* aBmp, int32_t hiY, int32_t loY);
  // Places rows loY..hiY, columns loX..hiX of aBmp (nil pointers: the whole bitmap) with its top-left at
  // (curFileBmpX, curFileBmpY) of a bottom-up file image FileBmpWidth x FileBmpHeight; the first tile
  // extends the file to the whole pixel area with zeros. Cut at the file image's left, right and top
  // edges; a tile reaching below its last row, or of another format, or of 1-bit pixels, is not written.
  void WriteImageData_UpWard03(TBitmap* aBmp, int32_t curFileBmpX, int32_t curFileBmpY, int32_t FileBmpWidth,
                               int32_t FileBmpHeight, const int32_t* pHiY, const int32_t* pLoY, const int32_t* pLoX,
                               const int32_t* pHiX);
  void WriteImageData_DownWard03(TBitmap*, int32_t, int32_t, int32_t, int32_t, const int32_t*, const int32_t*,
                                 const int32_t*, const int32_t*) {}
  // Raw buffers of aImgHeight rows aImgStrideBytes apart (aImgStrideBytes x aImgHeight readable bytes, no
  // more than aImgTotalBytes when that is above 0): UpWard appends them in memory order, DownWard from the
  // last row in memory back to the first. False without an open file or for a refused buffer.
  bool WriteImageData_UpWard_ImageScan0(const void* aImgStart0, int32_t aImgWidth, int32_t aImgHeight,
                                        int64_t aImgTotalBytes, int32_t aImgStrideBytes, uint8_t aImgBitsPerPixel);
  bool WriteImageData_DownWard_ImageScan0(const void* aImgStart0, int32_t aImgWidth, int32_t aImgHeight,
                                          int64_t aImgTotalBytes, int32_t aImgStrideBytes, uint8_t aImgBitsPerPixel);
  // One row of ImageXByteNum bytes.
  void WriteImageData02(const void* pImageRow);
  void CloseFile();
  // A whole bitmap; false when the file could not be created.
  bool SaveToFile(const std::string& fn, TBitmap* aBmp);
  // A raw buffer to fn with the extension ".bmp": aImgDibUpWard says its first row in memory is the
  // picture's bottom row; either way the file is written bottom-up, so both give the same file.
  bool SaveToFile(const std::string& fn, const void* aImgStart0, int32_t aImgWidth, int32_t aImgHeight,
                  uint64_t aImgTotalBytes, int32_t aImgStrideBytes, uint8_t aImgBitsPerPixel, bool aImgDibUpWard,
                  const TColorTable* pAtColorTable, bool blDisableColorTableAlphaValue);

  // File row Index (0 the first stored row) of the open file: empty when pixel rows have not started.
  // Writing needs 0 <= Index < the rows written so far.
  TDynBytes ByteRow(int32_t Index);
  void SetByteRow(int32_t Index, const void* pRow);
  uint8_t Pixels(int32_t, int32_t) const { return 0; }
  void SetPixels(int32_t, int32_t, uint8_t) {}
  void DoFlipX() {}
  void DoFlipY() {}

  // ---- Reading ----
  // Into aBmp: its height is lowered (repeatedly to 4/5) until the image fits FMaxReadBytes, and only
  // that many rows are read, the picture's top rows first. True when the bitmap has a width.
  bool LoadFromFile(const std::string& fn, TBitmap* aBmp);
  // All rows in file order, stride_BytesPerRow apart; aImgDIBUpWard is true for a bottom-up file.
  bool LoadFromFile(const std::string& fn, TDynBytes& aScanlines, int32_t& imagePixelWidth, int32_t& imagePixelHeight,
                    int32_t& stride_BytesPerRow, uint8_t& aBitsPerPixel, bool& aImgDIBUpWard,
                    TColorTable* pReturnColorTable);
  // Opens fn for reading; false when it cannot be opened. The readers above open and close by themselves.
  bool CreateInputFile(const std::string& fn);
  void CloseInputFile();

  // ---- Properties ----
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // 1, 8, 24 and 32 bits; any other format is taken as pf8bit.
  void SetPixelFormat(TPixelFormat aFormat);
  int32_t ImageWidth() const { return FImageWidth; }
  // A negative width raises ERangeError; a row above 4,999,999 bytes is reported as "too Big".
  void SetImageWidth(int32_t aWidth);
  // The rows written so far.
  int32_t ImageHeight();
  void SetImageHeight(int32_t aHeight);
  int64_t CurStreamPosition() const;
  uint32_t ImageXByteNum() const { return FImageXByteNum; }
  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(const TRunningProgressProc& aProc) { FOnRunningProgress = aProc; }
  bool FileOpen() const { return FStream != nullptr; }

  // Padded row size: 1 bit ceil(w/8), 8 bits w, 24 bits 3w, 32 bits 4w, each rounded up to 4 bytes;
  // 0 for other formats, a nil or empty bitmap.
  int64_t RowBytes01(const TBitmap* aBmp);
  int64_t RowBytes02(TPixelFormat aFormat, int64_t aWidth);

 private:
  TRastBmpFileManager();
  ~TRastBmpFileManager();
  void InitialDefaults();
  void ReleaseObjects();

  void ResetOffsets();
  void WriteFileHeader();
  void WriteInfoHeader();
  // Writes 2 (1 bit), 256 (8 bits) or no entries from the bitmap's table, or all 256 of the caller's.
  void WriteColorTable(const TBitmap* aBmp, const TColorTable* pTable, bool blNoAlpha);
  bool OpenForWriting(const std::string& fn, TPixelFormat aFormat, int32_t aWidth, int32_t aHeight,
                      const TBitmap* aTableBmp, const TColorTable* pTable, bool blNoAlpha);
  // One file row: aBytes bytes of aRow, then zeros up to the row size.
  void WriteRow(const uint8_t* aRow, int64_t aBytes);
  bool WriteRawRows(const void* aImgStart0, int32_t aImgHeight, int64_t aImgTotalBytes, int32_t aImgStrideBytes,
                    int64_t aRowBytes, bool aReverse, TImageDirection aDirection, bool aTimed);
  void WriteBitmapRows(TBitmap* aBmp, int32_t aFirst, int32_t aLast, TImageDirection aDirection, bool aProgress);
  // Validated header of the input file; false for anything this reader does not take.
  bool ReadHeaders(TColorTable& aTable, int64_t& aRowBytes, int32_t& aHeight, bool& aTopDown);
  void Progress(const std::string& aVerb, int64_t aDone, int64_t aTotal);
  void TimedProgress(int64_t aDone, int64_t aTotal, double aMegaBytes, uint32_t aStart);
  void ReadComplete(double aMegaBytes);

  // Closes the input file and reports the end of a read (MB megabytes) on every way out of a reader.
  struct TReadScope {
    TRastBmpFileManager* M;
    double MB = 0;
    ~TReadScope() {
      M->ReadComplete(MB);
      M->CloseInputFile();
    }
  };

  std::unique_ptr<TRastBmpOutFile> FStream;
  std::unique_ptr<TFileStream> FInStream;
  uint64_t FFileHeaderOffset = 0;
  uint64_t FInfoHeaderOffset = 14;
  uint64_t FColorTableOffset = 54;
  uint64_t FImageDataOffset = 0;
  BITMAPFILEHEADER FBmpFileHeader{};
  BITMAPINFOHEADER FBmpInfoHeader{};
  uint32_t FImageIncHeight = 0;
  int32_t FImageWidth = 0;
  int32_t FImageHeight = 0;
  TImageDirection FImageDirection = idUpWard;
  uint32_t FImageXByteNum = 0;
  TPixelFormat FPixelFormat = pf8bit;
  TRunningProgressProc FOnRunningProgress;
  std::vector<uint8_t> FRowBuffer;
};

void RastBmpFileManageStartup();
void RastBmpFileManageShutdown();
