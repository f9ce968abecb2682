// No dead ends in the main window: every menu item and tool button, triggered as a person would (its
// menus opened first), shows something, asks for something, opens something or changes what the window
// shows; or it is disabled and its tool tip says why. Also: the charity button only offers a page that
// is there, the commands on the picked model follow the pick, the help items and the "?" button show
// real text, and the shortcut list names exactly the keys the key handler acts on.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainFormMenuFixture.h"
#include "model/OpglModelCreate.h"
#include "platform/Launcher.h"
#include "scene/OpglMaterialDefine.h"
#include "scene/OpglTxtFontManage.h"
#include "scene/OpglUniFontManage.h"

namespace {

void Put(std::ostream& os, const TGLColor& c) { os << c[0] << ',' << c[1] << ',' << c[2] << ',' << c[3] << ';'; }
void Put(std::ostream& os, const T3dPoint& p) { os << p.X << ',' << p.Y << ',' << p.Z << ';'; }

// Everything of the window a command can change that a person sees, as one text.
std::string StateOf(TMainForm& aForm) {
  std::ostringstream s;
  TGLView& v = aForm.GLView();
  s << "view " << v.ProjectionMode << ' ' << v.ViewSide << ' ' << v.FovDegree << ';';
  Put(s, v.EyePoint);
  Put(s, v.ViewPoint);
  Put(s, v.UpVector);
  s << "\nshow " << int(aForm.ObjectsVisible().Bits()) << ' ' << int(aForm.ModelShowModes().Bits()) << ' '
    << aForm.AxisXName() << '|' << aForm.AxisYName() << '|' << aForm.AxisZName() << ' ' << aForm.UseTxtFont() << ' '
    << aForm.AutoRotateLights() << ' ' << aForm.SelfTimerRender() << ' ' << aForm.RotationTimer()->isActive() << ' '
    << aForm.isVisible() << ' ' << aForm.WorkFlag() << ' ' << aForm.ActModelID() << ' ' << aForm.ActFaceID();
  const TMainFormState& state = MainFormState();
  s << "\nstate " << int(state.RotateSwitches) << ' ' << int(state.DeveloperFlag) << ' ' << state.BlendAll << ' '
    << state.FontSampleText << ' ' << (state.TestImage.pData != nullptr);
  s << "\nmodels " << aForm.Models().size() << ' ' << aForm.Materials().size() << ';';
  for (const T3DModel& m : aForm.Models()) s << m.RotX << ',' << m.RotY << ',' << m.RotZ << ';';
  s << "\nbox " << aForm.PaintBox().BackgroundColor() << ' ' << aForm.PaintBox().FontColor() << ' '
    << aForm.PaintBox().BackgroundPictureVisible();
  s << "\nmarks ";
  for (QAction* a : aForm.findChildren<QAction*>()) s << (a->isCheckable() && a->isChecked() ? '1' : '0');
  s << "\nbuttons ";
  for (QAbstractButton* b : aForm.findChildren<QAbstractButton*>()) s << (b->isChecked() ? '1' : '0');
  for (QSlider* b : aForm.findChildren<QSlider*>()) s << ' ' << b->value();
  s << "\ngl " << OpglManager->GetPolygonMode() << ' ' << int(OpglManager->MaskColorChanels().Bits()) << ' '
    << OpglManager->AntiAliasing() << OpglManager->SmoothShade() << OpglManager->SmoothPoint()
    << OpglManager->SmoothLine() << OpglManager->SmoothPolygon() << OpglManager->DepthEnabled() << ' '
    << OpglManager->RenderQuality();
  GLint envMode = 0;
  GLfloat envColor[4] = {};
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
  glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, envColor);
  s << ' ' << envMode << ' ' << envColor[0] << ',' << envColor[1] << ',' << envColor[2];
  s << "\nfonts " << OpglUniFontManager->FontSize() << ' ' << OpglTxtFontManager->FontSize();
  s << "\nlights " << OpglLighter->Lighting() << OpglLighter->LightModelTwoSide() << OpglLighter->LightModelLocal()
    << OpglLighter->ShowLightBulb() << OpglLighter->ShowRadiance() << OpglLighter->ShowLightNumber() << ' ';
  Put(s, OpglLighter->LightModelAmbient());
  for (const TGLLight& l : OpglLighter->Lights()) {
    s << l.Enabled << int(l.Tp) << ':';
    Put(s, l.AmbientColor);
    Put(s, l.DiffuseColor);
    Put(s, l.SpecularColor);
  }
  return s.str();
}

