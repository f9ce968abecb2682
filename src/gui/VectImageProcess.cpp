/*
 * Keeps three pictures apart: the unedited copy FOrgBmp, the caller's bitmap that is rebuilt from
 * that copy by cropping and framing, and the preview's own bitmap, on which the processing runs at
 * each paint. Setters store a value, bring the controls into line and repaint; scroll bars, typed
 * numbers and the mouse all end in those setters. SetEnableFrame is the one place that rebuilds
 * the caller's bitmap, so a new bitmap, a new crop and a restore all pass through it. Settings
 * gathers the choices for both the preview and OK, so the two work from the same values.
 */
#include "gui/VectImageProcess.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

#include "gui/GuiMessages.h"
#include "gui/MscLanguageTranslate.h"
#include "gui/RadioGroup.h"
#include "gui/RenderBox.h"
#include "math2d/M2dManage.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "raster/RastManage.h"
#include "raster/RastPaint.h"

namespace {

// A null pointer and a bitmap without width or height count alike as no picture, so callers can
// pass FPBitmap without testing it first.
bool HasPixels(const TBitmap* aBmp) { return aBmp != nullptr && aBmp->Width() > 0 && aBmp->Height() > 0; }

// The pictures of the tool buttons: drawn here, 24 x 24 on a clear ground.
enum class TButtonPicture { Home, ZoomIn, ZoomOut, Crop };

QIcon ButtonIcon(TButtonPicture aPicture) {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 2));
  switch (aPicture) {
    case TButtonPicture::Home:
      p.drawPolyline(QPolygonF({{3, 12}, {12, 4}, {21, 12}}));
      p.drawRect(QRectF(6, 11, 12, 9));
      p.fillRect(QRectF(10.5, 14, 3, 6), QColor(40, 40, 40));
      break;
    case TButtonPicture::ZoomIn:
    case TButtonPicture::ZoomOut:
      p.drawEllipse(QRectF(3, 3, 13, 13));
      // The handle takes a wider pen; the next change sets the width back to 2 for the sign inside
      // the lens.
      p.setPen(QPen(QColor(40, 40, 40), 3));
      p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
      p.setPen(QPen(QColor(40, 40, 40), 2));
      p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
      // Both magnifiers share the lens and the horizontal stroke; this vertical stroke turns the
      // minus into a plus.
      if (aPicture == TButtonPicture::ZoomIn) p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
      break;
    case TButtonPicture::Crop:
      p.drawPolyline(QPolygonF({{6, 2}, {6, 18}, {22, 18}}));
      p.drawPolyline(QPolygonF({{2, 6}, {18, 6}, {18, 22}}));
      break;
  }
  return QIcon(pixmap);
}

QToolButton* SpeedButton(QWidget* aParent, const char* aName, const QRect& aBounds, const QString& aHint) {
  // The parent deletes the button with its other children, so the returned pointer must not be
  // deleted.
  auto* button = new QToolButton(aParent);
  button->setObjectName(aName);
  button->setGeometry(aBounds);
  button->setToolTip(aHint);
  button->setIconSize(QSize(24, 24));
  button->setAutoRaise(true);
  return button;
}

template <class T>
T* Captioned(QWidget* aParent, const char* aName, const QString& aCaption, const QRect& aBounds) {
  // Works for widget classes whose constructor takes a text and then a parent, as QCheckBox and
  // QPushButton do.
  auto* control = new T(aCaption, aParent);
  control->setObjectName(aName);
  control->setGeometry(aBounds);
  return control;
}

// A titled box with a scroll bar over 0..255 and an edit box for its value.
QGroupBox* ValueBox(QWidget* aParent, const char* aName, const QString& aTitle, const QRect& aBounds,
                    const char* aBarName, QScrollBar*& aBar, const char* aEditName, QLineEdit*& aEdit) {
  auto* box = new QGroupBox(aTitle, aParent);
  box->setObjectName(aName);
  box->setGeometry(aBounds);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(4, 0, 4, 2);
  row->setSpacing(4);
  // The bar and the edit box are handed back through the two reference parameters, while the
  // returned box is their parent and deletes them.
  aBar = new QScrollBar(Qt::Horizontal, box);
  aBar->setObjectName(aBarName);
  // The range is that of uint8_t, so BarChanged can cast a position to the property's type without
  // losing anything.
  aBar->setRange(0, 255);
  aEdit = new QLineEdit(box);
  aEdit->setObjectName(aEditName);
  aEdit->setFixedWidth(34);
  // The stretch of 1 gives the bar the width that the fixed 34 pixels of the edit box, the margins
  // and the spacing leave over.
  row->addWidget(aBar, 1);
  row->addWidget(aEdit);
  return box;
}

}  // namespace

