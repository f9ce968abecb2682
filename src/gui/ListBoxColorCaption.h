#pragma once
// TListBoxColorCaption: a panel that stacks a caption bar, a row of four small buttons and a colour list
// (module ListBoxColorCaption). The buttons switch the colouring mode ("M"), recolour the selected item
// ("C"), and set the font ("F") and background ("B") colours of the list.
#include <QFrame>
#include <QStringList>
#include <array>
#include <cstdint>
#include <string>

#include "gui/ListBoxColor.h"
#include "platform/EnumSet.h"

class QLabel;
class QToolButton;
class QWidget;

enum TMembersProperty : uint8_t { msShowCaption, msShowButtons };
using TMembersPropertySet = TEnumSet<TMembersProperty>;

// The buttons' hints, by tag.
extern const std::array<const char*, 4> ListBoxColorCaptionHints;

class TListBoxColorCaption : public QFrame {
  Q_OBJECT

 public:
  explicit TListBoxColorCaption(QWidget* aOwner = nullptr);
  ~TListBoxColorCaption() override = default;

  const std::string& Author() const { return FAuthor; }
  void SetAuthor(const std::string&) {}
  const std::string& UnitFileName() const { return FUnitFileName; }
  void SetUnitFileName(const std::string&) {}
  std::string Caption() const;
  void SetCaption(const std::string& aValue);
  TColor CaptionColor() const;
  void SetCaptionColor(TColor aValue);
  TColor CaptionFontColor() const;
  void SetCaptionFontColor(TColor aValue);
  // The list's background.
  TColor Color() const { return FListBox->Color(); }
  void SetColor(TColor aValue) { FListBox->SetColor(aValue); }
  QListWidget* Items() const { return FListBox; }
  int32_t ItemIndex() const { return FListBox->currentRow(); }
  // Selects a row (-1: none).
  void SetItemIndex(int32_t aValue) { FListBox->setCurrentRow(aValue); }
  TMembersPropertySet ControlVisible() const { return FControlVisible; }
  void SetControlVisible(TMembersPropertySet aValue);
  TColoringMode ColoringMode() const { return FListBox->ColoringMode(); }
  void SetColoringMode(TColoringMode aValue);
  TListBoxColor* ListBox() const { return FListBox; }
  QLabel* StaticText() const { return FStaticText; }
  QToolButton* Button(int aTag) const { return FButtons.at(static_cast<std::size_t>(aTag)); }
  const TNotifyEventColorChange& OnItemColorChange() const { return FOnItemColorChange; }
  void SetOnItemColorChange(TNotifyEventColorChange aValue) { FOnItemColorChange = std::move(aValue); }

  void Clear();
  // The row of four buttons, by tag: 0 "M", 1 "C", 2 "F", 3 "B".
  void ButtonClick(int aTag);

 signals:
  // A click on the list (forwarded).
  void Click();

 protected:
  void resizeEvent(QResizeEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;

 private:
  void CreateObjects();
  void InitialDefaults();
  void LayoutMembers();

  std::string FAuthor;
  std::string FUnitFileName;
  TMembersPropertySet FControlVisible{msShowCaption, msShowButtons};
  QLabel* FStaticText = nullptr;
  TListBoxColor* FListBox = nullptr;
  QWidget* FButtonsPanel = nullptr;
  std::array<QToolButton*, 4> FButtons{};
  TNotifyEventColorChange FOnItemColorChange;
};
