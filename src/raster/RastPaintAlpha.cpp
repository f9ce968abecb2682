// Alpha-blend painting: the image pixel under each canvas pixel (mapped as the opaque kernels map it)
// is mixed into the canvas pixel: D := T[S][a] + T[D][255 - a] per colour byte, T the alpha product
// table, so alpha 255 gives the source and 0 leaves the canvas as it was. The alpha comes from an
// alpha image, a constant, a 32-bit image's fourth byte, or their product. A canvas's fourth byte is
// never blended.
#include <cstring>

#include "platform/Errors.h"
#include "platform/Format.h"
#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "raster/RastPaintKernels.h"

namespace rastpaint {

namespace {

// Everything a blend needs besides the pixels, fixed for one paint.
struct TBlendSetup {
  const RGBQUAD* Table = nullptr;                 // expands 8-bit images
  const TBGR24* Transparent = nullptr;            // source pixels of this colour are skipped
  int32_t ConstAlpha = -1;                        // -1: none
  const TPConstBGR24sArray* AlphaRows = nullptr;  // the alpha image's rows (first byte per pixel), or none
  int32_t AlphaBytesPerPixel = 0;
  bool UseAlpha = true;         // false: copy (the transparent colour still applies)
  bool IgnoreOwnAlpha = false;  // a 32-bit image's fourth byte does not weigh the blend
  bool OrFourthByte = false;    // the canvas's fourth byte takes in the source's
};

inline uint8_t Product(int a, int b) { return AlphaProductTable[a][b]; }

// IB image bytes per pixel (0: 1 bit, 1: through the table), CB canvas bytes per pixel (3 or 4).
template <int IB, int CB>
struct TBlendOp {
  const TBlendSetup* S;
  void operator()(uint8_t* d, const uint8_t* row, int32_t c, int32_t r, int32_t) const {
    uint8_t sb, sg, sr, sa = 255;
    if constexpr (IB == 0) {
      sb = sg = sr = ((row[c >> 3] >> (7 - (c & 7))) & 1) ? 255 : 0;
    } else if constexpr (IB == 1) {
      const RGBQUAD& e = S->Table[row[c]];
      sb = e.rgbBlue, sg = e.rgbGreen, sr = e.rgbRed;
    } else {
      const uint8_t* p = row + int64_t(c) * IB;
      sb = p[0], sg = p[1], sr = p[2];
      if constexpr (IB == 4) sa = p[3];
    }
    if (S->Transparent && sb == S->Transparent->B && sg == S->Transparent->G && sr == S->Transparent->R) return;
    int a = -1;
    if (S->UseAlpha) {
      const int ab =
          S->AlphaRows
              ? reinterpret_cast<const uint8_t*>((*S->AlphaRows)[size_t(r)])[int64_t(c) * S->AlphaBytesPerPixel]
              : -1;
      const int k = S->ConstAlpha >= 0 ? S->ConstAlpha : 255;
      if constexpr (IB == 4)
        a = Product(k, ab >= 0 ? Product(ab, sa) : (S->IgnoreOwnAlpha ? 255 : sa));
      else if constexpr (IB == 3 && CB == 4)
        a = ab >= 0 ? Product(k, ab) : S->ConstAlpha;
      else
        a = ab >= 0 ? ab : S->ConstAlpha;
    }
    if constexpr (CB == 4 && IB == 4)
      if (S->OrFourthByte) d[3] |= sa;
    if (a < 0) {
      d[0] = sb, d[1] = sg, d[2] = sr;
      return;
    }
    const int na = 255 - a;
    d[0] = uint8_t(Product(sb, a) + Product(d[0], na));
    d[1] = uint8_t(Product(sg, a) + Product(d[1], na));
    d[2] = uint8_t(Product(sr, a) + Product(d[2], na));
  }
};

template <int IB, int CB>
void Blend(TPaintMapping& aMap, const TBlock& aCnv, const TBlock& aImg, const TBlendSetup& aSetup) {
  PaintMapped(aMap, aCnv, aImg, TBlendOp<IB, CB>{&aSetup});
}

// Points the painter's row array of the image's format at the image (as the other kernels find it).
void BuildImageRows(TRastPainter& aPainter, const TBlock& aImg) {
  TRastManager& m = *RastManager;
  switch (aImg.BytesPerPixel) {
    case 4: m.CreateBGR32Scanlines(aImg.Scan0, aImg.RowBytes, aImg.Height, aImg.UpWard, aPainter.FPImgLines32); break;
    case 3: m.CreateBGR24Scanlines(aImg.Scan0, aImg.RowBytes, aImg.Height, aImg.UpWard, aPainter.FPImgLines24); break;
    default: m.CreateRGB8Scanlines(aImg.Scan0, aImg.RowBytes, aImg.Height, aImg.UpWard, aPainter.FPImgLines8); break;
  }
}

constexpr int32_t MaxRowIndex = MaxRowPixels - 1;

}  // namespace

void PaintAlpha8(TRastPainter& aPainter, TViewCase aCase, const TRastView& aView, const TImageTransform* pImgTransform,
                 const TBlock& aCnv, const TBlock& aImg, const TColorTable& aTable, uint8_t aAlpha) {
  if (aImg.BytesPerPixel != 1 || aCnv.BytesPerPixel != 4 || !aImg.Scan0 || !aCnv.Scan0 || aCnv.Width < 1 ||
      aCnv.Height < 1)
    return;
  RvAssert(int64_t(aImg.Width) - 1 <= MaxRowIndex,
           Format("%d (ImageWidth-1) must <= %d (High(TConstBGR32s))", {long(aImg.Width) - 1, MaxRowIndex}));
  if (!aImg.Valid() || !aCnv.Valid()) return;
  TPaintMapping map;
  if (!map.Setup(aPainter, aCase, aView, pImgTransform, aCnv.Width, aCnv.Height, aImg.Width, aImg.Height)) return;
  BuildImageRows(aPainter, aImg);
  // The expanded colours are opaque: the constant alone weighs the blend.
  TBlendSetup setup;
  setup.Table = aTable.data();
  setup.ConstAlpha = aAlpha;
  Blend<1, 4>(map, aCnv, aImg, setup);
}

}  // namespace rastpaint

