// Diagnostics and information: the Debug entry's driver reports, GL switches, font and texture tools,
// the view read-back and the raster reality view; the Environment switches, the axis names, the pick
// pass made visible, which items can run now, and the Help items with their pages and the settings mail.
// Tests: tests/app/MainFormDebugTest.cpp tests/app/UpdateManagerTest.cpp
//
// Sections: helpers; menus; GL queries; GL switches; camera and fonts; textures, buffers and the
// read-back; the raster reality view; environment, axes and pick pass; which items can run; help and
// links.
#include <GL/gl.h>

#include <QAction>
#include <QActionGroup>
#include <QDate>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <memory>

#include "app/MainForm.h"
#include "app/MainFormMessages.h"
#include "app/UpdateManage.h"
#include "gui/GLPaintBoxWidget.h"
#include "gui/RasRealityView.h"
#include "platform/Bitmap.h"
#include "platform/EglContext.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglCamera.h"
#include "scene/OpglManage.h"
#include "scene/OpglPBufferManage.h"
#include "scene/OpglQuery.h"
#include "scene/OpglRasPaint.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglTxtFontManage.h"
#include "scene/OpglUniFontManage.h"
#include "utility/MakerInfo.h"
#include "utility/MscUtility.h"

// ============================================================================ helpers

namespace {

constexpr char kMakerName[] = "Skelvarin Tech";
// SettingOf looks this key up in the main window's own settings section; the home page address
// comes from another section and key of the same file.
constexpr char kMailAddressKey[] = "MakerMailAddress";
constexpr char kCharityPage[] = "Razadav.html";
constexpr char kNoCharityPage[] = "No charity page is installed with this copy";
constexpr char kNoHomePage[] = "No home page address is set for this copy";
constexpr char kNoUpdateAddress[] = "No update address is set for this copy";
// One reason text shared by the items that need a picked model, so that UpdateActions gives the
// same hint for all of them.
constexpr char kPickFirst[] = "Pick a model first (Pick Mode on the settings panel)";
// How to use the program, shown by Tutorials and the About box.
std::string UsageText() {
  return Msg(TMsg::UsageTitle) + "\n" + Msg(TMsg::UsageView) + "\n" + Msg(TMsg::UsageFiles) + "\n" +
         Msg(TMsg::UsageKeys);
}
constexpr char kFontPrompt[] = "Please Input String.";
constexpr char kLatinSet[] = "All English";
// The texture environment items' modes, by tag.
constexpr GLint kEnvModes[3] = {GL_MODULATE, GL_DECAL, GL_BLEND};
// Font sizes below this draw nothing readable.
constexpr int32_t kMinFontSize = 2;

void Report(const std::string& aText) { UiServices().ShowMessageCentred(aText); }

// Shorthand for a report with a single number: aFormat must hold one integer placeholder. Reports
// with more values, or with text values, build their string with Format and use the overload
// above.
void Report(const char* aFormat, int64_t aValue) { Report(Format(aFormat, {aValue})); }

// The main context on the main view's surface: dialog views draw with the same context on their own
// surfaces. A window without a context of its own (no window system) uses the one its caller made
// current, if any; without any, GL is left alone.
bool MainContextReady(TMainForm& aForm) {
  const TGLRenderCanvas& canvas = aForm.GLCanvas();
  if (canvas.GLRC == nullptr) return EglCurrentContext() != nullptr;
  // Both the context and the surface must match. A dialog view may have left the same context
  // current on its own surface, and a test of the context alone would let the next GL calls draw
  // there.
  if (EglCurrentContext() == canvas.GLRC && EglCurrentSurface() == canvas.GLDC) return true;
  return aForm.PaintBoxWidget()->MakeCurrent();
}

// A driver report: the query service answers with empty texts and zeros when no context is current.
template <class F>
void ReportQuery(TMainForm& aForm, F aQuery) {
  MainContextReady(aForm);
  Report(aQuery());
}

// Qt flips a checkable item's mark before it sends triggered, so a handler that calls isChecked()
// sees the new state. The object name is the key by which other methods find the item again with
// findChild, so a name changed here must be changed there too.
QAction* AddItem(QMenu* aMenu, const char* aCaption, const char* aName, QObject* aContext,
                 std::function<void()> aHandler, bool aCheckable = false) {
  QAction* action = aMenu->addAction(QString::fromUtf8(aCaption));
  action->setObjectName(aName);
  action->setCheckable(aCheckable);
  // An error that escapes a command is shown, and the program goes on.
  QObject::connect(action, &QAction::triggered, aContext, [handler = std::move(aHandler)] {
    // Qt does not support exceptions that leave a slot and pass through its event loop, so they
    // have to end here. What is not derived from std::exception still passes.
    try {
      handler();
    } catch (const std::exception& e) {
      UiServices().ShowMessage(ErrorMessage(e));
    }
  });
  return action;
}

// The submenu becomes a child of aMenu, which owns it, and findChild on the parent menu reaches
// its items as well.
QMenu* AddSubMenu(QMenu* aMenu, const char* aCaption, const char* aName) {
  QMenu* menu = aMenu->addMenu(QString::fromUtf8(aCaption));
  menu->setObjectName(aName);
  return menu;
}

// Moves aEntry within aParent before aBefore (to the end when aBefore is null).
void MoveBefore(QMenu* aParent, QAction* aEntry, QAction* aBefore) {
  aParent->removeAction(aEntry);
  aParent->insertAction(aBefore, aEntry);
}

// The submenu of aParent holding the action named aChildName, or null.
QAction* EntryHolding(QMenu* aParent, const char* aChildName) {
  auto* child = aParent->findChild<QAction*>(aChildName);
  auto* owner = child != nullptr ? qobject_cast<QMenu*>(child->parent()) : nullptr;
  return owner != nullptr && owner != aParent ? owner->menuAction() : child;
}

// A missing file, a missing key, a blank value and a read error all come back as an empty string,
// so callers have one case for "not set". The file is tested first, and a file that fails to open
// or parse is treated like one without the key.
std::string SettingOf(const std::string& aSettingsFile, const char* aSection, const char* aKey) {
  if (!FileExists(aSettingsFile)) return {};
  try {
    TIniFile ini(aSettingsFile);
    return Trim(ini.ReadString(aSection, aKey, ""));
  } catch (const std::exception&) {
    return {};
  }
}

// The maker's contact address: the main window's settings; empty as shipped.
std::string MakerMailAddress(const std::string& aSettingsFile) {
  return SettingOf(aSettingsFile, TMainForm::IniSection, kMailAddressKey);
}

// The maker's home page: the base address of the maker's pages in the program's settings file, beside
// the program or in the per-user folder (the update check reads the same); empty as shipped.
std::string MakerHomePage(const std::string& aSettingsFile) {
  return SettingOf(aSettingsFile, MakerWebSection, MakerWebKey);
}

// Only web addresses are handed to the shell: a settings file may say anything.
bool IsWebAddress(const std::string& aAddress) {
  const std::string lower = LowerCase(aAddress);
  return (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) &&
         aAddress.find_first_of(" \t\r\n") == std::string::npos;
}

// A font service's input query: the answer in the fonts' code page; false when cancelled.
bool AskFontText(const std::string& aCaption, std::string& aText) {
  std::string value = aText;
  if (!UiServices().InputQuery(aCaption, kFontPrompt, value)) return false;
  aText = Utf8ToCodePage(value);
  return true;
}

// Rebuilds a font service's lists from the Latin set and the characters asked for; nothing on Cancel or
// an empty answer.
template <class TFonts>
void RenewFontList(TMainForm& aForm, const std::string& aCaption, TFonts* aFonts) {
  std::string text;
  if (!AskFontText(aCaption, text) || text.empty()) return;
  if (MainContextReady(aForm)) aFonts->ReNewFontList(kLatinSet, text);
  aForm.Render();
}

// A font service's double-byte characters, a blank line, its Latin characters.
template <class TFonts>
void ReportFontList(const TFonts* aFonts) {
  Report(CodePageToUtf8(aFonts->ChtCharacters()) + "\n\n" + CodePageToUtf8(aFonts->EngCharacters()));
}

}  // namespace

