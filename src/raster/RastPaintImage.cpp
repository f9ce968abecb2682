// The painting entry points: they check their input, read the pixel memory of bitmaps, choose the
// painting family by the pixel formats, fold an image transform into the view when the painter is set
// to, and choose the view case.
#include "platform/Errors.h"
#include "raster/RastManage.h"
#include "raster/RastPaintKernels.h"
#include "raster/RastQuery.h"

using namespace rastpaint;

namespace {

// The pixel memory of a bitmap as a block; a block of no bytes for formats without pixel access.
struct TBitmapBlock {
  TBlock Block;
  // Stays 0 when the pixels cannot be read, so the callers' tests for at least 8 or 24 bits also
  // catch a failed read.
  int32_t Bits = 0;
};

// The block refers to the bitmap's own memory, not to a copy, so any SetPixelFormat has to come
// before this call. Bytes per pixel are bits / 8, which makes them 0 for a 1-bit bitmap.
TBitmapBlock ReadBitmap(TBitmap* aBmp) {
  TBitmapBlock r;
  void* scan0 = nullptr;
  int32_t rowBytes = 0, bits = 0;
  bool upWard = true;
  if (!RastManager->GetTBitmapScan0Data(aBmp, scan0, rowBytes, bits, upWard)) return r;
  r.Block = MakeBlock(scan0, rowBytes, aBmp->Width(), aBmp->Height(), bits / 8, upWard);
  r.Bits = bits;
  return r;
}

bool HasPixels(const TBitmap* aBmp) { return aBmp && aBmp->Width() >= 1 && aBmp->Height() >= 1; }

}  // namespace

void TRastPainter::PaintTBitmap(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* CnvBmp,
                                TBitmap* ImgBmp) {
  if (!HasPixels(CnvBmp) || !HasPixels(ImgBmp)) return;
  // A device-format canvas takes over the image's format. This has to precede ReadBitmap, whose
  // block would otherwise describe the canvas as it was before the change.
  if (CnvBmp->PixelFormat() == pfDevice) CnvBmp->SetPixelFormat(ImgBmp->PixelFormat());
  const TBitmapBlock cnv = ReadBitmap(CnvBmp), img = ReadBitmap(ImgBmp);
  // Only the canvas is tested here: a 1-bit image is valid although it has 0 bytes per pixel, and
  // PaintScan0_A turns away other images with that count.
  if (cnv.Bits < 8) return;
  PaintScan0_A(pImgTransform, aView, CnvBmp, ImgBmp, cnv.Block.Scan0, cnv.Block.RowBytes, cnv.Block.Width,
               cnv.Block.Height, CnvBmp->PixelFormat(), img.Block.Scan0, img.Block.RowBytes, ImgBmp->Width(),
               ImgBmp->Height(), ImgBmp->PixelFormat(), cnv.Bits / 8, img.Bits / 8, cnv.Block.UpWard, img.Block.UpWard);
}

// Widths and heights come from the bitmaps, while memory, row length, format and direction come
// from the parameters. Each parameter set therefore has to describe a block at least as large as
// its bitmap.
void TRastPainter::PaintScan0_TScan0Param(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* cnvBmp,
                                          TBitmap* imgBmp, const TScan0Param& cnvScan0Param,
                                          const TScan0Param& imgScan0Param) {
  if (!cnvBmp || !imgBmp) return;
  PaintScan0_A(pImgTransform, aView, cnvBmp, imgBmp, cnvScan0Param.spScan0, cnvScan0Param.spRowBytes, cnvBmp->Width(),
               cnvBmp->Height(), cnvScan0Param.spPxlFormat, imgScan0Param.spScan0, imgScan0Param.spRowBytes,
               imgBmp->Width(), imgBmp->Height(), imgScan0Param.spPxlFormat, cnvScan0Param.spBytesPerPixel,
               imgScan0Param.spBytesPerPixel, cnvScan0Param.spDIBUpWard, imgScan0Param.spDIBUpWard);
}

