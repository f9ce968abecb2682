/*
 * Draws a list whose rows take their colours from a table, and lets a person change those colours.
 * The constructor seeds the table and reads the stored entries over it; the delegate then asks the
 * list for mode, row colour and current row at each paint. Changes to the items, the current row
 * or the colours end in Invalidate, which drops a fill laid over the list and repaints. The free
 * helpers at the top convert, invert and ask for colours, and the list's own drawing and mouse
 * code rely on them.
 */
#include "gui/ListBoxColor.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyledItemDelegate>
#include <exception>

#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "utility/WinFileManage.h"

// ============================================================================ colour helpers

void MakeSeededColors(TColorArray& aColors, int32_t aCount) {
  aColors.clear();
  if (aCount < 3) return;
  // The remainder goes to red first, then green: 62 gives 21, 21 and 20 levels. Red thus has the
  // largest count, so a step taken from it keeps the other channels within 255 as well.
  int32_t levels[3] = {aCount / 3, aCount / 3, aCount / 3};
  for (int32_t i = 0; i < aCount % 3; ++i) ++levels[i];
  const int32_t step = 255 / levels[0];
  // The platform's generator, but a private one: reseeding the process's would restart everyone's.
  uint32_t seed = 1000;
  auto random = [&seed](int32_t aRange) {
    // The product wraps at 32 bits by design of the generator. The result is the high half of seed
    // times range, so it lies in 0..aRange - 1: the first seed after 1000 is 1631826825, which for
    // a range of 20 gives 7.
    seed = seed * 134775813u + 1u;
    return static_cast<int32_t>((static_cast<uint64_t>(seed) * static_cast<uint64_t>(aRange)) >> 32);
  };
  aColors.reserve(static_cast<std::size_t>(aCount));
  for (int32_t i = 0; i < aCount; ++i) {
    // Red, green and blue must be drawn in this order, one draw each, or the whole sequence
    // changes. Adding 1 keeps zero out: with 60 colours the step is 12, so a draw of 7 gives 96
    // and channels run from 12 to 240.
    const int32_t red = (random(levels[0]) + 1) * step;
    const int32_t green = (random(levels[1]) + 1) * step;
    const int32_t blue = (random(levels[2]) + 1) * step;
    aColors.push_back(red + green * 256 + blue * 65536);
  }
}

TColor ContrastColor(TColor aColor) {
  const uint32_t rgb = static_cast<uint32_t>(aColor) & 0xFFFFFFu;
  // The 0x50 bits keep each channel at 80 or more: white gives 0x505050, black gives 0xFFFFFF.
  return static_cast<TColor>(((~rgb) & 0xFFFFFFu) | 0x505050u);
}

QColor ToQColor(TColor aColor) {
  const uint32_t c = static_cast<uint32_t>(aColor);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF));
}

// Alpha is dropped and the top byte stays 0, so the result is never negative.
TColor FromQColor(const QColor& aColor) { return aColor.red() | aColor.green() << 8 | aColor.blue() << 16; }

namespace {

// The one slot for the whole program; being local to the function, it is made at first use,
// whatever the order of static initialisation.
TColorChooser& ColorChooser() {
  static TColorChooser chooser;
  return chooser;
}

}  // namespace

bool ChooseColorDialog(TColor& aColor, QWidget* aParent) {
  // An installed chooser replaces the dialog entirely: its answer is returned as it is and aParent
  // plays no part.
  if (ColorChooser()) return ColorChooser()(aColor);
  const QColor chosen = QColorDialog::getColor(ToQColor(aColor), aParent);
  // An invalid colour means the dialog was cancelled; aColor then keeps the caller's value.
  if (!chosen.isValid()) return false;
  aColor = FromQColor(chosen);
  return true;
}

TColorChooser SetColorChooser(TColorChooser aChooser) {
  TColorChooser previous = std::move(ColorChooser());
  ColorChooser() = std::move(aChooser);
  return previous;
}

// ============================================================================ item drawing

namespace {

QFont SelectedFont(QFont aFont) {
  // Qt reports a point size of -1 for a font set in pixels, so such a font has to grow by its
  // pixel size instead.
  if (aFont.pointSizeF() > 0)
    aFont.setPointSizeF(aFont.pointSizeF() + 2);
  else
    aFont.setPixelSize(aFont.pixelSize() + 3);
  aFont.setBold(true);
  return aFont;
}

// Paints the rows of one TListBoxColor, which is also its parent and so deletes it. It holds no
// state of its own beyond that pointer.
class TColorItemDelegate : public QStyledItemDelegate {
 public:
  explicit TColorItemDelegate(TListBoxColor* aList) : QStyledItemDelegate(aList), FList(aList) {}

