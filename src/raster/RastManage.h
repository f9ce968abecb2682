#pragma once
// The raster manager: the raster library's core service.
//
// Sections (implemented in RastManage*.cpp):
//   RastManage.cpp          the service, row-pointer arrays, single rows, clamped samplers
//   RastManageDIB.cpp       raw pixel buffers (textures), bitmap copies and format conversions
//   RastManageColor.cpp     colour records and colour models
//   RastManageHistogram.cpp histograms, statistics and automatic thresholds
//   RastManagePalette.cpp   colour tables, logical palettes and the palette file
//   RastManageBlock.cpp     raw pixel blocks: allocation, alignment, flips, turns, scaling, thumbnails
//
// Row arrays hold one pointer per image row, entry 0 the top row, and never own pixel memory. Bitmap
// memory is bottom-up: its lowest address is the bottom row.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/RastTypeDefine.h"
#include "utility/ServiceTemplate.h"

struct TRastView;

class TAbstractRastManager {
 public:
  // Declared for descendants; calling either raises EAbstractError.
  virtual void RastManagerProc(int32_t x);
  virtual bool RastManagerFunc(int32_t x);

 protected:
  virtual ~TAbstractRastManager() = default;
};

class TRastManager;
extern TRastManager* RastManager;

// The grey ramp palette (entry i = red, green, blue i): a constant, so start-up order does not matter.
extern const TMaxLogPalette GrayLevelPalette;

// ---- Owning lists of image-operation records (RastManageEffect.cpp) ----
// Effects own their thumbnail and sprites their bitmap: the lists release both with the record.
struct TImageEffectFree {
  void operator()(TImageEffect* aImgEffect) const;
};
struct TRastSpriteFree {
  void operator()(TRastSprite* aRasSprite) const;
};
using TImageProcessList = std::vector<std::unique_ptr<TImageProcess>>;
using TImageEffectList = std::vector<std::unique_ptr<TImageEffect, TImageEffectFree>>;
using TRastSpriteList = std::vector<std::unique_ptr<TRastSprite, TRastSpriteFree>>;
// Identifiers of the main modes ("ipNone" ..) and of each mode's sub-modes ("fmEdgeDetect", "gmDichotomy",
// "pfDevice" ..); a mode without sub-modes has an empty table.
extern const std::array<std::string, ImageProcessModeCount> ImageProcessModeIdents;
const std::vector<std::string>& ImageProcessSubModeIdents(TImageProcessMode aMainMode);

class TRastManager : public TAbstractRastManager, public TService<TRastManager, &RastManager> {
  RV_SERVICE(TRastManager, RastManager)

 public:
  static constexpr const char* UnitName = "RastManage";

  // The processing rectangle of a histogram of a bitmap while one runs; nil otherwise.
  TRect* FPActImageProcessMinMax = nullptr;

  // ---- Row-pointer arrays ----
  // Over raw blocks: ImgScan0 is the lowest address; ImgDIBUpWard says the lowest row is the bottom
  // image row. A shorter array grows to ImgHeight entries; a longer one keeps its length.
  void CreateBGR24Scanlines(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                            TPConstBGR24sArray& aScanLines);
  bool CreateBGR32Scanlines(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                            TPConstBGR32sArray& aScanLines);
  void CreateRGB8Scanlines(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                           TPConstRGB8sArray& aScanLines);
  // Over bitmaps of the matching format (pf24bit, pf32bit, pf8bit): the array is emptied first and
  // stays empty (false) for another format or an empty bitmap.
  bool CreateBGR24Scanlines_TBitmap(TBitmap* aBmp, TPConstBGR24sArray& aScanLines);
  bool CreateBGR32Scanlines_TBitmap(TBitmap* aBmp, TPConstBGR32sArray& aScanLines);
  bool CreateRGB8Scanlines_TBitmap(TBitmap* aBmp, TPConstRGB8sArray& aScanLines);
  void FreeBGR24Scanlines(TPConstBGR24sArray& aScanLines) { aScanLines.clear(); }
  void FreeBGR32Scanlines(TPConstBGR32sArray& aScanLines) { aScanLines.clear(); }
  void FreeRGB8Scanlines(TPConstRGB8sArray& aScanLines) { aScanLines.clear(); }