// ============================================================================ menus

void TMainForm::CreateDebugMenus() {
  QMenu* debug = pmDebug;
  QAction* wglEntry = EntryHolding(debug, "RenderToPBuffer1");

  QMenu* queryer = AddSubMenu(debug, "GLQueryer", "GLQueryer1");
  AddItem(queryer, "Max ViewPort Size", "MaxViewPortSize1", this, [this] { MaxViewPortSize1Click(); });
  AddItem(queryer, "Projection Stack Num", "ProjectionStackNum1", this, [this] { ProjectionStackNum1Click(); });
  AddItem(queryer, "ModelView Stack Num", "ModelViewStackNum1", this, [this] { ModelViewStackNum1Click(); });
  AddItem(queryer, "Texture Stack Num", "TextureStackNum1", this, [this] { TextureStackNum1Click(); });
  AddItem(queryer, "Color Stack Num", "ColorStackNum1", this, [this] { ColorStackNum1Click(); });
  AddItem(queryer, "Max Nested List Level", "MaxNestedListLevel1", this, [this] { MaxNestedListLevel1Click(); });
  queryer->addSeparator();
  AddItem(queryer, "Model View Matrix", "ModelViewMatrix1", this, [this] { ModelViewMatrix1Click(); });
  AddItem(queryer, "Projection Matrix", "ProjectionMatrix1", this, [this] { ProjectionMatrix1Click(); });
  AddItem(queryer, "Texture Matrix", "extureMatrix1", this, [this] { extureMatrix1Click(); });
  queryer->addSeparator();
  AddItem(queryer, "Vendor", "Vender1", this, [this] { Vender1Click(); });
  AddItem(queryer, "Render", "Render1", this, [this] { Render1Click(); });
  AddItem(queryer, "Version", "Version1", this, [this] { Version1Click(); });
  AddItem(queryer, "GL Extension", "GLExtension1", this, [this] { GLExtension1Click(); });
  AddItem(queryer, "WGLExtension", "WGLExtension1", this, [this] { WGLExtension1Click(); });
  AddItem(queryer, "PBuffer", "PBuffer1", this, [this] { PBuffer1Click(); });

  QMenu* manager = AddSubMenu(debug, "GLManager", "GLManager1");
  // "Smooth Shade" shows the state but does not check itself: its click keeps the mark. It only shows,
  // so it is disabled and says where the switch is.
  QAction* shade = AddItem(
      manager, "Smooth Shade", "SmoothShade1", this, [] {}, true);
  connect(shade, &QAction::triggered, this, [this, shade] {
    shade->setChecked(!shade->isChecked());
    SmoothPolygon1Click();
  });
  shade->setEnabled(false);
  shade->setToolTip("Shows the smooth shading; Settings > Environment > Smooth Shade switches it");
  for (auto [caption, name] : {std::pair{"Smooth Point", "SmoothPoint1"}, std::pair{"Smooth Line", "SmoothLine1"},
                               std::pair{"Smooth Polygon", "SmoothPolygon1"}})
    AddItem(
        manager, caption, name, this, [this] { SmoothPolygon1Click(); }, true);
  AddItem(
      manager, "Depth Enabled", "DepthEnabled1", this, [this] { DepthEnabled1Click(); }, true);
  QMenu* quality = AddSubMenu(manager, "RenderQuality", "RenderQuality1");
  AddItem(quality, "Quick", "Quick1", this, [this] { DontCare1Click(0); });
  AddItem(quality, "Quality", "Quality1", this, [this] { DontCare1Click(1); });
  AddItem(quality, "Don't Care", "DontCare1", this, [this] { DontCare1Click(2); });
  // The refresh matters for more than looks: SmoothPolygon1Click writes all four smoothing marks
  // at once, so a stale mark would switch something the user did not touch.
  connect(manager, &QMenu::aboutToShow, this, [this] { GLManager1Click(); });

  QMenu* camera = AddSubMenu(debug, "GLCamera", "GLCamera1");
  AddItem(camera, "Query View Port", "QueryViewPort1", this, [this] { QueryViewPort1Click(); });
  AddItem(camera, "Clip Plane Num", "ClipPlanNum1", this, [this] { ClipPlanNum1Click(); });

  QMenu* fonts = AddSubMenu(debug, "GLXXXFont", "GLXXXFont1");
  AddItem(fonts, "CheckAndAddToFontList", "CheckAndAddToFontList1", this, [this] { CheckAndAddToFontList1Click(); });
  AddItem(fonts, "Increase Font Size", "increaseFontSize1", this, [this] { increaseFontSize1Click(); });
  AddItem(fonts, "Decrease Font Size", "DecreaseFontSize1", this, [this] { DecreaseFontSize1Click(); });
  QMenu* uniFont = AddSubMenu(fonts, "GLUniFont", "GLUniFont1");
  AddItem(uniFont, "Renew Font List", "UpdateFontList1", this, [this] { UpdateFontList1Click(); });
  AddItem(uniFont, "Font List", "FontList1", this, [this] { FontList1Click(); });
  // Opening the submenu is itself the switch: GLUniFont1Click selects this kind of font before
  // either item is clicked, and the GLTxtFont submenu below does the same for the other kind.
  connect(uniFont, &QMenu::aboutToShow, this, [this] { GLUniFont1Click(); });
  QMenu* txtFont = AddSubMenu(fonts, "GLTxtFont", "GLTxtFont1");
  AddItem(txtFont, "Renew Font List", "UpdateFontList2", this, [this] { UpdateFontList2Click(); });
  AddItem(txtFont, "Font List", "FontList2", this, [this] { FontList2Click(); });
  connect(txtFont, &QMenu::aboutToShow, this, [this] { GLTxtFont1Click(); });

  QMenu* texture = AddSubMenu(debug, "GLTexture", "GLTexture1");
  AddItem(texture, "MaxTextureUnit", "MaxTextureUnit1", this, [this] { MaxTextureUnit1Click(); });
  AddItem(texture, "Current Texture Count", "CurrentTextureCount1", this, [this] { CurrentTextureCount1Click(); });
  AddItem(
      texture, "MultiTexture Supported", "MutiTextureSupported1", this, [this] { MutiTextureSupported1Click(); }, true);
  QMenu* envMode = AddSubMenu(texture, " GL_TEXTURE_ENV_MODE", "GLTEXTUREENVMODE1");
  // The group makes the three modes exclusive, so that ticking one clears the others.
  auto* envGroup = new QActionGroup(envMode);
  const char* const envCaptions[3][2] = {
      {"GL_MODULATE", "GLMODULATE1"}, {"GL_DECAL", "GLDECAL1"}, {"GL_BLEND", "GLBLEND1"}};
  // The tag is captured by value and indexes kEnvModes in GLBLEND1Click, so the captions here, the
  // names in GLTEXTUREENVMODE1Click and kEnvModes must keep one order: 0 modulate, 1 decal, 2
  // blend.
  for (int32_t tag = 0; tag < 3; ++tag)
    AddItem(
        envMode, envCaptions[tag][0], envCaptions[tag][1], this, [this, tag] { GLBLEND1Click(tag); }, true)
        ->setActionGroup(envGroup);
  AddItem(texture, " GL_TEXTURE_ENV_COLOR", "GLTEXTUREENVCOLOR1", this, [this] { GLTEXTUREENVCOLOR1Click(); });
  connect(texture, &QMenu::aboutToShow, this, [this] { GLTexture1Click(); });
  connect(envMode, &QMenu::aboutToShow, this, [this] { GLTEXTUREENVMODE1Click(); });

  // The five submenus were appended at the end when created. Inserting them one after another
  // before the same entry keeps their order: after two steps the menu reads GLQueryer, GLManager,
  // then the WGL entry.
  for (QMenu* menu : {queryer, manager, camera, fonts, texture}) MoveBefore(debug, menu->menuAction(), wglEntry);

  // The WGL items stand for EGL's: the extensions and buffers come from the EGL display.
  if (auto* wgl = wglEntry != nullptr ? wglEntry->menu() : nullptr) {
    QAction* initial = AddItem(wgl, "Initial WGL", "InitialWGL1", this, [this] { InitialWGL1Click(); });
    MoveBefore(wgl, initial, wgl->actions().value(0));
  }
  QAction* gridItem = debug->findChild<QAction*>("ExportGridBmp1");
  QMenu* rasPainter = AddSubMenu(debug, "GLRasPainter", "GLRasPainter1");
  AddItem(rasPainter, "GetImage", "GetImage1", this, [this] { GetImage1Click(); });
  QAction* separator = debug->addSeparator();
  QAction* reality = AddItem(debug, "RasRealityView", "RasRealityView1", this, [this] { RasRealityView1Click(); });
  // Same pattern as above: the three entries end up as painter submenu, separator, reality view,
  // directly before the grid export item.
  for (QAction* entry : {rasPainter->menuAction(), separator, reality}) MoveBefore(debug, entry, gridItem);

  // Settings > Environment: the display menus add their colour items to the same submenu.
  QMenu* environment = pmSetting->findChild<QMenu*>("Environment1");
  if (environment == nullptr) {
    environment = AddSubMenu(pmSetting, "Environment", "Environment1");
    environment->menuAction()->setObjectName("Environment1");
    MoveBefore(pmSetting, environment->menuAction(), pmSetting->actions().value(0));
  }
  // Read before the loop adds anything, so that the six switches land above the entries already
  // there and keep their own order. On an empty menu value(0) gives null instead of failing, and
  // the switches are simply appended.
  QAction* firstEnvironmentItem = environment->actions().value(0);
  for (auto [caption, name] : {std::pair{"Blend", "Blend1"}, std::pair{"AntiAliasing", "AntiAliasing1"},
                               std::pair{"Smooth Shade", "SmoothShade2"}, std::pair{"Smooth Point", "SmoothPoint2"},
                               std::pair{"Smooth Line", "SmoothLine2"}, std::pair{"Smooth Polygon", "SmoothPolygon2"}})
    MoveBefore(environment,
               AddItem(
                   environment, caption, name, this, [this] { SmoothPolygon2Click(); }, true),
               firstEnvironmentItem);
  connect(environment, &QMenu::aboutToShow, this, [this] { Environment1Click(); });

  // The axis names are changed from the view side menu, not from Environment, although the handler
  // sits with the environment code below.
  AddItem(pmViewSide, "Rename Axes", "RenameAxies1", this, [this] { RenameAxies1Click(); });

  AddItem(pmHelp, "About", "About1", this, [this] { About1Click(); });
  AddItem(pmHelp, "Email Me", "EmailMe1", this, [this] { EmailMe1Click(); });
  AddItem(pmHelp, "Home Web", "HomeWeb1", this, [this] { HomeWeb1Click(); });
  pmHelp->addSeparator();
  AddItem(pmHelp, "Tutorials", "Tutorials1", this, [] { Report(UsageText()); });
  // The update check's command runs on the update module's worker (MainFormUpdate.cpp).
  pmHelp->addAction("Check Update")->setObjectName("CheckUpdate1");
  AddItem(pmHelp, "Shortcut List", "ShortCutsList1", this, [] { Report(ShortcutListText()); });
}

