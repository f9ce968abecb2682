// The display tool bar's menus and the settings panel's display switches: polygon mode, colour mask,
// show modes, overlays, view colours, sky box and background picture, view-volume radius, and the
// panel's own visibility.
#include <GL/gl.h>

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <memory>

#include "app/MainForm.h"
#include "app/MainFormMenuItems.h"
#include "app/MainFormMessages.h"
#include "gui/GLPaintBoxWidget.h"
#include "gui/ListBoxColor.h"
#include "gui/RadioGroup.h"
#include "platform/Bitmap.h"
#include "platform/Format.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglManage.h"

namespace {

// The overlays in the order of their items' tags.
constexpr TDisplayObject kOverlays[4] = {doInfomation, doWorldAxis, doViewPoint, doLight};
// Paired by index with the items of pmRGBAMask, which CreateDisplayMenus adds as Red, Green, Blue,
// Alpha. Reordering one list without the other would make a click switch the wrong channel.
constexpr TGLRGBA kChannels[4] = {glR, glG, glB, glA};
// The same pairing for pmShowModes: Transparent, Opaque, Textured, PixelShade.
constexpr TShowMode kShowModes[4] = {asTransparent, asOpaque, asTextured, asPerPixelShade};
// Serves both as the width the handle gets when the panel is shown and as the least width that
// SettingsSplitterVisible counts as visible.
constexpr int32_t kSplitterHandle = 10;

// The members whose items (a menu's check items, in the order of aMembers) are checked.
template <typename E, size_t N>
TEnumSet<E> CheckedMembers(const QMenu* aMenu, const E (&aMembers)[N]) {
  // Items and members are matched by position up to the shorter of the two lists, so a member
  // without an item stays out of the set. With only Red and Blue checked, the mask menu gives
  // {glR, glB}.
  TEnumSet<E> set;
  const std::vector<QAction*> items = CheckItems(aMenu);
  for (size_t i = 0; i < items.size() && i < N; ++i)
    if (items[i]->isChecked()) set.Include(aMembers[i]);
  return set;
}

// Checks each item whose member is in aSet.
template <typename E, size_t N>
void CheckMembers(const QMenu* aMenu, const E (&aMembers)[N], TEnumSet<E> aSet) {
  const std::vector<QAction*> items = CheckItems(aMenu);
  for (size_t i = 0; i < items.size() && i < N; ++i) items[i]->setChecked(aSet.Contains(aMembers[i]));
}

}  // namespace

// Searches all descendants of the form by object name and gives null when none matches. The type
// matters too: "Environment1" names both a menu and that menu's action.
QMenu* TMainForm::MenuOf(const char* aName) const { return findChild<QMenu*>(QString::fromUtf8(aName)); }

QAction* TMainForm::MenuItem(const char* aName) const { return findChild<QAction*>(QString::fromUtf8(aName)); }

// aColor is both the colour offered first and the result. Cancelling the dialog returns false and
// leaves it untouched; FColorChooser, when set, takes the dialog's place entirely.
bool TMainForm::ChooseColor(TColor& aColor) {
  if (FColorChooser) return FColorChooser(aColor);
  const QColor chosen = QColorDialog::getColor(ToQColor(aColor), this);
  if (!chosen.isValid()) return false;
  aColor = FromQColor(chosen);
  return true;
}

