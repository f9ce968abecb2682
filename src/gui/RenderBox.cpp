/*
 * Keeps a bitmap the size of the widget, has the owner draw into it and paints it with a rubber
 * band on top. Render sizes and fills the bitmap, then Refresh drops the band and repaints at
 * once. Qt's mouse events are turned into MouseDown, MouseMove, MouseUp and Click, which store
 * positions and picked points for paintEvent to draw from. On a release, MouseUp runs before
 * Click, so what its handler does to the band decides whether Click picks a point.
 */
#include "gui/RenderBox.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace {

// The buttons come as an argument because a release must add the button that Qt has already
// dropped from the event's own set.
TShiftState ShiftOf(const QMouseEvent* aEvent, Qt::MouseButtons aButtons) {
  const Qt::KeyboardModifiers keys = aEvent->modifiers();
  TShiftState s;
  const struct {
    bool Held;
    TShiftStateItem Item;
  } items[] = {{(keys & Qt::ShiftModifier) != 0, ssShift},   {(keys & Qt::AltModifier) != 0, ssAlt},
               {(keys & Qt::ControlModifier) != 0, ssCtrl},  {(aButtons & Qt::LeftButton) != 0, ssLeft},
               {(aButtons & Qt::RightButton) != 0, ssRight}, {(aButtons & Qt::MiddleButton) != 0, ssMiddle}};
  for (const auto& i : items)
    if (i.Held) s.Include(i.Item);
  return s;
}

TMouseButton MouseButtonOf(Qt::MouseButton aButton) {
  switch (aButton) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    // Buttons other than right and middle, such as the side buttons, count as left.
    default: return mbLeft;
  }
}

QColor QColorOf(TColor aColor) {
  const TColor rgb = ColorToRGB(aColor);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// The bitmap as a 32-bit image: one row decode each, whatever the bitmap's format.
QImage ImageOf(const TBitmap& aBmp) {
  const int32_t w = aBmp.Width();
  const int32_t h = aBmp.Height();
  QImage image(w, h, QImage::Format_RGB32);
  // A zero size or a failed allocation gives a null image, which has no rows to write to.
  if (image.isNull()) return image;
  // Stays empty for a bitmap without a colour table; its size goes to the decoder along with it.
  std::vector<RGBQUAD> table(static_cast<size_t>(aBmp.ColorTableCount()));
  if (!table.empty()) aBmp.GetColorTable(0, static_cast<uint32_t>(table.size()), table.data());
  static_assert(sizeof(RGBQUAD) == sizeof(uint32_t));
  for (int32_t y = 0; y < h; ++y) {
    // Rows are decoded straight into the image: a Format_RGB32 pixel on a little-endian machine
    // lies in memory as blue, green, red and a fourth byte, the layout of RGBQUAD.
    auto* out = reinterpret_cast<RGBQUAD*>(image.scanLine(y));
    rvpixel::DecodeRow(aBmp.PixelFormat(), aBmp.ScanLine(y), w, table.data(), static_cast<int32_t>(table.size()), out);
    // The decoded fourth byte is 0 or stored data; the screen wants opaque pixels.
    auto* px = reinterpret_cast<uint32_t*>(out);
    for (int32_t x = 0; x < w; ++x) px[x] |= 0xFF000000u;
  }
  return image;
}

}  // namespace

TRenderBox::TRenderBox(QWidget* aParent) : QWidget(aParent) {
  // Moves without a button held drive the line modes' rubber band.
  setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent has to cover the whole box itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FBmp = std::make_unique<TBitmap>();
  FBmp->SetSize(width(), height());
  SetDrawMode(dmFrame);
  GetXY1 = GetXY2 = false;
  SetPixelFormat(pf8bit);
}

TRenderBox::~TRenderBox() = default;

// Leaving dmPolyLine keeps the polygon, so the owner can still read the finished points; only
// entering the mode empties it.
void TRenderBox::SetDrawMode(TDrawMode dwMode) {
  FDrawMode = dwMode;
  GetXY1 = false;
  GetXY2 = false;
  if (dwMode == dmPolyLine) FPolygon.clear();
  update();
}