// ============================================================================ GL queries

void TMainForm::MaxViewPortSize1Click() {
  ReportQuery(*this, [] {
    return Format("%d x %d", {OpglQueryer->MaxViewPortWidth(), OpglQueryer->MaxViewPortHeight()});
  });
}

void TMainForm::ProjectionStackNum1Click() {
  ReportQuery(*this,
              [] { return Format("Projection Matrix Stack Num : %d", {OpglQueryer->ProjectionStackMatrixNum()}); });
}

void TMainForm::ModelViewStackNum1Click() {
  ReportQuery(*this,
              [] { return Format("ModelView Matrix Stack Num : %d", {OpglQueryer->ModelViewStackMatrixNum()}); });
}

void TMainForm::TextureStackNum1Click() {
  ReportQuery(*this, [] { return Format("Texture Matrix Stack Num : %d", {OpglQueryer->TextureStackMatrixNum()}); });
}

void TMainForm::ColorStackNum1Click() {
  ReportQuery(*this, [] { return Format("Color Matrix Stack Num : %d", {OpglQueryer->ColorStackMatrixNum()}); });
}

void TMainForm::MaxNestedListLevel1Click() {
  ReportQuery(*this, [] { return Format("Max Nested List Level : %d", {OpglQueryer->MaxNestedListLevel()}); });
}