// Dispatches on the pair of formats: 1-bit images go to a canvas of whole bytes, 8-bit ones to 8
// or 24 bits, 24-bit ones to 24 bits, and 32-bit ones to 24 or 32 bits. Other pairs leave the
// canvas as it was. imgBmp serves only to fetch the palette of an 8-bit image.
void TRastPainter::PaintScan0_A(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* /*cnvBmp*/,
                                TBitmap* imgBmp, void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth,
                                int32_t CnvHeight, TPixelFormat cnvPxlFormat, const void* ImgScan0, int32_t ImgRowBytes,
                                int32_t ImgWidth, int32_t ImgHeight, TPixelFormat imgPxlFormat,
                                int32_t cnvBytesPerPixel, int32_t imgBytesPerPixel, bool cnvDIBUpWard,
                                bool ImgDIBUpWard) {
  if (cnvBytesPerPixel < 1) return;
  if (imgPxlFormat != pf1bit && imgBytesPerPixel < 1) return;
  switch (imgPxlFormat) {
    case pf1bit:
      PaintScan0_1Bit(pImgTransform, aView, CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cnvBytesPerPixel, ImgScan0,
                      ImgRowBytes, ImgWidth, ImgHeight, cnvDIBUpWard, ImgDIBUpWard);
      break;
    case pf8bit:
      // The grey table keeps the indices of an 8-bit image painted into an 8-bit canvas.
      Assign_ActColorTable(GrayLevelPalette);
      // PaintScan0 takes its table from FActColorTable and ignores the null passed as its last
      // argument, so the assignment above has to come first. This method does not put the earlier
      // table back.
      if (cnvPxlFormat == pf8bit) {
        PaintScan0(pImgTransform, aView, CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, ImgScan0, ImgRowBytes, ImgWidth,
                   ImgHeight, cnvBytesPerPixel, imgBytesPerPixel, cnvDIBUpWard, ImgDIBUpWard, nullptr);
      } else if (cnvPxlFormat == pf24bit) {
        TColorTable table{};  // entries the image lacks paint black
        int32_t count = 0;
        // Without a bitmap there is no palette to ask for, so the active table serves instead.
        if (imgBmp)
          RastManager->GetTColorTable(&imgBmp->Canvas(), table, count);
        else
          table = FActColorTable;
        PaintScan0_TColorTable(pImgTransform, aView, CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, ImgScan0, ImgRowBytes,
                               ImgWidth, ImgHeight, table, cnvBytesPerPixel, imgBytesPerPixel, cnvDIBUpWard,
                               ImgDIBUpWard);
      }
      break;
    case pf24bit:
    case pf32bit:
      if (cnvPxlFormat == pf24bit || (imgPxlFormat == pf32bit && cnvPxlFormat == pf32bit))
        PaintScan0(pImgTransform, aView, CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, ImgScan0, ImgRowBytes, ImgWidth,
                   ImgHeight, cnvBytesPerPixel, imgBytesPerPixel, cnvDIBUpWard, ImgDIBUpWard, nullptr);
      break;
    default: break;
  }
}

void TRastPainter::PaintScan0(const TImageTransform* pImgTransform, const TRastView& aView, void* CnvScan0,
                              int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, const void* ImgScan0,
                              int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, int32_t cnvBytesPerPixel,
                              int32_t imgBytesPerPixel, bool cnvDIBUpWard, bool ImgDIBUpWard,
                              const TColorTable* /*p8bitColorTable*/) {
  // The view case is chosen from the folded view, not from aView, so that case and view agree when
  // PaintCopy receives them.
  const TRastView view = FoldTransform(*this, aView, pImgTransform);
  PaintCopy(*this, ChooseViewCase(view, pImgTransform), view, pImgTransform,
            MakeBlock(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cnvBytesPerPixel, cnvDIBUpWard),
            MakeBlock(ImgScan0, ImgRowBytes, ImgWidth, ImgHeight, imgBytesPerPixel, ImgDIBUpWard), FActColorTable);
}