// The menu an item sits in (null for none).
QMenu* MenuHolding(const QAction* aItem) {
  for (QObject* o : aItem->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(o)) return menu;
  return nullptr;
}

// Every command item of the window's menus, in menu order: no separators, no submenu entries.
std::vector<QAction*> CommandItems(QWidget& aForm) {
  std::vector<QAction*> items;
  for (QMenu* menu : aForm.findChildren<QMenu*>())
    for (QAction* a : menu->actions())
      if (!a->isSeparator() && a->menu() == nullptr && std::find(items.begin(), items.end(), a) == items.end())
        items.push_back(a);
  return items;
}

std::string NameOf(const QObject* aObject, const QString& aText) {
  return aObject->objectName().isEmpty() ? "\"" + aText.toStdString() + "\"" : aObject->objectName().toStdString();
}

struct TWalkRow {
  const char* Name;
  bool WithPickedModel;
};

class NoDeadEnds : public MainFormMenuTest, public testing::WithParamInterface<TWalkRow> {
 protected:
  void SetUp() override {
    MainFormMenuTest::SetUp();
    FPreviousLauncher = SetLauncher(&FLauncher);
  }
  void TearDown() override {
    SetLauncher(FPreviousLauncher);
    MainFormMenuTest::TearDown();
  }

  // What a person would notice, before and after a command.
  struct TProbe {
    std::string State;
    size_t Asked = 0;  // messages, questions, prompts, file and folder dialogs
    size_t Launched = 0;
    int Colors = 0;
    int MenusShown = 0;
  };
  TProbe Probe() {
    TProbe p;
    p.State = StateOf(Form());
    for (const TUiCall& call : FUi.Calls()) p.Asked += call.Kind == TUiCallKind::SetCursor ? 0 : 1;
    p.Launched = FLauncher.Records().size();
    p.Colors = FColorAsked;
    p.MenusShown = FMenusShown;
    return p;
  }
  static bool Noticed(const TProbe& aBefore, const TProbe& aAfter) {
    return aBefore.State != aAfter.State || aBefore.Asked != aAfter.Asked || aBefore.Launched != aAfter.Launched ||
           aBefore.Colors != aAfter.Colors || aBefore.MenusShown != aAfter.MenusShown;
  }

  // Opens the menus that lead to aItem, outermost first, as a person does before clicking it.
  static void OpenMenusOf(QAction* aItem) {
    std::vector<QMenu*> chain;
    for (QMenu* menu = MenuHolding(aItem); menu != nullptr; menu = MenuHolding(menu->menuAction()))
      chain.push_back(menu);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) emit(*it)->aboutToShow();
  }

  // Runs aCommand; when nothing shows, the window may already be where the command puts it (a mode
  // already chosen, a reset of what was never changed): each other command of aSiblings in turn takes
  // it elsewhere, and aCommand runs again.
  bool Acts(const std::function<void()>& aCommand, const std::vector<QAction*>& aSiblings) {
    TProbe before = Probe();
    aCommand();
    if (Noticed(before, Probe())) return true;
    for (QAction* other : aSiblings) {
      if (other->objectName() == "Exit1") continue;
      OpenMenusOf(other);
      if (!other->isEnabled()) continue;
      other->trigger();
      before = Probe();
      aCommand();
      if (Noticed(before, Probe())) return true;
    }
    return false;
  }

  // The command items of aMenu and of its submenus.
  static std::vector<QAction*> ItemsBelow(QMenu* aMenu) {
    std::vector<QAction*> items;
    if (aMenu == nullptr) return items;
    for (QAction* a : aMenu->actions()) {
      if (a->isSeparator()) continue;
      if (a->menu() != nullptr) {
        const std::vector<QAction*> below = ItemsBelow(a->menu());
        items.insert(items.end(), below.begin(), below.end());
      } else {
        items.push_back(a);
      }
    }
    return items;
  }

  // Menus dropped down by a button close again at once, as if the person looked and left.
  void CloseMenusAsTheyShow() {
    for (QMenu* menu : Form().findChildren<QMenu*>())
      QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
        if (!FCountMenus) return;
        ++FMenusShown;
        QTimer::singleShot(0, menu, &QMenu::close);
      });
  }

  TRecordingLauncher FLauncher;
  TLauncher* FPreviousLauncher = nullptr;
  int FMenusShown = 0;
  bool FCountMenus = false;
};

