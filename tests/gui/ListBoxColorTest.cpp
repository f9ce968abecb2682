// The colour list and its captioned panel: the seeded table, the contrast colour, item colours and
// drawing, keys, right-click recolouring, the caption buttons, the shared settings section and the
// fill drawn over a list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "common/TestEnv.h"
#include "gui/GuiFixture.h"
#include "gui/ListBoxColor.h"
#include "gui/ListBoxColorCaption.h"
#include "platform/ProcessInfo.h"
#include "utility/MscUtility.h"

namespace {

// Tests a colour list and the captioned panel around it by sending mouse and key events, clicking
// buttons, and reading back colour tables and rendered pixels. The fixture gives each test its own
// executable name in a temporary folder, so a list starts from the seeded colours and not from a
// table stored by another test. Tests that recolour something install a chooser callback first,
// because the click runs it at once in place of a dialog. The pixel tests grab the whole widget
// and map viewport points into that picture.
class ListBoxColorTest : public TGuiTest {
 protected:
  void SetUp() override {
    TGuiTest::SetUp();
    // The table is kept in the program's settings file: each test has a program folder of its own.
    FPreviousExe = ExecutableFileName();
    SetExecutableFileName(MakeTempDir("lbc") + "/ReliefViewer");
  }
  void TearDown() override {
    // The installed chooser may hold this fixture or a test's locals by reference, so it is
    // dropped before they can be called after their lifetime.
    SetColorChooser({});
    SetExecutableFileName(FPreviousExe);
    TGuiTest::TearDown();
  }
  // A chooser that answers aColor and counts its calls.
  void ChooseAlways(TColor aColor) {
    SetColorChooser([this, aColor](TColor& c) {
      ++FChooserCalls;
      c = aColor;
      return true;
    });
  }
  static void Fill(QListWidget& aList, int aCount) {
    for (int i = 0; i < aCount; ++i) aList.addItem(QString("Item %1").arg(i));
  }

