// The display tool bar's menus and the settings panel's display switches: polygon mode and colour mask
// (read back from GL and seen in pixels), show modes, overlays, view colours, sky box and background
// picture, the view-volume bar and the panel's visibility.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <array>
#include <fstream>

#include "app/MainFormMenuFixture.h"
#include "gui/RadioGroup.h"
#include "platform/Bitmap.h"
#include "scene/GLPaintBox.h"

namespace {

// Drives the main form through its menus, tool buttons and panel controls, then checks that what a
// person picked arrived in the form, in the paint box and in GL. Click, Button, Open and Item
// reach the controls by object name. Check marks are generally read after opening the popup that
// shows them. GL state is tested twice: as a value read back, and as a pixel after drawing or
// clearing under it. Dialog answers are queued before the click that needs them, and Shown then
// picks the recorded calls of one kind.
class DisplayMenuTest : public MainFormMenuTest {
 protected:
  // The first text of every call of that kind a person was shown.
  std::vector<std::string> Shown(TUiCallKind aKind) const {
    std::vector<std::string> texts;
    // A call without texts adds an empty string, so the result has one entry for each call of that
    // kind and its length can be compared too.
    for (const TUiCall& call : FUi.Calls())
      if (call.Kind == aKind) texts.push_back(call.Texts.empty() ? "" : call.Texts[0]);
    return texts;
  }
};

// Draws a triangle over the whole pbuffer in white on a black background, in whatever polygon mode
// and mask GL holds.
void DrawBigTriangle() {
  // With both matrices at identity the vertices are clip coordinates, so 0.9 puts the edges
  // slightly inside the border whatever the viewport's size.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Lighting, a bound texture or an old depth value could darken or reject the fragments, and the
  // pixel would no longer tell the polygon mode.
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  glBegin(GL_TRIANGLES);
  glVertex2f(-0.9f, -0.9f);
  glVertex2f(0.9f, -0.9f);
  glVertex2f(-0.9f, 0.9f);
  glEnd();
  // The pixel is read next, so the drawing has to be complete here.
  glFinish();
}

// glClear obeys the colour write mask: a masked channel keeps its old value. That makes this both
// the way to a known background and the probe for the mask tests.
void ClearTo(float r, float g, float b) {
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// ---- polygon mode

struct PolygonRow {
  const char* Name;
  const char* Item;
  GLenum Mode;
  bool InsideDrawn;  // the triangle's inside is coloured
};

class PolygonModeItem : public DisplayMenuTest, public testing::WithParamInterface<PolygonRow> {};

TEST_P(PolygonModeItem, SetsTheModeChecksItsItemAndDraws) {
  const PolygonRow& row = GetParam();
  Form();
  Click(row.Item);
  // The braces turn the getter's result into a GLenum, so both sides compare as one type.
  EXPECT_EQ(GLenum{OpglManager->GetPolygonMode()}, row.Mode);
  Open("pmPolygonMode");
  // Exactly one of the three names equals the row's item, so this also catches a second item left
  // checked.
  for (const char* name : {"Point1", "Line1", "Fill1"})
    EXPECT_EQ(Item(name)->isChecked(), std::string(name) == row.Item) << name;
  ClearTo(0, 0, 0);
  DrawBigTriangle();
  // This pixel has to lie within the triangle but off its edges and corners: fill then gives
  // 0xFFFFFF, while points and lines leave the black of the clear.
  EXPECT_EQ(PixelRgb(5, 5) == 0xFFFFFF, row.InsideDrawn);
}

INSTANTIATE_TEST_SUITE_P(Items, PolygonModeItem,
                         testing::Values(PolygonRow{"Point", "Point1", GL_POINT, false},
                                         PolygonRow{"Line", "Line1", GL_LINE, false},
                                         PolygonRow{"Fill", "Fill1", GL_FILL, true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(DisplayMenuTest, PolygonModeButtonGoesPointLineFillAndRound) {
  // Starting from Fill makes the first button click wrap round to Point; the fourth click in the
  // loop shows the wrap again after a full cycle.
  Click("Fill1");
  QToolButton* button = Button("tbWidth");
  ASSERT_NE(button, nullptr);
  for (GLenum expected : {GL_POINT, GL_LINE, GL_FILL, GL_POINT}) {
    button->click();
    EXPECT_EQ(GLenum{OpglManager->GetPolygonMode()}, expected);
  }
}

// ---- colour mask

struct MaskRow {
  const char* Name;
  // Items clicked one after another from a full mask, each click taking its channel out.
  std::vector<const char*> Unchecked;
  TGLRGBAs Mask;
  // Red is the high byte: without green, a white clear over black gives 0xFF00FF, and with red
  // alone 0xFF0000.
  uint32_t Cleared;  // the pixel after a white clear over black
};

class MaskItems : public DisplayMenuTest, public testing::WithParamInterface<MaskRow> {};

TEST_P(MaskItems, MaskIsTheCheckedChannelsInMenuAndGl) {
  const MaskRow& row = GetParam();
  // The black has to be laid down while the channels can still be written. A channel masked later
  // then reads 0 after the white clear, not some earlier value.
  ClearTo(0, 0, 0);
  Form();
  // Brings back all four channels first, so that clicking an item can only uncheck it.
  Button("tbMaskRGBA")->click();
  Open("pmRGBAMask");
  for (const char* name : row.Unchecked) Click(name);
  EXPECT_EQ(OpglManager->MaskColorChanels(), row.Mask);
  GLboolean gl[4] = {};
  // GL returns the mask in the order red, green, blue, alpha. The alpha channel is checked here
  // alone, since PixelRgb does not show it.
  glGetBooleanv(GL_COLOR_WRITEMASK, gl);
  EXPECT_EQ(gl[0] != 0, row.Mask.Contains(glR));
  EXPECT_EQ(gl[1] != 0, row.Mask.Contains(glG));
  EXPECT_EQ(gl[2] != 0, row.Mask.Contains(glB));
  EXPECT_EQ(gl[3] != 0, row.Mask.Contains(glA));
  ClearTo(1, 1, 1);
  EXPECT_EQ(PixelRgb(8, 8), row.Cleared);

  // The popup shows the mask; the button gives all four channels back.
  Open("pmRGBAMask");
  EXPECT_EQ(Item("Green1")->isChecked(), row.Mask.Contains(glG));
  Button("tbMaskRGBA")->click();
  Open("pmRGBAMask");
  for (const char* name : {"Red1", "Green1", "Blue1", "Alpha1"}) EXPECT_TRUE(Item(name)->isChecked()) << name;
  // In the Empty row the earlier white clear changed nothing, so white here proves that the button
  // reached GL and not just the check marks.
  ClearTo(1, 1, 1);
  EXPECT_EQ(PixelRgb(8, 8), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Rows, MaskItems,
                         testing::Values(MaskRow{"All", {}, TGLRGBAs{glR, glG, glB, glA}, 0xFFFFFF},
                                         MaskRow{"NoGreen", {"Green1"}, TGLRGBAs{glR, glB, glA}, 0xFF00FF},
                                         MaskRow{"RedOnly", {"Green1", "Blue1", "Alpha1"}, TGLRGBAs{glR}, 0xFF0000},
                                         MaskRow{"Empty", {"Red1", "Green1", "Blue1", "Alpha1"}, TGLRGBAs{}, 0x000000}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// ---- show modes

TEST_F(DisplayMenuTest, ShowModeItemsSetTheModesAndThePopupShowsThem) {
  // The form starts with all four modes on, so two clicks leave opaque and textured.
  Open("pmShowModes");
  Click("Transparent1");
  Click("PixelShade1");
  EXPECT_EQ(Form().ModelShowModes(), (TShowModes{asOpaque, asTextured}));
  // From opaque and textured the handler goes to the full set without texturing: transparency and
  // per-pixel shading come back although the menu had turned them off.
  Form().tbShowModesClick();  // texturing off, the other three on
  Open("pmShowModes");
  for (const char* name : {"Transparent1", "Opaque1", "PixelShade1"}) EXPECT_TRUE(Item(name)->isChecked()) << name;
  EXPECT_FALSE(Item("Textured1")->isChecked());
}

TEST_F(DisplayMenuTest, ShowModesButtonTogglesTexturing) {
  const TShowModes all{asTransparent, asOpaque, asTextured, asPerPixelShade};
  const TShowModes untextured{asTransparent, asOpaque, asPerPixelShade};
  QToolButton* button = Button("tbShowModes");
  // The expected sets below hold only from this starting state, so the test stops if it differs.
  ASSERT_EQ(Form().ModelShowModes(), all);
  button->click();
  EXPECT_EQ(Form().ModelShowModes(), untextured);
  button->click();
  EXPECT_EQ(Form().ModelShowModes(), all);
  // Textured unchecked in the menu: one click brings all four back.
  Open("pmShowModes");
  Click("Textured1");
  // The button goes by the current modes, not by its own last click: texturing was removed through
  // the menu, and this click still restores it.
  button->click();
  EXPECT_EQ(Form().ModelShowModes(), all);
}

// ---- overlays

struct OverlayRow {
  const char* Name;
  const char* PrimitivesItem;
  const char* DebugItem;
  TDisplayObject Member;
};

class OverlayItems : public DisplayMenuTest, public testing::WithParamInterface<OverlayRow> {};

TEST_P(OverlayItems, PrimitivesItemTogglesItsMemberAndTheMenusShowIt) {
  const OverlayRow& row = GetParam();
  // From an empty set, one click must give a set of exactly one member.
  Click("HideAll1");
  Click(row.PrimitivesItem);
  EXPECT_EQ(Form().ObjectsVisible(), TDisplayObjects{row.Member});
  // Both menus show the same overlays, so each is opened to bring its check marks up to date
  // before they are compared.
  Open("Primitives1");
  Open("ObjectsVisible1");
  // All four overlays are gone through for each row, so the three that were not clicked are proved
  // unchecked. The names are left empty because nothing reads them here.
  for (const OverlayRow& other :
       {OverlayRow{"", "Infomation1", "doInfomation1", doInfomation},
        OverlayRow{"", "XYZAxies1", "doWorldAxis1", doWorldAxis},
        OverlayRow{"", "ViewPoint1", "doViewPoint1", doViewPoint}, OverlayRow{"", "Lights1", "doLight1", doLight}}) {
    EXPECT_EQ(Item(other.PrimitivesItem)->isChecked(), other.Member == row.Member) << other.PrimitivesItem;
    EXPECT_EQ(Item(other.DebugItem)->isChecked(), other.Member == row.Member) << other.DebugItem;
  }
  Click(row.PrimitivesItem);
  EXPECT_TRUE(Form().ObjectsVisible().Empty());
  // The developer items set the overlays from their own check marks.
  Open("ObjectsVisible1");
  // The item was checked when the menu was last opened. Opening it again after the set became
  // empty clears the mark, so this click checks it and adds the member.
  Click(row.DebugItem);
  EXPECT_EQ(Form().ObjectsVisible(), TDisplayObjects{row.Member});
}

INSTANTIATE_TEST_SUITE_P(Items, OverlayItems,
                         testing::Values(OverlayRow{"Infomation", "Infomation1", "doInfomation1", doInfomation},
                                         OverlayRow{"WorldAxis", "XYZAxies1", "doWorldAxis1", doWorldAxis},
                                         OverlayRow{"ViewPoint", "ViewPoint1", "doViewPoint1", doViewPoint},
                                         OverlayRow{"Light", "Lights1", "doLight1", doLight}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(DisplayMenuTest, HideAllSurvivesActivationButShowAllLosesTheInformation) {
  Click("HideAll1");
  Form().FormActivate();
  EXPECT_TRUE(Form().ObjectsVisible().Empty());
  Click("ShowAll1");
  EXPECT_EQ(Form().ObjectsVisible(), (TDisplayObjects{doInfomation, doWorldAxis, doViewPoint, doLight}));
  // Show All also switches on the light bulb, which is held by the lighter and not by the form's
  // set.
  EXPECT_TRUE(OpglLighter->ShowLightBulb());
  Form().FormActivate();
  // Activation takes out doInfomation alone and adds nothing, which is why the empty set above
  // stayed empty.
  EXPECT_EQ(Form().ObjectsVisible(), (TDisplayObjects{doWorldAxis, doViewPoint, doLight}));
}

// ---- view colours

struct ColorRow {
  const char* Name;
  const char* Item;
  // A pointer to the getter lets one test body serve both colours.
  TColor (TGLPaintBox::*Getter)() const;
};

class ViewColorItems : public DisplayMenuTest, public testing::WithParamInterface<ColorRow> {};

TEST_P(ViewColorItems, ConfirmedColourIsTakenAndCancelKeepsIt) {
  const ColorRow& row = GetParam();
  const TColor before = (Form().PaintBox().*row.Getter)();
  // The cancelled answer comes first: once 0x123456 had been accepted, a cancel that wrongly took
  // the colour would look the same as one that kept it.
  AnswerColor(0x123456, false);
  Click(row.Item);
  // Shows that the dialog was really asked, so the unchanged colour is due to the cancel and not
  // to a dead menu item.
  EXPECT_EQ(FColorAsked, 1);
  EXPECT_EQ((Form().PaintBox().*row.Getter)(), before);
  AnswerColor(0x123456);
  Click(row.Item);
  EXPECT_EQ((Form().PaintBox().*row.Getter)(), 0x123456);
}

INSTANTIATE_TEST_SUITE_P(Items, ViewColorItems,
                         testing::Values(ColorRow{"Background", "BackgroundColor1", &TGLPaintBox::BackgroundColor},
                                         ColorRow{"Font", "FontColor1", &TGLPaintBox::FontColor}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(DisplayMenuTest, ColourItemsFollowTheEnvironmentSwitches) {
  QMenu* environment = Form().findChild<QMenu*>("Environment1");
  ASSERT_NE(environment, nullptr);
  EXPECT_EQ(Form().findChildren<QMenu*>("Environment1").size(), 1);
  const QList<QAction*> items = environment->actions();
  // Guards the index size() - 2 below.
  ASSERT_GE(items.size(), 2);
  EXPECT_EQ(items[items.size() - 2]->objectName(), "BackgroundColor1");
  EXPECT_EQ(items.back()->objectName(), "FontColor1");
}

// ---- sky box and background

TEST_F(DisplayMenuTest, SkyItemChecksSkyBoxAndChoosesTheSkyOnlyWhenItChanges) {
  auto* sky = Form().findChild<TRadioGroup*>("rdgpSky");
  ASSERT_NE(sky, nullptr);
  // The spy counts from here on, so signals sent while the form was built do not matter.
  QSignalSpy chosen(sky, &TRadioGroup::Click);
  // None turns the sky box off but leaves the panel's chosen sky alone, which is why Sky1 below
  // needs no new choice.
  Click("None1");
  ASSERT_FALSE(Form().SkyBoxCheckBox()->isChecked());
  Click("Sky11");  // Sky1 is already the panel's choice: nothing is loaded again
  EXPECT_TRUE(Form().SkyBoxCheckBox()->isChecked());
  EXPECT_EQ(chosen.count(), 0);
  Click("Sky31");
  // The index counts from 0, so the third sky is 2.
  EXPECT_EQ(sky->ItemIndex(), 2);
  EXPECT_EQ(chosen.count(), 1);
  Click("Sky31");
  EXPECT_EQ(chosen.count(), 1);
}

struct BackgroundRow {
  const char* Name;
  const char* Item;
  bool SkyBox;
  bool BackImage;
};

class BackgroundItems : public DisplayMenuTest, public testing::WithParamInterface<BackgroundRow> {};

TEST_P(BackgroundItems, SetThePanelAndTheOpeningChecksTheItemBack) {
  const BackgroundRow& row = GetParam();
  // Starts with a sky box on, so the None and Universe rows have to turn it off themselves.
  Click("Sky21");
  Click(row.Item);
  EXPECT_EQ(Form().SkyBoxCheckBox()->isChecked(), row.SkyBox);
  EXPECT_EQ(Form().findChild<QCheckBox*>("ckbxBackImage")->isChecked(), row.BackImage);
  EXPECT_EQ(Form().PaintBox().BackgroundPictureVisible(), row.BackImage);
  // With every mark cleared by hand, only the opening of the menu can set the one checked below;
  // it has to work it out from the panel's state.
  for (const char* name : {"None1", "Sky11", "Sky21", "Sky31", "Universe1"}) Item(name)->setChecked(false);
  Open("Background1");
  EXPECT_TRUE(Item(row.Item)->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Items, BackgroundItems,
                         testing::Values(BackgroundRow{"None", "None1", false, false},
                                         BackgroundRow{"Sky2", "Sky21", true, false},
                                         BackgroundRow{"Sky3", "Sky31", true, false},
                                         BackgroundRow{"Universe", "Universe1", false, true}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(DisplayMenuTest, BackgroundImageLoadsAPictureAndAFailureKeepsTheOldOne) {
  const std::string good = FDir + "/back.bmp";
  const std::string bad = FDir + "/back.jpg";
  // The width of 6 serves as the picture's mark: later checks recognise the loaded picture by it.
  QImage picture(6, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(good)));
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // form reads the file.
  std::ofstream(bad) << "not a picture";
  Form().SetActModelID(-1);
  // Hidden beforehand, so that being visible afterwards is the work of the load.
  Form().PaintBox().SetBackgroundPictureVisible(false);

  FUi.PushFile(good, 1);
  Click("BackgroudnImage1");
  EXPECT_EQ(Shown(TUiCallKind::OpenFileDialog), std::vector<std::string>{"Open Raster File"});
  EXPECT_TRUE(Shown(TUiCallKind::ShowMessageCentred).empty());
  EXPECT_EQ(Form().PaintBox().BackgroundPicture().Width(), 6);
  EXPECT_TRUE(Form().PaintBox().BackgroundPictureVisible());
  EXPECT_EQ(Form().ActFaceID(), -1);

  // Drops the calls recorded so far, so the next check sees only those of the following click.
  FUi.Reset();
  FUi.PushFile(bad, 1);
  Click("BackgroudnImage1");
  EXPECT_EQ(Shown(TUiCallKind::ShowMessageCentred),
            std::vector<std::string>{"File [" + bad + "] could not be read as a picture."});
  EXPECT_EQ(Form().PaintBox().BackgroundPicture().Width(), 6);

  FUi.Reset();
  // No file is queued after the reset, so the dialog returns without one: no message appears and
  // the old picture stays.
  Click("BackgroudnImage1");  // cancelled
  EXPECT_TRUE(Shown(TUiCallKind::ShowMessageCentred).empty());
  EXPECT_EQ(Form().PaintBox().BackgroundPicture().Width(), 6);
}

// ---- view volume and panel

TEST_F(DisplayMenuTest, VolumeBarSetsTheRadiusAndShowsIt) {
  // A QSlider signals only a changed value, so 750 has to differ from the bar's starting value for
  // the radius and the edit field to follow.
  Form().VolumeRTrackBar()->setValue(750);
  EXPECT_EQ(Form().VolumeR(), 750);
  EXPECT_EQ(Form().findChild<QLineEdit*>("edVolumeR")->text(), "750");
}

TEST_F(DisplayMenuTest, HidingThePanelHidesItsSplitterAndShowingShowsItOutsideDeveloperMode) {
  Form().SyncControls();
  auto* toggle = Form().findChild<QPushButton*>("sbPnlSettingVisible");
  auto* panel = Form().findChild<QWidget*>("pnlSetting");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(Form().SettingsSplitterVisible());  // outside developer mode
  toggle->click();
  // isHidden() tells whether the panel itself was hidden; isVisible() would also be false while a
  // parent window is not shown.
  EXPECT_TRUE(panel->isHidden());
  EXPECT_EQ(toggle->text(), ">");
  EXPECT_FALSE(Form().SettingsSplitterVisible());
  toggle->click();
  EXPECT_FALSE(panel->isHidden());
  EXPECT_EQ(toggle->text(), "<");
  // Two clicks do not restore the starting state: the splitter was hidden at first, and showing
  // the panel again shows it too.
  EXPECT_TRUE(Form().SettingsSplitterVisible());
}

}  // namespace