// GL stores matrices column by column, so the text has to step by four to print rows. Row 0 shows
// elements 0, 4, 8 and 12; a translation, held at 12, 13 and 14, therefore appears as the last
// number of the first three lines. Numbers have three decimals and follow the default locale's
// decimal sign.
std::string TMainForm::MatrixText(const T16GLFloats& aMatrix) {
  // Column order: row i holds the values at i, i + 4, i + 8 and i + 12.
  const QLocale locale;
  std::string text;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (j > 0) text += ", ";
      text += locale.toString(static_cast<double>(aMatrix[i + 4 * j]), 'f', 3).toStdString();
    }
    text += " \n";
  }
  return text;
}

void TMainForm::ModelViewMatrix1Click() {
  // Filled with zeros first, because the query is skipped when no context can be made current; the
  // report then shows a zero matrix instead of random values. The two matrix reports below work
  // the same way.
  T16GLFloats m{};
  if (MainContextReady(*this)) OpglQueryer->GetModelViewMatrix(m);
  Report(MatrixText(m));
}

void TMainForm::ProjectionMatrix1Click() {
  T16GLFloats m{};
  if (MainContextReady(*this)) OpglQueryer->GetProjectionMatrix(m);
  Report(MatrixText(m));
}

void TMainForm::extureMatrix1Click() {
  T16GLFloats m{};
  if (MainContextReady(*this)) OpglQueryer->GetTextureMatrix(m);
  Report(MatrixText(m));
}