using namespace rastpaint;

void TRastPainter::PaintScan0_AlphaBlend_24Bit(const TImageTransform* pImgTransform, const TRastView& aView,
                                               void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight,
                                               const void* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth,
                                               int32_t ImgHeight, const void* AlphaScan0, int32_t AlphaRowBytes,
                                               int32_t AlphaWidth, int32_t AlphaHeight, const uint8_t* pImgAlpha,
                                               const TBGR24* pTransparentColor, int32_t cnvBytesPerPixel,
                                               int32_t imgBytesPerPixel, int32_t alphaBytesPerPixel, bool cnvDIBUpward,
                                               bool imgDIBUpward, const TColorTable* pImgColorTable) {
  const TColorTable& table = pImgColorTable ? *pImgColorTable : FActColorTable;
  if (!CnvScan0 || !ImgScan0 || cnvBytesPerPixel < 3 || CnvWidth < 1 || CnvHeight < 1) return;
  const TRastView view = FoldTransform(*this, aView, pImgTransform);
  const bool alphaImage = AlphaScan0 != nullptr;
  RvAssert(!alphaImage || (AlphaWidth == ImgWidth && AlphaHeight == ImgHeight),
           "Alpha Bitmap and Image Bimtap must be same size");
  RvAssert(int64_t(ImgWidth) - 1 <= MaxRowIndex,
           Format("%d (ImageWidth-1) must <= %d (High(TConstBGR24s))", {long(ImgWidth) - 1, MaxRowIndex}));
  RvAssert(!alphaImage || int64_t(AlphaWidth) - 1 <= MaxRowIndex,
           Format("%d (AlphaWidth-1) must <= %d )High(TConstBGR24s))", {long(AlphaWidth) - 1, MaxRowIndex}));

  const TViewCase vcase = ChooseViewCase(view, pImgTransform);
  const TBlock cnv = MakeBlock(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cnvBytesPerPixel, cnvDIBUpward);
  const TBlock img = MakeBlock(ImgScan0, ImgRowBytes, ImgWidth, ImgHeight, imgBytesPerPixel, imgDIBUpward);
  const TBlock alpha = MakeBlock(AlphaScan0, AlphaRowBytes, AlphaWidth, AlphaHeight, alphaBytesPerPixel, imgDIBUpward);
  if (!cnv.Valid() || !img.Valid() || (alphaImage && (alpha.BytesPerPixel < 1 || !alpha.Valid()))) return;
  const bool alphaGiven = pImgAlpha || alphaImage;

  if (!alphaGiven && !pTransparentColor) {
    // Nothing to blend: the opaque kernels paint it, each image format through its own family.
    if (imgBytesPerPixel == 0)
      PaintBits(*this, vcase, view, pImgTransform, cnv, img);
    else
      PaintCopy(*this, vcase, view, pImgTransform, cnv, img, table);
    return;
  }

  TPaintMapping map;
  if (!map.Setup(*this, vcase, view, pImgTransform, CnvWidth, CnvHeight, ImgWidth, ImgHeight)) return;
  BuildImageRows(*this, img);
  TBlendSetup setup;
  setup.Table = table.data();
  setup.Transparent = pTransparentColor;
  setup.ConstAlpha = pImgAlpha ? *pImgAlpha : -1;
  if (alphaImage) {
    RastManager->CreateBGR24Scanlines(alpha.Scan0, alpha.RowBytes, alpha.Height, imgDIBUpward, FPAlphaLines24);
    setup.AlphaRows = &FPAlphaLines24;
    setup.AlphaBytesPerPixel = alphaBytesPerPixel;
  }
  // A transparent colour without alpha copies, except in the plain case, which blends as with alpha.
  setup.UseAlpha = alphaGiven || vcase == vcPlain;
  // In the plain case a 32-bit image on a 32-bit canvas is weighed by its fourth byte only through an
  // alpha image, and hands that byte on to the canvas.
  setup.IgnoreOwnAlpha = vcase == vcPlain && !alphaImage && cnvBytesPerPixel == 4;
  setup.OrFourthByte = vcase == vcPlain;

  if (cnvBytesPerPixel == 3) {
    switch (imgBytesPerPixel) {
      case 0: Blend<0, 3>(map, cnv, img, setup); break;
      case 1: Blend<1, 3>(map, cnv, img, setup); break;
      case 3: Blend<3, 3>(map, cnv, img, setup); break;
      case 4: Blend<4, 3>(map, cnv, img, setup); break;
    }
  } else if (cnvBytesPerPixel == 4) {
    // 1 and 8-bit images are not blended into 32-bit canvases.
    switch (imgBytesPerPixel) {
      case 3: Blend<3, 4>(map, cnv, img, setup); break;
      case 4: Blend<4, 4>(map, cnv, img, setup); break;
    }
  }
}