// Here the image is bare memory and the canvas a bitmap. The call goes straight to PaintScan0,
// past the format pairs of PaintScan0_A, so an 8-bit image is drawn with whatever table is active
// at the time.
void TRastPainter::PaintScan0_B(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* cnvBmp,
                                const void* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                                int32_t imgBytesPerPixel, bool ImgDIBUpWard) {
  if (!HasPixels(cnvBmp) || ImgWidth < 1 || ImgHeight < 1) return;
  // There is no image bitmap to copy a format from, so a device-format canvas gets one derived
  // from the image's bytes per pixel.
  if (cnvBmp->PixelFormat() == pfDevice) cnvBmp->SetPixelFormat(RastQueryer->GetPixelFormat(imgBytesPerPixel));
  const TBitmapBlock cnv = ReadBitmap(cnvBmp);
  if (cnv.Bits <= 7) return;
  PaintScan0(pImgTransform, aView, cnv.Block.Scan0, cnv.Block.RowBytes, cnv.Block.Width, cnv.Block.Height, ImgScan0,
             ImgRowBytes, ImgWidth, ImgHeight, cnv.Bits / 8, imgBytesPerPixel, cnv.Block.UpWard, ImgDIBUpWard, nullptr);
}

void TRastPainter::PaintScan0_TColorTable(const TImageTransform* pImgTransform, const TRastView& aView, void* CnvScan0,
                                          int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight,
                                          const void* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth,
                                          int32_t ImgHeight, const TColorTable& ImgColorTable, int32_t cnvBytesPerPixel,
                                          int32_t imgBytesPerPixel, bool cnvDIBUpWard, bool ImgDIBUpWard) {
  // The table's entries are colours, so the canvas needs at least 3 bytes per pixel and the image
  // exactly one index byte.
  if (!CnvScan0 || !ImgScan0 || cnvBytesPerPixel < 3 || imgBytesPerPixel != 1 || CnvWidth < 1 || CnvHeight < 1) return;
  // Unlike PaintScan0, this uses the view as given, without FoldTransform; the transform reaches
  // PaintCopy as its own argument. The table is the caller's, so FActColorTable plays no part.
  PaintCopy(*this, ChooseViewCase(aView, pImgTransform), aView, pImgTransform,
            MakeBlock(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cnvBytesPerPixel, cnvDIBUpWard),
            MakeBlock(ImgScan0, ImgRowBytes, ImgWidth, ImgHeight, imgBytesPerPixel, ImgDIBUpWard), ImgColorTable);
}

void TRastPainter::PaintScan0_1Bit(const TImageTransform* pImgTransform, const TRastView& aView, void* CnvScan0,
                                   int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, int32_t CnvBytesPerPixel,
                                   const void* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                                   bool cnvDIBUpWard, bool ImgDIBUpWard) {
  // The image block gets 0 bytes per pixel because its pixels are single bits, the same count
  // ReadBitmap produces for such a bitmap.
  PaintBits(*this, ChooseViewCase(aView, pImgTransform), aView, pImgTransform,
            MakeBlock(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, CnvBytesPerPixel, cnvDIBUpWard),
            MakeBlock(ImgScan0, ImgRowBytes, ImgWidth, ImgHeight, 0, ImgDIBUpWard));
}

// ---- With alpha ----

