// Tests: tests/gui/ListBoxColorTest.cpp
#include "gui/ListBoxColorCaption.h"

#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

// Joins a caption label, a row of four small buttons and a TListBoxColor in one frame. The
// constructor creates the parts once; LayoutMembers then stacks those switched on from the top
// down and gives the list the height left, again after each resize or change of visibility. A
// button's click reaches ButtonClick with its tag, which acts on the list's current row or on its
// general colours. These hints are indexed by the same tag.
const std::array<const char*, 4> ListBoxColorCaptionHints = {
    "Switch CheckListBox Display mode", "Change CheckListBox Item Color", "Change CheckListBox Font Color",
    "Change CheckListBox Background Color"};

namespace {

constexpr int kCaptionHeight = 18;
constexpr int kButtonSize = 16;
constexpr int kBevelWidth = 1;
constexpr const char* kButtonCaptions[4] = {"M", "C", "F", "B"};

}  // namespace

TListBoxColorCaption::TListBoxColorCaption(QWidget* aOwner) : QFrame(aOwner) {
  // The base constructor has already added this frame to aOwner, so it counts itself: alone in its
  // owner it is named with 1, and with 0 only when there is no owner. Widgets of any class count,
  // not just captions.
  const int siblings =
      aOwner != nullptr ? static_cast<int>(aOwner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size()) : 0;
  setObjectName(QString("ListBoxColorCaption%1").arg(siblings));
  CreateObjects();
  FUnitFileName = "ListBoxColorCaption";
  FAuthor = TListBoxColor::AuthorText;
}

void TListBoxColorCaption::CreateObjects() {
  FStaticText = new QLabel(this);
  FStaticText->setObjectName("FStaticText");
  FStaticText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // A label leaves its background unpainted by default; without this the Window colour set by
  // SetCaptionColor would not show.
  FStaticText->setAutoFillBackground(true);
  FStaticText->setAlignment(Qt::AlignCenter);
  FListBox = new TListBoxColor(this);
  FListBox->setObjectName("FListBox");
  FButtonsPanel = new QFrame(this);
  FButtonsPanel->setObjectName("FButtonsPanel");
  static_cast<QFrame*>(FButtonsPanel)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The tag ties together the button's text, its hint, its place in FButtons and its case in
  // ButtonClick, so the order of all four must agree.
  for (int tag = 0; tag < 4; ++tag) {
    auto* button = new QToolButton(FButtonsPanel);
    button->setObjectName(QString("FButton%1").arg(tag));
    button->setText(kButtonCaptions[tag]);
    button->setToolTip(ListBoxColorCaptionHints[static_cast<std::size_t>(tag)]);
    button->setAutoRaise(true);
    button->setFixedSize(kButtonSize, kButtonSize);
    connect(button, &QToolButton::clicked, this, [this, tag] { ButtonClick(tag); });
    FButtons[static_cast<std::size_t>(tag)] = button;
  }
  connect(FListBox, &QListWidget::itemClicked, this, [this] { emit Click(); });
  InitialDefaults();
  // Comes last because it touches the label, the panel, the buttons and the list, which must all
  // exist by then.
  LayoutMembers();
}

void TListBoxColorCaption::InitialDefaults() { FStaticText->setText("lbxClrCaption1"); }

std::string TListBoxColorCaption::Caption() const { return FStaticText->text().toStdString(); }

void TListBoxColorCaption::SetCaption(const std::string& aValue) {
  FStaticText->setText(QString::fromStdString(aValue));
}

TColor TListBoxColorCaption::CaptionColor() const { return FromQColor(FStaticText->palette().color(QPalette::Window)); }

void TListBoxColorCaption::SetCaptionColor(TColor aValue) {
  QPalette p = FStaticText->palette();
  p.setColor(QPalette::Window, ToQColor(aValue));
  FStaticText->setPalette(p);
}

TColor TListBoxColorCaption::CaptionFontColor() const {
  return FromQColor(FStaticText->palette().color(QPalette::WindowText));
}

void TListBoxColorCaption::SetCaptionFontColor(TColor aValue) {
  QPalette p = FStaticText->palette();
  p.setColor(QPalette::WindowText, ToQColor(aValue));
  FStaticText->setPalette(p);
}

void TListBoxColorCaption::SetControlVisible(TMembersPropertySet aValue) {
  FControlVisible = aValue;
  LayoutMembers();
}

