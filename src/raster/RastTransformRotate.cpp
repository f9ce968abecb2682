// Canvas size without scaling, crop, flip and turns of whole bitmaps.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dQuery.h"
#include "platform/Format.h"
#include "platform/UiServices.h"
#include "raster/RastManage.h"
#include "raster/RastPaint.h"
#include "raster/RastQuery.h"
#include "raster/RastTransform.h"

namespace {

// Places, crops, mirrors and turns whole bitmaps by moving pixels without scaling. Canvas sizing
// paints the background first and then copies the source at an anchor, while the turns walk the
// destination and look up one source pixel for each place. Because destinations are filled or
// resized before the source is read, an operation on a single bitmap first takes a private copy
// and reads from that. The expanding turns first work out a larger canvas from the turned corners.
// A turn by 0 or 360 whole degrees usually ends as a plain copy with a false result, so false does
// not always mean that the target is untouched.
bool Turned(int32_t aDeg) { return aDeg != 0 && aDeg != 360; }

// Fills the whole bitmap: the painter's fill for the formats it knows, the canvas for the others.
void FillBitmap(TBitmap* aBmp, TColor aColor) {
  switch (aBmp->PixelFormat()) {
    case pf1bit:
    case pf8bit:
    case pf24bit:
    case pf32bit: RastPainter->FillTBitmap(aBmp, aColor); break;
    default:
      aBmp->Canvas().Brush.Color = aColor;
      aBmp->Canvas().Brush.Style = bsSolid;
      aBmp->Canvas().FillRect(TRect{0, 0, aBmp->Width(), aBmp->Height()});
  }
}

// Row pointers of a bitmap, entry 0 the top row: the stride comes from the bitmap, so one row will do.
std::vector<uint8_t*> Rows(TBitmap* aBmp) {
  // A negative height is taken as 0, since the cast to size_t would otherwise ask for an enormous
  // vector.
  std::vector<uint8_t*> rows(size_t(std::max(aBmp->Height(), 0)));
  for (int32_t y = 0; y < aBmp->Height(); ++y) rows[y] = aBmp->ScanLine(y);
  return rows;
}

// The inverse turn in doubled coordinates: pixel centres lie on odd values around the centre, the
// turned value is rounded (halves to even), and (n - 1) div 2 truncates toward zero, so a value on a
// pixel boundary goes to the pixel nearer the centre. aCopy(x, y, sx, sy) is called for every
// destination pixel whose source lies inside the source image.
template <class F>
void InverseTurn(int32_t dw, int32_t dh, int32_t sw, int32_t sh, int32_t cx, int32_t cy, double aRad, F aCopy) {
  // With cx = 2 in a row of 4, columns 0 to 3 get u = -3, -1, 1, 3. At 180 degrees column 0 turns
  // to 3, and 2 + (3 - 1) / 2 gives source column 3; at 90 degrees the top left pixel reads the
  // top right one, which is a counter-clockwise turn.
  const double s = std::sin(aRad), c = std::cos(aRad);
  for (int32_t y = 0; y < dh; ++y) {
    const double v = double(2 * (int64_t(y) - cy) + 1), vs = v * s, vc = v * c;
    for (int32_t x = 0; x < dw; ++x) {
      const double u = double(2 * (int64_t(x) - cx) + 1);
      const int64_t sx = cx + (int64_t(std::nearbyint(u * c - vs)) - 1) / 2;
      if (sx < 0 || sx >= sw) continue;
      const int64_t sy = cy + (int64_t(std::nearbyint(u * s + vc)) - 1) / 2;
      if (sy < 0 || sy >= sh) continue;
      aCopy(x, y, int32_t(sx), int32_t(sy));
    }
  }
}

// Pixels of aBytes bytes from src to dst by the inverse turn; pixels it does not reach stay as they are.
void TurnPixels(TBitmap* src, TBitmap* dst, int32_t cx, int32_t cy, double aRad, int32_t aBytes) {
  // Both bitmaps must already store aBytes bytes a pixel and must be different objects, because
  // pixels written early would otherwise be read again as source.
  const std::vector<uint8_t*> s = Rows(src), d = Rows(dst);
  InverseTurn(dst->Width(), dst->Height(), src->Width(), src->Height(), cx, cy, aRad,
              [&](int32_t x, int32_t y, int32_t sx, int32_t sy) {
                std::memcpy(d[y] + size_t(x) * aBytes, s[sy] + size_t(sx) * aBytes, size_t(aBytes));
              });
}

// The destination rectangle (right and bottom exclusive) of an sw x sh image anchored on dw x dh.
TRect AnchorRect(int32_t aAlign, int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
  // Halves are cut separately: a width of 5 centred on 8 starts at 4 - 2 = 2 and ends at 7. A
  // source larger than the target gets a negative start, 8 on 5 giving 2 - 4 = -2, and the
  // overhang is left for the canvas copy to clip.
  const int32_t hsw = sw / 2, hsh = sh / 2, hdw = dw / 2, hdh = dh / 2;
  int32_t l = 0, t = 0;
  // The value comes as a plain int from both TM2dAlign and TBmpAlign callers, so the two
  // enumerations have to keep the same numbering. An unknown value lands at the top left, like
  // maLeftTop.
  switch (aAlign) {
    case maCentral: l = hdw - hsw, t = hdh - hsh; break;
    case maLeft: l = 0, t = hdh - hsh; break;
    case maTop: l = hdw - hsw, t = 0; break;
    case maRight: l = dw - sw, t = hdh - hsh; break;
    case maBottom: l = hdw - hsw, t = dh - sh; break;
    case maLeftTop: break;
    case maRightTop: l = dw - sw; break;
    case maLeftBottom: t = dh - sh; break;
    case maRightBottom: l = dw - sw, t = dh - sh; break;
    default: break;
  }
  return TRect{l, t, l + sw, t + sh};
}

// Background, then the source unscaled at the anchor (the canvas copy converts formats and clips).
void PlaceAtAnchor(TBitmap* src, TBitmap* dst, int32_t aAlign, TColor aBack) {
  TBitmap copy;
  // The copy has to be made before the fill, which would wipe the pixels still to be placed. It is
  // declared outside the block because src points to it until the end.
  if (src == dst) {
    copy.Assign(src);
    src = &copy;
  }
  FillBitmap(dst, aBack);
  const TRect r = AnchorRect(aAlign, src->Width(), src->Height(), dst->Width(), dst->Height());
  dst->Canvas().CopyRect(r, src->Canvas(), TRect{0, 0, src->Width(), src->Height()});
}

// An empty bitmap of aBmp's format and colour table.
void LikeFormat(const TBitmap* aBmp, TBitmap& aNew) {
  aNew.SetPixelFormat(aBmp->PixelFormat());
  if (aBmp->Palette()) aNew.SetPalette(aBmp->Palette());
}

}  // namespace