// ---- Creation ---------------------------------------------------------------------------------

TVectImageProcessDlg::TVectImageProcessDlg(QWidget* AOwner, TBitmap* aBmp, uint8_t aDichotomyVal, bool aEnableFrame)
    : QDialog(AOwner) {
  // The controls have to exist before anything else here, since the setters below write to them
  // and repaint through FPbMain.
  CreateControls();
  ConnectControls();
  // The creation defaults, then the caller's values.
  SetDichotomyValue(150);
  SetColorNum(16);
  SetBlurPixel(0);
  RastViewControler->InitialView(FPbMainView);
  // The unedited copy is still empty, so this call ticks the box and returns before it touches a
  // picture.
  SetEnableFrame(true);
  // The field is set directly because SetBitmap on the next line passes it to SetEnableFrame,
  // which then updates the box and the picture in one go.
  FEnableFrame = aEnableFrame;
  SetBitmap(aBmp);
  SetDichotomyValue(aDichotomyVal);
  // Comes last, when all the controls and their captions exist. With no translator the English
  // captions stay.
  if (MscLanguageTranslater != nullptr) MscLanguageTranslater->TranslateForm(this);
}

TVectImageProcessDlg::~TVectImageProcessDlg() {
  // The box outlives this object's fields while the dialog's children go: it must not call back.
  FPbMain->OnRender = nullptr;
  FPbMain->OnMouseDown = nullptr;
  FPbMain->OnMouseUp = nullptr;
}