void TListBoxColorCaption::SetColoringMode(TColoringMode aValue) { FListBox->SetColoringMode(aValue); }

void TListBoxColorCaption::Clear() { FListBox->clear(); }

void TListBoxColorCaption::LayoutMembers() {
  FStaticText->setVisible(FControlVisible.Contains(msShowCaption));
  FButtonsPanel->setVisible(FControlVisible.Contains(msShowButtons));
  const QRect area = contentsRect();
  int top = area.top();
  if (FControlVisible.Contains(msShowCaption)) {
    FStaticText->setGeometry(area.left(), top, area.width(), kCaptionHeight);
    top += kCaptionHeight;
  }
  if (FControlVisible.Contains(msShowButtons)) {
    // Buttons run left to right and wrap to a new row when the panel is too narrow.
    const int first = kBevelWidth + 1;
    int left = first, row = first, height = kBevelWidth + kButtonSize + 2;
    for (QToolButton* button : FButtons) {
      // The first test keeps a button that starts a row in place even if the panel is narrower
      // than it, so no row stays empty. Buttons start at 2, 19, 36 and 53; at a width of 60 the
      // fourth would end at 69, so it moves to left 2, row 18, and the height grows from 19 to 35.
      if (left > first && left + kButtonSize > area.width()) {
        left = first;
        row += kButtonSize;
        height += kButtonSize;
      }
      button->move(left, row);
      left += kButtonSize + 1;
    }
    FButtonsPanel->setGeometry(area.left(), top, area.width(), height);
    top += height;
  }
  FListBox->setFont(font());
  // QRect's bottom is the last row inside it, hence the + 1; a frame too low for caption and
  // buttons gives the list height 0, not a negative one.
  FListBox->setGeometry(area.left(), top, area.width(), std::max(0, area.bottom() + 1 - top));
  FListBox->setVisible(true);
}

void TListBoxColorCaption::ButtonClick(int aTag) {
  const int32_t count = FListBox->count();
  // Any button makes the first row current when none is, even those that change only the list's
  // general colours.
  if (FListBox->currentRow() < 0 && count > 0) FListBox->setCurrentRow(0);
  const int32_t selected = FListBox->currentRow();
  const bool valid = count > 0 && selected >= 0 && selected < count;
  switch (aTag) {
    case 0:
      // Steps from normal to font to background and back to normal.
      if (valid) FListBox->SetColoringMode(static_cast<TColoringMode>((FListBox->ColoringMode() + 1) % 3));
      break;
    case 1: {
      if (!valid) break;
      // Normal mode does not show table colours, so the mode is changed first to make the choice
      // visible; it stays changed if the choice is cancelled.
      if (FListBox->ColoringMode() == cmNormal) FListBox->SetColoringMode(cmBackground);
      TColor color = FListBox->ItemColor(selected);
      if (ChooseColorDialog(color, this)) {
        FListBox->SetItemsColor(selected, color);
        // The sender passed is this frame, not the list inside it.
        if (FOnItemColorChange) FOnItemColorChange(this, selected, color);
      }
      break;
    }
    case 2: {
      TColor color = FromQColor(FListBox->palette().color(QPalette::Text));
      if (ChooseColorDialog(color, this)) {
        // The frame's palette passes the colour on to its children, while the list's own is set as
        // well because the delegate reads Text from there.
        QPalette p = palette();
        p.setColor(QPalette::WindowText, ToQColor(color));
        p.setColor(QPalette::Text, ToQColor(color));
        setPalette(p);
        QPalette lp = FListBox->palette();
        lp.setColor(QPalette::Text, ToQColor(color));
        FListBox->setPalette(lp);
      }
      break;
    }
    case 3: {
      TColor color = FListBox->Color();
      // SetColor also drops a fill lying over the list, so the new background is seen at once.
      if (ChooseColorDialog(color, this)) FListBox->SetColor(color);
      break;
    }
    default: break;
  }
}

void TListBoxColorCaption::resizeEvent(QResizeEvent* aEvent) {
  QFrame::resizeEvent(aEvent);
  LayoutMembers();
}

void TListBoxColorCaption::mouseReleaseEvent(QMouseEvent* aEvent) {
  if (aEvent->button() == Qt::LeftButton) update();
  QFrame::mouseReleaseEvent(aEvent);
}