  // ---- Pixel memory of a bitmap ----
  // False for nil or a side below 1, and for formats other than 1, 8, 24 and 32 bits.
  bool GetTBitmapScan0Data(TBitmap* aBmp, void*& ImgScan0, int32_t& ImgRowBytes, int32_t& aBitsPerPixel,
                           bool& ImgDIBUpWard);
  bool GetTBitmapScan0Param(TBitmap* aBmp, TScan0Param& aScan0Param);

  // ---- Single rows (scanY from the top; nil and false outside 0..ImgHeight-1) ----
  bool GetOneScanLine_RGB8(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard, int32_t scanY,
                           PConstRGB8s& pScanLine);
  bool GetOneScanLine_TBGR24(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard, int32_t scanY,
                             PConstBGR24s& pScanLine);
  bool GetOneScanLine_TBGR32(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard, int32_t scanY,
                             PConstBGR32s& pScanLine);
  bool GetOneScanLine_TBitmap(TBitmap* aBmp, int32_t scanY, void*& pScanLine);

  // ---- Samplers with edge clamping (interchangeable: same signature per pixel size) ----
  TBGR24 GetRGB_Normal(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, int32_t x,
                       int32_t y);
  TBGR24 GetRGB_Interpolation(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, int32_t x,
                              int32_t y);
  RGBQUAD GetRGB_Normal32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, int32_t x,
                          int32_t y);
  RGBQUAD GetRGB_Interpolation32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                 int32_t x, int32_t y);
  uint8_t GetColorIndex(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, int32_t x,
                        int32_t y);

  // ---- Colour readers (rows, grids and counts of colours) ----
  // Built with the average colours of the raster queryer.
  bool GetRowColors(TBitmap* aBmp, int32_t ImgY, TDynIntColors& aRowColors);
  bool GetGridColors(TBitmap* aBmp, TPoint ImgCXY, int32_t XGrid, int32_t YGrid, TGridIntColors& aGridColors);
  bool GetGridAverageColor(const TGridIntColors& aGridColors, uint8_t& aR, uint8_t& aG, uint8_t& aB, uint8_t& minR,
                           uint8_t& minG, uint8_t& minB, uint8_t& maxR, uint8_t& maxG, uint8_t& maxB);
  bool GetColorPixels(TBitmap* aBmp, TColor aColor, uint32_t& aColorPxls);

  // ---- Raw pixel buffers (textures): rows bottom-up, padded to 4 bytes ----
  // itRGB24: stride 3*w rounded up to 4, bytes red, green, blue. itRGBA32: stride 4*w.
  void CreateDIB(TImageRaw& dib, int32_t w, int32_t h, TImageType tp);
  void FreeDIB(TImageRaw& dib);
  void FreeDIB(void*& pDIB, int32_t strideBytes, int32_t aHeight);
  void NewDIB(void*& pDIB, int32_t strideBytes, int32_t aHeight);
  // pf24bit gives itRGB24 (red, green, blue), pf32bit itRGBA32 in the bitmap's byte order (blue, green,
  // red, fourth byte); other formats convert the caller's bitmap to pf24bit first. With AutoSizeInPo2
  // the caller's bitmap is first brought to power-of-two sides.
  bool TBitmapToDIB(TBitmap* abmp, TImageRaw& dib, bool AutoSizeInPo2);
  // itRGBA32 in red, green, blue, alpha order; alpha is the grey level of aAlphaBmp, which is resized
  // to aBmp's size and greyed in place (made 24-bit first unless it is 8, 24 or 32-bit).
  bool TBitmapToDIB(TBitmap* aBmp, TBitmap* aAlphaBmp, TImageRaw& dib, bool AutoSizeInPo2);
  // pf8bit: Width x Height bytes, the red of each pixel's colour-table entry; pf24bit: rows at the
  // bitmap's stride in stored order. Bottom row first. Other formats leave pDIB nil.
  void TBitmapToDIB(TBitmap* aBmp, void*& pDIB);
  // Only itRGB24 buffers; another type shows "Image Fomate must be RGB24" and gives false.
  bool DIBToTBitmap(TImageRaw dib, TBitmap* abmp);
  // Unpadded rows of aWidth * aPxlBits/8 bytes, top row first; aPxlBits 8, 16, 24 or 32.
  void DIBToTBitmap(const void* pDib, int32_t aWidth, int32_t aHeight, int32_t aPxlBits, TBitmap* aBmp);
  void ConvertTBitmap_To24bit(TBitmap* srcBmp, TBitmap* tarBmp);
  void ConvertTBitmap_To32bit(TBitmap* srcBmp, TBitmap* tarBmp);
  void ConvertTBitmap_To24bit01(TBitmap* aBmp);
  void ConvertTBitmap_To32bit01(TBitmap* aBmp);
  void CopyTBitmap(const TBitmap* frBmp, TBitmap* toBmp);
  void Clear_TBitmap(TBitmap*& aBmp);
  // Both sides powers of two of at least 2.
  bool IsPo2Bmp(const TBitmap* abmp);

  // ---- Colour records (exact) ----
  void RGBToTBGR24(uint8_t r, uint8_t g, uint8_t b, TBGR24& aBGR24);
  void RGBToTBGR32(uint8_t r, uint8_t g, uint8_t b, RGBQUAD& aBGR32);
  void RGBToTColor(uint8_t r, uint8_t g, uint8_t b, TColor& aColor);
  void TColorToRGB(TColor aColor, uint8_t& aR, uint8_t& aG, uint8_t& aB);
  TBGR24 TColorToTBGR24(TColor aColor);
  RGBQUAD TColorToTBGR32(TColor aColor);
  // Raises ERangeError for a negative (system) colour.
  void TColorToTRGBQuad(TColor aColor, RGBQUAD& rgbquad);
  int32_t TColorToIntTBGR24(TColor aColor);
  int32_t TBGR24ToInteger(const TBGR24& aBGR24);
  TColor TBGR24ToTColor(const TBGR24& aBGR24);
  int32_t TBGR32ToInteger(const RGBQUAD& aBGR32);
  TColor TBGR32ToTColor(const RGBQUAD& aBGR32);
  void TRGBQuadToTBGr24(const RGBQUAD& rgbquad, TBGR24& bgr24);
  void TRGBQuadToTColor(const RGBQUAD& rgbquad, TColor& aColor);
  TBGR24 IntegerToTBGR24(int32_t aColor);
  RGBQUAD IntegerToTBGR32(int32_t aColor);
  TBGR24 Average_TBGR24(const TBGR24& aClr, const TBGR24& bClr);

  // ---- Colour models ----
  void ColorRGB2HSV(uint8_t R, uint8_t G, uint8_t B, uint16_t& H, uint8_t& S, uint8_t& V);
  // V must be the largest of R, G, B.
  void ColorRGB2HS(uint8_t R, uint8_t G, uint8_t B, uint16_t& H, uint8_t& S, uint8_t V);
  void ColorHSV2RGB(uint16_t H, uint8_t S, uint8_t V, uint8_t& R, uint8_t& G, uint8_t& B);
  void Regular_HSV(uint16_t& h, uint8_t s, uint8_t v);
  void ColorRGBtoHSL(uint8_t R, uint8_t G, uint8_t B, double& H, double& S, double& L);
  void ColorHSLtoRGB(double H, double S, double L, uint8_t& R, uint8_t& G, uint8_t& B);
  void ColorRGBtoHSLRange(uint8_t R, uint8_t G, uint8_t B, int32_t& H, int32_t& S, int32_t& L, int32_t HSLRange);
  // HSLRange <= 1 has no hue scale: the hue is taken as 0.
  void ColorHSLRangeToRGB(double H, double S, double L, uint8_t& R, uint8_t& G, uint8_t& B, int32_t HSLRange);
  void ColorRGB2CMYK(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k);
  void ColorCMYK2RGB(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b);
  void ColorCMYKCorrect(uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k);
  uint8_t ColorDensity(uint8_t r, uint8_t g, uint8_t b);
  void ColorRGBtoWebColorId(uint8_t R, uint8_t G, uint8_t B, uint8_t& aId);
  void ColoreWebColorIdToRGB(uint8_t aID, uint8_t& r, uint8_t& g, uint8_t& b);
  void ColorRGb_WebSafeRGB(uint8_t& r, uint8_t& g, uint8_t& b);
  void ColorBrighten(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t incValue, uint8_t& nR, uint8_t& nG, uint8_t& nB);
  void ColorDarken(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t decValue, uint8_t& nR, uint8_t& nG, uint8_t& nB);
  void ColorBirghten_TColor(TColor aColor, uint8_t incValue, TColor& nColor);
  void ColorDarken_TColor(TColor aColor, uint8_t decValue, TColor& nColor);
  void ColorInvert(TColor aColor, TColor& nColor);

  // ---- Histograms (red, green, blue and grey (R+G+B) div 3) ----
  // Counts stay in 32 bits per bin (overflow raises EIntOverflow); sums across bins are 64-bit.
  bool GetHistogramTable(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG, THistogramTable& TableB,
                         THistogramTable& TableRGB, TRect* pPrcMinMax);
  // The histogram of the colour table: each of the 256 entries counts once, whatever the pixels hold.
  bool GetHistogramTable_TBitmap8(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG,
                                  THistogramTable& TableB, THistogramTable& TableRGB);
  bool GetHistogramTable_TBitmap24(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG,
                                   THistogramTable& TableB, THistogramTable& TableRGB);
  bool GetHistogramTable_TBitmap32(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG,
                                   THistogramTable& TableB, THistogramTable& TableRGB);
  bool GetHistogramTable_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                    THistogramTable& TableR, THistogramTable& TableG, THistogramTable& TableB,
                                    THistogramTable& TableRGB);
  bool GetHistogramTable_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                    THistogramTable& TableR, THistogramTable& TableG, THistogramTable& TableB,
                                    THistogramTable& TableRGB);
  bool GetHistogramTable_Scanline24_Partial(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                            int32_t ImageHeight, THistogramTable& TableR, THistogramTable& TableG,
                                            THistogramTable& TableB, int32_t frX, int32_t toX, int32_t frY,
                                            int32_t toY);
  bool UpdateHistogramTable_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                       THistogramTable& TableR, THistogramTable& TableG, THistogramTable& TableB,
                                       int32_t frX, int32_t toX, int32_t frY, int32_t toY, bool blAdd);
  bool UpdateHistogramTable_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                       THistogramTable& TableR, THistogramTable& TableG, THistogramTable& TableB,
                                       int32_t frX, int32_t toX, int32_t frY, int32_t toY, bool blAdd);
  bool GetHistogramTable_TColorTable(const TColorTable& aColorTable, THistogramTable& TableR, THistogramTable& TableG,
                                     THistogramTable& TableB, THistogramTable& TableRGB);
  void Initial_THistogramTable(THistogramTable& HistogramTable, uint32_t aInitVal);
  bool Max_THistogramTable(const THistogramTable& HistogramTable, uint8_t& maxVal);
  bool Min_THistogramTable(const THistogramTable& HistogramTable, uint8_t& minVal);
  // An all-zero table gives 0.
  bool Mean_THistogramTable(const THistogramTable& HistogramTable, uint8_t& meanVal);
  bool Median_THistogramTable(const THistogramTable& HistogramTable, uint8_t& medianVal);
  // An all-zero table gives 0.
  bool Threashold_Average(const THistogramTable& HistogramTable, uint8_t& Threashold);
  // Iterative means of the two classes; false (Threashold 255) when a class is empty. At most 256 rounds.
  bool Threashold_Bayes(const THistogramTable& HistogramTable, uint8_t& Threashold);
  // Threashold_Bayes of the grey histogram of aBmp's pixels (in pPrcMinMax when given): every format
  // counts each pixel by the colour it shows, so an indexed image gets its 24-bit twin's threshold.
  bool Threashold_Bayes1(TBitmap* aBmp, uint8_t& Threashold, TRect* pPrcMinMax);

  // ---- Colour tables, palettes and the palette file ----
  // Reads up to 256 entries (the count in aColorCount); then every reserved byte of aColorTable is 255.
  void GetTColorTable(const TBitmap* aBmp, TColorTable& aColorTable, int32_t& aColorCount);
  // The same read through a canvas (the device-context form), reserved bytes as stored.
  void GetTColorTable(const TCanvas* aCanvasHandle, TColorTable& aColorTable, int32_t& aColorCount);
  // Writes all 256 entries (reserved 0) of a non-empty pf8bit bitmap.
  void AssignPalette_TColorTable(TBitmap* aBmp, const TColorTable& aColorTable);
  void AssignPaletteColor(TBitmap* aBmp, int32_t aIndex, TColor aColor);
  bool GetPalette_TBitmap(const TBitmap* aBmp, TMaxLogPalette& aPalette);
  void AssignPalette_TBitmap(TBitmap* aBmp, const TMaxLogPalette& aPalette);
  void AssignGrayLevePalette(TBitmap* aBmp);
  // The screen has no palette of its own: both take the fixed halftone table.
  void AssignPalette(TBitmap* frBmp, TBitmap* toBmp);
  void AssignSystemPalette(TBitmap* aBmp);
  HPALETTE Create_Palette(const TMaxLogPalette& aPal);
  // The index the canvas maps aColor to (nearest entry); 0 for an empty bitmap.
  uint8_t Get8bitColorIndex(TBitmap* aBmp, TColor aColor);
  // The "Skelvarin-Palette" text file. Lines that hold fewer than three whole numbers are skipped.
  bool LoadPaletteFile(const std::string& fn, TMaxLogPalette& aPalette);
  bool SavePaletteFile(const std::string& fn, const TMaxLogPalette& aPalette);

  // ---- Raw pixel blocks ----
  // A block: pImageStart0 is the first stored row, rows stride_BytesPerRow bytes apart, BitPerPixel 1, 8,
  // 24 or 32 (1-bit rows: pixel x is bit 7 - x mod 8 of byte x div 8). The caller guarantees imageHeight
  // readable rows. Long steps report through the 2D library's ExternalProgressProc when it is set.
  // Stride: 1 bit ceil(width/8) bytes; otherwise width * bytes per pixel, with blAlign4 rounded up to a
  // multiple of 4. False (nothing changed) for a side below 1, another bit depth, or when the memory
  // cannot be had; a stride beyond 32 bits raises EIntOverflow.
  bool Allocate_Scanlines(TDynBytes& aScanlines, int32_t imageWidth, int32_t imageHeight, uint8_t bitPerPixel,
                          int32_t& stride_BytesPerRow, bool blAlign4);
  // A copy with rows aligned to 4 bytes; each row keeps its first min(old, new stride) bytes and the rest
  // is zero. alignedImagePixelWidth is the pixels a new row holds (bits for 1-bit blocks).
  bool Scanlines_Align4Bytes(const void* pImageStart0, int32_t stride_BytesPerRow, int32_t imageWidth,
                             int32_t imageHeight, int32_t BitPerPixel, TDynBytes& alignedScanlines,
                             int32_t& alignedImagePixelWidth, int32_t& alignedStride_BytesPerRow);
  // In place: FlipX reverses the pixels of each row (the row padding stays where it is), FlipY the order
  // of the rows. False when the block is unassigned, a size is below 1, or a row cannot hold the width.
  bool Scanlines_FlipX(void* pImageStart0, int32_t stride_BytesPerRow, int32_t imageWidth, int32_t imageHeight,
                       int32_t BitPerPixel);
  bool Scanlines_FlipY(void* pImageStart0, int32_t stride_BytesPerRow, int32_t imageWidth, int32_t imageHeight,
                       int32_t BitPerPixel);
  // Into a new 4-byte-aligned block of the same depth (8, 24 or 32 bits; 1-bit blocks are refused), painted
  // through the painter: Rotate turns by rotateDegree about the centre, clockwise as the picture is seen
  // (row 0 at the top), into the box of the turned picture, quarter turns exactly; pixels outside the
  // turned picture are 0. Scale gives Round(width * scale) x Round(height * scale) pixels (nearest
  // neighbour). The Dib flags say which blocks store their bottom row first. False (outputs empty and 0)
  // for a refused block or size, or when memory runs out.
  bool Scanlines_Rotate(const void* pImageStart0, int32_t stride_BytesPerRow, int32_t imageWidth, int32_t imageHeight,
                        int32_t BitPerPixel, double rotateDegree, TDynBytes& rotScanlines,
                        int32_t& rotStride_BytesPerRow, int32_t& rotimageWidth, int32_t& rotimageHeight,
                        bool rotImgDibUpWard, bool imgDibUpward);
  bool Scanlines_Scale(const void* pImageStart0, int32_t stride_BytesPerRow, int32_t imageWidth, int32_t imageHeight,
                       int32_t BitPerPixel, double scale, TDynBytes& scaleScanlines, int32_t& scaleStride_BytesPerRow,
                       int32_t& scaleimageWidth, int32_t& scaleimageHeight, bool scaleImgDibUpWard, bool imgDibUpward);
  // 0 and 255 stay; any other value has its bits reversed.
  void Swap_BitValue(uint8_t& byteValue);

  // ---- Blocks into bitmaps, thumbnails ----
  // Sizes aBmp to the image (a pfDevice bitmap first takes the format of ImgBytesPerPixel), fills it black
  // and paints the block (1, 3 or 4 bytes per pixel) into it. False, and the bitmap untouched, for a nil
  // block or bitmap, a side below 1, or a bitmap that is not 8, 24 or 32-bit.
  bool ConvertScan0_ToTBitmap(const void* pImgScan0, int32_t ImgRowBytes, int32_t ImageWidth, int32_t ImageHeight,
                              int32_t ImgBytesPerPixel, TBitmap* aBmp, bool ImgDIBUpWard);
  // The same down-sized to atBmpWidth pixels wide (the height in proportion, at least 1); atBmpWidth
  // below 1 or equal to ImageWidth is the form above. *pDnSzRastView receives the view painted with.
  bool ConvertScan0_ToTBitmap(const void* pImgScan0, int32_t ImgRowBytes, int32_t ImageWidth, int32_t ImageHeight,
                              int32_t ImgBytesPerPixel, int32_t atBmpWidth, TBitmap* aBmp, bool ImgDIBUpWard,
                              TRastView* pDnSzRastView);
  // thumbBmp becomes thumbWidth wide and *pAtThumbHeight (else the source's proportion, at least 1) high,
  // black, with the whole source painted into it (PaintTBitmap's format pairs). *pGetThumbSrcView receives
  // the view. False for an empty source, a nil thumbnail or a size below 1.
  bool Get_ThumbImage(TBitmap* srcBmp, int32_t thumbWidth, TBitmap* thumbBmp, TRastView* pGetThumbSrcView,
                      const int32_t* pAtThumbHeight);

  // ---- Image-operation records, lists and defaults (RastManageEffect.cpp) ----
  // Initial_ clears the record (the six parameters become the byte 0); an effect's or sprite's bitmap it
  // held is freed first. Clear_TImageProcess empties the name only; Clear_TImageEffect and
  // Clear_TRastSprite free the bitmap and empty the record. Assign_TImageEffect is a deep copy that
  // shares nothing with the source (its own thumbnail, its own records).
  void Initial_TImageProcess(TImageProcess& aImgPrc);
  void Clear_TImageProcess(TImageProcess& aImgPrc);
  void Assign_TImageProcess(const TImageProcess& frImgPrc, TImageProcess& toImgPrc);
  void Initial_TImageEffect(TImageEffect& aImgEffect, const std::string& effname);
  void Clear_TImageEffect(TImageEffect& aImgEffect);
  void Assign_TImageEffect(const TImageEffect& frImgEff, TImageEffect& toImgEff);
  void Initial_TRastSprite(TRastSprite& aRasSprite, const std::string& sName);
  void Clear_TRastSprite(TRastSprite& aRasSprite);
  // Arrays: Delete_TImageProcess ignores an index outside 0..length-1.
  void Add_TImageProcess(TDynImageProcesses& aImgPrcs, const TImageProcess& aImgPrc);
  void Delete_TImageProcess(TDynImageProcesses& aImgPrcs, int32_t aDelID);
  void Clear_TDynImageProcesses(TDynImageProcesses& aImgPrcs);
  // Lists: nothing happens for a nil list or an index outside the list. Add_TImageEffect0 names an
  // unnamed effect "effect<count + 1>" and gives it an empty pf24bit thumbnail; Add_TImageEffect2 hands
  // the record to the list (with a nil list the caller keeps it).
  void Add_TImageProcess1(TImageProcessList* aImgPrcsLst, const TImageProcess& aImgPrc);
  void Delete_TImageProcess1(TImageProcessList* aImgPrcLst, int32_t aDelID);
  void Clear_TImageProcessList(TImageProcessList* aImgPrcLst);
  void Add_TImageEffect0(TImageEffectList* aImgEffectLst, const TDynImageProcesses& aImgPrcs,
                         const std::string& effectName);
  void Add_TImageEffect1(TImageEffectList* aImgEffectLst, const TImageEffect& aImgEffect);
  void Add_TImageEffect2(TImageEffectList* aImgEffectLst, PImageEffect pImgEffect);
  void Del_TImageEffect(TImageEffectList* aImgEffectLst, int32_t aDelId);
  void Clear_TImageEffectList(TImageEffectList* aImgEffectLst);
  void Clear_TRastSpriteList(TRastSpriteList* aRasSpriteLst);
  // The 36 default operations (an empty mode set or sub-mode list means all), appended or, with
  // blClearOld, in place of the old ones. One working record is reused from entry to entry, so a
  // sub-mode or parameter an entry does not set keeps the previous entry's value.
  void Assign_TDynImageProcess_Default(TDynImageProcesses& aImgPrcs, TImageProcessModes addMainModes,
                                       const std::vector<int32_t>& addSubModes, bool blClearOld,
                                       TShapeStates addStates);
  void Assign_TImageProcessList_Default(TImageProcessList* aImgPrcLst, TImageProcessModes addMainModes,
                                        const std::vector<int32_t>& addSubModes, bool blClearOld,
                                        TShapeStates addStates);
  void Add_TImageProcess2(TImageProcessList* aImgPrcLst, TImageProcessModes addMainModes,
                          const std::vector<int32_t>& addSubModes, TShapeStates addStates);
  void Add_TImageProcess_InOrder(TImageProcessList* aImgPrcLst, const TDynImageProcessModes& addMainModes,
                                 const std::vector<int32_t>& addSubModes, TShapeStates addStates);
  // The identifier of the sub-mode, or of the main mode itself when it has none; empty for a mode or
  // sub-mode outside its enumeration.
  void Get_TImageProcess_SubModeName(uint8_t mainMode, uint8_t subMode, std::string& subName);
  // Lets the user choose a sub-mode from a list; 0 and "" when cancelled or for modes without a choice.
  void Get_TImageProcess_SubMode(uint8_t mainMode, uint8_t& subMode, std::string& subName);

 private:
  // Percentage and texts to the outside progress display; empty texts keep the last ones.
  void ReportProgress(const std::string& aCaption, const std::string& aText, int32_t aStep, int32_t aSteps,
                      uint32_t aElapsed);
  // Allocates an aligned aNewWidth x aNewHeight block and paints the source into it through aView,
  // between the reports "<word1> <word2> (n MB)..." and "Finish <word1> <word2> (n MB)..."; the stride
  // and size outputs are set on success only.
  bool PaintIntoNewBlock(const TRastView& aView, const void* pImageStart0, int32_t stride_BytesPerRow,
                         int32_t imageWidth, int32_t imageHeight, int32_t BitPerPixel, int32_t aNewWidth,
                         int32_t aNewHeight, const std::string& aWord1, const std::string& aWord2, TDynBytes& aNew,
                         int32_t& aNewStride, int32_t& aNewWidthOut, int32_t& aNewHeightOut, bool aNewDibUpWard,
                         bool imgDibUpward);
  // Sizes, blackens and paints the bitmap for ConvertScan0_ToTBitmap.
  bool PaintBlockIntoBitmap(const void* pImgScan0, int32_t ImgRowBytes, int32_t ImageWidth, int32_t ImageHeight,
                            int32_t ImgBytesPerPixel, TBitmap* aBmp, int32_t aBmpWidth, int32_t aBmpHeight,
                            bool ImgDIBUpWard, TRastView* pView);

  TRastManager() = default;
  ~TRastManager() = default;
  int32_t mRastManager = 0;
};

// Windows MulDiv: a * b / c rounded to nearest, halves away from zero; -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

void RastManageStartup();
void RastManageShutdown();