void TVectImageProcessDlg::CreateControls() {
  setObjectName("VectImageProcessDlg");
  setWindowTitle("Image Process");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // The controls have fixed bounds, so the window has a fixed size too. The preview fills the
  // width between margins of 8: 8 + 806 + 8 = 822, and the right edges of the last value box and
  // of Cancel lie on the same 814.
  setFixedSize(822, 576);

  FPbMain = new TRenderBox(this);
  FPbMain->setObjectName("PbMain");
  FPbMain->setGeometry(8, 50, 806, 487);
  FPbMain->SetShowCenter(false);

  sbHome = SpeedButton(this, "sbHome", QRect(8, 7, 36, 36), "Home");
  sbHome->setIcon(ButtonIcon(TButtonPicture::Home));
  sbZoomIn = SpeedButton(this, "sbZoomIn", QRect(44, 7, 36, 36), "Zoom In");
  sbZoomIn->setIcon(ButtonIcon(TButtonPicture::ZoomIn));
  sbZoomOut = SpeedButton(this, "sbZoomOut", QRect(80, 7, 36, 36), "Zoom Out");
  sbZoomOut->setIcon(ButtonIcon(TButtonPicture::ZoomOut));
  sbCrop = SpeedButton(this, "sbCrop", QRect(122, 7, 31, 36), "Crop");
  sbCrop->setIcon(ButtonIcon(TButtonPicture::Crop));
  // A narrow strip that starts where sbCrop ends (122 + 31 = 153) and opens the menu pmEdit, so
  // the pair looks like one button with a drop-down arrow.
  sbCrop1 = SpeedButton(this, "sbCrop1", QRect(153, 7, 9, 36), "Crop");
  sbCrop1->setText("v");

  pmEdit = new QMenu(this);
  pmEdit->setObjectName("pmEdit");
  FreeMode1 = pmEdit->addAction("Free Mode");
  FreeMode1->setObjectName("FreeMode1");
  RestoreImage1 = pmEdit->addAction("Restore Image");
  RestoreImage1->setObjectName("RestoreImage1");
  Crop1 = pmEdit->addAction("Crop");
  Crop1->setObjectName("Crop1");

  // The item's index is cast to TColorMode and back, so the order of these captions has to follow
  // that enum.
  rdgpColorMode = new TRadioGroup(QString(), {"Mono", "Gray", "Color"}, 3, this);
  rdgpColorMode->setObjectName("rdgpColorMode");
  rdgpColorMode->setGeometry(170, 4, 176, 42);
  // Selected before ConnectControls runs, so no handler of this dialog answers it.
  rdgpColorMode->SetItemIndex(0);

  gbxBlur = ValueBox(this, "gbxBlur", "Blur", QRect(352, 2, 150, 44), "sclbarBlur", sclbarBlur, "edBlur", edBlur);
  gbxDichotomy = ValueBox(this, "gbxDichotomy", "Dichotomy", QRect(508, 2, 150, 44), "scrlbarDichotomy",
                          scrlbarDichotomy, "edDicho", edDicho);
  gbxColorNum = ValueBox(this, "gbxColorNum", "Color / Gray", QRect(664, 2, 150, 44), "scrlbarClrNum", scrlbarClrNum,
                         "edClrNum", edClrNum);

  ckbxInvert = Captioned<QCheckBox>(this, "ckbxInvert", "Inv.", QRect(8, 546, 60, 22));
  ckbxFrame = Captioned<QCheckBox>(this, "ckbxFrame", "Frame", QRect(72, 546, 70, 22));
  OKBtn = Captioned<QPushButton>(this, "OKBtn", "OK", QRect(654, 544, 75, 25));
  CancelBtn = Captioned<QPushButton>(this, "CancelBtn", "Cancel", QRect(739, 544, 75, 25));
  // Enter belongs to the edit boxes; only Escape (the dialog's own) closes with a key.
  for (QPushButton* b : {OKBtn, CancelBtn}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  // The dialog filters the keys of the three edits, so that eventFilter sees Enter before the edit
  // box does.
  for (QLineEdit* e : {edBlur, edDicho, edClrNum}) e->installEventFilter(this);

  // PbMainRender reads this colour back as the ground around the picture.
  FPbMain->SetColor(clNavy);
}

void TVectImageProcessDlg::ConnectControls() {
  FPbMain->OnRender = [this](TRenderBox*, TBitmap* RenderBmp) { PbMainRender(RenderBmp); };
  FPbMain->OnMouseDown = [this](TRenderBox*, TMouseButton, TShiftState Shift, int32_t, int32_t) {
    FPressShift = Shift;
  };
  // Clicks and drags are told apart on release, from the press position that the box keeps and
  // PbMainMouseUp asks for.
  FPbMain->OnMouseUp = [this](TRenderBox*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
    PbMainMouseUp(Button, X, Y);
  };

  connect(sbHome, &QToolButton::clicked, this, [this] { Home(); });
  connect(sbZoomIn, &QToolButton::clicked, this, [this] { ZoomIn(); });
  connect(sbZoomOut, &QToolButton::clicked, this, [this] { ZoomOut(); });
  // Arms the next left drag to crop; the drag puts the flag back to wfNone when it is done.
  connect(sbCrop, &QToolButton::clicked, this, [this] { SetWorkFlag(wfCrop); });
  // Uses pressed instead of clicked, so the menu opens as the button goes down, at the mouse
  // pointer.
  connect(sbCrop1, &QToolButton::pressed, this, [this] { pmEdit->popup(QCursor::pos()); });
  connect(FreeMode1, &QAction::triggered, this, [this] { SetWorkFlag(wfNone); });
  connect(RestoreImage1, &QAction::triggered, this, [this] { RestoreImage(); });

  connect(rdgpColorMode, &TRadioGroup::Click, this,
          [this] { SetColorMode(static_cast<TColorMode>(std::max(rdgpColorMode->ItemIndex(), 0))); });
  // The three bars share one handler, which tells them apart by the pointer captured here by
  // value.
  for (QScrollBar* bar : {sclbarBlur, scrlbarDichotomy, scrlbarClrNum})
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] { BarChanged(bar); });
  // QCheckBox emits clicked for the person's clicks but not for setChecked. SetInvert therefore
  // has to repaint by itself, and the setChecked in SetEnableFrame does not call that setter
  // again.
  connect(ckbxInvert, &QCheckBox::clicked, this, [this] { Render(); });
  connect(ckbxFrame, &QCheckBox::clicked, this, [this](bool aChecked) { SetEnableFrame(aChecked); });

  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
}

// Escape and closing the window end exec with Rejected, so they come back as mrCancel just as
// Cancel does.
TModalResult TVectImageProcessDlg::ShowModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }

// ---- Properties -------------------------------------------------------------------------------

