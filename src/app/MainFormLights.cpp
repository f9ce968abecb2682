// The light tool bar: one button per light drawn with its light's colour and type, the lighting
// switch, light rotation and the reset of the lighting switches; the "Initial Lights" drop-down, the
// light buttons' context menu and the developer menu "GLLighter".
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "app/MainForm.h"
#include "app/MainFormMenuItems.h"
#include "gui/LightToolButton.h"
#include "platform/Format.h"
#include "platform/UiServices.h"
#include "scene/OpglLight.h"

// Keeps the light service, the light tool bar and three menus in step. Choices made here go into
// OpglLighter, and the menus read their ticks back from it just before they open. Pressing a light
// button stores its index in MainFormState().LightMenuIndex, and the handlers of the buttons'
// context menu act on that index. CreateLightMenus has to run before any handler that finds its
// item by name, and before a light button can be right-clicked, because it creates pmLight.
void TMainForm::tbLit0Click() {
  TStopRenderScope stopRender(*this);
  const int count = std::min<int>(8, static_cast<int>(OpglLighter->Lights().size()));
  // Every button in range is written, not just the clicked one, so one handler serves them all.
  // With three lights in the service only buttons 0 to 2 are read; the cap of 8 holds however many
  // lights there are.
  for (int i = 0; i < count; ++i) OpglLighter->SetLightEnabled(i, tbLit[i]->isChecked());
  UpdateSelfLights();
}

void TMainForm::tbLightingClick() { OpglLighter->SetLighting(tbLighting->isChecked()); }

void TMainForm::tbRotateLightClick() {
  SetAutoRotateLights(tbRotateLight->isChecked());
  Render();
}

// Puts the lighting switches and the display aids back to a fixed state. No light's own type,
// colour or position is set here, nor is the global ambient colour. The switches change without
// their button or menu items being clicked, hence the SyncLightButtons call before the redraw.
void TMainForm::tbInitialLightsClick() {
  OpglLighter->SetLightModelTwoSide(true);
  OpglLighter->SetLightModelLocal(true);
  OpglLighter->SetLighting(true);
  OpglLighter->SetShowLightBulb(false);
  OpglLighter->SetShowRadiance(false);
  OpglLighter->SetShowLightNumber(false);
  SyncLightButtons();
  Render();
}

// ---------------------------------------------------------------- light bar glyphs and menus

namespace {

// The number of items in the "Lights On/Off" submenu, the same eight that tbLit0Click stops at.
// Handlers also limit themselves to the lights the service really has.
constexpr int32_t kLightButtons = 8;

}  // namespace