  std::string FPreviousExe;
  int FChooserCalls = 0;
};

// TColor keeps red in its lowest byte, then green, then blue, the reverse of QRgb: 0x00AA10 has
// red 0x10, green 0xAA and blue 0.
uint8_t Red(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
uint8_t Green(TColor c) { return static_cast<uint8_t>(c >> 8 & 0xFF); }
uint8_t Blue(TColor c) { return static_cast<uint8_t>(c >> 16 & 0xFF); }

TEST_F(ListBoxColorTest, SeededTableIsFixedAndLeavesTheProcessGeneratorAlone) {
  // The value that follows seed 77 is drawn once for reference, then the seed is set again and the
  // table is made before the next draw. If the table used the process's generator, that draw would
  // no longer match.
  SetRandomSeed(77);
  const int32_t expected = RandomValue(1000000);
  SetRandomSeed(77);
  TColorArray table;
  MakeSeededColors(table, 60);
  EXPECT_EQ(RandomValue(1000000), expected) << "the process's random sequence was restarted";
  ASSERT_EQ(table.size(), 60u);
  // The first two entries are pinned as numbers, so a change of seed or of the order in which the
  // channels are drawn fails here even if the table stays repeatable.
  EXPECT_EQ(Red(table[0]), 96);
  EXPECT_EQ(Green(table[0]), 168);
  EXPECT_EQ(Blue(table[0]), 96);
  EXPECT_EQ(Red(table[1]), 132);
  EXPECT_EQ(Green(table[1]), 12);
  EXPECT_EQ(Blue(table[1]), 180);
  for (TColor c : table)
    for (uint8_t channel : {Red(c), Green(c), Blue(c)}) EXPECT_EQ(channel % 12, 0) << std::hex << c;
  TColorArray again;
  MakeSeededColors(again, 60);
  EXPECT_EQ(again, table);
}

TEST_F(ListBoxColorTest, ContrastColorInvertsAndLightens) {
  EXPECT_EQ(ContrastColor(0x000000), 0xFFFFFF);
  EXPECT_EQ(ContrastColor(0xFFFFFF), 0x505050);
  // The result is the inverted colour with 0x50 ORed into each channel: 0x123456 inverts to
  // 0xEDCBA9, and ORing 0x505050 gives 0xFDDBF9. White inverts to black and so ends at 0x505050.
  EXPECT_EQ(ContrastColor(0x123456), 0xFDDBF9);
  EXPECT_EQ(ContrastColor(0x7F00FF00), 0xFF50FF) << "the fourth byte is dropped";
}

TEST_F(ListBoxColorTest, ItemsPastTheTableRepeatItAndOutOfTableWritesAreIgnored) {
  TListBoxColor list;
  Fill(list, 61);
  // ItemColor wraps round the 60 entries, so row 60 takes entry 0. GetItemsColor, checked below,
  // does not wrap and answers 0 for the same index.
  EXPECT_EQ(list.ItemColor(60), list.ItemColor(0));
  const TColorArray before = list.ColorArray();
  // Writes are bounded by the table and not by the item count: row 60 exists in this list of 61
  // items, yet it has no entry of its own to change.
  list.SetItemsColor(60, 0x0000FF);
  list.SetItemsColor(-1, 0x0000FF);
  EXPECT_EQ(list.ColorArray(), before);
  EXPECT_EQ(list.GetItemsColor(60), 0);
  list.SetItemsColor(5, 0x00FF00);
  EXPECT_EQ(list.GetItemsColor(5), 0x00FF00);
  list.ResetItemsColors();
  EXPECT_EQ(list.ColorArray(), [] {
    TColorArray t;
    MakeSeededColors(t, 60);
    return t;
  }());
}

TEST_F(ListBoxColorTest, BackgroundModeDrawsItemsOnTheirColours) {
  TListBoxColor list;
  list.resize(160, 120);
  Fill(list, 3);
  list.SetItemsColor(1, 0x0000FF);  // red
  list.SetColoringMode(cmBackground);
  // The selection sits on row 2 so that its marker does not cover row 1, which is the row probed.
  list.setCurrentRow(2);
  QImage picture = list.grab().toImage();
  const QRect row1 = list.visualItemRect(list.item(1));
  // The probe lies near the right edge of the row, clear of the short item text. Item rectangles
  // are in viewport coordinates while grab() pictures the widget with its frame, hence the
  // mapping.
  const QPoint probe = list.viewport()->mapTo(&list, QPoint(row1.right() - 20, row1.center().y()));
  // The grabbed picture is in device pixels: at a ratio of 2, the widget point (100, 30) is found
  // at (200, 60).
  const qreal ratio = picture.devicePixelRatio();
  EXPECT_EQ(picture.pixelColor((QPointF(probe) * ratio).toPoint()).rgb(), QColor(255, 0, 0).rgb());
  list.SetColoringMode(cmNormal);
  picture = list.grab().toImage();
  EXPECT_NE(picture.pixelColor((QPointF(probe) * ratio).toPoint()).rgb(), QColor(255, 0, 0).rgb());
}

TEST_F(ListBoxColorTest, ArrowCodesReachTheListOnlyWhenEnabled) {
  TListBoxColor list;
  Fill(list, 3);
  list.show();
  list.setCurrentRow(0);
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_EQ(list.currentRow(), 0);
  list.SetEnableArrowKey(true);
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_EQ(list.currentRow(), 1);
}

TEST_F(ListBoxColorTest, RightClickRecoloursTheItemUnderTheMouse) {
  TListBoxColor list;
  list.resize(160, 120);
  Fill(list, 3);
  list.SetEnableColorChange(true);
  int32_t changedIndex = -2;
  TColor changedColor = 0;
  list.SetOnItemColorChange([&](QObject*, int32_t aIndex, TColor aColor) {
    changedIndex = aIndex;
    changedColor = aColor;
  });
  ChooseAlways(0x00AA00);
  // Both the item rectangle and the event position are in viewport coordinates, so no mapping is
  // needed here.
  const QPoint at = list.visualItemRect(list.item(1)).center();
  // Normal mode: no colour change.
  QTest::mousePress(list.viewport(), Qt::RightButton, Qt::NoModifier, at);
  EXPECT_EQ(FChooserCalls, 0);
  list.SetColoringMode(cmFont);
  QTest::mousePress(list.viewport(), Qt::RightButton, Qt::NoModifier, at);
  EXPECT_EQ(FChooserCalls, 1);
  EXPECT_EQ(list.GetItemsColor(1), 0x00AA00);
  EXPECT_EQ(changedIndex, 1);
  EXPECT_EQ(changedColor, 0x00AA00);
}

TEST_F(ListBoxColorTest, CaptionButtonsCycleModesAndRecolourTheSelection) {
  TListBoxColorCaption panel;
  Fill(*panel.Items(), 300);  // past the old 256-item limit
  panel.SetItemIndex(299);
  const TColoringMode start = panel.ColoringMode();
  // Three clicks come back to the start whichever mode that is, as there are three modes in the
  // cycle. The fourth click shows that the button changes the mode at all, since a dead button
  // would pass the first check too.
  for (int i = 0; i < 3; ++i) panel.Button(0)->click();
  EXPECT_EQ(panel.ColoringMode(), start);
  panel.Button(0)->click();
  EXPECT_NE(panel.ColoringMode(), start);

  panel.SetColoringMode(cmNormal);
  panel.SetItemIndex(4);
  // Recorded inside the chooser because the mode matters while the dialog is open: the panel is in
  // normal mode, and must switch to the background mode first for the item's colour to be visible.
  TColoringMode modeAtDialog = cmNormal;
  SetColorChooser([&](TColor& c) {
    modeAtDialog = panel.ColoringMode();
    c = 0x123456;
    return true;
  });
  int32_t changed = -1;
  panel.SetOnItemColorChange([&](QObject* aSender, int32_t aIndex, TColor) {
    EXPECT_EQ(aSender, &panel);
    changed = aIndex;
  });
  panel.Button(1)->click();
  EXPECT_EQ(modeAtDialog, cmBackground);
  EXPECT_EQ(panel.ListBox()->GetItemsColor(4), 0x123456);
  EXPECT_EQ(changed, 4);

  ChooseAlways(0x00FFFF);
  // This button sets the panel's own colour, not that of the selected item.
  panel.Button(3)->click();
  EXPECT_EQ(panel.Color(), 0x00FFFF);
}

TEST_F(ListBoxColorTest, NoSelectionSelectsTheFirstItemFirst) {
  TListBoxColorCaption panel;
  Fill(*panel.Items(), 2);
  ASSERT_EQ(panel.ItemIndex(), -1);
  // One click does two things here: it selects row 0 because nothing was selected, and it still
  // moves the mode one step on.
  panel.Button(0)->click();
  EXPECT_EQ(panel.ItemIndex(), 0);
  EXPECT_EQ(panel.ColoringMode(), cmFont);
}

TEST_F(ListBoxColorTest, TableCarriesOverToTheNextList) {
  {
    // The inner scope destroys the first list before the second is built, so the colour can arrive
    // only through what the first one stored.
    TListBoxColor first;
    first.SetItemsColor(3, 0x0A0B0C);
  }
  TListBoxColor second;
  EXPECT_EQ(second.GetItemsColor(3), 0x0A0B0C);
  EXPECT_EQ(second.ColorArray().size(), 60u);
}

// ---- FillCheckListBox

// The colour of the list's picture at a point of its client area (viewport coordinates).
QRgb ClientPixel(TListBoxColor& aList, const QImage& aPicture, QPoint aAt) {
  const QPoint at = aList.viewport()->mapTo(&aList, aAt);
  return aPicture.pixelColor((QPointF(at) * aPicture.devicePixelRatio()).toPoint()).rgb();
}

TEST_F(ListBoxColorTest, FillCoversTheWholeClientAreaUntilTheListChanges) {
  TListBoxColor list, other;
  list.resize(160, 120);
  Fill(list, 3);
  list.SetColoringMode(cmBackground);
  list.SetItemsColor(1, 0x0000FF);  // red
  const QPoint row1 = list.visualItemRect(list.item(1)).center();
  // A point under the last of the three items, where no item paints.
  const QPoint below(list.viewport()->width() / 2, list.viewport()->height() - 4);

  // Drawn on the list it is given, whichever list is asked.
  other.FillCheckListBox(&list, 0x00FF00);
  // grab() makes the list paint itself again, so the fill must be part of what the list paints and
  // not a one-time drawing on the screen.
  QImage picture = list.grab().toImage();
  EXPECT_EQ(ClientPixel(list, picture, row1), qRgb(0, 255, 0)) << "the items show through";
  EXPECT_EQ(ClientPixel(list, picture, below), qRgb(0, 255, 0)) << "the empty part is not filled";
  EXPECT_EQ(ClientPixel(other, other.grab().toImage(), QPoint(4, 4)), other.palette().color(QPalette::Base).rgb());

  // A repaint of its own (here a new selection) brings the items back.
  list.setCurrentRow(2);
  picture = list.grab().toImage();
  EXPECT_EQ(ClientPixel(list, picture, row1), qRgb(255, 0, 0));
  EXPECT_NE(ClientPixel(list, picture, below), qRgb(0, 255, 0));

  list.FillCheckListBox(nullptr, 0x00FF00);  // nothing to fill
  EXPECT_EQ(ClientPixel(list, list.grab().toImage(), row1), qRgb(255, 0, 0));
}

struct FillPenRow {
  const char* Name;
  bool MarkerDrawn;  // a selected item was drawn before the fill
  QRgb Outline;
};

class FillPen : public ListBoxColorTest, public testing::WithParamInterface<FillPenRow> {};

// The outline takes the pen that earlier drawing left in the list: black on a fresh list, the
// list's own colour once a selection marker has been painted. SetColor alone does not change it.
TEST_P(FillPen, OutlineIsTheListsPen) {
  TListBoxColor list;
  list.resize(160, 120);
  Fill(list, 3);
  list.SetColor(0xFFFF00);  // cyan
  // The marker is painted by the grab, not by the selection itself. Both must come before the
  // fill, as a later change of selection would bring the items back.
  if (GetParam().MarkerDrawn) {
    list.setCurrentRow(0);
    (void)list.grab();
  }
  list.FillCheckListBox(&list, 0x0000FF);
  const QImage picture = list.grab().toImage();
  const QRect client = list.viewport()->rect();
  EXPECT_EQ(ClientPixel(list, picture, client.topLeft()), GetParam().Outline);
  EXPECT_EQ(ClientPixel(list, picture, client.bottomRight()), GetParam().Outline);
  // One pixel in from the corner the fill colour begins, so the outline is a single pixel wide.
  EXPECT_EQ(ClientPixel(list, picture, client.topLeft() + QPoint(1, 1)), qRgb(255, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Pens, FillPen,
                         testing::Values(FillPenRow{"Black", false, qRgb(0, 0, 0)},
                                         FillPenRow{"AfterSelectionMarker", true, qRgb(0, 255, 255)}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

}  // namespace