// ---- Canvas size ----

bool TRastTransformer::BmpCanvasResize(TBitmap* src, TBitmap* dst, TM2dAlign align, TColor aClrBackground) {
  if (RastQueryer->IsEmpty_TBitmap(src) || RastQueryer->IsEmpty_TBitmap(dst)) return false;
  if (dst->PixelFormat() != src->PixelFormat()) dst->SetPixelFormat(src->PixelFormat());
  PlaceAtAnchor(src, dst, align, aClrBackground);
  return true;
}

bool TRastTransformer::ResizeCanvas(TBitmap* oBmp, TBitmap* nBmp, int32_t newWidth, int32_t newHeight, TBmpAlign align,
                                    TColor aBackColor) {
  if (RastQueryer->IsEmpty_TBitmap(oBmp) || !nBmp || newWidth < 1 || newHeight < 1) return false;
  TBitmap copy;
  if (oBmp == nBmp) {
    // SetSize below changes the very image that is to be read, so the copy is taken here; the same
    // check in PlaceAtAnchor would come too late.
    copy.Assign(oBmp);
    oBmp = &copy;
  }
  nBmp->SetSize(newWidth, newHeight);
  PlaceAtAnchor(oBmp, nBmp, align, aBackColor);
  return true;
}

bool TRastTransformer::ResizeCanvas(TBitmap* oBmp, TBitmap* nBmp, int32_t newWidth, int32_t newHeight,
                                    TBmpAlign align) {
  return ResizeCanvas(oBmp, nBmp, newWidth, newHeight, align, TColor(0xFFFFFF));
}

// ---- Crop and flip ----

