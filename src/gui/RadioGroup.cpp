// Tests: tests/app/MainFormDisplayTest.cpp tests/gui/VectImageProcessTest.cpp
#include "gui/RadioGroup.h"

#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& aCaption, const QStringList& aItems, int aColumns, QWidget* aParent)
    : QGroupBox(aCaption, aParent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setSpacing(2);
  const int columns = aColumns < 1 ? 1 : aColumns;
  // Rounding up gives a part-filled last column its place: 7 items in 3 columns make (7 + 2) / 3 =
  // 3 rows, and item 5 lands in row 2, column 1.
  const int rows = (static_cast<int>(aItems.size()) + columns - 1) / columns;
  for (int i = 0; i < aItems.size(); ++i) {
    auto* button = new QRadioButton(aItems[i], this);
    // Items run down the first column, then the next.
    grid->addWidget(button, i % rows, i / rows);
    FButtons.push_back(button);
    connect(button, &QRadioButton::clicked, this, [this, i] { SetItemIndex(i); });
  }
}

void TRadioGroup::SetItemIndex(int aIndex) {
  if (aIndex < -1 || aIndex >= Count()) aIndex = -1;
  if (aIndex == FItemIndex) {
    if (aIndex >= 0) FButtons[static_cast<size_t>(aIndex)]->setChecked(true);
    return;
  }
  // Stored before Click goes out, so a handler reads the new index and may set it again without a
  // second signal.
  FItemIndex = aIndex;
  if (aIndex >= 0) {
    FButtons[static_cast<size_t>(aIndex)]->setChecked(true);
  } else {
    for (auto* b : FButtons) {
      // Qt will not uncheck the chosen button of an exclusive group, so exclusivity is lifted
      // while each is cleared.
      b->setAutoExclusive(false);
      b->setChecked(false);
      b->setAutoExclusive(true);
    }
  }
  emit Click();
}