void TMainForm::Vender1Click() {
  ReportQuery(*this, [] { return OpglQueryer->Vendor(); });
}

void TMainForm::Render1Click() {
  ReportQuery(*this, [] { return OpglQueryer->Render(); });
}

void TMainForm::Version1Click() {
  ReportQuery(*this, [] { return OpglQueryer->Version(); });
}

void TMainForm::GLExtension1Click() {
  ReportQuery(*this, [] { return OpglQueryer->GLExtensions(); });
}

void TMainForm::WGLExtension1Click() {
  ReportQuery(*this, [] { return OpglQueryer->WGLExtensions(); });
}

void TMainForm::PBuffer1Click() {
  ReportQuery(*this, [] {
    return std::string(OpglQueryer->SupportPBuffer() ? "WGL_ARB_pbuffer supported." : "Not Supported");
  });
}

// ============================================================================ GL switches

void TMainForm::GLManager1Click() {
  if (!MainContextReady(*this)) return;
  findChild<QAction*>("SmoothShade1")->setChecked(OpglManager->SmoothShade());
  findChild<QAction*>("SmoothPoint1")->setChecked(OpglManager->SmoothPoint());
  findChild<QAction*>("SmoothLine1")->setChecked(OpglManager->SmoothLine());
  findChild<QAction*>("SmoothPolygon1")->setChecked(OpglManager->SmoothPolygon());
  findChild<QAction*>("DepthEnabled1")->setChecked(OpglManager->DepthEnabled());
}

// One handler serves the point, line and polygon items: Qt has already flipped the clicked mark,
// so writing all the marks back changes just that one switch. It depends on GLManager1Click having
// refreshed the others when the menu opened. The scene is not redrawn here, unlike in
// SmoothPolygon2Click.
void TMainForm::SmoothPolygon1Click() {
  if (!MainContextReady(*this)) return;
  OpglManager->SetSmoothShade(findChild<QAction*>("SmoothShade1")->isChecked());
  OpglManager->SetSmoothPoint(findChild<QAction*>("SmoothPoint1")->isChecked());
  OpglManager->SetSmoothLine(findChild<QAction*>("SmoothLine1")->isChecked());
  OpglManager->SetSmoothPolygon(findChild<QAction*>("SmoothPolygon1")->isChecked());
}

void TMainForm::DepthEnabled1Click() {
  if (!MainContextReady(*this)) return;
  OpglManager->SetDepthEnabled(findChild<QAction*>("DepthEnabled1")->isChecked());
  Render();
}

void TMainForm::DontCare1Click(int32_t aTag) {
  // The tag is turned into an enum value by a plain cast, so it is held to the range from rqQuick
  // to rqDontCare first. The menu sends 0, 1 or 2, and the order of the items must follow the
  // enum.
  if (aTag < rqQuick || aTag > rqDontCare || !MainContextReady(*this)) return;
  OpglManager->SetRenderQuality(static_cast<TRenderQuality>(aTag));
  Render();
}

// ============================================================================ camera and fonts

void TMainForm::QueryViewPort1Click() {
  TViewPort vp{0, 0, 0, 0};
  if (MainContextReady(*this)) vp = OpglCamerer->GetActViewPort();
  Report(Format("LftBot(%d,%d) WH(%d,%d)", {vp.Left, vp.Bottom, vp.Width, vp.Height}));
}

void TMainForm::ClipPlanNum1Click() {
  const int32_t count = MainContextReady(*this) ? OpglCamerer->ClipPlaneNum() : 0;
  Report("Clip Plane Num: %d", count);
}

void TMainForm::CheckAndAddToFontList1Click() {
  TMainFormState& state = MainFormState();
  // The sample is kept in the fonts' code page, as AskFontText returns it, and converted to UTF-8
  // for display in the prompt.
  std::string text = CodePageToUtf8(state.FontSampleText);
  if (!AskFontText(FApplicationName, text)) return;
  // An empty answer is remembered as the new sample but not handed to the font services; Cancel
  // has already returned above and keeps the old sample.
  state.FontSampleText = text;
  if (!text.empty() && MainContextReady(*this)) {
    OpglUniFontManager->CheckAndAddToFontList(text);
    OpglTxtFontManager->CheckAndAddToFontList(text);
  }
  Render();
}

void TMainForm::increaseFontSize1Click() {
  if (!MainContextReady(*this)) return;
  // Each font changes by two from its own size, so that their difference stays.
  OpglUniFontManager->SetFontSize(OpglUniFontManager->FontSize() + 2);
  OpglTxtFontManager->SetFontSize(OpglTxtFontManager->FontSize() + 2);
  Render();
}

void TMainForm::DecreaseFontSize1Click() {
  if (!MainContextReady(*this)) return;
  // The lower limit applies to each font on its own. Sizes 10 and 3 become 8 and 2, since 3 - 2 =
  // 1 is raised to 2, so the difference between the fonts can shrink once one of them reaches the
  // limit.
  OpglUniFontManager->SetFontSize(std::max(kMinFontSize, OpglUniFontManager->FontSize() - 2));
  OpglTxtFontManager->SetFontSize(std::max(kMinFontSize, OpglTxtFontManager->FontSize() - 2));
  Render();
}

void TMainForm::GLUniFont1Click() { SetUseTxtFont(false); }

void TMainForm::GLTxtFont1Click() { SetUseTxtFont(true); }

void TMainForm::UpdateFontList1Click() { RenewFontList(*this, FApplicationName, OpglUniFontManager); }