// Each menu is wired in two directions: a click handler writes the items' state to its owner, and
// an aboutToShow handler reads it back just before the menu opens. The second is needed because
// tool bar buttons and check boxes change the same state without touching the items. The pop-up
// menus, AutoRotate1 and Debug1 with its menu must exist before this runs.
void TMainForm::CreateDisplayMenus() {
  // Polygon mode: GL_POINT + tag.
  auto* polygonGroup = new QActionGroup(pmPolygonMode);
  const char* const polygonItems[3][2] = {{"Point1", "Point"}, {"Line1", "Line"}, {"Fill1", "Fill"}};
  for (int i = 0; i < 3; ++i) {
    QAction* a =
        OnClick(AddMenuItem(pmPolygonMode, polygonItems[i][0], polygonItems[i][1], true), [this, i] { Fill1Click(i); });
    a->setActionGroup(polygonGroup);
    a->setChecked(i == 2);
  }
  connect(pmPolygonMode, &QMenu::aboutToShow, this, [this] { pmPolygonModePopup(); });

  const char* const maskItems[4][2] = {{"Red1", "Red"}, {"Green1", "Green"}, {"Blue1", "Blue"}, {"Alpha1", "Alpha"}};
  // Self-checking items start as the state they show: every channel, every show mode.
  for (const auto& item : maskItems)
    OnClick(AddMenuItem(pmRGBAMask, item[0], item[1], true), [this] { Alpha1Click(); })->setChecked(true);
  connect(pmRGBAMask, &QMenu::aboutToShow, this, [this] { pmRGBAMaskPopup(); });

  const char* const showItems[4][2] = {
      {"Transparent1", "Transparent"}, {"Opaque1", "Opaque"}, {"Textured1", "Textured"}, {"PixelShade1", "PixelShade"}};
  for (const auto& item : showItems)
    OnClick(AddMenuItem(pmShowModes, item[0], item[1], true), [this] { PixelShade1Click(); })->setChecked(true);
  connect(pmShowModes, &QMenu::aboutToShow, this, [this] { pmShowModesPopup(); });

  // Settings > Environment: its switches come first; the two view colours follow them.
  QMenu* environment = MenuOf("Environment1");
  // The menu is made here only when no earlier code has made it. It goes before the first entry of
  // pmSetting; if that menu is empty, value(0, nullptr) gives null and insertMenu appends.
  if (environment == nullptr) {
    environment = new QMenu("Environment", pmSetting);
    environment->setObjectName("Environment1");
    environment->menuAction()->setObjectName("Environment1");
    pmSetting->insertMenu(pmSetting->actions().value(0, nullptr), environment);
  }
  environment->addSeparator();
  OnClick(AddMenuItem(environment, "BackgroundColor1", "Background Color"), [this] { BackgroundColor1Click(); });
  OnClick(AddMenuItem(environment, "FontColor1", "Font Color"), [this] { FontColor1Click(); });

  // View Side: "Background" and "Primitives" sit between its two separators.
  QAction* before = nullptr;
  // Looks for the separator directly above AutoRotate1. If the item is missing (index -1), comes
  // first, or has no separator above it, before stays null and both submenus are appended at the
  // end.
  const QList<QAction*> sideActions = pmViewSide->actions();
  const qsizetype rotate = sideActions.indexOf(AutoRotate1);
  if (rotate > 0 && sideActions[rotate - 1]->isSeparator()) before = sideActions[rotate - 1];
  auto* background = new QMenu("Background", pmViewSide);
  background->setObjectName("Background1");
  pmViewSide->insertMenu(before, background);
  // One exclusive group spans None, the three skies and Universe, so checking one of them clears
  // the other four.
  auto* skyGroup = new QActionGroup(background);
  OnClick(AddMenuItem(background, "None1", "None", true), [this] { None1Click(); })->setActionGroup(skyGroup);
  const char* const skyItems[3][2] = {{"Sky11", "Sky 1"}, {"Sky21", "Sky 2"}, {"Sky31", "Sky 3"}};
  for (int i = 0; i < 3; ++i) {
    QAction* a = OnClick(AddMenuItem(background, skyItems[i][0], skyItems[i][1], true), [this, i] { Sky31Click(i); });
    a->setActionGroup(skyGroup);
    a->setChecked(i == 0);
  }
  OnClick(AddMenuItem(background, "Universe1", "Universe", true), [this] {
    Universe1Click();
  })->setActionGroup(skyGroup);
  connect(background, &QMenu::aboutToShow, this, [this] { Sky1Click(); });

  auto* primitives = new QMenu("Primitives", pmViewSide);
  primitives->setObjectName("Primitives1");
  // Inserted before the same action as Background, which places it after Background and still
  // above the separator.
  pmViewSide->insertMenu(before, primitives);
  const char* const overlayItems[4][2] = {
      {"Infomation1", "Information"}, {"XYZAxies1", "XYZ Axes"}, {"ViewPoint1", "View Point"}, {"Lights1", "Lights"}};
  // The index i is the tag that VisibleObjectsClick uses in kOverlays, so these rows must keep
  // that array's order.
  for (int i = 0; i < 4; ++i)
    OnClick(AddMenuItem(primitives, overlayItems[i][0], overlayItems[i][1], true),
            [this, i] { VisibleObjectsClick(i); });
  primitives->addSeparator();
  OnClick(AddMenuItem(primitives, "ShowAll1", "Show All"), [this] { ShowAll1Click(); });
  OnClick(AddMenuItem(primitives, "HideAll1", "Hide All"), [this] { HideAll1Click(); });
  connect(primitives, &QMenu::aboutToShow, this, [this] { Primitives1Click(); });

  // Debug > GLPaintBox (developer mode).
  QMenu* paintBox = AddSubMenu(Debug1->menu(), "GLPaintBox2", "GLPaintBox");
  QMenu* objects = AddSubMenu(paintBox, "ObjectsVisible1", "Objects Visible");
  const char* const objectItems[4][2] = {{"doInfomation1", "doInformation"},
                                         {"doWorldAxis1", "doWorldAxis"},
                                         {"doViewPoint1", "doViewPoint"},
                                         {"doLight1", "doLight"}};
  // All four items share one handler without a tag, because do3DModel1Click reads every check
  // again. Their order must still match kOverlays.
  for (const auto& item : objectItems)
    OnClick(AddMenuItem(objects, item[0], item[1], true), [this] { do3DModel1Click(); });
  connect(objects, &QMenu::aboutToShow, this, [this] { ObjectsVisible1Click(); });
  OnClick(AddMenuItem(paintBox, "BackgroudnImage1", "Background Image"), [this] { BackgroudnImage1Click(); });
}

