// A small player of enhanced metafiles (EMF) onto our canvas, since no library here draws them off
// screen. It plays the records of shapes and their pens and brushes (rectangles, ellipses, polygons,
// polylines and lines, in the text, isotropic or anisotropic mapping modes) on white, at the size of
// the header's bounds (scaled down into MaxMetafilePixels when they are larger); records it does not
// know (text, bitmaps, clipping, paths) are passed over.
// Tests: tests/platform/PictureMoreFormatsTest.cpp tests/platform/PictureBombTest.cpp
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {

constexpr const char* kEmf = "EMF";

enum : uint32_t {
  erHeader = 1,
  erPolygon = 3,
  erPolyline = 4,
  erEof = 14,
  erSetWindowExt = 9,
  erSetWindowOrg = 10,
  erSetViewportExt = 11,
  erSetViewportOrg = 12,
  erSetMapMode = 17,
  erMoveTo = 27,
  erSelectObject = 37,
  erCreatePen = 38,
  erCreateBrush = 39,
  erDeleteObject = 40,
  erEllipse = 42,
  erRectangle = 43,
  erLineTo = 54,
  erPolygon16 = 86,
  erPolyline16 = 87
};

enum : uint32_t { mmText = 1, mmIsotropic = 7, mmAnisotropic = 8 };

// Drawing stays far inside int32_t whatever the file says.
constexpr int64_t kFar = int64_t(1) << 24;

struct TObject {
  enum TKind : uint8_t { okNone, okPen, okBrush } Kind = okNone;
  TPen Pen;
  TBrush Brush;
};

class TEmfPlayer {
 public:
  TEmfPlayer(const rvpicture::TReader& aReader, TBitmap& aBmp, int32_t aLeft, int32_t aTop, double aScale,
             uint32_t aHandles)
      : r(aReader), FBmp(aBmp), FLeft(aLeft), FTop(aTop), FScale(aScale), FObjects(aHandles) {}

  void Play(size_t aAt);

 private:
  int32_t I32(size_t at) const { return int32_t(r.U32(at)); }
  TPoint Map(int64_t x, int64_t y) const;
  int32_t MapWidth(int64_t w) const;
  std::vector<TPoint> Points(size_t aAt, size_t aRecordEnd, bool aShort) const;
  TObject& Slot(uint32_t aHandle);
  void Select(uint32_t aHandle);

  const rvpicture::TReader& r;
  TBitmap& FBmp;
  int32_t FLeft, FTop;  // the bounds' top-left corner: device (0, 0) of the picture
  double FScale;        // canvas pixels per device pixel: below 1 when the bounds exceed the cap
  uint32_t FMapMode = mmText;
  int64_t FWinOrgX = 0, FWinOrgY = 0, FWinExtX = 1, FWinExtY = 1;
  int64_t FVpOrgX = 0, FVpOrgY = 0, FVpExtX = 1, FVpExtY = 1;
  std::vector<TObject> FObjects;
};

TPoint TEmfPlayer::Map(int64_t x, int64_t y) const {
  double sx = 1, sy = 1;
  if (FMapMode != mmText) {
    sx = double(FVpExtX) / double(FWinExtX);
    sy = double(FVpExtY) / double(FWinExtY);
    if (FMapMode == mmIsotropic) {  // one scale for both axes, the smaller, each keeping its sign
      const double m = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(m, sx);
      sy = std::copysign(m, sy);
    }
  }
  const double dx = (double(x - FWinOrgX) * sx + double(FVpOrgX - FLeft)) * FScale;
  const double dy = (double(y - FWinOrgY) * sy + double(FVpOrgY - FTop)) * FScale;
  return TPoint{int32_t(std::clamp(std::lround(std::clamp(dx, -1e9, 1e9)), -kFar, kFar)),
                int32_t(std::clamp(std::lround(std::clamp(dy, -1e9, 1e9)), -kFar, kFar))};
}

int32_t TEmfPlayer::MapWidth(int64_t w) const {
  double s = FScale;
  if (FMapMode != mmText) s *= std::abs(double(FVpExtX) / double(FWinExtX));
  return int32_t(std::clamp(std::lround(std::clamp(double(w) * s, -1e9, 1e9)), 1L, 1024L));
}

std::vector<TPoint> TEmfPlayer::Points(size_t aAt, size_t aRecordEnd, bool aShort) const {
  // Bounds (16 bytes), the count, then the points.
  const uint32_t count = r.U32(aAt + 24);
  const size_t size = aShort ? 4 : 8;
  if (count > (aRecordEnd - aAt - 28) / size) rvpicture::Corrupt(kEmf, "more points than the record holds");
  std::vector<TPoint> out(count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = aAt + 28 + i * size;
    out[i] = aShort ? Map(int16_t(r.U16(at)), int16_t(r.U16(at + 2))) : Map(I32(at), I32(at + 4));
  }
  return out;
}

TObject& TEmfPlayer::Slot(uint32_t aHandle) {
  // Handle 0 is the metafile itself.
  if (aHandle == 0 || aHandle >= FObjects.size()) rvpicture::Corrupt(kEmf, "object handle out of range");
  return FObjects[aHandle];
}

void TEmfPlayer::Select(uint32_t aHandle) {
  TCanvas& c = FBmp.Canvas();
  if (aHandle & 0x80000000u) {  // stock objects
    switch (aHandle & 0x7FFFFFFFu) {
      case 0: c.Brush = TBrush{clWhite, bsSolid}; break;
      case 1: c.Brush = TBrush{RGB(192, 192, 192), bsSolid}; break;
      case 2: c.Brush = TBrush{RGB(128, 128, 128), bsSolid}; break;
      case 3: c.Brush = TBrush{RGB(64, 64, 64), bsSolid}; break;
      case 4: c.Brush = TBrush{clBlack, bsSolid}; break;
      case 5: c.Brush.Style = bsClear; break;
      case 6: c.Pen = TPen{clWhite, 1, psSolid, pmCopy}; break;
      case 7: c.Pen = TPen{clBlack, 1, psSolid, pmCopy}; break;
      case 8: c.Pen.Style = psClear; break;
      default: break;  // fonts, palettes
    }
    return;
  }
  const TObject& o = Slot(aHandle);
  if (o.Kind == TObject::okPen) c.Pen = o.Pen;
  if (o.Kind == TObject::okBrush) c.Brush = o.Brush;
}

void TEmfPlayer::Play(size_t aAt) {
  TCanvas& c = FBmp.Canvas();
  while (true) {
    r.Need(aAt, 8, "truncated record");
    const uint32_t type = r.U32(aAt), size = r.U32(aAt + 4);
    if (size < 8 || size % 4 != 0) rvpicture::Corrupt(kEmf, "bad record size");
    r.Need(aAt, size, "truncated record");
    const size_t end = aAt + size;
    auto need = [&](size_t n) {
      if (size < n) rvpicture::Corrupt(kEmf, "record too short for its type");
    };
    switch (type) {
      case erEof: return;
      case erSetMapMode: {
        need(12);
        const uint32_t mode = r.U32(aAt + 8);
        if (mode >= 2 && mode <= 6) rvpicture::Unsupported(kEmf, "mapping mode " + std::to_string(mode));
        FMapMode = mode == mmIsotropic || mode == mmAnisotropic ? mode : mmText;
        break;
      }
      case erSetWindowExt:
      case erSetViewportExt: {
        need(16);
        const int64_t x = I32(aAt + 8), y = I32(aAt + 12);
        if (x == 0 || y == 0) break;  // GDI refuses a zero extent and keeps the old one
        (type == erSetWindowExt ? FWinExtX : FVpExtX) = x;
        (type == erSetWindowExt ? FWinExtY : FVpExtY) = y;
        break;
      }
      case erSetWindowOrg:
      case erSetViewportOrg:
        need(16);
        (type == erSetWindowOrg ? FWinOrgX : FVpOrgX) = I32(aAt + 8);
        (type == erSetWindowOrg ? FWinOrgY : FVpOrgY) = I32(aAt + 12);
        break;
      case erCreatePen: {
        need(28);
        TObject& o = Slot(r.U32(aAt + 8));
        const uint32_t style = r.U32(aAt + 12) & 0x0F;
        o.Kind = TObject::okPen;
        o.Pen = TPen{TColor(r.U32(aAt + 24) & 0xFFFFFF), MapWidth(I32(aAt + 16)),
                     style <= 4   ? TPenStyle(style)
                     : style == 5 ? psClear
                     : style == 6 ? psInsideFrame
                                  : psSolid,
                     pmCopy};
        break;
      }
      case erCreateBrush: {
        need(24);
        TObject& o = Slot(r.U32(aAt + 8));
        o.Kind = TObject::okBrush;
        // Hatched and pattern brushes are drawn in their colour.
        o.Brush = TBrush{TColor(r.U32(aAt + 16) & 0xFFFFFF), r.U32(aAt + 12) == 1 ? bsClear : bsSolid};
        break;
      }
      case erSelectObject:
        need(12);
        Select(r.U32(aAt + 8));
        break;
      case erDeleteObject:
        need(12);
        Slot(r.U32(aAt + 8)) = TObject{};
        break;
      case erRectangle:
      case erEllipse: {
        need(24);
        const TPoint a = Map(I32(aAt + 8), I32(aAt + 12)), b = Map(I32(aAt + 16), I32(aAt + 20));
        if (type == erRectangle)
          c.Rectangle(a.X, a.Y, b.X, b.Y);
        else
          c.Ellipse(a.X, a.Y, b.X, b.Y);
        break;
      }
      case erPolygon:
      case erPolygon16:
      case erPolyline:
      case erPolyline16: {
        need(28);
        const std::vector<TPoint> p = Points(aAt, end, type == erPolygon16 || type == erPolyline16);
        if (type == erPolygon || type == erPolygon16)
          c.Polygon(p);
        else
          c.Polyline(p);
        break;
      }
      case erMoveTo:
      case erLineTo: {
        need(16);
        const TPoint p = Map(I32(aAt + 8), I32(aAt + 12));
        if (type == erMoveTo)
          c.MoveTo(p.X, p.Y);
        else
          c.LineTo(p.X, p.Y);
        break;
      }
      default: break;
    }
    aAt = end;
  }
}

// Every record inside the data, up to an end-of-file record: a file that is only a header, or whose
// records run off its end, is refused before its canvas is made.
void CheckRecords(const rvpicture::TReader& r, size_t aAt) {
  while (true) {
    r.Need(aAt, 8, "truncated record");
    const uint32_t type = r.U32(aAt), size = r.U32(aAt + 4);
    if (size < 8 || size % 4 != 0) rvpicture::Corrupt(kEmf, "bad record size");
    r.Need(aAt, size, "truncated record");
    if (type == erEof) return;
    aAt += size;
  }
}

}  // namespace