// Builds the menus and connects each item to its handler. pmLightSetting and the menu of Debug1
// must exist already. The object names are what MenuItem and MenuOf search for later, so a name
// changed here has to change in the handlers too. The suffixes 1 and 2 keep the drop-down's items
// apart from the developer menu's items of the same caption.
void TMainForm::CreateLightMenus() {
  // "Initial Lights" drop-down.
  OnClick(AddMenuItem(pmLightSetting, "Lighting1", "Lighting", true), [this] { LightsOn1Click(); });
  OnClick(AddMenuItem(pmLightSetting, "LightTwoSide1", "Light Two Side", true), [this] { LightTwoSide1Click(); });
  OnClick(AddMenuItem(pmLightSetting, "EnableLocalLight1", "Enable Local Light", true),
          [this] { EnableLocalLight1Click(); });
  pmLightSetting->addSeparator();
  OnClick(AddMenuItem(pmLightSetting, "ShowLightBulb1", "Show Light Bulb", true), [this] { ShowLightBulb1Click(); });
  OnClick(AddMenuItem(pmLightSetting, "ShowRadiance1", "Show Radiance", true), [this] { ShowRadiance1Click(); });
  OnClick(AddMenuItem(pmLightSetting, "ShowLightNumber1", "Show Light Number", true),
          [this] { ShowLightNumber1Click(); });
  pmLightSetting->addSeparator();
  // CheckItems returns this submenu's checkable items in the order they were added, and the
  // handlers take position i as light i. Another checkable item put in front would shift every
  // light by one.
  QMenu* onOff = AddSubMenu(pmLightSetting, "LightsOnOff1", "Lights On/Off");
  for (int i = 0; i < kLightButtons; ++i) {
    // The names run from Light00 to Light07 and the captions from "Light 0" to "Light 7".
    const std::string name = "Light0" + std::to_string(i);
    const std::string caption = "Light " + std::to_string(i);
    // No index is captured: all eight items share a handler that reads the whole submenu.
    OnClick(AddMenuItem(onOff, name.c_str(), caption.c_str(), true), [this] { Light07Click(); });
  }
  // The ticks have to be loaded before the submenu shows, because a click on one item writes back
  // all of them.
  connect(onOff, &QMenu::aboutToShow, this, [this] { Guarded([this] { LightsOnOff1Click(); }); });
  OnClick(AddMenuItem(pmLightSetting, "LightGlobalAmbientColor1", "Light Global Ambient Color"),
          [this] { LightGlobalAmbientColor1Click(); });
  OnClick(AddMenuItem(pmLightSetting, "AllLightsOn1", "All Lights On"), [this] { AllLightsOn1Click(); });
  OnClick(AddMenuItem(pmLightSetting, "AllLightsOff1", "All Lights Off"), [this] { AllLightsOff1Click(); });
  OnClick(AddMenuItem(pmLightSetting, "RandomLightsOnOff1", "Random Lights On/Off"), [this] { RandomLights1Click(); });
  OnClick(AddMenuItem(pmLightSetting, "RandomLightsColor1", "Random Lights Color"),
          [this] { RandomLightsColor1Click(); });
  connect(pmLightSetting, &QMenu::aboutToShow, this, [this] { pmLightSettingPopup(); });

  // Context menu of the light buttons: the light is the one whose button was pressed last.
  pmLight = new QMenu(this);
  // The window is the menu's parent, so Qt deletes the menu with it. It is opened by the
  // right-click handler that NewLightButton connects.
  pmLight->setObjectName("pmLight");
  QMenu* types = AddSubMenu(pmLight, "LightType1", "Light Type");
  // An action group is exclusive by default, so choosing one type clears the tick of the others.
  // The submenu owns the group.
  auto* typeGroup = new QActionGroup(types);
  // The row number is the type's numeric value: SpotLight1Click casts it to TLightType and
  // LightType1Click compares it with the current type. Rows must therefore stay in the order of
  // that enumeration.
  const char* const typeItems[3][2] = {
      {"DirectLight1", "Direct Light"}, {"OmitLight1", "Omni Light"}, {"SpotLight1", "Spot Light"}};
  // OnClick hands back the item it connected, which lets the group be set in the same statement.
  for (int i = 0; i < 3; ++i)
    OnClick(AddMenuItem(types, typeItems[i][0], typeItems[i][1], true), [this, i] {
      // The copy of i captured for this item tells the shared handler which type was chosen: 0, 1
      // or 2.
      SpotLight1Click(i);
    })->setActionGroup(typeGroup);
  connect(types, &QMenu::aboutToShow, this, [this] { Guarded([this] { LightType1Click(); }); });
  OnClick(AddMenuItem(pmLight, "Color1", "Ambient / Diffuse / Specular Color"), [this] { Color1Click(); });
  pmLight->addSeparator();
  OnClick(AddMenuItem(pmLight, "AmbientColor1", "Ambient Color"), [this] { AmbientColor1Click(); });
  OnClick(AddMenuItem(pmLight, "DiffuseColor1", "Diffuse Color"), [this] { DiffuseColor1Click(); });
  OnClick(AddMenuItem(pmLight, "SpecularColor1", "Specular Color"), [this] { SpecularColor1Click(); });
  pmLight->addSeparator();

  // Debug > GLLighter (developer mode).
  QMenu* lighter = AddSubMenu(Debug1->menu(), "GLLighter1", "GLLighter");
  OnClick(AddMenuItem(lighter, "GetLightsInfomation1", "Get Lights Information"),
          [this] { GetLightsInfomation1Click(); });
  // These three checkable items share one handler that writes all three switches. That works
  // because GLLighter1Click loads the ticks each time the menu opens.
  OnClick(AddMenuItem(lighter, "Lighting2", "Lighting", true), [this] { EnableLocalLight2Click(); });
  OnClick(AddMenuItem(lighter, "LightTwoSide2", "Light Two Side", true), [this] { EnableLocalLight2Click(); });
  OnClick(AddMenuItem(lighter, "EnableLocalLight2", "Enable Local Light", true), [this] { EnableLocalLight2Click(); });
  lighter->addSeparator();
  OnClick(AddMenuItem(lighter, "LightGlobalAmbientColor2", "Light Global Ambient Color"),
          [this] { LightGlobalAmbientColor2Click(); });
  connect(lighter, &QMenu::aboutToShow, this, [this] { GLLighter1Click(); });
}