void TVectImageProcessDlg::SetBitmap(TBitmap* aBmp) {
  FPBitmap = aBmp;
  if (aBmp != nullptr) {
    // The copy must be taken before SetEnableFrame below, which overwrites the caller's bitmap
    // with a crop of this copy.
    RastManager->CopyTBitmap(aBmp, &FOrgBmp);
  } else {
    FOrgBmp.FreeImage();
  }
  // The corners are inclusive: a copy of 640 x 480 gives 0, 0, 639, 479. A copy without pixels
  // gives -1 for right and bottom, the same empty rectangle the field starts with.
  FCropMinMax = Rect(0, 0, FOrgBmp.Width() - 1, FOrgBmp.Height() - 1);
  SetEnableFrame(FEnableFrame);
}

void TVectImageProcessDlg::SetEnableFrame(bool aValue) {
  FEnableFrame = aValue;
  ckbxFrame->setChecked(aValue);
  // With an empty copy there is nothing to crop, so the call only stores the setting and shows it
  // in the box.
  if (!HasPixels(&FOrgBmp)) return;
  if (FPBitmap != nullptr) {
    // Cropping starts from the unedited copy each time, so earlier crops and frames do not add up
    // and switching the frame off removes it. The frame has to follow the crop, which would
    // otherwise overwrite it.
    CropPicture(FPBitmap, FCropMinMax, &FOrgBmp);
    // The pen width is worked out from the unedited copy, not from the cropped picture, so a
    // smaller crop does not change it.
    if (aValue) DrawPictureFrame(FPBitmap, FramePenWidth(&FOrgBmp));
  }
  // The bitmap may have a new size now, so the view is fitted to it again; this also repaints.
  Home();
}

void TVectImageProcessDlg::SetCropMinMax(const TRect& aValue) {
  TRect r = aValue;
  // The corners are put in order first, because the clamps below rely on Left and Top being the
  // smaller values.
  M2dManager->Regular_TRect_MinTopLeft(r);
  // Both corners into the image: a drag that starts outside it still selects a part of it.
  const int32_t maxX = FOrgBmp.Width() - 1, maxY = FOrgBmp.Height() - 1;
  // In an image 640 wide, a drag from 700 back to -20 is ordered to -20..700 and clamped to
  // 0..639. For an empty image maxX is -1; the inner max raises the upper limit to 0, since
  // std::clamp is undefined when its upper limit lies below its lower one.
  r.Left = std::clamp(r.Left, 0, std::max(maxX, 0));
  r.Top = std::clamp(r.Top, 0, std::max(maxY, 0));
  // Left is the lower limit here, so the rectangle keeps at least one column. A drag wholly to the
  // right of an image 640 wide, 700..750, becomes 639..639.
  r.Right = std::clamp(r.Right, r.Left, std::max(maxX, r.Left));
  r.Bottom = std::clamp(r.Bottom, r.Top, std::max(maxY, r.Top));
  FCropMinMax = r;
  SetEnableFrame(FEnableFrame);
}

void TVectImageProcessDlg::ShowValue(QScrollBar* aBar, QLineEdit* aEdit, int aValue) {
  // Written even when the bar already stands at the value, so a text typed by the person is
  // replaced by the value in force.
  aEdit->setText(QString::number(aValue));
  FSuppressChange = true;
  // QScrollBar emits valueChanged inside setValue, so the flag has to be up around exactly this
  // call. Without it BarChanged would enter the setter again in the middle of its own work.
  aBar->setValue(aValue);
  FSuppressChange = false;
}

void TVectImageProcessDlg::SetDichotomyValue(uint8_t aValue) {
  FDichotomyvalue = aValue;
  ShowValue(scrlbarDichotomy, edDicho, aValue);
  Render();
}

void TVectImageProcessDlg::SetBlurPixel(uint8_t aValue) {
  // The limited value is what the bar and the edit box get on the next line: 200 is stored as 50
  // and both controls show 50.
  FBlurPixel = std::min(aValue, MaxBlurPixel);
  ShowValue(sclbarBlur, edBlur, FBlurPixel);
  Render();
}

void TVectImageProcessDlg::SetColorNum(uint8_t aValue) {
  FColorNum = aValue;
  // The bar follows too, so bar and box never disagree.
  ShowValue(scrlbarClrNum, edClrNum, aValue);
  Render();
}

TColorMode TVectImageProcessDlg::ColorMode() const {
  // An index outside 0..2 is pulled to the nearest item, so the result is one of the three modes.
  return static_cast<TColorMode>(std::clamp(rdgpColorMode->ItemIndex(), 0, 2));
}