bool TRastTransformer::BmpCrop(TBitmap* abmp, int32_t left, int32_t top, int32_t Width, int32_t Height) {
  if (RastQueryer->IsEmpty_TBitmap(abmp)) return false;
  // The sums are made in 64 bits so that left + Width cannot overflow. For an image 10 wide, left
  // = -5 and Width = 20 give x0 = 0 and x1 = min(15, 10) = 10. A negative Width or Height ends in
  // x1 <= x0 or y1 <= y0 and is refused.
  const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(left) + Width, abmp->Width());
  const int64_t y1 = std::min<int64_t>(int64_t(top) + Height, abmp->Height());
  if (x1 <= x0 || y1 <= y0) return false;
  const int32_t nw = int32_t(x1 - x0), nh = int32_t(y1 - y0);
  try {
    TBitmap temp;
    LikeFormat(abmp, temp);
    temp.SetSize(nw, nh);
    const int32_t bits = abmp->BitsPerPixel();
    // Pixels of whole bytes are copied raw, which keeps palette indices and fourth bytes. In
    // smaller formats a pixel need not start on a byte, so the canvas does the copy.
    if (bits % 8 == 0) {
      const size_t n = size_t(bits / 8);
      for (int32_t y = 0; y < nh; ++y)
        std::memcpy(temp.ScanLine(y), abmp->ScanLine(int32_t(y0) + y) + size_t(x0) * n, size_t(nw) * n);
    } else {
      temp.Canvas().CopyRect(TRect{0, 0, nw, nh}, abmp->Canvas(),
                             TRect{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)});
    }
    // This is the first write to abmp; an exception while temp is being built leaves the image
    // alone.
    abmp->Assign(&temp);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TRastTransformer::BmpFlip(TBitmap* abmp, TFlips FlipXY) {
  if (FlipXY.Empty() || RastQueryer->IsEmpty_TBitmap(abmp) || abmp->Width() > MaxRowPixels - 1) return false;
  if (abmp->Width() < 1 || abmp->Height() < 1) return true;
  const TPixelFormat format = abmp->PixelFormat();
  const bool native = format == pf8bit || format == pf24bit || format == pf32bit;
  // The destructor gives the format back on every way out, exceptions included. It swallows its
  // own errors because an exception leaving a destructor ends the program.
  struct TRestore {
    TBitmap* Bmp;
    TPixelFormat Format;
    ~TRestore() {
      try {
        if (Bmp->PixelFormat() != Format) Bmp->SetPixelFormat(Format);
      } catch (...) {
      }
    }
  } restore{abmp, format};
  if (!native) abmp->SetPixelFormat(pf24bit);
  const size_t n = size_t(abmp->BitsPerPixel() / 8);
  TBitmap copy;
  // Taken after the conversion, so that both bitmaps have the same n bytes a pixel.
  copy.Assign(abmp);
  const int32_t w = abmp->Width(), h = abmp->Height();
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* s = copy.ScanLine(r);
    // Only the target row is mirrored here: with h = 4, source row 0 is written to row 3. Columns
    // are reversed separately below, so both flips together make a half turn.
    uint8_t* d = abmp->ScanLine(FlipXY.Contains(flpY) ? h - 1 - r : r);
    if (!FlipXY.Contains(flpX)) {
      std::memcpy(d, s, size_t(w) * n);
      continue;
    }
    for (int32_t i = 0; i < w; ++i) std::memcpy(d + size_t(i) * n, s + size_t(w - 1 - i) * n, n);
  }
  return true;
}

// ---- Turns ----

bool TRastTransformer::BmpRotate(TBitmap* src, TBitmap* dst, double ccwRotateDegree, TColor aClrBackground,
                                 const TPoint* pCXY) {
  if (!src || !dst) return false;
  // The format is set before the remaining checks, so dst may already be converted when false is
  // returned.
  if (dst->PixelFormat() != src->PixelFormat()) dst->SetPixelFormat(src->PixelFormat());
  int32_t bytes = 0;
  switch (src->PixelFormat()) {
    case pf8bit: bytes = 1; break;
    case pf24bit: bytes = 3; break;
    case pf32bit: bytes = 4; break;
    default: return false;
  }
  // An infinite or NaN angle would make sine and cosine NaN, which InverseTurn could not convert
  // to an integer.
  if (M2dQueryer->IsEqual_Float(ccwRotateDegree, 0) || !std::isfinite(ccwRotateDegree)) return false;
  if (src->Width() != dst->Width() || src->Height() != dst->Height() || src->Width() < 1 || src->Height() < 1)
    return false;
  TBitmap copy;
  if (src == dst) {
    copy.Assign(src);
    src = &copy;
  }
  // TurnPixels writes only where a source pixel is found, so this fill is what shows in the
  // uncovered corners.
  FillBitmap(dst, aClrBackground);
  const TPoint c = pCXY ? *pCXY : TPoint{dst->Width() / 2, dst->Height() / 2};
  TurnPixels(src, dst, c.X, c.Y, DegreeToRadian(ccwRotateDegree), bytes);
  return true;
}