// Makes a button for light aTag with the light tool bar as its parent. The same number comes back
// through the Pressed signal, so it must be the light's index in the service.
QToolButton* TMainForm::NewLightButton(int32_t aTag) {
  // Its glyph follows the light service, as the material dialog's light buttons do.
  auto* button = new TLightToolButton(aTag, tlbarLights);
  // The press records which light is meant; the context menu itself carries no index.
  connect(button, &TLightToolButton::Pressed, this, [this](int aIndex) { tbLit0MouseDown(aIndex); });
  // With this policy Qt sends customContextMenuRequested instead of calling the button's own
  // context menu event.
  button->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal gives the point in the button's coordinates, while popup needs screen coordinates.
  // pmLight is read at the time of the click, so buttons may be made before the menu is.
  connect(button, &QWidget::customContextMenuRequested, this,
          [this, button](const QPoint& aAt) { pmLight->popup(button->mapToGlobal(aAt)); });
  return button;
}

// The index stays in force until another light button is pressed, and the context menu's handlers
// read it when they run.
void TMainForm::tbLit0MouseDown(int32_t aTag) { MainFormState().LightMenuIndex = aTag; }

// Needed after a change of colour or type, since the glyphs are drawn from the lights. update()
// only asks for a repaint, and Qt merges repeated requests, so calling this often costs little.
void TMainForm::RepaintLightBar() {
  tlbarLights->update();
  for (QToolButton* button : tbLit) button->update();
}

// ---- "Initial Lights" drop-down

void TMainForm::pmLightSettingPopup() {
  // Each item's name stands beside the service's present value, so a new switch in the menu needs
  // a row here as well, or its tick would not follow the service.
  const std::pair<const char*, bool> switches[] = {{"Lighting1", OpglLighter->Lighting()},
                                                   {"LightTwoSide1", OpglLighter->LightModelTwoSide()},
                                                   {"EnableLocalLight1", OpglLighter->LightModelLocal()},
                                                   {"ShowLightBulb1", OpglLighter->ShowLightBulb()},
                                                   {"ShowLightNumber1", OpglLighter->ShowLightNumber()},
                                                   {"ShowRadiance1", OpglLighter->ShowRadiance()}};
  // setChecked does not send triggered, which is the signal OnClick connects to. Loading the ticks
  // therefore runs no click handler and writes nothing back to the service.
  for (const auto& [name, on] : switches) MenuItem(name)->setChecked(on);
}

// Not done through ApplyLightSwitch, because a change of the lighting switch also has to reach the
// tool bar through SyncLightButtons.
void TMainForm::LightsOn1Click() {
  OpglLighter->SetLighting(MenuItem("Lighting1")->isChecked());
  SyncLightButtons();
  Render();
}

// The common path of the simple switches: aItem names a checkable item and aSetter is the
// service's method that takes its state. Qt flips the tick before it sends triggered, so
// isChecked() is already the new value.
void TMainForm::ApplyLightSwitch(const char* aItem, void (TOpglLighter::*aSetter)(bool)) {
  (OpglLighter->*aSetter)(MenuItem(aItem)->isChecked());
  Render();
}

void TMainForm::LightTwoSide1Click() { ApplyLightSwitch("LightTwoSide1", &TOpglLighter::SetLightModelTwoSide); }

void TMainForm::EnableLocalLight1Click() { ApplyLightSwitch("EnableLocalLight1", &TOpglLighter::SetLightModelLocal); }

void TMainForm::ShowLightBulb1Click() { ApplyLightSwitch("ShowLightBulb1", &TOpglLighter::SetShowLightBulb); }

void TMainForm::ShowRadiance1Click() { ApplyLightSwitch("ShowRadiance1", &TOpglLighter::SetShowRadiance); }

void TMainForm::ShowLightNumber1Click() { ApplyLightSwitch("ShowLightNumber1", &TOpglLighter::SetShowLightNumber); }