void TRenderBox::SetColor(TColor aColor) {
  FColor = aColor;
  Render();
}

void TRenderBox::SetPixelFormat(TPixelFormat aFormat) {
  FPixelFormat = aFormat;
  if (FBmp) FBmp->SetPixelFormat(aFormat);
}

void TRenderBox::UpdateFBmpSize(bool& bmpReAllocated) {
  bmpReAllocated = false;
  // A box too small to show anything keeps its bitmap for when it grows again.
  if (width() <= 0 || height() <= 0 || !FBmp) return;
  if (FBmp->Width() == width() && FBmp->Height() == height()) return;
  FBmp->SetSize(width(), height());
  bmpReAllocated = true;
  if (OnRenderCanvasResize) {
    // The format is applied again before the owner sees the resized bitmap, so the callback can
    // rely on PixelFormat.
    FBmp->SetPixelFormat(FPixelFormat);
    OnRenderCanvasResize(FBmp.get());
  }
}

void TRenderBox::Render() {
  if (!FBmp) return;
  bool reallocated = false;
  UpdateFBmpSize(reallocated);
  if (OnRender) {
    OnRender(this, FBmp.get());
  } else {
    FBmp->Canvas().Brush.Color = FColor;
    FBmp->Canvas().Brush.Style = bsSolid;
    FBmp->Canvas().FillRect(Rect(0, 0, FBmp->Width(), FBmp->Height()));
  }
  Refresh();
}

// Uses repaint(), which paints before it returns, where update() would only queue a paint. The
// band returns with the next mouse press or move.
void TRenderBox::Refresh() {
  ForgetBand();
  repaint();
}

void TRenderBox::ClearPolygon() {
  FPolygon.clear();
  Refresh();
}

void TRenderBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The bitmap shows once the owner draws into it; otherwise (or where it does not reach) the colour.
  const bool showBitmap = OnRender && FBmp && FBmp->Width() > 0 && FBmp->Height() > 0;
  if (showBitmap) {
    painter.drawImage(0, 0, ImageOf(*FBmp));
    // The two strips meet without overlapping: a 280 x 190 bitmap in a 300 x 200 box leaves a
    // right strip of 20 x 200 and a bottom strip of 280 x 10.
    if (FBmp->Width() < width())
      painter.fillRect(FBmp->Width(), 0, width() - FBmp->Width(), height(), QColorOf(FColor));
    if (FBmp->Height() < height())
      painter.fillRect(0, FBmp->Height(), FBmp->Width(), height() - FBmp->Height(), QColorOf(FColor));
  } else {
    painter.fillRect(rect(), QColorOf(FColor));
  }
  if (!BandShown()) return;

  // White over a dark outline, so the band shows on light and dark images alike.
  const auto stroke = [&](const std::function<void()>& aDraw) {
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    aDraw();
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    aDraw();
  };
  const QPoint down(DownX, DownY);
  const QPoint move(MoveX, MoveY);
  switch (FDrawMode) {
    case dmFrame:
      // Drawn only while the left button is held; five points close the rectangle from the press
      // position to the mouse.
      if (FRbShift.Contains(ssLeft))
        stroke([&] { painter.drawPolyline(QPolygon({down, QPoint(DownX, MoveY), move, QPoint(MoveX, DownY), down})); });
      break;
    case dmLine:
      // A drag draws from the press position. With the button up, the line runs from the first
      // picked point to the mouse.
      if (FRbShift.Contains(ssLeft)) {
        stroke([&] { painter.drawLine(down, move); });
      } else if (GetXY1) {
        stroke([&] { painter.drawLine(QPoint(XY1.X, XY1.Y), move); });
      }
      break;
    case dmPolyLine: {
      QPolygon chain;
      for (const TPoint& p : FPolygon) chain << QPoint(p.X, p.Y);
      // The loose end follows the mouse once a first click has been picked.
      if (GetXY1) chain << move;
      if (chain.size() > 1) stroke([&] { painter.drawPolyline(chain); });
      break;
    }
    default: break;
  }
}

