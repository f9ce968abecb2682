#pragma once
// TRenderBox: a paint box that keeps an off-screen TBitmap of its own size, asks its owner to draw into
// it (OnRender), shows it, and draws rubber-band figures over it with the mouse: a frame rectangle, a
// line or a polyline, with the picked points XY1 and XY2 and the polyline's points.
//
// The rubber band is an overlay painted from the stored mouse state on every paint, not XOR drawing
// on the window, so toolkit repaints never leave or wipe half a figure. An explicit Refresh (what the
// owner's Render ends with) still forgets the band's last position: a click whose release handler
// re-rendered the box picks no point.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/ShiftState.h"
#include "platform/Types.h"

enum TDrawMode : uint8_t { dmNone, dmFrame, dmLine, dmPolyLine, dmCrossPoint, dmCircle, dmFinal };

class TRenderBox;
using TBitmapResizeProc = std::function<void(TBitmap* RenderBmp)>;
using TRenderMouseEvent =
    std::function<void(TRenderBox* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TRenderMouseMoveEvent = std::function<void(TRenderBox* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TBPPointArray = std::vector<TPoint>;

class TRenderBox : public QWidget {
  Q_OBJECT

 public:
  // Inside the class: the scene engine has an event of the same name.
  using TRenderEvent = std::function<void(TRenderBox* Sender, TBitmap* RenderBmp)>;

  // Construction is the form loader's after-loading step: the off-screen bitmap of the box's size,
  // DrawMode dmFrame, PixelFormat pf8bit, no picked points.
  explicit TRenderBox(QWidget* aParent = nullptr);
  ~TRenderBox() override;

  TDrawMode DrawMode() const { return FDrawMode; }
  // Clears both picked points; entering dmPolyLine empties the polygon.
  void SetDrawMode(TDrawMode dwMode);
  TColor Color() const { return FColor; }
  // Stores the background colour and renders.
  void SetColor(TColor aColor);
  bool ShowCenter() const { return FShowCenter; }
  void SetShowCenter(bool aShow) { FShowCenter = aShow; }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Stores the format and converts the off-screen bitmap to it at once.
  void SetPixelFormat(TPixelFormat aFormat);
  const TBPPointArray& Polygon() const { return FPolygon; }
  TBitmap* RenderCanvas() const { return FBmp.get(); }

  // Called with the off-screen bitmap at every Render; without it Render fills the bitmap with Color.
  TRenderEvent OnRender;
  // Called when Render had to give the bitmap a new size, after its format was set to PixelFormat.
  TBitmapResizeProc OnRenderCanvasResize;
  // The mouse as the box sees it (raised inside its own handlers, as a paint box raises them).
  TRenderMouseEvent OnMouseDown;
  TRenderMouseMoveEvent OnMouseMove;
  TRenderMouseEvent OnMouseUp;
  std::function<void(TRenderBox* Sender)> OnClick;

  // Sizes the bitmap to the box, lets the owner draw (or fills with Color), then Refresh.
  void Render();
  // Shows the bitmap now and forgets the rubber band.
  void Refresh();
  // Gives the bitmap the box's size; bmpReAllocated tells whether a side changed. Nothing for a box of
  // width or height 0 or less.
  void UpdateFBmpSize(bool& bmpReAllocated);
  void ClearPolygon();

  // The picked points and the last press, release and drawn positions, in box pixels.
  bool HasXY1() const { return GetXY1; }
  bool HasXY2() const { return GetXY2; }
  TPoint PickedXY1() const { return XY1; }
  TPoint PickedXY2() const { return XY2; }
  TPoint DownXY() const { return Point(DownX, DownY); }
  TPoint UpXY() const { return Point(UpX, UpY); }
  TShiftState RbShift() const { return FRbShift; }

 protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;
  void mouseMoveEvent(QMouseEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;

 private:
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void Click();
  bool BandShown() const { return !(MoveX == -500 && MoveY == -500); }
  void ForgetBand() { MoveX = MoveY = -500; }

  TColor FColor = clBlack;
  TDrawMode FDrawMode = dmNone;
  TBPPointArray FPolygon;
  bool FShowCenter = false;
  TPixelFormat FPixelFormat = pf8bit;
  std::unique_ptr<TBitmap> FBmp;
  TShiftState FRbShift;
  int32_t DownX = 0, DownY = 0;
  int32_t UpX = 0, UpY = 0;
  int32_t MoveX = -500, MoveY = -500;
  bool GetXY1 = false, GetXY2 = false;
  TPoint XY1{0, 0}, XY2{0, 0};
  bool FClickPending = false;
};