void TVectImageProcessDlg::SetColorMode(TColorMode aMode) {
  {
    // The group's own handler would only write the mode again.
    const QSignalBlocker quiet(rdgpColorMode);
    rdgpColorMode->SetItemIndex(static_cast<int>(aMode));
  }
  // Mono works with the threshold and the other modes with the number of colours or greys, so
  // after this call one of the two boxes shows and the other is hidden.
  gbxDichotomy->setVisible(aMode == cmMono);
  gbxColorNum->setVisible(aMode != cmMono);
  Render();
}

bool TVectImageProcessDlg::Invert() const { return ckbxInvert->isChecked(); }

void TVectImageProcessDlg::SetInvert(bool aInvert) {
  ckbxInvert->setChecked(aInvert);
  Render();
}

// Read from the view itself, so the answer follows zooming and panning as well as SetViewXY.
TPoint TVectImageProcessDlg::ViewXY() const { return Point(FPbMainView.ZCX, FPbMainView.ZCY); }

void TVectImageProcessDlg::SetViewXY(const TPoint& aValue) {
  FViewXY = aValue;
  RastViewControler->ViewAt(FPbMainView, aValue);
  Render();
}

TImageProcessSettings TVectImageProcessDlg::Settings() const {
  TImageProcessSettings s;
  s.Invert = Invert();
  s.BlurPixel = FBlurPixel;
  s.ColorMode = ColorMode();
  s.DichotomyValue = FDichotomyvalue;
  s.ColorNum = FColorNum;
  return s;
}

// ---- Crop -------------------------------------------------------------------------------------

bool TVectImageProcessDlg::Crop_TBitmap(TBitmap* cropBmp, const TRect& cropminmax) const {
  return CropPicture(cropBmp, cropminmax, &FOrgBmp);
}

// ---- Preview --------------------------------------------------------------------------------------

void TVectImageProcessDlg::Render() { FPbMain->Render(); }

void TVectImageProcessDlg::PbMainRender(TBitmap* RenderBmp) {
  if (!HasPixels(FPBitmap)) {
    // Without a picture the preview is plain ground, and the processing is not run on it.
    RastPainter->FillTBitmap(RenderBmp, FPbMain->Color());
    return;
  }
  // The format is set before the fill, so that the ground is written in the same format as the
  // picture painted over it.
  RenderBmp->SetPixelFormat(FPBitmap->PixelFormat());
  // The painter keeps an 8-bit image's indices: the preview needs its colours too.
  if (FPBitmap->PixelFormat() == pf8bit) RenderBmp->SetPalette(FPBitmap->Palette());
  RastPainter->FillTBitmap(RenderBmp, FPbMain->Color());
  RastPainter->PaintTBitmap(nullptr, FPbMainView, RenderBmp, FPBitmap);
  // The preview shows the processing at screen scale, background included.
  ProcessPicture(RenderBmp, Settings());
}

void TVectImageProcessDlg::Home() {
  // Fits the whole picture, 0..width - 1 by 0..height - 1, to the whole preview. Without a picture
  // the view stays as it is and only the repaint happens.
  if (HasPixels(FPBitmap))
    RastViewControler->RefreshView1(FPbMainView, 0, 0, FPBitmap->Width() - 1, FPBitmap->Height() - 1, 0, 0,
                                    FPbMain->width() - 1, FPbMain->height() - 1);
  Render();
}

void TVectImageProcessDlg::ZoomIn() {
  RastViewControler->ViewZoomIn(FPbMainView);
  Render();
}

void TVectImageProcessDlg::ZoomOut() {
  RastViewControler->ViewZoomOut(FPbMainView);
  Render();
}

void TVectImageProcessDlg::RestoreImage() {
  // Takes back the crop alone: the frame setting, the colour mode, the blur and the other choices
  // stay.
  FCropMinMax = Rect(0, 0, FOrgBmp.Width() - 1, FOrgBmp.Height() - 1);
  SetEnableFrame(FEnableFrame);
}

void TVectImageProcessDlg::showEvent(QShowEvent* aEvent) {
  QDialog::showEvent(aEvent);
  // The picture is fitted again whenever the dialog is shown, which replaces a zoom or centre set
  // before.
  Home();
}