// ---------------------------------------------------------------- polygon mode

void TMainForm::Fill1Click(int32_t aTag) {
  // The three GL constants are consecutive, so tag 0 gives GL_POINT, 1 gives GL_LINE and 2 gives
  // GL_FILL.
  OpglManager->SetPolygonMode(static_cast<uint16_t>(GL_POINT + aTag));
  Render();
}

void TMainForm::pmPolygonModePopup() {
  // Reverses the sum in Fill1Click: GL_LINE gives 1 and checks Line. A mode outside the three
  // gives an index that matches no item.
  const int32_t current = static_cast<int32_t>(OpglManager->GetPolygonMode()) - GL_POINT;
  const std::vector<QAction*> items = CheckItems(pmPolygonMode);
  for (int32_t i = 0; i < static_cast<int32_t>(items.size()); ++i)
    items[static_cast<size_t>(i)]->setChecked(i == current);
}

void TMainForm::tbWidthClick() {
  uint16_t mode = OpglManager->GetPolygonMode();
  // Without a context GL answers nothing: count that as GL's own start, fill.
  if (mode < GL_POINT || mode > GL_FILL) mode = GL_FILL;
  // The range check above ensures that NextPolygonMode is only handed one of the three modes.
  OpglManager->SetPolygonMode(NextPolygonMode(mode));
  Render();
}

// ---------------------------------------------------------------- colour mask

void TMainForm::Alpha1Click() {
  // The mask is rebuilt from all four checks rather than changed by one channel, so one handler
  // serves every item. It relies on the clicked item having changed its check before the handler
  // runs.
  OpglManager->SetMaskColorChanels(CheckedMembers(pmRGBAMask, kChannels));
  Render();
}

// Reads the manager's mask, since tbMaskRGBAClick changes it without updating the items.
void TMainForm::pmRGBAMaskPopup() { CheckMembers(pmRGBAMask, kChannels, OpglManager->MaskColorChanels()); }