// Loads the enabled state of each light into its item. With eight items and three lights the count
// is 3: items 0 to 2 are set and the other five keep the tick they had.
void TMainForm::LightsOnOff1Click() {
  const std::vector<QAction*> items = CheckItems(MenuOf("LightsOnOff1"));
  const int32_t count =
      std::min<int32_t>(static_cast<int32_t>(items.size()), static_cast<int32_t>(OpglLighter->Lights().size()));
  for (int32_t i = 0; i < count; ++i) items[static_cast<size_t>(i)]->setChecked(OpglLighter->GetLightEnabled(i));
}

// Writes the ticks of all items in range back to the service. LightsOnOff1Click must have loaded
// them when the submenu opened; otherwise a click on one light would overwrite the others with old
// ticks.
void TMainForm::Light07Click() {
  const std::vector<QAction*> items = CheckItems(MenuOf("LightsOnOff1"));
  const int32_t count =
      std::min<int32_t>(static_cast<int32_t>(items.size()), static_cast<int32_t>(OpglLighter->Lights().size()));
  for (int32_t i = 0; i < count; ++i) OpglLighter->SetLightEnabled(i, items[static_cast<size_t>(i)]->isChecked());
  SyncLightButtons();
  Render();
}

void TMainForm::LightGlobalAmbientColor1Click() {
  TColor color = ClampedGLColorToColor(OpglLighter->LightModelAmbient());
  // Cancelling leaves before the service is touched, so the ambient colour does not go through a
  // needless conversion there and back.
  if (!ChooseColor(color)) return;
  OpglLighter->SetLightModelAmbient(OpglLighter->TColorToGLColor(color));
  Render();
}

// Runs one of the service's commands that take no arguments, then brings the buttons and the
// picture up to date. A command passed here decides by itself which lights it changes.
void TMainForm::SwitchLights(void (TOpglLighter::*aCommand)()) {
  (OpglLighter->*aCommand)();
  SyncLightButtons();
  Render();
}

void TMainForm::AllLightsOn1Click() { SwitchLights(&TOpglLighter::AllLightsOn); }

void TMainForm::AllLightsOff1Click() { SwitchLights(&TOpglLighter::AllLightsOff); }

void TMainForm::RandomLights1Click() { SwitchLights(&TOpglLighter::RandomLightOn); }

void TMainForm::RandomLightsColor1Click() { tbRandomLightsClick(); }

// The menu item and the tool button both end here. The bar is repainted because its glyphs show
// the light colours.
void TMainForm::tbRandomLightsClick() {
  OpglLighter->RandomLightsColor();
  UpdateSelfLights();
  RepaintLightBar();
  Render();
}

// ---- light button context menu

void TMainForm::LightType1Click() {
  // The types' items come back in the order of the typeItems table, so an item's position can be
  // compared with the type's numeric value.
  const std::vector<QAction*> items = CheckItems(MenuOf("LightType1"));
  const TLightType type = OpglLighter->GetLightType(MainFormState().LightMenuIndex);
  // Type value 2 ticks only the third item, "Spot Light"; a value beyond the last item would leave
  // all of them without a tick.
  for (size_t i = 0; i < items.size(); ++i) items[i]->setChecked(static_cast<size_t>(type) == i);
}

void TMainForm::SpotLight1Click(int32_t aTag) {
  // A number outside the range from ltDirect up to but not including ltFinal is ignored, so the
  // cast below yields only a real light type.
  if (aTag < ltDirect || aTag >= ltFinal) return;
  OpglLighter->SetLightType(MainFormState().LightMenuIndex, static_cast<TLightType>(aTag));
  UpdateSelfLights();
  RepaintLightBar();
  Render();
}

// The shared course of the colour items: read one colour of the chosen light, let the user change
// it, write it back. aGetter supplies the colour the dialog starts with, and aSetter decides which
// colour or colours of the light receive the choice.
void TMainForm::ChooseLightColor(TGLColor (TOpglLighter::*aGetter)(int32_t) const,
                                 void (TOpglLighter::*aSetter)(int32_t, const TGLColor&)) {
  // The index is read once, before the dialog opens, so the colour is read from and written to the
  // same light even if the stored index changes in between.
  const int32_t index = MainFormState().LightMenuIndex;
  TColor color = ClampedGLColorToColor((OpglLighter->*aGetter)(index));
  // On cancel the light, the window's own copy and the bar all stay as they were.
  if (!ChooseColor(color)) return;
  (OpglLighter->*aSetter)(index, OpglLighter->TColorToGLColor(color));
  UpdateSelfLights();
  RepaintLightBar();
}