void TMainForm::FontList1Click() { ReportFontList(OpglUniFontManager); }

void TMainForm::UpdateFontList2Click() { RenewFontList(*this, FApplicationName, OpglTxtFontManager); }

void TMainForm::FontList2Click() { ReportFontList(OpglTxtFontManager); }

// ============================================================================ textures, buffers, read-back

void TMainForm::GLTexture1Click() {
  findChild<QAction*>("MutiTextureSupported1")->setChecked(OpglTextureManager->SupportMultiTexture());
}

void TMainForm::MaxTextureUnit1Click() {
  const int32_t units = MainContextReady(*this) ? OpglTextureManager->MaxTextureUnit() : 0;
  Report("Max Texture Unit: %d", units);
}

void TMainForm::CurrentTextureCount1Click() { Report("Current Texture Count: %d", OpglTextureManager->Count()); }

void TMainForm::MutiTextureSupported1Click() {
  const bool supported = OpglTextureManager->SupportMultiTexture();
  // The click has just flipped the mark, but the item shows a fact and not a choice, so the mark
  // is set back to what the texture service reports.
  findChild<QAction*>("MutiTextureSupported1")->setChecked(supported);
  Report(supported ? "MultiTexture is supported." : "MultiTexture is not supported.");
}

void TMainForm::GLTEXTUREENVMODE1Click() {
  if (!MainContextReady(*this)) return;
  const int32_t mode = OpglTextureManager->TextureEnvironmentMode();
  const char* const names[3] = {"GLMODULATE1", "GLDECAL1", "GLBLEND1"};
  // The mode is read from GL and compared with each entry, so a mode set elsewhere shows up too. A
  // mode outside the three matches none, and no entry is ticked.
  for (int32_t tag = 0; tag < 3; ++tag) findChild<QAction*>(names[tag])->setChecked(kEnvModes[tag] == mode);
}

void TMainForm::GLBLEND1Click(int32_t aTag) {
  if (aTag < 0 || aTag > 2 || !MainContextReady(*this)) return;
  OpglTextureManager->SetTextureEnvironmentMode(kEnvModes[aTag]);
  Render();
}

void TMainForm::GLTEXTUREENVCOLOR1Click() {
  GLfloat rgba[4] = {0, 0, 0, 0};
  if (MainContextReady(*this)) glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, rgba);
  TColor color = GLColorToColor(TGLColor{{rgba[0], rgba[1], rgba[2], rgba[3]}});
  // The context is checked again after the picker closes, because the event loop has run in
  // between and another view may have made its own surface current.
  if (!ChooseColor(color) || !MainContextReady(*this)) return;
  const TGLColor chosen = ColorToGLColor(color);
  // The picker's answer supplies red, green and blue; the alpha read before the dialog is put back
  // unchanged. With a current colour of (1, 0, 0, 0.5) and blue chosen, (0, 0, 1, 0.5) is set.
  const GLfloat value[4] = {chosen[0], chosen[1], chosen[2], rgba[3]};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, value);
  Render();
}

void TMainForm::InitialWGL1Click() {
  MainContextReady(*this);
  Report(OpglPBufferManager->InitialWglExtensions() ? "WGL Extensions Initialized."
                                                    : "WGL Extensions could not be initialized.");
}

void TMainForm::GetImage1Click() {
  if (!MainContextReady(*this)) return;
  // The centre of the widget is taken in window coordinates and converted, because GetImage is
  // given a position in the GL viewport. The picture stays in the form's state as TestImage after
  // the redraw.
  const TPoint middle = ClientToAbsoluteViewPort(TPoint{GLPaintBox1->width() / 2, GLPaintBox1->height() / 2});
  OpglRasPainter->GetImage(MainFormState().TestImage, middle, 100, 100);
  Render();
}

// ============================================================================ the raster reality view

void TMainForm::RasRealityView1Click() {
  // Size and colour are read before the view opens, since the view may change them through the
  // same shared font service.
  const int32_t fontSize = OpglUniFontManager->FontSize();
  const TColor fontColor = OpglUniFontManager->FontColor();
  // The view's lights and fonts go back to the window's, also when the view fails.
  struct TRestore {
    TMainForm& Form;
    int32_t Size;
    TColor Color;
    ~TRestore() {
      // The dialog's surface may still be current at this point, so the main one is made current
      // before the font service is touched. Without a context the font settings stay as the view
      // left them.
      if (!MainContextReady(Form)) return;
      OpglUniFontManager->SetFontSize(Size);
      OpglUniFontManager->SetFontColor(Color);
    }
  };
  {
    // The inner block ends the life of restore, and so puts the fonts back, before FormResize and
    // Home1Click run. Without the block the window would be set up with the view's fonts still in
    // force.
    TRestore restore{*this, fontSize, fontColor};
    Guarded([this] { ShowRealityView(); });
  }
  // The view set the shared viewport and projection for its own surface.
  FormResize();
  Home1Click();
}

void TMainForm::ShowRealityView() {
  // The bitmap must outlive the form, which gets a bare pointer to it. Locals are destroyed in
  // reverse order, so declaring bmp before form guarantees this, and exec returns only after the
  // view is closed. When no picture was loaded, the form is not created at all.
  auto bmp = std::make_unique<TBitmap>();
  if (!OpenRasterToBitmap(bmp.get())) return;
  TRasRealityViewForm form(nullptr, GLPaintBox1);
  form.SetActBitmap(bmp.get());
  form.exec();
}