  void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    const int32_t row = aIndex.row();
    // The current row decides, not the selection flag in aOption, which is why the list repaints
    // on currentRowChanged.
    const bool selected = FList->currentRow() == row;
    QColor brush = FList->palette().color(QPalette::Base);
    QColor fontColor = FList->palette().color(QPalette::Text);
    QFont font = aOption.font;
    if (selected)
      font = SelectedFont(font);
    else
      font.setBold(false);
    const QColor c = ToQColor(FList->ItemColor(row));
    // In each mode the selected row's text is the contrast of whatever lies behind it. Under
    // cmFont the row's colour moves from the text to the background: entry 0, (96, 168, 96),
    // becomes the background and the text turns (223, 87, 223).
    switch (FList->ColoringMode()) {
      case cmFont:
        fontColor = c;
        if (selected) {
          brush = c;
          fontColor = ToQColor(ContrastColor(FromQColor(c)));
        }
        break;
      case cmBackground:
        brush = c;
        if (selected) fontColor = ToQColor(ContrastColor(FromQColor(brush)));
        break;
      case cmNormal:
        if (selected) fontColor = ToQColor(ContrastColor(FromQColor(brush)));
        break;
    }
    const QRect r = aOption.rect;
    aPainter->save();
    aPainter->fillRect(r, brush);
    aPainter->setFont(font);
    aPainter->setPen(fontColor);
    aPainter->drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, aIndex.data().toString());
    if (selected) {
      // The triangle points left, its tip 10 pixels in from the right edge at half the row's
      // height.
      const QPolygon marker({QPoint(r.right() - 1, r.top() + 1), QPoint(r.right() - 10, (r.top() + r.bottom()) / 2),
                             QPoint(r.right() - 1, r.bottom() - 1)});
      // The outline leaves the list's pen in the list's colour, as a later fill of the list finds it.
      FList->SetCanvasPen(FromQColor(FList->palette().color(QPalette::Base)));
      aPainter->setPen(ToQColor(FList->CanvasPen()));
      aPainter->setBrush(ToQColor(ContrastColor(FromQColor(brush))));
      aPainter->drawPolygon(marker);
    }
    aPainter->restore();
  }

  // Every row is as high as the selected one, so a change of selection needs no new layout.
  QSize sizeHint(const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    // Measured in the selected font for the unselected rows too; the 12 and 2 added are room
    // around the text.
    const QFontMetrics metrics(SelectedFont(aOption.font));
    return QSize(metrics.horizontalAdvance(aIndex.data().toString()) + 12, metrics.height() + 2);
  }

 private:
  TListBoxColor* FList;
};

}  // namespace

// ============================================================================ TListBoxColor

TListBoxColor::TListBoxColor(QWidget* aOwner) : QListWidget(aOwner) {
  // The view does not take ownership of a delegate, so the list is passed as its parent to have it
  // deleted.
  setItemDelegate(new TColorItemDelegate(this));
  FUnitFileName = "ListBoxColor";
  // Seeding must come before LoadIniSettings, which reads as many entries as the table has and
  // falls back on their present values.
  MakeSeededColors(FColorArray, ColorCount);
  FAuthor = AuthorText;
  LoadIniSettings();
  // A fill drawn over the list lasts until the list changes.
  connect(model(), &QAbstractItemModel::rowsInserted, this, &TListBoxColor::Invalidate);
  connect(model(), &QAbstractItemModel::rowsRemoved, this, &TListBoxColor::Invalidate);
  connect(model(), &QAbstractItemModel::modelReset, this, &TListBoxColor::Invalidate);
  connect(model(), &QAbstractItemModel::dataChanged, this, &TListBoxColor::Invalidate);
  connect(model(), &QAbstractItemModel::layoutChanged, this, &TListBoxColor::Invalidate);
  connect(this, &QListWidget::currentRowChanged, this, &TListBoxColor::Invalidate);
}

TListBoxColor::~TListBoxColor() {
  // The list widget empties its model after this part is gone.
  disconnect(model(), nullptr, this, nullptr);
  disconnect(this, &QListWidget::currentRowChanged, this, &TListBoxColor::Invalidate);
  // Has to run before the table is cleared, since both the count and the entries are written from
  // it.
  SaveIniSettings();
  FColorArray.clear();
}

void TListBoxColor::LoadIniSettings() {
  const std::unique_ptr<TIniFile> ini = ReadProgramSettings();
  if (!ini) return;
  // The table's length decides which keys are read, Clr0 to Clr59 for 60 entries; a key that is
  // not there leaves the seeded colour.
  for (std::size_t i = 0; i < FColorArray.size(); ++i)
    FColorArray[i] = ini->ReadInteger(IniSection, Format("Clr%d", {static_cast<int>(i)}), FColorArray[i]);
}