void TMainForm::tbMaskRGBAClick() {
  // Turns all four channels on whatever the mask was; a second press changes nothing further.
  OpglManager->SetMaskColorChanels(TGLRGBAs{glR, glG, glB, glA});
  Render();
}

// ---------------------------------------------------------------- show modes

void TMainForm::PixelShade1Click() {
  // The show modes are kept in the form's own field, unlike the polygon mode and the mask, which
  // OpglManager holds.
  FModelShowModes = CheckedMembers(pmShowModes, kShowModes);
  Render();
}

void TMainForm::pmShowModesPopup() { CheckMembers(pmShowModes, kShowModes, FModelShowModes); }

void TMainForm::tbShowModesClick() {
  // Switches texturing, but both branches also turn the other three modes on. A menu choice of
  // {asOpaque, asTextured} therefore becomes {asTransparent, asOpaque, asPerPixelShade}, not
  // {asOpaque} alone.
  if (FModelShowModes.Contains(asTextured))
    FModelShowModes = TShowModes{asTransparent, asOpaque, asPerPixelShade};
  else
    FModelShowModes = TShowModes{asTransparent, asOpaque, asTextured, asPerPixelShade};
  Render();
}

// ---------------------------------------------------------------- overlays

void TMainForm::VisibleObjectsClick(int32_t aTag) {
  // The tag indexes kOverlays directly, so anything outside 0 to 3 is ignored.
  if (aTag < 0 || aTag > 3) return;
  // Works on a copy of the set, flips one member and hands the whole set back, leaving the other
  // overlays as they were.
  TDisplayObjects objects = ObjectsVisible();
  if (objects.Contains(kOverlays[aTag]))
    objects.Exclude(kOverlays[aTag]);
  else
    objects.Include(kOverlays[aTag]);
  SetObjectsVisible(objects);
}

void TMainForm::ShowAll1Click() { SetObjectsVisible(TDisplayObjects{doInfomation, doWorldAxis, doViewPoint, doLight}); }

void TMainForm::HideAll1Click() { SetObjectsVisible(TDisplayObjects()); }

void TMainForm::Primitives1Click() { CheckMembers(MenuOf("Primitives1"), kOverlays, ObjectsVisible()); }

void TMainForm::ObjectsVisible1Click() { CheckMembers(MenuOf("ObjectsVisible1"), kOverlays, ObjectsVisible()); }

void TMainForm::do3DModel1Click() {
  // Takes the state of all four overlays from the checks, where VisibleObjectsClick flips just
  // one. ObjectsVisible1Click has to refresh the checks as the menu opens, or stale ones would be
  // written back here.
  SetObjectsVisible(CheckedMembers(MenuOf("ObjectsVisible1"), kOverlays));
  FocusSettingsEdit();
}

// ---------------------------------------------------------------- view colours

void TMainForm::BackgroundColor1Click() {
  // The current colour seeds the chooser, and the paint box is set only when a colour was
  // accepted.
  TColor color = PaintBox().BackgroundColor();
  if (ChooseColor(color)) PaintBox().SetBackgroundColor(color);
}

void TMainForm::FontColor1Click() {
  TColor color = PaintBox().FontColor();
  if (ChooseColor(color)) PaintBox().SetFontColor(color);
}

// ---------------------------------------------------------------- sky box and background picture

void TMainForm::rdgpSkyClick() {
  LoadSkyBox(rdgpSky->ItemIndex());
  Render();
}

void TMainForm::Sky31Click(int32_t aTag) {
  // The background picture's box is left as it is; Sky1Click copes with both boxes being ticked by
  // testing the sky first.
  ckbxSkyBox->setChecked(true);
  // Runs rdgpSkyClick only when the choice changes: the same sky is not loaded again.
  rdgpSky->SetItemIndex(aTag);
}

void TMainForm::None1Click() {
  ckbxSkyBox->setChecked(false);
  ckbxBackImage->setChecked(false);
  Render();
}