// Returns true only when aBmp holds a picture that was read and is not empty. Cancelling the
// dialog returns false without a message, as the user knows why nothing happened; a failed read
// names the file.
bool TMainForm::OpenRasterToBitmap(TBitmap* aBmp) {
  if (aBmp == nullptr) return false;
  TFileDialogOptions options;
  options.Title = Msg(TMsg::OpenPictureTitle);
  options.Filter = PictureFilters(false, Msg(TMsg::RasterFilesType).c_str()) + "|" + Msg(TMsg::AllType) + "|*.*";
  options.FilterIndex = 1;
  options.InitialDir = FLastOpenRoot;
  std::string fileName;
  if (!UiServices().OpenFileDialog(options, fileName)) return false;
  try {
    // A false result, an empty picture and an exception all fall through to the one message below,
    // so the empty handler does not hide the failure.
    if (RastFileManager->LoadRasterFile(fileName, aBmp, true) && !aBmp->Empty()) return true;
  } catch (const std::exception&) {
  }
  Report(Format(Msg(TMsg::BackgroundNotRead), {fileName}));
  return false;
}

// ============================================================================ environment, axes, pick pass

void TMainForm::Environment1Click() {
  // These three marks are refreshed even when no context can be made current; the point, line and
  // polygon marks below then keep their last values. BlendAll is the form's own state and not a GL
  // switch.
  findChild<QAction*>("Blend1")->setChecked(MainFormState().BlendAll);
  findChild<QAction*>("AntiAliasing1")->setChecked(OpglManager->AntiAliasing());
  findChild<QAction*>("SmoothShade2")->setChecked(OpglManager->SmoothShade());
  if (!MainContextReady(*this)) return;
  findChild<QAction*>("SmoothPoint2")->setChecked(OpglManager->SmoothPoint());
  findChild<QAction*>("SmoothLine2")->setChecked(OpglManager->SmoothLine());
  findChild<QAction*>("SmoothPolygon2")->setChecked(OpglManager->SmoothPolygon());
}

// Serves all six Environment switches by writing every mark back, so it relies on
// Environment1Click having refreshed them as the menu opened. BlendAll is stored even without a
// context, because it is read from the form's state and needs no GL call.
void TMainForm::SmoothPolygon2Click() {
  MainFormState().BlendAll = findChild<QAction*>("Blend1")->isChecked();
  if (MainContextReady(*this)) {
    OpglManager->SetAntiAliasing(findChild<QAction*>("AntiAliasing1")->isChecked());
    OpglManager->SetSmoothShade(findChild<QAction*>("SmoothShade2")->isChecked());
    OpglManager->SetSmoothPoint(findChild<QAction*>("SmoothPoint2")->isChecked());
    OpglManager->SetSmoothLine(findChild<QAction*>("SmoothLine2")->isChecked());
    OpglManager->SetSmoothPolygon(findChild<QAction*>("SmoothPolygon2")->isChecked());
  }
  Render();
}

void TMainForm::RenameAxies1Click() {
  // The code-built prompt gives its text whichever button closed it.
  for (std::string* name : {&FAxisXName, &FAxisYName, &FAxisZName}) {
    const TMsg prompt = name == &FAxisXName   ? TMsg::AxisXPrompt
                        : name == &FAxisYName ? TMsg::AxisYPrompt
                                              : TMsg::AxisZPrompt;
    std::string text;
    ShowInputQuery(Msg(TMsg::AxisNameTitle), Msg(prompt), *name, nullptr, nullptr, nullptr, nullptr, text);
    *name = text;
  }
  Render();
}

// Draws the pick pass as a visible picture: GL_RENDER makes GL produce pixels, where selection
// mode would produce hit records and leave the screen unchanged. The planes are fitted before the
// pass, and the last click position is converted to viewport coordinates first. The buffers are
// swapped here directly instead of through Render, which would draw the normal scene.
void TMainForm::BitBtn1Click() {
  if (!MainContextReady(*this) || OpglModelPicker == nullptr) return;
  OpglManager->ClearAllCanvas(clBlack);
  FitViewPlanes();
  OpglModelPicker->RenderPickModels(FModels, FMaterials, ClientToAbsoluteViewPort(MainFormState().LastClickXY),
                                    GLView(), GL_RENDER);
  GLPaintBox1->SwapBuffers();
}

// ============================================================================ which items can run

namespace {

// Enables aItem, or disables it with aReason as its tool tip.
void SetAvailable(QAction* aItem, bool aAvailable, const char* aReason) {
  if (aItem == nullptr) return;
  aItem->setEnabled(aAvailable);
  // With an empty tool tip Qt falls back to the action's own text, so an enabled item needs no
  // saved hint. A null item is skipped.
  aItem->setToolTip(aAvailable ? QString() : QString::fromUtf8(aReason));
}

// The same for a button: its hint, perhaps translated, comes back when it is enabled again.
void SetAvailable(QWidget* aButton, bool aAvailable, const char* aReason) {
  if (aButton == nullptr) return;
  const QString reason = QString::fromUtf8(aReason);
  if (aAvailable) {
    const QVariant hint = aButton->property("rvHint");
    if (hint.isValid() && aButton->toolTip() == reason) aButton->setToolTip(hint.toString());
  } else if (aButton->toolTip() != reason) {
    aButton->setProperty("rvHint", aButton->toolTip());
    aButton->setToolTip(reason);
  }
  aButton->setEnabled(aAvailable);
}

}  // namespace