bool TRastTransformer::BmpRotate(TBitmap* oBmp, TBitmap* nBmp, TPoint CXY, int32_t rotDeg) {
  if (!oBmp || oBmp->PixelFormat() != pf24bit) return false;
  // Only 0 and exactly 360 take this way out; -360 or 720 run through the turn.
  if (!Turned(rotDeg)) {
    if (nBmp) RastManager->CopyTBitmap(oBmp, nBmp);
    return false;
  }
  if (RastQueryer->IsEmpty_TBitmap(oBmp) || !nBmp || oBmp->Width() > MaxRowPixels - 1) return false;
  if (oBmp->Width() < 1 || oBmp->Height() < 1) return false;
  TBitmap copy;
  if (oBmp == nBmp) {
    copy.Assign(oBmp);
    oBmp = &copy;
  }
  nBmp->SetPixelFormat(pf24bit);
  nBmp->SetSize(oBmp->Width(), oBmp->Height());
  RastPainter->FillTBitmap(nBmp, 0);
  // The factor is pi / 180, so 90 degrees become about 1.5708 radians.
  TurnPixels(oBmp, nBmp, CXY.X, CXY.Y, rotDeg * 0.017453292519943295, 3);
  return true;
}

bool TRastTransformer::BmpRotate(TBitmap* obmp, TBitmap* nBmp, int32_t RotDeg, bool AutoExpand) {
  if (!obmp) return false;
  if (!Turned(RotDeg)) {
    if (nBmp) RastManager->CopyTBitmap(obmp, nBmp);
    return false;
  }
  if (RastQueryer->IsEmpty_TBitmap(obmp) || !nBmp || obmp->Width() > MaxRowPixels - 1) return false;
  // Both paths end in the whole-degree turn, which takes 24-bit images only: refused before any work.
  if (obmp->PixelFormat() != pf24bit || obmp->Width() < 1 || obmp->Height() < 1) return false;
  const int32_t w = obmp->Width(), h = obmp->Height();
  if (!AutoExpand) return BmpRotate(obmp, nBmp, TPoint{w / 2, h / 2}, RotDeg);
  TRect box;
  std::array<TPoint, 4> corners;
  RotateRectByDegree(TPoint{w / 2, h / 2}, RotDeg, TRect{0, 0, w, h}, box, corners);
  const int64_t nw = std::abs(int64_t(box.Right) - box.Left), nh = std::abs(int64_t(box.Bottom) - box.Top);
  if (nw > MaxRowPixels - 1 || nw < 1 || nh < 1 || nh > INT32_MAX) return false;
  TBitmap temp;
  LikeFormat(obmp, temp);
  // temp now holds the image centred on white, so the unturned picture is no longer needed and
  // nBmp may be obmp itself.
  ResizeCanvas(obmp, &temp, int32_t(nw), int32_t(nh), baCentral);
  // The centre passed below is read from nBmp, so its size must be set first.
  nBmp->SetSize(temp.Width(), temp.Height());
  return BmpRotate(&temp, nBmp, TPoint{nBmp->Width() / 2, nBmp->Height() / 2}, RotDeg);
}

bool TRastTransformer::BmpRotate(TBitmap* aBmp, TPoint CXY, int32_t rotDeg) {
  if (!aBmp) return false;
  TBitmap copy;
  copy.Assign(aBmp);
  return BmpRotate(&copy, aBmp, CXY, rotDeg);
}

bool TRastTransformer::BmpRotate(TBitmap* aBmp, int32_t rotDeg) {
  if (!aBmp) return false;
  TBitmap copy;
  copy.Assign(aBmp);
  // The double argument selects the any-angle overload, which also accepts 8 and 32-bit images;
  // the null pointer stands for the centre.
  return BmpRotate(&copy, aBmp, double(rotDeg), TColor(0), nullptr);
}

