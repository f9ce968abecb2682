#pragma once
// TVectImageProcessDlg, "Image Process": prepares a raster image before it becomes a relief. The person
// crops it with the mouse, inverts and blurs it, and reduces it to black and white (Mono, at a
// threshold), to grey levels (Gray) or to a colour count (Color), watching a preview that zooms and pans.
//
// The dialog edits the caller's bitmap in place and keeps an unedited copy. Cropping, the frame and
// "Restore Image" act on the caller's bitmap at once (at creation too); the processing reaches it only
// on OK (unless ProcessOnOk is off). The processing, the crop and the frame are the library's
// (rasterfx/RastImportProcess.h), so a caller can compute what OK gives without a window. Its captions
// and hints take the chosen language as it is made (gui/GuiForms.h).
//
// Use (the raster import, which makes the relief's picture itself from the choices):
//   TVectImageProcessDlg dlg(parent, copyOfPicture, threshold, /*aEnableFrame=*/true);
//   dlg.SetColorNum(16); dlg.SetColorMode(cmMono); dlg.SetProcessOnOk(false);
//   const bool ok = dlg.ShowModal() == mrOk;
//   ... dlg.CropMinMax(), dlg.EnableFrame(), dlg.Settings() ...
#include <QDialog>

#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/ShiftState.h"
#include "platform/Types.h"
#include "raster/RastTypeDefine.h"
#include "raster/RastViewControl.h"
#include "rasterfx/RastImportProcess.h"
#include "utility/MscUtility.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QToolButton;
class TRadioGroup;
class TRenderBox;

// What a left-button drag on the preview does.
enum TWorkFlag : uint8_t { wfNone, wfCrop };

class TVectImageProcessDlg : public QDialog {
  Q_OBJECT

 public:
  // aBmp is the caller's and must outlive the dialog (it is edited, never owned). The frame is drawn
  // into it at once when aEnableFrame is true.
  TVectImageProcessDlg(QWidget* AOwner, TBitmap* aBmp, uint8_t aDichotomyVal, bool aEnableFrame);
  ~TVectImageProcessDlg() override;

  // Runs the dialog modally: mrOk after OK (the caller's bitmap then holds the processed image, unless
  // ProcessOnOk is off), mrCancel after Cancel, Escape or closing the window.
  TModalResult ShowModal();

  // ---- Properties; every setter updates its controls and the preview ----
  TBitmap* Bitmap() const { return FPBitmap; }
  // Takes aBmp (not copied, not owned), copies it as the unedited image, selects all of it and
  // applies the frame setting. nullptr empties the dialog.
  void SetBitmap(TBitmap* aBmp);
  uint8_t DichotomyValue() const { return FDichotomyvalue; }
  void SetDichotomyValue(uint8_t aValue);
  uint8_t BlurPixel() const { return FBlurPixel; }
  // Values above 50 are stored as 50.
  void SetBlurPixel(uint8_t aValue);
  uint8_t ColorNum() const { return FColorNum; }
  void SetColorNum(uint8_t aValue);
  // Whether OK processes the caller's bitmap (true from creation). Off, OK only closes with the choices,
  // for a caller that processes the picture itself.
  bool ProcessOnOk() const { return FProcessOnOk; }
  void SetProcessOnOk(bool aValue) { FProcessOnOk = aValue; }
  // The selected item of the Mono / Gray / Color group.
  TColorMode ColorMode() const;
  void SetColorMode(TColorMode aMode);
  // The "Inv." box.
  bool Invert() const;
  void SetInvert(bool aInvert);
  bool EnableFrame() const { return FEnableFrame; }
  // Re-crops the caller's bitmap from the unedited copy and, when true, draws the frame into it.
  void SetEnableFrame(bool aValue);
  TWorkFlag WorkFlag() const { return FWorkFlag; }
  void SetWorkFlag(TWorkFlag aValue) { FWorkFlag = aValue; }
  // The centre of the preview's visible window, in image pixels.
  TPoint ViewXY() const;
  void SetViewXY(const TPoint& aValue);
  // In pixels of the unedited copy, inclusive, Top the upper row.
  TRect CropMinMax() const { return FCropMinMax; }
  // Orders the rectangle, clamps it into the unedited copy and re-crops (see SetEnableFrame).
  void SetCropMinMax(const TRect& aValue);
  // The current choices as the processing takes them.
  TImageProcessSettings Settings() const;
  const TRastView& PbMainView() const { return FPbMainView; }
  TRenderBox* PbMain() const { return FPbMain; }

  // cropBmp := the unedited copy cropped by cropminmax (CropPicture); false when either bitmap is missing.
  bool Crop_TBitmap(TBitmap* cropBmp, const TRect& cropminmax) const;

  // Buttons and menu, as the person uses them.
  void Home();
  void ZoomIn();
  void ZoomOut();
  void RestoreImage();

 protected:
  void showEvent(QShowEvent* aEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

 private:
  void CreateControls();
  void ConnectControls();
  void Render();
  void PbMainRender(TBitmap* RenderBmp);
  void PbMainMouseUp(TMouseButton Button, int32_t X, int32_t Y);
  void OKBtnClick();
  // Enter in one of the three edits: the number goes through its scroll bar.
  void EditEntered(QLineEdit* aEdit);
  // A scroll bar moved: its property takes the position (unless a setter is moving it).
  void BarChanged(QScrollBar* aBar);
  // Moves a scroll bar and shows its value without the bar calling back.
  void ShowValue(QScrollBar* aBar, QLineEdit* aEdit, int aValue);

  // Controls (object names as their fields).
  TRenderBox* FPbMain = nullptr;
  QToolButton* sbHome = nullptr;
  QToolButton* sbZoomIn = nullptr;
  QToolButton* sbZoomOut = nullptr;
  QToolButton* sbCrop = nullptr;
  QToolButton* sbCrop1 = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  TRadioGroup* rdgpColorMode = nullptr;
  QGroupBox* gbxBlur = nullptr;
  QScrollBar* sclbarBlur = nullptr;
  QLineEdit* edBlur = nullptr;
  QGroupBox* gbxDichotomy = nullptr;
  QScrollBar* scrlbarDichotomy = nullptr;
  QLineEdit* edDicho = nullptr;
  QGroupBox* gbxColorNum = nullptr;
  QScrollBar* scrlbarClrNum = nullptr;
  QLineEdit* edClrNum = nullptr;
  QCheckBox* ckbxInvert = nullptr;
  QCheckBox* ckbxFrame = nullptr;
  QMenu* pmEdit = nullptr;
  QAction* FreeMode1 = nullptr;
  QAction* RestoreImage1 = nullptr;
  QAction* Crop1 = nullptr;

  TBitmap* FPBitmap = nullptr;
  TBitmap FOrgBmp;
  TRastView FPbMainView;
  uint8_t FDichotomyvalue = 150;
  uint8_t FBlurPixel = 0;
  uint8_t FColorNum = 16;
  bool FEnableFrame = true;
  bool FProcessOnOk = true;
  TRect FCropMinMax{0, 0, -1, -1};
  TWorkFlag FWorkFlag = wfNone;
  TPoint FViewXY{0, 0};
  // Set while a setter moves a scroll bar, so that the bar does not write its property back.
  bool FSuppressChange = false;
  TShiftState FPressShift;
};
