// The code-built list form: its size for the item count, the preselection, what OK and Cancel report,
// and the show-only form.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include <ostream>
#include <string>

#include "gui/GuiFixture.h"
#include "platform/StringList.h"
#include "utility/MscUtility.h"

namespace {

// Runs the modal list dialog through the functions that open it, and checks its layout, its
// preselection and what it hands back. The opening call blocks until the dialog closes, so each
// test first registers a callback with WhenModalShown that inspects the dialog and ends by
// clicking a button. Whatever the callback sees is copied into locals, and the checks run on these
// after the call has returned.
TStringList Items(int32_t aCount) {
  TStringList list;
  for (int32_t i = 0; i < aCount; ++i) list.Add("Item " + std::to_string(i));
  return list;
}

class ListForm : public TGuiTest {};

struct TSizeCase {
  const char* Name;
  int32_t Count;
  int ClientHeight;
};
// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// bytes.
void PrintTo(const TSizeCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class ListFormSize : public TGuiTest, public testing::WithParamInterface<TSizeCase> {};

TEST_P(ListFormSize, ClientHeightFollowsTheItemCount) {
  const TStringList list = Items(GetParam().Count);
  QRect form, listRect, ok, cancel;
  WhenModalShown([&](QWidget* dialog) {
    form = dialog->geometry();
    listRect = Child<QListWidget>(dialog, "List")->geometry();
    ok = Child<QPushButton>(dialog, "OK")->geometry();
    cancel = Child<QPushButton>(dialog, "Cancel")->geometry();
    // The click closes the dialog, so it comes after the last reading of a control.
    Child<QPushButton>(dialog, "Cancel")->click();
  });
  int32_t index = 0;
  TDynBooleans selected;
  EXPECT_FALSE(ShowListSelectDialog("Choose", &list, index, selected, false, true));
  const int h = GetParam().ClientHeight;
  EXPECT_EQ(form.size(), QSize(314, h));
  // With ten items h is 277: the list is 207 high and ends at 217, and the buttons start at 237
  // and end at 262, which leaves 15 below them.
  EXPECT_EQ(listRect, QRect(10, 10, 294, h - 70));
  EXPECT_EQ(ok, QRect(50, h - 40, 75, 25));
  EXPECT_EQ(cancel, QRect(189, h - 40, 75, 25));
}

// One and three items share the height 177, so short lists stop at a minimum and do not shrink
// with the count.
INSTANTIATE_TEST_SUITE_P(Counts, ListFormSize,
                         testing::Values(TSizeCase{"OneItem", 1, 177}, TSizeCase{"ThreeItems", 3, 177},
                                         TSizeCase{"TenItems", 10, 277}, TSizeCase{"FortyItems", 40, 577}),
                         [](const testing::TestParamInfo<TSizeCase>& i) { return i.param.Name; });

TEST_F(ListForm, ResizingKeepsTheControlsAnchored) {
  const TStringList list = Items(3);
  QRect listRect, ok, cancel;
  WhenModalShown([&](QWidget* dialog) {
    // The geometry is read in the same callback right after the resize, so the controls must have
    // moved by then, without waiting for a later event.
    dialog->resize(dialog->width() + 100, dialog->height() + 50);
    listRect = Child<QListWidget>(dialog, "List")->geometry();
    ok = Child<QPushButton>(dialog, "OK")->geometry();
    cancel = Child<QPushButton>(dialog, "Cancel")->geometry();
    Child<QPushButton>(dialog, "Cancel")->click();
  });
  int32_t index = 0;
  TDynBooleans selected;
  ShowListSelectDialog("Choose", &list, index, selected, false, true);
  // From 314 by 177 the form grows by 100 and 50. The list takes up both, from 294 by 107 to 394
  // by 157; OK only moves down, from 137 to 187, and Cancel also moves right, from 189 to 289.
  EXPECT_EQ(listRect, QRect(10, 10, 394, 157));
  EXPECT_EQ(ok, QRect(50, 187, 75, 25));
  EXPECT_EQ(cancel, QRect(289, 187, 75, 25));
}

TEST_F(ListForm, OkReportsEverySelectedItemAndTheCurrentOne) {
  const TStringList list = Items(5);
  int preselectedRow = -1;
  WhenModalShown([&](QWidget* dialog) {
    QListWidget* box = Child<QListWidget>(dialog, "List");
    preselectedRow = box->currentRow();
    box->item(3)->setSelected(true);
    // NoUpdate moves the current row without touching the selection, so rows 1 and 3 both stay
    // selected.
    box->setCurrentRow(3, QItemSelectionModel::NoUpdate);
    Child<QPushButton>(dialog, "OK")->click();
  });
  int32_t index = 1;
  TDynBooleans selected;
  ASSERT_TRUE(ShowListSelectDialog("Choose", &list, index, selected, true, true));
  EXPECT_EQ(preselectedRow, 1);
  // One flag for each item: row 1 comes from the preselection and row 3 from the callback. The
  // index reports the current row, not the first selected one.
  EXPECT_EQ(selected, (TDynBooleans{0, 1, 0, 1, 0}));
  EXPECT_EQ(index, 3);
}

TEST_F(ListForm, PreselectionOutsideTheListStartsAtTheFirstItem) {
  const TStringList list = Items(5);
  int currentRow = -1;
  WhenModalShown([&](QWidget* dialog) {
    currentRow = Child<QListWidget>(dialog, "List")->currentRow();
    Child<QPushButton>(dialog, "OK")->click();
  });
  TDynBooleans selected;
  // Index 7 is past the five items, so the dialog falls back to row 0 and does not fail.
  EXPECT_EQ(SelectItemIndexFromList("Choose", &list, 7, selected, false, true), 0);
  EXPECT_EQ(currentRow, 0);
}

TEST_F(ListForm, CancelLeavesTheIndexAndNoFlags) {
  const TStringList list = Items(4);
  WhenModalShown([](QWidget* dialog) {
    // Another row is made current before Cancel, so an index written back by mistake would show as
    // 2.
    Child<QListWidget>(dialog, "List")->setCurrentRow(2);
    Child<QPushButton>(dialog, "Cancel")->click();
  });
  int32_t index = 1;
  TDynBooleans selected;
  EXPECT_FALSE(ShowListSelectDialog("Choose", &list, index, selected, false, true));
  EXPECT_EQ(index, 1);
  // The flags are still sized to the item count after Cancel, all zero, so a caller may index them
  // by row.
  EXPECT_EQ(selected, (TDynBooleans{0, 0, 0, 0}));
}

TEST_F(ListForm, ShowOnlyListIsDisabledWithNoCurrentItem) {
  const TStringList list = Items(3);
  // These start at values other than the expected ones, so a callback that never ran fails the
  // checks.
  bool enabled = true;
  int pointSize = 0;
  int currentRow = 0;
  WhenModalShown([&](QWidget* dialog) {
    QListWidget* box = Child<QListWidget>(dialog, "List");
    enabled = box->isEnabled();
    pointSize = box->font().pointSize();
    currentRow = box->currentRow();
    Child<QPushButton>(dialog, "OK")->click();
  });
  int32_t index = 2;
  TDynBooleans selected;
  EXPECT_TRUE(ShowListSelectDialog("Read only", &list, index, selected, false, false));
  EXPECT_FALSE(enabled);
  EXPECT_EQ(pointSize, 12);
  EXPECT_EQ(currentRow, -1);
  // OK still returns true on a show-only form, but with no current row the index passed in as 2 is
  // overwritten with -1. Callers must not use it as a row unchecked.
  EXPECT_EQ(index, -1);
}

TEST_F(ListForm, SelectStringFromListGivesTheChosenItem) {
  const TStringList list = Items(4);
  WhenModalShown([](QWidget* dialog) {
    Child<QListWidget>(dialog, "List")->setCurrentRow(2);
    Child<QPushButton>(dialog, "OK")->click();
  });
  std::string chosen = "old";
  int32_t index = 0;
  EXPECT_TRUE(SelectStringFromList("Choose", &list, chosen, index));
  EXPECT_EQ(chosen, "Item 2");
  EXPECT_EQ(index, 2);
}

}  // namespace
