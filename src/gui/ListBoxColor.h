#pragma once
// TListBoxColor: an owner-drawn list whose items carry colours from a table (module ListBoxColor).
// By the colouring mode an item is drawn in the list's colours, with its text in its table colour, or
// on a background of its table colour; item i takes entry i mod the table's length. The selected item is
// drawn larger and bold, in the contrast colour, with a marker triangle at its right edge.
//
// The table (60 entries) starts from a seeded sequence and is kept in the program's settings file,
// section "TListBoxColor", shared by every instance: read at creation, written at destruction.
//
// Also the colour helpers of the colour lists and the material dialog, and the one way they ask a
// person for a colour (replaceable, so that tests never block on a dialog).
#include <QListWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Graphics.h"

enum TColoringMode : uint8_t { cmNormal, cmFont, cmBackground };
using TColorArray = std::vector<TColor>;
// Sender, item index (-1: no item under the mouse), new colour.
using TNotifyEventColorChange = std::function<void(QObject* Sender, int32_t Index, TColor Color)>;

// aCount colours of at most 255 / (aCount div 3) levels per channel, drawn by a generator of its own
// seeded 1000, so the table is the same at every call and other users of random numbers are not
// disturbed. Entry 0 of 60 is (96, 168, 96), entry 1 (132, 12, 180). Empty for aCount below 3.
void MakeSeededColors(TColorArray& aColors, int32_t aCount);
// Each of red, green and blue inverted, then or-ed with 0x50; the top byte is 0.
TColor ContrastColor(TColor aColor);
// TColor (red in the low byte) and Qt's colour, both ways; system colours (negative) are not resolved.
QColor ToQColor(TColor aColor);
TColor FromQColor(const QColor& aColor);

// Asks for a colour starting at aColor; true with aColor the choice on OK. The Qt colour dialog unless
// a chooser is installed.
using TColorChooser = std::function<bool(TColor& aColor)>;
bool ChooseColorDialog(TColor& aColor, QWidget* aParent);
// Installs aChooser (an empty one restores the dialog) and returns the one installed before.
TColorChooser SetColorChooser(TColorChooser aChooser);

class TListBoxColor : public QListWidget {
  Q_OBJECT

 public:
  static constexpr const char* IniSection = "TListBoxColor";
  static constexpr int32_t ColorCount = 60;
  static constexpr const char* AuthorText = "ReliefViewer colour lists";

  // Seeded table, then the stored table over it.
  explicit TListBoxColor(QWidget* aOwner = nullptr);
  // Stores the table; a settings file that cannot be written is passed over.
  ~TListBoxColor() override;

  TColorArray& ColorArray() { return FColorArray; }
  const std::string& Author() const { return FAuthor; }
  void SetAuthor(const std::string& aValue) { FAuthor = aValue; }
  const std::string& UnitFileName() const { return FUnitFileName; }
  void SetUnitFileName(const std::string& aValue) { FUnitFileName = aValue; }
  bool EnableArrowKey() const { return FEnableArrowKey; }
  void SetEnableArrowKey(bool aValue) { FEnableArrowKey = aValue; }
  TColoringMode ColoringMode() const { return FColoringMode; }
  void SetColoringMode(TColoringMode aValue);
  bool EnableColorChange() const { return FEnableColorChange; }
  void SetEnableColorChange(bool aValue) { FEnableColorChange = aValue; }
  const TNotifyEventColorChange& OnItemColorChange() const { return FOnItemColorChange; }
  void SetOnItemColorChange(TNotifyEventColorChange aValue) { FOnItemColorChange = std::move(aValue); }
  // The list's background colour.
  TColor Color() const;
  void SetColor(TColor aValue);

  // The table entry; 0 outside the table.
  TColor GetItemsColor(int32_t aIndex) const;
  // Stores the entry and repaints; ignored outside the table.
  void SetItemsColor(int32_t aIndex, TColor aColor);
  void ResetItemsColors();
  // The colour item aRow is drawn with (its entry modulo the table's length); 0 with an empty table.
  TColor ItemColor(int32_t aRow) const;
  // Fills aListBox's whole client area with aColor as a solid rectangle outlined in the list's pen (black
  // until the list draws a selection marker, whose outline leaves the pen in the list's colour). Drawn
  // over the items, it stays until that list repaints itself for a change of its own: its items, the
  // selection, its colours or colouring mode, a left button release. Nothing for a null list.
  void FillCheckListBox(TListBoxColor* aListBox, TColor aColor);
  // The pen the list's drawing uses for outlines.
  TColor CanvasPen() const { return FCanvasPen; }
  void SetCanvasPen(TColor aValue) { FCanvasPen = aValue; }

  void LoadIniSettings();
  void SaveIniSettings();

 protected:
  void keyPressEvent(QKeyEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;
  void paintEvent(QPaintEvent* aEvent) override;

 private:
  // Repaints the items, dropping a fill drawn over them.
  void Invalidate();

  TColorArray FColorArray;
  std::string FAuthor;
  std::string FUnitFileName;
  bool FEnableArrowKey = false;
  TColoringMode FColoringMode = cmNormal;
  bool FEnableColorChange = false;
  TNotifyEventColorChange FOnItemColorChange;
  TColor FCanvasPen = clBlack;
  std::optional<TColor> FFill;
};