void TVectImageProcessDlg::PbMainMouseUp(TMouseButton Button, int32_t X, int32_t Y) {
  const TPoint down = FPbMain->DownXY();
  // A release within 5 pixels of the press on both axes is a click. Pressed at 100, 100, a release
  // at 105, 97 is a click and one at 106, 100 a drag.
  if (std::abs(down.X - X) <= 5 && std::abs(down.Y - Y) <= 5) {
    // While a crop is armed a click does nothing and leaves it armed, so a slip of the mouse
    // neither zooms nor uses up the crop.
    if (FWorkFlag != wfNone) return;
    // The point is converted before SetViewXY and the zoom change the view, because the conversion
    // depends on that view.
    const TPoint at = RastViewControler->CanvasToRealXY(FPbMainView, X, Y);
    switch (Button) {
      case mbLeft:
        SetViewXY(at);
        ZoomIn();
        break;
      case mbRight:
        SetViewXY(at);
        ZoomOut();
        break;
      case mbMiddle: Home(); break;
    }
    return;
  }
  if (Button == mbRight) {
    FPressShift = TShiftState();
    return;
  }
  if (Button != mbLeft) return;
  // Both corners are converted with the same view, before either branch below changes it.
  const TPoint p1 = RastViewControler->CanvasToRealXY(FPbMainView, down.X, down.Y);
  const TPoint p2 = RastViewControler->CanvasToRealXY(FPbMainView, X, Y);
  if (FWorkFlag == wfNone) {
    // With no crop armed, a left drag zooms the view to the dragged rectangle and leaves the
    // bitmap alone.
    RastViewControler->RefreshView1(FPbMainView, p1.X, p1.Y, p2.X, p2.Y, 0, 0, FPbMain->width() - 1,
                                    FPbMain->height() - 1);
    // The centre is the one the view has just been given; the call is what repaints the preview.
    SetViewXY(Point(FPbMainView.ZCX, FPbMainView.ZCY));
  } else {
    // The drag may run in any direction, since the setter orders the corners. The flag is then
    // cleared, so each press of the crop button serves one drag.
    SetCropMinMax(Rect(p1.X, p1.Y, p2.X, p2.Y));
    SetWorkFlag(wfNone);
  }
}

// ---- Buttons and edits ------------------------------------------------------------------------

void TVectImageProcessDlg::OKBtnClick() {
  // Runs before accept, so the bitmap is finished when ShowModal returns to the caller.
  if (FProcessOnOk && HasPixels(FPBitmap)) ProcessPicture(FPBitmap, Settings());
  accept();
}

bool TVectImageProcessDlg::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aEvent->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(aEvent)->key();
    auto* edit = qobject_cast<QLineEdit*>(aWatched);
    if (edit != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      EditEntered(edit);
      // Returning true swallows the key, so neither the edit box nor the dialog handles this Enter
      // as well.
      return true;
    }
  }
  return QDialog::eventFilter(aWatched, aEvent);
}

void TVectImageProcessDlg::EditEntered(QLineEdit* aEdit) {
  QScrollBar* bar = aEdit == edBlur ? sclbarBlur : (aEdit == edDicho ? scrlbarDichotomy : scrlbarClrNum);
  int32_t value = 0;
  if (!TryStrToInt(aEdit->text().toStdString(), value)) {
    // The setting stays; the person sees why, in the chosen language.
    UiServices().ShowMessage(Format(GuiMsg(TGuiMsg::NotAWholeNumber), {aEdit->text().toStdString()}));
    return;
  }
  // Numbers outside the range go to its ends: 300 becomes 255 and -5 becomes 0. If the bar already
  // stood at 255 it sends no signal for the 300, and the call below is what changes the text to
  // 255.
  bar->setValue(std::clamp(value, 0, 255));
  // Then the bar's change handler once more: the bar may have kept its position, or its property may
  // have refused the value (the blur snaps to 50) and moved it.
  BarChanged(bar);
}

void TVectImageProcessDlg::BarChanged(QScrollBar* aBar) {
  // A setter is moving the bar and has already stored the value, so there is nothing to pass on.
  if (FSuppressChange) return;
  const auto value = static_cast<uint8_t>(aBar->value());
  if (aBar == sclbarBlur) {
    SetBlurPixel(value);
  } else if (aBar == scrlbarDichotomy) {
    SetDichotomyValue(value);
  } else {
    SetColorNum(value);
  }
}