void TRastPainter::PaintScan0_AlphaBlend_32Bit(const TImageTransform* pImgTransform, const TRastView& aView,
                                               void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight,
                                               const void* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth,
                                               int32_t ImgHeight, int32_t cnvBytesPerPixel, int32_t imgBytesPerPixel,
                                               bool cnvDIBUpward, bool imgDIBUpward,
                                               const TColorTable* /*pImgColorTable*/,
                                               const uint8_t* /*pSetAlphaValue*/) {
  if (!CnvScan0 || !ImgScan0 || cnvBytesPerPixel < 3 || CnvWidth < 1 || CnvHeight < 1) return;
  const TRastView view = FoldTransform(*this, aView, pImgTransform);
  RvAssert(int64_t(ImgWidth) - 1 <= MaxRowIndex,
           Format("%d (ImageWidth-1) must <= %d (High(TConstBGR32s))", {long(ImgWidth) - 1, MaxRowIndex}));
  if (imgBytesPerPixel != 4) return;
  const TBlock cnv = MakeBlock(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cnvBytesPerPixel, cnvDIBUpward);
  const TBlock img = MakeBlock(ImgScan0, ImgRowBytes, ImgWidth, ImgHeight, imgBytesPerPixel, imgDIBUpward);
  if (!cnv.Valid() || !img.Valid()) return;
  TPaintMapping map;
  if (!map.Setup(*this, ChooseViewCase(view, pImgTransform), view, pImgTransform, CnvWidth, CnvHeight, ImgWidth,
                 ImgHeight))
    return;
  BuildImageRows(*this, img);
  // Weighed by the image's own fourth byte, in every view case.
  TBlendSetup setup;
  if (cnvBytesPerPixel == 3)
    Blend<4, 3>(map, cnv, img, setup);
  else if (cnvBytesPerPixel == 4)
    Blend<4, 4>(map, cnv, img, setup);
}