// One choice stands for several colours here, so the dialog has to start from one of them: the
// diffuse colour.
void TMainForm::Color1Click() { ChooseLightColor(&TOpglLighter::GetLightDiffuseColor, &TOpglLighter::SetLightColor); }

// In this and the next two handlers the getter and the setter must name the same component, or the
// dialog would open with a colour other than the one it changes.
void TMainForm::AmbientColor1Click() {
  ChooseLightColor(&TOpglLighter::GetLightAmbientColor, &TOpglLighter::SetLightAmbientColor);
}

void TMainForm::DiffuseColor1Click() {
  ChooseLightColor(&TOpglLighter::GetLightDiffuseColor, &TOpglLighter::SetLightDiffuseColor);
}

void TMainForm::SpecularColor1Click() {
  ChooseLightColor(&TOpglLighter::GetLightSpecularColor, &TOpglLighter::SetLightSpecularColor);
}

// ---- Debug > GLLighter

void TMainForm::GLLighter1Click() {
  // The three ticks are loaded afresh at each opening because EnableLocalLight2Click later writes
  // all three back, whichever was clicked.
  MenuItem("Lighting2")->setChecked(OpglLighter->Lighting());
  MenuItem("LightTwoSide2")->setChecked(OpglLighter->LightModelTwoSide());
  MenuItem("EnableLocalLight2")->setChecked(OpglLighter->LightModelLocal());
  // The item doubles as a read-out: its caption is rewritten with the current colour at each
  // opening. Components 0.2, 0.2, 0.2 and 1 give "(0.20, 0.20, 0.20, 1.00)".
  const TGLColor a = OpglLighter->LightModelAmbient();
  MenuItem("LightGlobalAmbientColor2")
      ->setText(QString::fromStdString(
          Format("Global Ambient Light Color: (%.2f, %.2f, %.2f, %.2f)", {a[0], a[1], a[2], a[3]})));
}

// Serves all three switches of the developer menu. The two that were not clicked are written with
// the values loaded at opening, so they do not change.
void TMainForm::EnableLocalLight2Click() {
  OpglLighter->SetLighting(MenuItem("Lighting2")->isChecked());
  OpglLighter->SetLightModelTwoSide(MenuItem("LightTwoSide2")->isChecked());
  OpglLighter->SetLightModelLocal(MenuItem("EnableLocalLight2")->isChecked());
  Render();
}

// Opens the same colour dialog as the drop-down's item; the new figures appear in the caption the
// next time the menu is opened.
void TMainForm::LightGlobalAmbientColor2Click() { LightGlobalAmbientColor1Click(); }

// Lists the lights in two message boxes, one after the other, so that a single box need not hold
// the whole text.
void TMainForm::GetLightsInfomation1Click() {
  const int32_t n = OpglLighter->LightNum();
  // The lambda captures nothing, so OpglLighter has to be reachable without the window object. It
  // takes the light's position and asks the service for the OpenGL id that GetLightInfo expects.
  auto line = [](int32_t i) {
    std::string info = OpglLighter->GetLightInfo(OpglLighter->GetLightGLID(i));
    // The service ends its lines with carriage returns; message boxes here break lines at line feeds.
    std::replace(info.begin(), info.end(), '\r', '\n');
    // The two line feeds end the entry and leave a blank line before the next one.
    return Format("LightGLID[%d] : %s %s%s", {i, info, std::string("\n"), std::string("\n")});
  };
  // This is the last index of the first box. With 8 lights it is 3, giving 0 to 3 and 4 to 7; with
  // 7 lights it is 3 again, so the first box takes the odd one.
  const int32_t half = (n - 1) / 2;
  std::string first, second;
  for (int32_t i = 0; i <= half; ++i) first += line(i);
  for (int32_t i = half + 1; i < n; ++i) second += line(i);
  UiServices().ShowMessageCentred(first);
  UiServices().ShowMessageCentred(second);
}