void TRenderBox::resizeEvent(QResizeEvent* aEvent) {
  QWidget::resizeEvent(aEvent);
  // The bitmap follows the box at once, so a laid-out box never shows a stale size.
  Render();
}

void TRenderBox::mousePressEvent(QMouseEvent* aEvent) {
  const QPoint p = aEvent->position().toPoint();
  // Click needs a left press and a left release that both reach this box, the release inside its
  // area.
  if (aEvent->button() == Qt::LeftButton) FClickPending = true;
  MouseDown(MouseButtonOf(aEvent->button()), ShiftOf(aEvent, aEvent->buttons()), p.x(), p.y());
}

void TRenderBox::mouseMoveEvent(QMouseEvent* aEvent) {
  const QPoint p = aEvent->position().toPoint();
  MouseMove(ShiftOf(aEvent, aEvent->buttons()), p.x(), p.y());
}

void TRenderBox::mouseReleaseEvent(QMouseEvent* aEvent) {
  const QPoint p = aEvent->position().toPoint();
  // The released button is no longer among buttons(); the shift state still names it, as at the press.
  MouseUp(MouseButtonOf(aEvent->button()), ShiftOf(aEvent, aEvent->buttons() | aEvent->button()), p.x(), p.y());
  if (aEvent->button() == Qt::LeftButton && FClickPending) {
    FClickPending = false;
    if (rect().contains(p)) Click();
  }
}

void TRenderBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The handler runs before the position is stored, so a handler that renders does not wipe the
  // band that starts here.
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
  FRbShift = Shift;
  DownX = X;
  DownY = Y;
  MoveX = X;
  MoveY = Y;
  if (FDrawMode == dmLine && GetXY2 && !GetXY1) GetXY1 = GetXY2 = false;
  // A second press on the same pixel, as in a double click, adds no point.
  if (FDrawMode == dmPolyLine && (FPolygon.empty() || !(FPolygon.back() == Point(X, Y))))
    FPolygon.push_back(Point(X, Y));
  update();
}

void TRenderBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  FRbShift = Shift;
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
  // Stored after the handler for the same reason as in MouseDown: a Render there resets the
  // position to -500.
  MoveX = X;
  MoveY = Y;
  if (FDrawMode == dmFrame || FDrawMode == dmLine || FDrawMode == dmPolyLine) update();
}

void TRenderBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  UpX = X;
  UpY = Y;
  switch (FDrawMode) {
    case dmFrame:
      if (X <= 0 || Y <= 0) GetXY1 = false;
      break;
    case dmLine:
      // Both points are picked, so this release starts over: clicks one and two set XY1 and XY2,
      // and on the third both flags drop here, after which Click picks a new XY1.
      if (GetXY1 && GetXY2) {
        GetXY1 = GetXY2 = false;
      } else if (!GetXY1 && (DownX <= 0 || DownY <= 0)) {
        GetXY1 = false;
      }
      break;
    case dmPolyLine:
      // A right click ends the polyline. A right press at a new position added a point in
      // MouseDown, which is dropped again here.
      if (Button == mbRight) {
        if (!FPolygon.empty()) FPolygon.pop_back();
        SetDrawMode(dmFrame);
        Refresh();
        GetXY1 = GetXY2 = false;
      }
      break;
    default: break;
  }
  // The handler sees the mode and points as this release left them, with the buttons still in
  // RbShift; clearing that afterwards takes the frame off at the next paint.
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
  FRbShift = TShiftState();
  update();
}

void TRenderBox::Click() {
  // Less than 5 pixels of travel on each axis counts as a click: pressed at (100, 100) and last
  // moved to (104, 97), it picks (100, 100), while an x of 105 picks nothing. OnClick is raised
  // either way.
  if (BandShown() && std::abs(MoveX - DownX) < 5 && std::abs(MoveY - DownY) < 5) {
    if (GetXY1) {
      XY2 = Point(DownX, DownY);
      GetXY2 = true;
    } else {
      XY1 = Point(DownX, DownY);
      GetXY1 = true;
    }
  }
  if (OnClick) OnClick(this);
}