void TMainForm::Universe1Click() {
  // The sky box has to go off here, because Sky1Click would otherwise go on marking a sky instead
  // of Universe.
  ckbxSkyBox->setChecked(false);
  ckbxBackImage->setChecked(true);
  Render();
}

// Derives the checked entry from the two check boxes and the sky choice, with the sky winning over
// the picture. Only the matching item is checked, as the exclusive group clears the rest.
void TMainForm::Sky1Click() {
  const char* name = "None1";
  if (ckbxSkyBox->isChecked()) {
    static const char* const skies[3] = {"Sky11", "Sky21", "Sky31"};
    const int index = rdgpSky->ItemIndex();
    // An index outside 0 to 2 names no item, so the menu keeps its previous check.
    name = index >= 0 && index < 3 ? skies[index] : nullptr;
  } else if (ckbxBackImage->isChecked()) {
    name = "Universe1";
  }
  if (QAction* item = name != nullptr ? MenuItem(name) : nullptr) item->setChecked(true);
}

void TMainForm::ckbxBackImageClick() {
  PaintBox().SetBackgroundPictureVisible(ckbxBackImage->isChecked());
  Render();
}

void TMainForm::BackgroudnImage1Click() {
  TFileDialogOptions options;
  options.Title = Msg(TMsg::OpenPictureTitle);
  // The filter alternates captions and patterns separated by bars, with the entry for all files
  // placed last.
  options.Filter = PictureFilters(false, Msg(TMsg::RasterFilesType).c_str()) + "|" + Msg(TMsg::AllType) + "|*.*";
  std::string fileName;
  if (UiServices().OpenFileDialog(options, fileName)) {
    // The picked model and face are cleared before the file is read, so the selection is gone even
    // when loading fails. Cancelling the dialog keeps it.
    SetActModelID(-1);
    SetActFaceID(-1);
    auto bmp = std::make_unique<TBitmap>();
    bool loaded = false;
    try {
      // A refused file, an empty bitmap and a standard exception all end in the same message, and
      // the current background stays in place.
      loaded = RastFileManager->LoadRasterFile(fileName, bmp.get(), true) && !bmp->Empty();
    } catch (const std::exception&) {
      loaded = false;
    }
    if (loaded) {
      // The bitmap remains owned by this block and is freed when the block ends.
      PaintBox().SetBackgroundPicture(bmp.get());
      Render();
    } else {
      UiServices().ShowMessageCentred(Format(Msg(TMsg::BackgroundNotRead), {fileName}));
    }
  }
  // Reached after success, failure and cancel alike.
  FocusSettingsEdit();
}

// ---------------------------------------------------------------- view volume and panel

void TMainForm::tkbarVolumeRChange() {
  // The slider holds whole numbers, so the radius set this way is always integral, and the edit
  // box repeats the same number.
  SetVolumeR(static_cast<float>(tkbarVolumeR->value()));
  edVolumeR->setText(QString::number(tkbarVolumeR->value()));
}

void TMainForm::sbPnlSettingVisibleClick() {
  // isHidden reports the panel's own hidden flag, not whether it is on screen, so the switch works
  // even while the window itself is not shown. The button's text is then chosen from the new
  // state.
  pnlSetting->setVisible(pnlSetting->isHidden());
  sbPnlSettingVisible->setText(pnlSetting->isHidden() ? ">" : "<");
  // The splitter's handle goes with the panel; shown again, it can be dragged even outside developer
  // mode.
  if (!pnlSetting->isHidden()) spltV1->setHandleWidth(kSplitterHandle);
  FormResize();
}

bool TMainForm::SettingsSplitterVisible() const {
  // Both conditions must hold: with the panel shown, a handle 9 wide still counts as not visible,
  // while 10 counts as visible.
  return !pnlSetting->isHidden() && spltV1->handleWidth() >= kSplitterHandle;
}

// Dragging the handle runs the same FormResize as showing or hiding the panel.
void TMainForm::spltV1Moved() { FormResize(); }