TEST_P(NoDeadEnds, EveryItemAndButtonActsOrSaysWhyNot) {
  TMainForm& form = FormWithLights();
  if (GetParam().WithPickedModel) {
    T3DModel model;
    OpglModelCreator->CreateCube(model, -5, -5, -5, 5, 5, 5);
    model.RotX = 30;
    TGLMaterial material = DefaultGLMaterials[0];
    material.mtTexture = 1;
    form.Models() = {model};
    form.Materials() = {material};
    form.UpdateActModelsMinMax();
    form.SetActModelID(0);
  }
  form.show();
  AnswerColor(0x336699, false);
  CloseMenusAsTheyShow();

  int walked = 0;
  QAction* exit = nullptr;
  for (QAction* item : CommandItems(form)) {
    const std::string name = NameOf(item, item->text());
    SCOPED_TRACE(name);
    if (item->objectName() == "Exit1") {
      exit = item;
      continue;
    }
    OpenMenusOf(item);
    if (!item->isEnabled()) {
      const QString tip = item->toolTip();
      EXPECT_TRUE(!tip.isEmpty() && tip != item->text()) << name << " is disabled and does not say why";
      continue;
    }
    ++walked;
    std::vector<QAction*> siblings;
    if (QMenu* menu = MenuHolding(item))
      for (QAction* a : menu->actions())
        if (a != item && !a->isSeparator() && a->menu() == nullptr) siblings.push_back(a);
    EXPECT_TRUE(Acts([item] { item->trigger(); }, siblings)) << name << " does nothing a person would notice";
  }
  EXPECT_GT(walked, 100);

  form.UpdateActions();  // as the window's activation does
  FCountMenus = true;
  int buttons = 0;
  for (QToolButton* button : form.findChildren<QToolButton*>()) {
    if (button->objectName().startsWith("qt_")) continue;
    const std::string name = NameOf(button, button->toolTip());
    SCOPED_TRACE(name);
    ++buttons;
    if (!button->isEnabled()) {
      EXPECT_FALSE(button->toolTip().isEmpty()) << name << " is disabled and does not say why";
      continue;
    }
    if (button->objectName() == "tbRefresh") {
      // Redraws and nothing else: the view asks for a frame.
      int renders = 0;
      auto previous = form.PaintBox().OnRender;
      form.PaintBox().OnRender = [&](TGLPaintBox*) { ++renders; };
      button->click();
      form.PaintBox().OnRender = previous;
      EXPECT_EQ(renders, 1);
      continue;
    }
    std::vector<QAction*> siblings = ItemsBelow(button->menu());
    EXPECT_TRUE(Acts([button] { button->click(); }, siblings)) << name << " does nothing a person would notice";
  }
  EXPECT_GE(buttons, 20);

  ASSERT_NE(exit, nullptr);
  exit->trigger();
  EXPECT_FALSE(form.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Windows, NoDeadEnds,
                         testing::Values(TWalkRow{"Empty", false}, TWalkRow{"WithPickedModel", true}),
                         [](const testing::TestParamInfo<TWalkRow>& i) { return std::string(i.param.Name); });

// ---- the help items

class HelpItems : public MainFormMenuTest {
 protected:
  void SetUp() override {
    MainFormMenuTest::SetUp();
    FPreviousLauncher = SetLauncher(&FLauncher);
  }
  void TearDown() override {
    SetLauncher(FPreviousLauncher);
    MainFormMenuTest::TearDown();
  }
  // The text of the one message the command showed.
  std::string Shown(const std::function<void()>& aCommand) {
    Form();
    FUi.Reset();
    aCommand();
    std::vector<std::string> texts;
    for (const TUiCall& call : FUi.Calls())
      if (call.Kind == TUiCallKind::ShowMessage || call.Kind == TUiCallKind::ShowMessageCentred)
        texts.push_back(call.Texts.at(0));
    EXPECT_EQ(texts.size(), 1u);
    return texts.empty() ? std::string() : texts[0];
  }
  void Trigger(const char* aName) {
    QAction* item = Form().findChild<QAction*>(aName);
    ASSERT_NE(item, nullptr) << aName;
    item->trigger();
  }
  TRecordingLauncher FLauncher;
  TLauncher* FPreviousLauncher = nullptr;
};

TEST_F(HelpItems, CharityButtonIsOfferedOnlyWithItsPage) {
  auto* button = Form().findChild<QToolButton*>("tbCharity");
  ASSERT_NE(button, nullptr);
  Form().UpdateActions();
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->toolTip().toStdString(), "No charity page is installed with this copy");

  // The page put beside the program: offered with its own hint, and opened in the browser.
  std::ofstream(FDir + "/Razadav.html") << "<html></html>";
  Form().UpdateActions();
  ASSERT_TRUE(button->isEnabled());
  EXPECT_EQ(button->toolTip().toStdString(), "Razadav");
  FUi.Reset();
  button->click();
  EXPECT_TRUE(FUi.Calls().empty());
  ASSERT_EQ(FLauncher.Records().size(), 1u);
  EXPECT_EQ(FLauncher.Records()[0].Arguments.back(), FDir + "/Razadav.html");
}

