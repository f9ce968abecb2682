#pragma once
// A titled group of radio buttons in columns, chosen by index. Choosing another item, by a click or by
// SetItemIndex, emits Click once; choosing the item already chosen does nothing, so handlers that set
// the index from code run exactly when the choice changes.
#include <QGroupBox>
#include <QStringList>
#include <vector>

class QRadioButton;

class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  TRadioGroup(const QString& aCaption, const QStringList& aItems, int aColumns, QWidget* aParent = nullptr);

  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int aIndex);
  int Count() const { return static_cast<int>(FButtons.size()); }
  QRadioButton* Button(int aIndex) const { return FButtons.at(static_cast<size_t>(aIndex)); }

 signals:
  void Click();

 private:
  std::vector<QRadioButton*> FButtons;
  int FItemIndex = -1;
};