void TRastPainter::PaintTBitmap_AlphaBlend(const TImageTransform* pImgTransform, const TRastView& aView,
                                           TBitmap* CnvBmp, TBitmap* ImgBmp, TBitmap* AlphaBmp,
                                           const uint8_t* pSetAndIgnore32BitAlphaValue,
                                           const TBGR24* pTransparentColor) {
  if (RastQueryer->IsEmpty(CnvBmp) || RastQueryer->IsEmpty(ImgBmp)) return;
  if (CnvBmp->PixelFormat() != pf24bit && CnvBmp->PixelFormat() != pf32bit) return;
  // The alpha bitmap must pair with the image pixel for pixel. One that differs, such as 640 by
  // 479 for an image of 640 by 480, cancels the painting rather than being ignored.
  if (AlphaBmp && ((AlphaBmp->PixelFormat() != pf24bit && AlphaBmp->PixelFormat() != pf32bit) ||
                   AlphaBmp->Width() != ImgBmp->Width() || AlphaBmp->Height() != ImgBmp->Height()))
    return;
  const TBitmapBlock cnv = ReadBitmap(CnvBmp), img = ReadBitmap(ImgBmp);
  const TBitmapBlock alpha = AlphaBmp ? ReadBitmap(AlphaBmp) : TBitmapBlock{};
  // The image is judged by its pointer, not its bits, because 1-bit and 8-bit images are welcome
  // here and a low bit count says nothing against them.
  if (cnv.Bits < 24 || !img.Block.Scan0) return;
  const TBlock& c = cnv.Block;
  const TBlock& i = img.Block;
  const TBlock& a = alpha.Block;
  // Binds everything except the colour table, which only the 8-bit case supplies. Without an alpha
  // bitmap the alpha arguments come from an empty block.
  auto blend24 = [&](const TColorTable* pTable) {
    PaintScan0_AlphaBlend_24Bit(pImgTransform, aView, c.Scan0, c.RowBytes, c.Width, c.Height, i.Scan0, i.RowBytes,
                                i.Width, i.Height, a.Scan0, a.RowBytes, a.Width, a.Height, pSetAndIgnore32BitAlphaValue,
                                pTransparentColor, c.BytesPerPixel, i.BytesPerPixel, a.BytesPerPixel, c.UpWard,
                                i.UpWard, pTable);
  };
  switch (ImgBmp->PixelFormat()) {
    // Both formats share one call; the bytes per pixel passed along are 0 for the first and 3 for
    // the second.
    case pf1bit:
    case pf24bit: blend24(nullptr); break;
    case pf8bit: {
      // Zeroed first, so that entries GetTColorTable does not fill are black. The table is local,
      // so its address is good only for the length of the call.
      TColorTable table{};
      int32_t count = 0;
      RastManager->GetTColorTable(&ImgBmp->Canvas(), table, count);
      blend24(&table);
      break;
    }
    case pf32bit:
      // A constant alpha overrides the one stored in the image, which then takes the same road as
      // a 24-bit image, but with 4 bytes per pixel.
      if (pSetAndIgnore32BitAlphaValue)
        blend24(nullptr);
      else  // the image's own alpha; the alpha bitmap and the transparent colour do not apply
        PaintScan0_AlphaBlend_32Bit(pImgTransform, aView, c.Scan0, c.RowBytes, c.Width, c.Height, i.Scan0, i.RowBytes,
                                    i.Width, i.Height, c.BytesPerPixel, i.BytesPerPixel, c.UpWard, i.UpWard, nullptr,
                                    nullptr);
      break;
    default: break;
  }
}

void TRastPainter::PaintScan0_AlphaBlend(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* cnvBmp,
                                         const void* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                                         int32_t imgBytesPerPixel, bool ImgDIBUpWard, const uint8_t* pAlphaValue,
                                         const TColorTable* p8bitColorTable) {
  if (!HasPixels(cnvBmp) || ImgWidth < 1 || ImgHeight < 1) return;
  // Images of one or two bytes per pixel are copied without blending: pAlphaValue and
  // p8bitColorTable are not passed on. The overload that paints into raw canvas memory differs and
  // blends one-byte images.
  if (imgBytesPerPixel <= 2) {
    PaintScan0_B(pImgTransform, aView, cnvBmp, ImgScan0, ImgRowBytes, ImgWidth, ImgHeight, imgBytesPerPixel,
                 ImgDIBUpWard);
    return;
  }
  if (cnvBmp->PixelFormat() == pfDevice) cnvBmp->SetPixelFormat(RastQueryer->GetPixelFormat(imgBytesPerPixel));
  const TBitmapBlock cnv = ReadBitmap(cnvBmp);
  if (cnv.Bits <= 7) return;
  // Without a value the blend uses 100 out of 255, about 39 percent. Thanks to the local copy,
  // &alpha below is never null, whatever the caller passed.
  const uint8_t alpha = pAlphaValue ? *pAlphaValue : 100;
  const TBlock& c = cnv.Block;
  // Only this branch uses the constant. Its null pointer and zeros say that there is no alpha
  // bitmap.
  if (imgBytesPerPixel == 3)
    PaintScan0_AlphaBlend_24Bit(pImgTransform, aView, c.Scan0, c.RowBytes, c.Width, c.Height, ImgScan0, ImgRowBytes,
                                ImgWidth, ImgHeight, nullptr, 0, 0, 0, &alpha, nullptr, c.BytesPerPixel,
                                imgBytesPerPixel, 0, c.UpWard, ImgDIBUpWard, p8bitColorTable);
  else  // a 32-bit image blends by its own alpha
    PaintScan0_AlphaBlend_32Bit(pImgTransform, aView, c.Scan0, c.RowBytes, c.Width, c.Height, ImgScan0, ImgRowBytes,
                                ImgWidth, ImgHeight, c.BytesPerPixel, imgBytesPerPixel, c.UpWard, ImgDIBUpWard,
                                p8bitColorTable, nullptr);
}