bool TRastTransformer::BmpRotateExpand(TBitmap* obmp, TBitmap* nBmp, int32_t RotDeg) {
  if (!obmp) return false;
  if (!Turned(RotDeg)) {
    if (nBmp) RastManager->CopyTBitmap(obmp, nBmp);
    return false;
  }
  if (RastQueryer->IsEmpty_TBitmap(obmp) || !nBmp || obmp == nBmp || obmp->Width() > MaxRowPixels - 1) return false;
  if (obmp->Width() < 1 || obmp->Height() < 1) return false;
  // The turn reads a 24-bit copy: the caller's bitmap is never converted.
  TBitmap src;
  src.Assign(obmp);
  src.SetPixelFormat(pf24bit);
  const int32_t w = src.Width(), h = src.Height();
  // These pointers belong to src, which must not be resized or converted until the pixel loop is
  // done.
  const std::vector<uint8_t*> srcRows = Rows(&src);
  TPoint c{w / 2, h / 2};
  TRect box;
  std::array<TPoint, 4> corners;
  // The outline is turned by -RotDeg and the lookup in the loop by RotDeg, one undoing the other;
  // a change of sign has to be made in both.
  RotateRectByDegree(c, -RotDeg, TRect{0, 0, w, h}, box, corners);
  const int64_t nw = std::min<int64_t>(std::abs(int64_t(box.Right) - box.Left) + 1, MaxRowPixels - 1);
  const int64_t nh = std::abs(int64_t(box.Bottom) - box.Top) + 1;
  if (nh > INT32_MAX) return false;
  // Assigning the 24-bit copy fixes the format of nBmp, on which the 3-byte steps of the loop
  // depend.
  nBmp->Assign(&src);
  nBmp->SetSize(int32_t(nw), int32_t(nh));
  // Shifts the box to start at 0: with box.Left = -20, dx is 20 and a centre at 50 moves to 70.
  // The loop subtracts dx and dy again to get back to source coordinates.
  const int32_t dx = -box.Left, dy = -box.Top;
  c.X += dx;
  c.Y += dy;
  for (TPoint& p : corners) p.X += dx, p.Y += dy;
  TCanvas& cv = nBmp->Canvas();
  cv.Pen.Color = FCanvasFillColor;
  cv.Brush.Color = FCanvasFillColor;
  cv.Brush.Style = bsSolid;
  cv.Pen.Width = 1;
  cv.Rectangle(0, 0, int32_t(nw), int32_t(nh));
  // The turned outline is painted white as a mask. The loop looks up only white pixels and leaves
  // the others in the fill colour. With a white FCanvasFillColor every pixel is looked up, and
  // those outside the source receive the fill again.
  cv.Pen.Color = TColor(0xFFFFFF);
  cv.Brush.Color = TColor(0xFFFFFF);
  cv.Polygon(corners.data(), 4);
  const TBGR24 fill = RastManager->TColorToTBGR24(FCanvasFillColor);
  FRotateFailedPixels = 0;
  TPoint firstO{}, firstN{};
  for (int32_t y = 0; y < int32_t(nh); ++y) {
    uint8_t* d = nBmp->ScanLine(y);
    // The pointer advances in the loop header, so pixels skipped by continue are stepped over too.
    for (int32_t x = 0; x < int32_t(nw); ++x, d += 3) {
      if (d[0] != 255 || d[1] != 255 || d[2] != 255) continue;
      try {
        const TPoint p = RotateIntPointByDegree(c.X, c.Y, x, y, RotDeg);
        const int64_t sx = int64_t(p.X) - dx, sy = int64_t(p.Y) - dy;
        if (sx >= 0 && sx < w && sy >= 0 && sy < h)
          std::memcpy(d, srcRows[sy] + 3 * size_t(sx), 3);
        else
          d[0] = fill.B, d[1] = fill.G, d[2] = fill.R;
      } catch (const ERvError&) {
        // Only the first failure records its position, in source and canvas coordinates; later
        // ones just raise the count. The pixel keeps its white mask colour.
        if (FRotateFailedPixels++ == 0) firstO = TPoint{x - dx, y - dy}, firstN = TPoint{x, y};
      }
    }
  }
  // One notice for the whole run, not one box per pixel.
  if (FRotateFailedPixels > 0)
    UiServices().ShowMessageCentred(Format("o(%d,%d), n(%d,%d)", {firstO.X, firstO.Y, firstN.X, firstN.Y}) + " x" +
                                    std::to_string(FRotateFailedPixels));
  // Failed pixels do not change the result; a caller learns of them from FRotateFailedPixels.
  return true;
}

bool TRastTransformer::BmpRotateExpand(TBitmap* aBmp, int32_t RotDeg) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  TBitmap copy;
  copy.Assign(aBmp);
  // The two-bitmap form refuses the same bitmap on both sides, hence the copy.
  return BmpRotateExpand(&copy, aBmp, RotDeg);
}