TEST_F(HelpItems, CommandsOnThePickedModelFollowThePick) {
  T3DModel model;
  OpglModelCreator->CreateCube(model, -5, -5, -5, 5, 5, 5);
  Form().Models() = {model};
  auto* setMaterial = Form().findChild<QPushButton*>("BitBtn2");
  ASSERT_NE(setMaterial, nullptr);
  Form().SetActModelID(-1);
  EXPECT_FALSE(setMaterial->isEnabled());
  EXPECT_FALSE(setMaterial->toolTip().isEmpty());
  EXPECT_FALSE(Item("HomeModel1")->isEnabled());
  Form().SetActModelID(0);
  EXPECT_TRUE(setMaterial->isEnabled());
  EXPECT_TRUE(setMaterial->toolTip().isEmpty());
  EXPECT_TRUE(Item("HomeModel1")->isEnabled());
}

TEST_F(HelpItems, HelpButtonShowsNameVersionAndHowToUseIt) {
  const std::string text = Shown([this] { Form().findChild<QToolButton*>("tbHelp")->click(); });
  EXPECT_EQ(text.rfind(std::string("ReliefViewer (") + TMainForm::VersionText + ")", 0), 0u) << text;
  EXPECT_NE(text.find("File > Import > Raster Image"), std::string::npos) << text;
  EXPECT_NE(text.find("Shortcut List"), std::string::npos) << text;
}

TEST_F(HelpItems, TutorialsTellHowToUseTheProgram) {
  const std::string text = Shown([this] { Trigger("Tutorials1"); });
  EXPECT_NE(text.find("left mouse button"), std::string::npos) << text;
  EXPECT_NE(text.find("relief"), std::string::npos) << text;
}

TEST_F(HelpItems, ShortcutListNamesEveryKeyAndWhatItDoes) {
  const std::string text = Shown([this] { Trigger("ShortCutsList1"); });
  EXPECT_EQ(text, ShortcutListText());
  for (const TShortcutKey& key : ShortcutKeys()) {
    EXPECT_NE(text.find(std::string(key.Name) + ": " + key.Action), std::string::npos) << key.Name;
  }
}

// A state where every key has something to do: a pick mode, a picked model and face, developer mode.
void Busy(TMainForm& aForm) {
  T3DModel model;
  OpglModelCreator->CreateCube(model, -5, -5, -5, 5, 5, 5);
  aForm.Models() = {model};
  aForm.SetWorkFlag(gwPickFace);
  aForm.SetActModelID(0);
  aForm.SetActFaceID(0);
  MainFormState().DeveloperFlag = 1;
}

TEST_F(HelpItems, ShortcutListHoldsExactlyTheKeysTheWindowActsOn) {
  std::vector<uint16_t> listed;
  for (const TShortcutKey& key : ShortcutKeys())
    if (key.Key != 0) listed.push_back(key.Key);
  // Every key code the key handler can be given, alone (Ctrl is the developer code's, not a shortcut).
  for (uint16_t code = 1; code < 256; ++code) {
    SCOPED_TRACE(code);
    Busy(Form());
    const std::string before = StateOf(Form());
    uint16_t key = code;
    Form().FormKeyDown(key, TShiftState{});
    const bool acted = StateOf(Form()) != before;
    const bool isListed = std::find(listed.begin(), listed.end(), code) != listed.end();
    EXPECT_EQ(acted, isListed) << (isListed ? "listed but does nothing" : "does something but is not listed");
  }
}

}  // namespace