void TListBoxColor::SaveIniSettings() {
  // The destructor calls this, so a failed write must not let its exception out.
  try {
    TIniFile ini(ProgramSettingsFileName());
    ini.WriteInteger(IniSection, "ClrNum", static_cast<int32_t>(FColorArray.size()));
    for (std::size_t i = 0; i < FColorArray.size(); ++i)
      ini.WriteInteger(IniSection, Format("Clr%d", {static_cast<int>(i)}), FColorArray[i]);
    ini.UpdateFile();
  } catch (const std::exception&) {
    // A read-only program folder keeps the table of this run only.
  }
}

void TListBoxColor::SetColoringMode(TColoringMode aValue) {
  FColoringMode = aValue;
  Invalidate();
}

TColor TListBoxColor::Color() const { return FromQColor(palette().color(QPalette::Base)); }

void TListBoxColor::SetColor(TColor aValue) {
  QPalette p = palette();
  // Base is the role the delegate reads for the background, so the change shows on each row not
  // painted on its own colour.
  p.setColor(QPalette::Base, ToQColor(aValue));
  setPalette(p);
  Invalidate();
}

TColor TListBoxColor::GetItemsColor(int32_t aIndex) const {
  if (aIndex < 0 || aIndex >= static_cast<int32_t>(FColorArray.size())) return 0;
  return FColorArray[static_cast<std::size_t>(aIndex)];
}

void TListBoxColor::SetItemsColor(int32_t aIndex, TColor aColor) {
  if (aIndex < 0 || aIndex >= static_cast<int32_t>(FColorArray.size())) return;
  FColorArray[static_cast<std::size_t>(aIndex)] = aColor;
  Invalidate();
}

void TListBoxColor::ResetItemsColors() {
  MakeSeededColors(FColorArray, ColorCount);
  Invalidate();
}

TColor TListBoxColor::ItemColor(int32_t aRow) const {
  if (FColorArray.empty() || aRow < 0) return 0;
  // With 60 entries, row 60 takes the colour of row 0 and row 61 that of row 1.
  return FColorArray[static_cast<std::size_t>(aRow) % FColorArray.size()];
}

void TListBoxColor::keyPressEvent(QKeyEvent* aEvent) {
  // The test is on the code, as the list's messages carry it: the arrow keys and the characters
  // % & ' ( (codes 37 to 40) alike.
  const int key = aEvent->key();
  // Qt numbers Left, Up, Right and Down consecutively, so one range covers the four.
  const bool arrow = (key >= Qt::Key_Left && key <= Qt::Key_Down) || (key >= 37 && key <= 40);
  if (arrow && !FEnableArrowKey) {
    // Accepting the event without passing it on keeps the current row where it is and stops the
    // key from reaching the parent widget.
    aEvent->accept();
    return;
  }
  QListWidget::keyPressEvent(aEvent);
}

void TListBoxColor::mousePressEvent(QMouseEvent* aEvent) {
  // Without all four conditions the press is an ordinary one; in cmNormal the table colours are
  // not drawn, so there is nothing to change.
  if (aEvent->button() == Qt::RightButton && FEnableColorChange && count() > 0 && FColoringMode != cmNormal) {
    const QModelIndex under = indexAt(aEvent->position().toPoint());
    const int32_t index = under.isValid() ? under.row() : -1;
    TColor color = index >= 0 ? ItemColor(index) : clWhite;
    if (ChooseColorDialog(color, this)) {
      // Below the last item index is -1: the table ignores it, yet the handler is still told the
      // chosen colour with index -1. A cancelled choice falls through to the list's usual
      // handling.
      SetItemsColor(index, color);
      viewport()->update();
      if (FOnItemColorChange) FOnItemColorChange(this, index, color);
      aEvent->accept();
      return;
    }
  }
  QListWidget::mousePressEvent(aEvent);
}

void TListBoxColor::mouseReleaseEvent(QMouseEvent* aEvent) {
  if (aEvent->button() == Qt::LeftButton) Invalidate();
  QListWidget::mouseReleaseEvent(aEvent);
}

void TListBoxColor::FillCheckListBox(TListBoxColor* aListBox, TColor aColor) {
  if (aListBox == nullptr) return;
  // Sets the other list's fill, not this one's, and must not go through Invalidate, which would
  // drop it again.
  aListBox->FFill = aColor;
  aListBox->viewport()->update();
}

void TListBoxColor::Invalidate() {
  FFill.reset();
  viewport()->update();
}

void TListBoxColor::paintEvent(QPaintEvent* aEvent) {
  // The items are painted first, so that the fill covers them.
  QListWidget::paintEvent(aEvent);
  if (!FFill) return;
  QPainter p(viewport());
  p.setPen(ToQColor(FCanvasPen));
  p.setBrush(ToQColor(*FFill));
  // A one-pixel outline on the client area's outermost pixels, the fill inside.
  p.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
}