void TRastPainter::PaintScan0_AlphaBlend(const TImageTransform* pImgTransform, const TRastView& aView, void* CnvScan0,
                                         int32_t CnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, const void* ImgScan0,
                                         int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                                         int32_t cnvBytesPerPixel, int32_t imgBytesPerPixel, bool CnvDIBUpWard,
                                         bool ImgDIBUpWard, const uint8_t* pAlphaValue,
                                         const TColorTable* p8bitColorTable) {
  const uint8_t alpha = pAlphaValue ? *pAlphaValue : 100;
  if (imgBytesPerPixel == 1) {
    const TRastView view = FoldTransform(*this, aView, pImgTransform);
    // This branch folds the transform itself because it calls the kernel directly; the other two
    // hand on aView and the transform as they came. A table from the caller takes precedence over
    // the active one.
    PaintAlpha8(*this, ChooseViewCase(view, pImgTransform), view, pImgTransform,
                MakeBlock(CnvScan0, CnvRowBytes, CnvWidth, CnvHeight, cnvBytesPerPixel, CnvDIBUpWard),
                MakeBlock(ImgScan0, ImgRowBytes, ImgWidth, ImgHeight, imgBytesPerPixel, ImgDIBUpWard),
                p8bitColorTable ? *p8bitColorTable : FActColorTable, alpha);
  } else if (imgBytesPerPixel == 3) {
    PaintScan0_AlphaBlend_24Bit(pImgTransform, aView, CnvScan0, CnvRowBytes, CnvWidth, CnvHeight, ImgScan0, ImgRowBytes,
                                ImgWidth, ImgHeight, nullptr, 0, 0, 0, &alpha, nullptr, cnvBytesPerPixel,
                                imgBytesPerPixel, 0, CnvDIBUpWard, ImgDIBUpWard, p8bitColorTable);
  } else {
    // The constant is not handed on, so pAlphaValue has no effect on an image that carries its own
    // alpha.
    PaintScan0_AlphaBlend_32Bit(pImgTransform, aView, CnvScan0, CnvRowBytes, CnvWidth, CnvHeight, ImgScan0, ImgRowBytes,
                                ImgWidth, ImgHeight, cnvBytesPerPixel, imgBytesPerPixel, CnvDIBUpWard, ImgDIBUpWard,
                                p8bitColorTable, nullptr);
  }
}

// ---- Raw copies through an unrotated view ----

void TRastPainter::PaintRGB8_TBitmap(const TRastView& aView, TBitmap* CnvBmp, TBitmap* ImgBmp) {
  // Both bitmaps must be 8-bit already: a device-format canvas is refused here, not converted as
  // in PaintTBitmap.
  if (!HasPixels(CnvBmp) || !HasPixels(ImgBmp) || CnvBmp->PixelFormat() != pf8bit || ImgBmp->PixelFormat() != pf8bit)
    return;
  // No colour table is passed, so indices are not translated and the colours seen depend on the
  // canvas bitmap's own palette.
  PaintRawUnrotated(*this, aView, ReadBitmap(CnvBmp).Block, ReadBitmap(ImgBmp).Block);
}

void TRastPainter::PaintBGR24_TBitmap(const TRastView& aView, TBitmap* CnvBmp, TBitmap* ImgBmp) {
  // Requiring the same format on both sides means that no pixel has to change size on the way; the
  // blocks themselves tell PaintRawUnrotated how many bytes a pixel has.
  if (!HasPixels(CnvBmp) || !HasPixels(ImgBmp) || CnvBmp->PixelFormat() != pf24bit || ImgBmp->PixelFormat() != pf24bit)
    return;
  PaintRawUnrotated(*this, aView, ReadBitmap(CnvBmp).Block, ReadBitmap(ImgBmp).Block);
}