// Works out the availability of the items afresh from the scene, the disk and the settings file,
// keeping no state of its own, so it can be called after any change. The calls also read files,
// which matters if it is to run often.
void TMainForm::UpdateActions() {
  const bool picked = PickedModel() != nullptr;
  // The angles are compared with exactly 0, so a model turned by a full 360 still counts as turned
  // and can be reset. With no models any_of gives false, and the reason text below tells that case
  // apart.
  const bool turned = std::any_of(FModels.begin(), FModels.end(),
                                  [](const T3DModel& m) { return m.RotX != 0 || m.RotY != 0 || m.RotZ != 0; });
  const bool textured =
      std::any_of(FMaterials.begin(), FMaterials.end(), [](const TGLMaterial& m) { return m.mtTexture != 0; });
  SetAvailable(MenuItem("CloseAll1"), !FModels.empty() || !FMaterials.empty(), "There is no model to close");
  SetAvailable(MenuItem("AllTextures1"), textured, "No material of the scene has a texture");
  SetAvailable(MenuItem("HomeModel1"), picked, kPickFirst);
  SetAvailable(MenuItem("RestePositoin1"), turned,
               FModels.empty() ? "There is no model" : "No model is turned: they are in their places");
  for (const char* unwrap : {"Planar1", "NonSymSpherical1", "Spherical1", "NonSymCylinder1", "Cylinder1"})
    SetAvailable(MenuItem(unwrap), picked, kPickFirst);
  SetAvailable(findChild<QPushButton*>("BitBtn2"), picked, kPickFirst);
  SetAvailable(findChild<QToolButton*>("tbCharity"), FileExists(FApplicationPath + kCharityPage), kNoCharityPage);
  SetAvailable(MenuItem("HomeWeb1"), IsWebAddress(MakerHomePage(SettingsFileName())), kNoHomePage);
  // The null test comes first, so an absent update manager disables the item in the same way as an
  // empty address does.
  SetAvailable(MenuItem("CheckUpdate1"), UpdateManager != nullptr && !UpdateManager->UpdateInfoRootUrl().empty(),
               kNoUpdateAddress);
}

// ============================================================================ help and links

void TMainForm::tbCharityClick() {
  const std::string page = FApplicationPath + kCharityPage;
  // Tested again at the click, because the page may have gone since UpdateActions last enabled the
  // button.
  if (!FileExists(page)) {
    Report(Format(Msg(TMsg::PageNotFound), {page}));
    return;
  }
  ShellOpenFile(page);
}

// The year, version and addresses come in as arguments instead of being read here, so the same
// input gives the same text. An empty address is replaced by the "not set" wording, so that its
// line does not end in nothing.
std::string TMainForm::AboutText(const std::string& aAppName, const std::string& aVersion, int32_t aYear,
                                 const std::string& aMailAddress, const std::string& aWebAddress) {
  std::string text = Format("%s (%s)", {aAppName, aVersion});
  text += "\n\n" + Msg(TMsg::AboutWhat);
  text += "\n\n" + Format(Msg(TMsg::AboutCopyright), {std::string(kMakerName), static_cast<int64_t>(aYear)});
  text += "\n\n" + Format(Msg(TMsg::AboutMail), {aMailAddress.empty() ? Msg(TMsg::AboutNotSet) : aMailAddress});
  text += "\n\n" + Format(Msg(TMsg::AboutWeb), {aWebAddress.empty() ? Msg(TMsg::AboutNotSet) : aWebAddress});
  return text;
}

void TMainForm::About1Click() {
  Report(AboutText(FApplicationName, VersionText, QDate::currentDate().year(), MakerMailAddress(SettingsFileName()),
                   MakerHomePage(SettingsFileName())) +
         "\n\n" + UsageText());
}

void TMainForm::EmailMe1Click() {
  const std::string settings = SettingsFileName();
  const std::string mail = MakerMailAddress(settings);
  const std::string web = MakerHomePage(settings);
  const std::string note = "Email me     " + mail + "     " + web;
  const bool attach = FileExists(settings);  // a missing settings file is simply not attached
  uint32_t sent = SUCCESS_SUCCESS;
  {
    // The block limits the busy cursor to the sending; it is gone again before a message box opens
    // below.
    TBusyCursor busy;  // xdg-email gets a moment to say that it found no mail program
    sent = SendMapiMail(kMakerName, mail, "", "", FApplicationName, note, attach ? settings : std::string(), true);
  }
  // Once a mail program has the mail it reports its own failures; before that only we can tell.
  if (sent == SUCCESS_SUCCESS) return;
  // MAPI_USER_ABORT selects the text about a missing xdg-email; any other failure code gets the
  // text about a missing mail program.
  std::string text = Msg(sent == MAPI_USER_ABORT ? TMsg::MailNoXdgEmail : TMsg::MailNoMailProgram);
  // With no address in the settings, the built-in one is named in this text, so that the user can
  // still write by hand. The settings file is mentioned for attaching only if it exists.
  const std::string to = mail.empty() ? std::string(kMakerEmail) : mail;
  text +=
      "\n\n" + (attach ? Format(Msg(TMsg::MailWriteToAttach), {to, settings}) : Format(Msg(TMsg::MailWriteTo), {to}));
  if (IsWebAddress(web)) text += "\n\n" + Format(Msg(TMsg::AboutWeb), {web});
  Report(text);
}

void TMainForm::HomeWeb1Click() {
  const std::string web = MakerHomePage(SettingsFileName());
  // The address is read and tested again, as the settings file may have changed since the item was
  // enabled; anything but a web address is ignored without a message.
  if (IsWebAddress(web)) ShellOpenUrl(web);
}