void rvpicture::DecodeEmf(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  const TReader r(kEmf, aData, aSize);
  r.Need(0, 88, "truncated header");
  if (r.U32(0) != erHeader || std::memcmp(r.At(40), " EMF", 4) != 0) Unsupported(kEmf, "not an enhanced metafile");
  const uint32_t headerSize = r.U32(4);
  if (headerSize < 88 || headerSize % 4 != 0) Corrupt(kEmf, "bad header size");
  r.Need(0, headerSize, "truncated header");
  // The bounds, in device pixels, both corners inside the picture.
  const int64_t left = int32_t(r.U32(8)), top = int32_t(r.U32(12)), right = int32_t(r.U32(16)),
                bottom = int32_t(r.U32(20));
  if (right < left || bottom < top) Corrupt(kEmf, "empty bounds");
  CheckRecords(r, headerSize);
  const uint32_t handles = r.U16(56);

  // Bounds beyond the cap do not size the canvas: the drawing is scaled into it (bounds no picture
  // could have are refused).
  const int64_t boundsW = right - left + 1, boundsH = bottom - top + 1;
  CheckDrawingSize(kEmf, boundsW, boundsH);
  const double scale = MetafileScale(boundsW, boundsH);
  const int32_t w = int32_t(std::clamp<int64_t>(std::llround(double(boundsW) * scale), 1, boundsW));
  const int32_t h = int32_t(std::clamp<int64_t>(std::llround(double(boundsH) * scale), 1, boundsH));
  CheckImageBytes(kEmf, w, h, 24);
  PrepareBitmap(aBmp, pf24bit, w, h);
  TCanvas& c = aBmp.Canvas();
  c.Brush = TBrush{clWhite, bsSolid};
  c.FillRect(TRect{0, 0, aBmp.Width(), aBmp.Height()});
  c.Pen = TPen{};
  TEmfPlayer player(r, aBmp, int32_t(left), int32_t(top), scale, std::max<uint32_t>(handles, 1));
  player.Play(headerSize);
}
