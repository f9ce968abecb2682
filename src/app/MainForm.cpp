// The main window's layout, start-up and shutdown, settings and control synchronisation.
//
// Sections: module state; layout (tool bars, menus, settings panel, status bar); start-up steps;
// shutdown steps; properties; control synchronisation; window events.
#include "app/MainForm.h"

#include <unistd.h>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/MainFormMessages.h"
#include "app/StatusPanels.h"
#include "app/ToolIcons.h"
#include "gui/GLPaintBoxWidget.h"
#include "gui/RadioGroup.h"
#include "modelio/OpglModelLoad.h"
#include "platform/EglContext.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/OnExit.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "platform/WritableFolder.h"
#include "raster/RastManage.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglCamera.h"
#include "scene/OpglLight.h"
#include "scene/OpglManage.h"
#include "scene/OpglPBufferManage.h"
#include "scene/OpglSkyBox.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglTxtFontManage.h"
#include "scene/OpglUniFontManage.h"
#include "utility/MscUtility.h"
#include "utility/WinFileManage.h"

// ============================================================================ module state

namespace {

// A folder the file dialogs may start in: aFolder when it takes a file, else the person's home. The
// program's own folder is written only where the program was found to be able to (an installed
// program's is not, whoever runs it). A file is really made to find out: root passes access(W_OK) for
// /proc and a read-only mount too.
std::string DialogFolder(const std::string& aFolder, const std::string& aProgramFolder) {
  // The delimiter goes on before the comparison below, because aProgramFolder comes with one: a
  // folder given without its last slash still counts as the program's own. An empty name is left
  // empty.
  const std::string folder = aFolder.empty() ? std::string() : IncludeTrailingPathDelimiter(aFolder);
  const bool writable = folder == aProgramFolder
                            ? WinFileManager == nullptr || WinFileManager->ApplicationRootWritable()
                            : FolderTakesFiles(folder);
  return writable ? folder : IncludeTrailingPathDelimiter(QDir::homePath().toStdString());
}

// Made by the first call of MainFormState() and deleted by MainFormShutdown(). It belongs to the
// module, not to the window, so what it holds can outlive a TMainForm.
TMainFormState* gState = nullptr;

constexpr int32_t kTestPointCount = 5001;
// The settings panel's design width in pixels. CreateSettingsPanel derives the layout's strut (193
// - 4 = 189) and the panel's maximum width (2 * 193 = 386) from it.
constexpr int32_t kPanelWidth = 193;
// The height of one row of tool bars. ArrangeToolBars moves down by this much for each new row and
// makes the control bar a whole number of rows high.
constexpr int32_t kRowHeight = 42;
constexpr int32_t kDesignVolumeR = 30;
constexpr char kDemoFile[] = "DemoFile/FishWorld.3ds";
constexpr char kTestImage[] = "GLRasPainterTest.jpg";
constexpr char kTestImageAlpha[] = "GLRasPainterTest_Alpha.jpg";
constexpr char kFontFile[] = "FontFile/Cht.font";
// Three characters every build of the double-byte font holds when the font file is missing
// ("image", "model", "light" in Big5).
constexpr char kFallbackChtCharacters[] = "\xB9\xCF\xBC\xD2\xA5\xFA";
// The font sample text shown in developer mode (Big5 bytes after the Latin part).
constexpr char kFontSampleText[] =
    "glxxxFont.CheckAndAddToFontList()\xA7\xF3\xB7\x73\xA5\xD8\xAB\x65\xA6\x72\xA7\xCE\xAE\x77."
    "  \xA5\xD5\xA4\xE9\xA8\xCC\xA4\x73\xBA\xC9\xA1\x41\xB6\xC0\xAA\x65\xA4\x4A\xAE\xFC\xAC\x79"
    "\xA1\x41\xB1\xFD\xBD\x61\xA4\x64\xA8\xBD\xA5\xD8\xA1\x41\xA7\xF3\xA4\x57\xA4\x40\xBC\x68"
    "\xBC\xD3\xA1\x43";

struct TSkyEntry {
  const char* Folder;
  const char* Ext;
};
// The index is the position of the entry in the rdgpSky group, so both lists must keep the same
// order and length. LoadSkyBox checks its index against 0 to 2, which also has to follow a change
// here.
constexpr TSkyEntry kSkies[3] = {{"SkyBox/Sky1/", ".tga"}, {"SkyBox/Sky2/", ".bmp"}, {"SkyBox/Sky3/", ".tga"}};

QCheckBox* NewCheckBox(const char* aName, const char* aCaption, QWidget* aParent) {
  auto* box = new QCheckBox(QString::fromUtf8(aCaption), aParent);
  box->setObjectName(aName);
  return box;
}

// The range is set before the position, because QSlider clamps a value to the range it has at that
// moment. With Qt's default range of 0 to 99, a position of 1000 set first would end up as 99.
QSlider* NewTrackBar(const char* aName, int aMin, int aMax, int aTick, int aPosition, QWidget* aParent) {
  auto* bar = new QSlider(Qt::Horizontal, aParent);
  bar->setObjectName(aName);
  bar->setRange(aMin, aMax);
  bar->setTickInterval(aTick);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setValue(aPosition);
  return bar;
}

QLineEdit* NewShowEdit(const char* aName, const char* aText, QWidget* aParent) {
  auto* edit = new QLineEdit(QString::fromUtf8(aText), aParent);
  edit->setObjectName(aName);
  edit->setReadOnly(true);
  edit->setMaximumWidth(44);
  return edit;
}

}  // namespace

// Creates the state on demand, so callers need no null check. Call it before MainFormShutdown(): a
// later call would build a new state that this shutdown no longer frees.
TMainFormState& MainFormState() {
  if (gState == nullptr) gState = new TMainFormState();
  return *gState;
}

void MainFormStartup() { MainFormState(); }

void MainFormShutdown() {
  // Nothing to do when the state was never made or has already gone, so a second call does no
  // harm. The test picture is released before the state that holds its pointer, and just while the
  // raster service still exists.
  if (gState == nullptr) return;
  if (gState->TestImage.pData != nullptr && RastManager != nullptr) RastManager->FreeDIB(gState->TestImage);
  delete gState;
  gState = nullptr;
}

// Starting a QTimer that is already running restarts its interval, so a call with true also puts
// off the next tick.
void SetTimerEnabled(QTimer* aTimer, bool aEnabled) {
  if (aEnabled)
    aTimer->start();
  else
    aTimer->stop();
}

// ============================================================================ layout

TMainForm::TMainForm(QWidget* aParent) : QMainWindow(aParent) {
  setObjectName("MainForm");
  QFont font = this->font();
  font.setFamily("DejaVu Sans");
  font.setPointSize(9);
  setFont(font);

  auto* client = new QWidget(this);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(5, 5, 5, 0);
  column->setSpacing(4);
  setCentralWidget(client);

  ctrbarMain = new QWidget(client);
  ctrbarMain->setObjectName("ctrbarMain");
  column->addWidget(ctrbarMain);
  // The menus come before the tool bars, because AddToolButton is handed pmFile, pmView and the
  // other menus as finished pointers. With the order reversed the buttons would get no valid menu.
  CreateMenus();
  CreateToolBars();
  // Disabled items carry the reason as their tool tip, and a menu shows what can run as it opens.
  for (QMenu* menu : findChildren<QMenu*>()) {
    // findChildren searches the whole tree below the window, so submenus get the tool tips and the
    // update as well. A menu created after this loop has to be connected by its own code.
    menu->setToolTipsVisible(true);
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
  }

  spltV1 = new QSplitter(Qt::Horizontal, client);
  spltV1->setObjectName("spltV1");
  spltV1->setChildrenCollapsible(false);
  column->addWidget(spltV1, 1);
  // The panel goes into the splitter before the view, which makes it index 0 and the view index 1.
  // The stretch factors below rely on that: 0 keeps the panel's width when the window grows, 1
  // gives the extra room to the view.
  CreateSettingsPanel();
  GLPaintBox1 = new TGLPaintBoxWidget(spltV1);
  GLPaintBox1->setObjectName("GLPaintBox1");
  GLPaintBox1->setMinimumSize(64, 64);
  spltV1->addWidget(GLPaintBox1);
  spltV1->setStretchFactor(0, 0);
  spltV1->setStretchFactor(1, 1);
  spltV1->setSizes({kPanelWidth, 1000});
  connect(spltV1, &QSplitter::splitterMoved, this, [this] { spltV1Moved(); });

  CreateStatusBar();
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // The same 30 ms that tkbarInterval and edInterval start with. Later SyncControls copies the
  // timer's interval to the bar, so the timer holds the value that counts.
  Timer1->setInterval(30);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  PaintBox().SetBackgroundColor(clBlack);
  PaintBox().SetForegroundColor(clGray);
  PaintBox().SetFontColor(clLime);
  PaintBox().SetBackgroundPictureStretch(true);
  // The callbacks are in place before FormCreate(), whose InitialDefaults() already asks for a
  // first frame.
  ConnectViewEvents();
  // This filter brings in the view's resize events even when InitialGLResources does not get as
  // far as the application-wide filter. With both installed, an event of the view reaches
  // eventFilter twice: FormResize then computes the same values again, and a key is caught by the
  // repeat check.
  GLPaintBox1->installEventFilter(this);

  // Comes last, as its steps use the widgets, timers and callbacks made above.
  FormCreate();
}

TMainForm::~TMainForm() {
  // FormDestroy may have run before, and its flag tells. It has to run here at the latest, while
  // the child widgets, among them the view with its context and the slider whose value is saved,
  // still exist.
  if (!FDestroyed) FormDestroy();
  // The application object outlives the window, so the filter is taken off before the base class
  // starts to delete the child widgets and their last events pass through.
  qApp->removeEventFilter(this);
}

TGLPaintBox& TMainForm::PaintBox() const { return GLPaintBox1->PaintBox(); }

// Sets up a button and puts it on aBar. The name doubles as the key of the icon, so renaming a
// button changes its picture too. A caller may pass a ready-made aButton, as the light buttons do;
// otherwise a plain QToolButton is made. The caller connects the click itself.
QToolButton* TMainForm::AddToolButton(QToolBar* aBar, const char* aName, const char* aHint, QMenu* aMenu,
                                      bool aCheckable, QToolButton* aButton) {
  auto* button = aButton != nullptr ? aButton : new QToolButton(aBar);
  button->setObjectName(aName);
  button->setToolTip(QString::fromUtf8(aHint));
  button->setStatusTip(QString::fromUtf8(aHint));
  button->setIcon(ToolIcon(QString::fromUtf8(aName)));
  button->setIconSize(QSize(30, 30));
  button->setFixedHeight(36);
  button->setAutoRaise(true);
  button->setCheckable(aCheckable);
  if (aMenu != nullptr) {
    // The button's own click stays a command of its own; the arrow drops the menu down.
    button->setMenu(aMenu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
  aBar->addWidget(button);
  return button;
}

void TMainForm::CreateMenus() {
  pmFile = new QMenu(this);
  pmFile->setObjectName("pmFile");
  pmFile->addAction("Open", this, [this] { Open1Click(); })->setObjectName("Open1");
  pmFile->addAction("Save", this, [this] { Save1Click(); })->setObjectName("Save1");
  pmFile->addAction("Close All", this, [this] { CloseAll1Click(); })->setObjectName("CloseAll1");
  pmFile->addSeparator();
  QMenu* importMenu = pmFile->addMenu("Import");
  importMenu->setObjectName("Import1");
  importMenu->addAction("Raster Image", this, [this] { RasterImage2Click(); })->setObjectName("RasterImage2");
  QMenu* exportMenu = pmFile->addMenu("Export");
  exportMenu->setObjectName("Export1");
  exportMenu->addAction("Raster Image", this, [this] { RasterImage1Click(); })->setObjectName("RasterImage1");
  exportMenu->addAction("All Textures", this, [this] { AllTextures1Click(); })->setObjectName("AllTextures1");
  pmFile->addSeparator();
  QMenu* debugMenu = pmDebug = pmFile->addMenu("Debug");
  // Debug1 is the action that stands for the submenu in pmFile, so hiding it hides the whole Debug
  // submenu. It starts hidden, and SyncControls shows it while DeveloperMode() holds.
  Debug1 = debugMenu->menuAction();
  Debug1->setObjectName("Debug1");
  QMenu* wglMenu = debugMenu->addMenu("WGLManager");
  wglMenu->addAction("Render To PBuffer", this, [this] { RenderToPBuffer1Click(); })->setObjectName("RenderToPBuffer1");
  debugMenu->addAction("Export Grid Bmp", this, [this] { ExportGridBmp1Click(); })->setObjectName("ExportGridBmp1");
  Debug1->setVisible(false);
  pmFile->addSeparator();
  pmFile->addAction("Exit", this, [this] { Exit1Click(); })->setObjectName("Exit1");

  pmHelp = new QMenu(this);
  pmHelp->setObjectName("pmHelp");
  pmLanguages = new QMenu(this);
  pmLanguages->setObjectName("pmLanguages");
  CreateLanguageMenus();  // languages (MainFormLanguage.cpp)

  pmView = new QMenu(this);
  pmView->setObjectName("pmView");
  pmView->addAction("Home All", this, [this] { Home1Click(); })->setObjectName("Home1");
  pmView->addAction("Home Model", this, [this] { HomeModel1Click(); })->setObjectName("HomeModel1");
  pmView->addAction("View To Origin", this, [this] { ResetToOrigin1Click(); })->setObjectName("ResetToOrigin1");
  pmView->addSeparator();
  pmView->addAction("Zoom In ( FOV- )", this, [this] { DoZoomIn(5); })->setObjectName("ZoomIn1");
  pmView->addAction("Zoom Out ( FOV + )", this, [this] { DoZoomOut(5); })->setObjectName("ZoomOut1");
  pmView->addSeparator();
  pmView->addAction("Left", this, [this] { DoLeft(); })->setObjectName("Left1");
  pmView->addAction("Up", this, [this] { DoUp(); })->setObjectName("Up1");
  pmView->addAction("Right", this, [this] { DoRight(); })->setObjectName("Right1");
  pmView->addAction("Down", this, [this] { DoDown(); })->setObjectName("Down1");
  pmView->addSeparator();
  pmView->addAction("Forward", this, [this] { DoForeward(); })->setObjectName("Foreward1");
  pmView->addAction("Backward", this, [this] { DoBackward(); })->setObjectName("Backward1");
  pmView->addAction("Move In", this, [this] { DoMoveIn(); })->setObjectName("MoveIn1");
  pmView->addAction("Move Out", this, [this] { DoMoveOut(); })->setObjectName("MoveOut1");

  pmViewSide = new QMenu(this);
  pmViewSide->setObjectName("pmViewSide");
  // Named, as the translator keys captions by name.
  QMenu* sides = pmViewSide->addMenu("View Side");
  sides->setObjectName("ViewSide1");
  sides->menuAction()->setObjectName("ViewSide1");
  auto* sideGroup = new QActionGroup(this);
  // The position in this list is the number given to vsBottom1Click and the slot in ViewSideItems,
  // so a reordering has to be carried through to both. The object name is the caption with a 1
  // added: vsFront becomes vsFront1.
  const char* const sideCaptions[7] = {"vsUser", "vsFront", "vsBack", "vsRight", "vsLeft", "vsTop", "vsBottom"};
  for (int i = 0; i < 7; ++i) {
    QAction* a = sides->addAction(sideCaptions[i], this, [this, i] { vsBottom1Click(i); });
    a->setObjectName(QString::fromLatin1(sideCaptions[i]) + "1");
    a->setCheckable(true);
    a->setActionGroup(sideGroup);
    ViewSideItems[i] = a;
  }
  // Despite its name this handler runs as the submenu is about to open, not when an entry is
  // chosen; the entries go to vsBottom1Click.
  connect(sides, &QMenu::aboutToShow, this, [this] { ViewSide1Click(); });
  QMenu* projections = pmViewSide->addMenu("Projection Mode");
  projections->setObjectName("ProjectionMode1");
  projections->menuAction()->setObjectName("ProjectionMode1");
  auto* projectionGroup = new QActionGroup(this);
  // As with the view sides, the position is what Perspective1Click receives: Ortho 2D is 0 and
  // Perspective is 3. The action group lets one entry be ticked at a time.
  const char* const projectionCaptions[4] = {"Ortho 2D", "Ortho", "Frustum", "Perspective"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = projections->addAction(projectionCaptions[i], this, [this, i] { Perspective1Click(i); });
    a->setCheckable(true);
    a->setActionGroup(projectionGroup);
    ProjectionItems[i] = a;
  }
  pmViewSide->addSeparator();
  pmViewSide->addSeparator();
  AutoRotate1 = pmViewSide->addAction("Rotate View");
  AutoRotate1->setObjectName("AutoRotate1");
  AutoRotate1->setCheckable(true);
  AutoRotate1->setChecked(true);
  // triggered comes from the user choosing the entry, not from setChecked. Ticking the entry from
  // code therefore does not run the handler, unlike the check boxes of the settings panel, which
  // are connected to toggled.
  connect(AutoRotate1, &QAction::triggered, this, [this] { AutoRotate1Click(); });
  connect(pmViewSide, &QMenu::aboutToShow, this, [this] { pmViewSidePopup(); });

  // This menu and pmRGBAMask, pmShowModes and pmLightSetting get no entries in this method. They
  // have to exist before the calls at its end, and before CreateToolBars hangs them on their
  // buttons.
  pmPolygonMode = new QMenu(this);
  pmPolygonMode->setObjectName("pmPolygonMode");
  pmRGBAMask = new QMenu(this);
  pmRGBAMask->setObjectName("pmRGBAMask");
  pmShowModes = new QMenu(this);
  pmShowModes->setObjectName("pmShowModes");
  pmSetting = new QMenu(this);
  pmSetting->setObjectName("pmSetting");
  QMenu* modelsMenu = pmSetting->addMenu("Models");
  modelsMenu->addAction("Reset Position", this, [this] { RestePositoin1Click(); })->setObjectName("RestePositoin1");
  QMenu* unwrapMenu = pmSetting->addMenu("Model UnWrap");
  unwrapMenu->setObjectName("ModelUnWrap1");
  unwrapMenu->addAction("Planar", this, [this] { Planar1Click(); })->setObjectName("Planar1");
  unwrapMenu->addAction("NonSym Spherical", this, [this] { NonSymSpherical1Click(); })
      ->setObjectName("NonSymSpherical1");
  unwrapMenu->addAction("Sym. Spherical", this, [this] { Spherical1Click(); })->setObjectName("Spherical1");
  unwrapMenu->addAction("NonSym Cylinder", this, [this] { NonSymCylinder1Click(); })->setObjectName("NonSymCylinder1");
  unwrapMenu->addAction("Sym. Cylinder", this, [this] { Cylinder1Click(); })->setObjectName("Cylinder1");
  pmLightSetting = new QMenu(this);
  pmLightSetting->setObjectName("pmLightSetting");
  CreateDebugMenus();    // diagnostics and information (MainFormDebug.cpp)
  CreateUpdateMenus();   // web update check (MainFormUpdate.cpp)
  CreateDisplayMenus();  // display menus and settings panel switches (MainFormDisplay.cpp)
  CreateLightMenus();    // light menus (MainFormLights.cpp)
}

void TMainForm::CreateToolBars() {
  // The bars are plain children of ctrbarMain and are not handed to QMainWindow::addToolBar.
  // ArrangeToolBars places them in the order of the child list, so the order in which they are
  // created here is their order on the screen.
  tlbarFile = new QToolBar("tlbarFile", ctrbarMain);
  tlbarFile->setObjectName("tlbarFile");
  auto* open = AddToolButton(tlbarFile, "tbOpenFile", "Open file", pmFile);
  connect(open, &QToolButton::clicked, this, [this] { Open1Click(); });
  tlbarFile->addSeparator();
  auto* save = AddToolButton(tlbarFile, "tbSaveModels", "Save Models");
  connect(save, &QToolButton::clicked, this, [this] { Save1Click(); });
  connect(AddToolButton(tlbarFile, "tbCharity", "Razadav"), &QToolButton::clicked, this, [this] { tbCharityClick(); });
  connect(AddToolButton(tlbarFile, "tbHelp", "Help", pmHelp), &QToolButton::clicked, this, [this] { About1Click(); });
  // No command of its own: a click drops the list of languages down.
  AddToolButton(tlbarFile, "tbLanguages", "Languages", pmLanguages)->setPopupMode(QToolButton::InstantPopup);

  tlbarDisplay = new QToolBar("tlbarDisplay", ctrbarMain);
  tlbarDisplay->setObjectName("tlbarDisplay");
  connect(AddToolButton(tlbarDisplay, "tbRefresh", "Refresh"), &QToolButton::clicked, this,
          [this] { tbRefreshClick(); });
  connect(AddToolButton(tlbarDisplay, "tbViewSide", "View Side", pmViewSide), &QToolButton::clicked, this,
          [this] { tbViewSideClick(); });
  connect(AddToolButton(tlbarDisplay, "tbHome", "Home", pmView), &QToolButton::clicked, this, [this] { Home1Click(); });
  connect(AddToolButton(tlbarDisplay, "tbZoomIn", "Zoom In"), &QToolButton::clicked, this, [this] { DoZoomIn(5); });
  connect(AddToolButton(tlbarDisplay, "tbZoomOut", "Zoom Out"), &QToolButton::clicked, this, [this] { DoZoomOut(5); });
  connect(AddToolButton(tlbarDisplay, "tbWidth", "Polygon Mode Switch", pmPolygonMode), &QToolButton::clicked, this,
          [this] { tbWidthClick(); });
  connect(AddToolButton(tlbarDisplay, "tbMaskRGBA", "RGBA mask", pmRGBAMask), &QToolButton::clicked, this,
          [this] { tbMaskRGBAClick(); });
  connect(AddToolButton(tlbarDisplay, "tbShowModes", "Show Modes", pmShowModes), &QToolButton::clicked, this,
          [this] { tbShowModesClick(); });
  connect(AddToolButton(tlbarDisplay, "tbSettings", "Settings", pmSetting), &QToolButton::clicked, this,
          [this] { tbSettingsClick(); });

  tlbarLights = new QToolBar("tlbarLights", ctrbarMain);
  tlbarLights->setObjectName("tlbarLights");
  QFont bold = tlbarLights->font();
  bold.setBold(true);
  tlbarLights->setFont(bold);
  connect(AddToolButton(tlbarLights, "tbInitialLights", "Initial Lights", pmLightSetting), &QToolButton::clicked, this,
          [this] { tbInitialLightsClick(); });
  tbLighting = AddToolButton(tlbarLights, "tbLighting", "Light On/Off", nullptr, true);
  // clicked is not emitted by setChecked, so SyncLightButtons can set this button and the light
  // buttons to the real state without switching a light.
  connect(tbLighting, &QToolButton::clicked, this, [this] { tbLightingClick(); });
  tbRotateLight = AddToolButton(tlbarLights, "tbRotateLight", "Rotate Lights", nullptr, true);
  tbRotateLight->setChecked(true);
  connect(tbRotateLight, &QToolButton::clicked, this, [this] { tbRotateLightClick(); });
  tlbarLights->addSeparator();
  for (int i = 0; i < 8; ++i) {
    const std::string name = "tbLit" + std::to_string(i);
    // NewLightButton supplies the button object, and AddToolButton gives it its name, hint and
    // icon. The ticks for lights 0, 4 and 7 are start values that last until SyncLightButtons
    // reads the light service.
    tbLit[i] = AddToolButton(tlbarLights, name.c_str(), "Light Enabled / Disabled", nullptr, true, NewLightButton(i));
    tbLit[i]->setChecked(i == 0 || i == 4 || i == 7);
    // The eight buttons share one handler, and it is passed no index.
    connect(tbLit[i], &QToolButton::clicked, this, [this] { tbLit0Click(); });
  }

  // A field of 2 x 2 pixels beside the tool bars. It is no QToolBar, so ArrangeToolBars passes
  // over it and it takes no room in a row.
  edFocus = new QLineEdit(ctrbarMain);
  edFocus->setObjectName("edFocus");
  edFocus->setFixedSize(2, 2);
  for (QToolBar* bar : {tlbarFile, tlbarDisplay, tlbarLights}) {
    // Moving and floating are switched off because ArrangeToolBars sets each bar's geometry itself
    // and would undo a move at the next resize.
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->adjustSize();
  }
}

void TMainForm::CreateSettingsPanel() {
  pnlSetting = new QWidget(spltV1);
  pnlSetting->setObjectName("pnlSetting");
  pnlSetting->setMaximumWidth(kPanelWidth * 2);
  auto* column = new QVBoxLayout(pnlSetting);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(3);
  // The panel is as wide as its widest control needs in the current language and font (wider than
  // its maximum when it must), and never narrower than its design width.
  column->setSizeConstraint(QLayout::SetMinimumSize);
  // The strut is the least width of the column's content. The margins of 2 pixels on each side
  // come on top, so 189 + 4 gives the design width of 193.
  column->addStrut(kPanelWidth - 4);

  auto* panel2 = new QGroupBox(pnlSetting);
  panel2->setObjectName("Panel2");
  auto* p2 = new QVBoxLayout(panel2);
  p2->setContentsMargins(4, 4, 4, 4);
  p2->setSpacing(2);
  ckbxRotate = NewCheckBox("ckbxRotate", "Timer Rotate", panel2);
  ckbxRotate->setChecked(true);
  p2->addWidget(ckbxRotate);
  auto* intervalRow = new QHBoxLayout();
  tkbarInterval = NewTrackBar("tkbarInterval", 0, 1000, 50, 30, panel2);
  edInterval = NewShowEdit("edInterval", "30", panel2);
  intervalRow->addWidget(tkbarInterval);
  intervalRow->addWidget(edInterval);
  p2->addLayout(intervalRow);
  auto* rotateRow = new QHBoxLayout();
  ckbxView = NewCheckBox("ckbxView", "view", panel2);
  ckbxModels = NewCheckBox("ckbxModels", "Models", panel2);
  rotateRow->addWidget(ckbxView);
  rotateRow->addWidget(ckbxModels);
  p2->addLayout(rotateRow);
  auto* label2 = new QLabel("Blend All", panel2);
  label2->setObjectName("Label2");
  p2->addWidget(label2);
  tkbarAlpha = NewTrackBar("tkbarAlpha", 10, 100, 50, 30, panel2);
  p2->addWidget(tkbarAlpha);
  ckbxLights = NewCheckBox("ckbxLights", "Rotate Lights", panel2);
  ckbxSelfTimerRender = NewCheckBox("ckbxSelfTimerRender", "GLPB SelfTimerRender", panel2);
  ckbxShowImage = NewCheckBox("ckbxShowImage", "Draw Image", panel2);
  ckbxCopyImage = NewCheckBox("ckbxCopyImage", "Copy Image", panel2);
  ckbxDrawMassImage = NewCheckBox("ckbxDrawMassImage", "Draw Mass Img", panel2);
  ckbxSkyBox = NewCheckBox("ckbxSkyBox", "Sky Box", panel2);
  for (QCheckBox* box : {ckbxLights, ckbxSelfTimerRender, ckbxShowImage, ckbxCopyImage, ckbxDrawMassImage, ckbxSkyBox})
    p2->addWidget(box);
  column->addWidget(panel2);

  auto* label1 = new QLabel("VolumeR", pnlSetting);
  label1->setObjectName("Label1");
  column->addWidget(label1);
  auto* volumeRow = new QHBoxLayout();
  // The range is also the limit of the radius once SyncControls has run: a larger one is brought
  // down to 2000 there. The 30 at the start is just the bar's position, as InitialDefaults sets a
  // radius of 2000.
  tkbarVolumeR = NewTrackBar("tkbarVolumeR", 0, 2000, 50, kDesignVolumeR, pnlSetting);
  edVolumeR = NewShowEdit("edVolumeR", "30", pnlSetting);
  volumeRow->addWidget(tkbarVolumeR);
  volumeRow->addWidget(edVolumeR);
  column->addLayout(volumeRow);
  rdgpSky = new TRadioGroup("Sky", {"Sky1", "Sky2", "Sky3"}, 3, pnlSetting);
  rdgpSky->setObjectName("rdgpSky");
  // Sky 0 is also the one FormShow loads, so the group and the loaded textures agree from the
  // start. The signal is connected further down, so this call loads nothing.
  rdgpSky->SetItemIndex(0);
  column->addWidget(rdgpSky);
  ckbxBackImage = NewCheckBox("ckbxBackImage", "Back Image", pnlSetting);
  column->addWidget(ckbxBackImage);

  rdgpWorkFlag =
      new TRadioGroup("Pick Mode", {"None", "Pick Model", "Pick Models", "Pick Face", "Pick Faces"}, 2, pnlSetting);
  rdgpWorkFlag->setObjectName("rdgpWorkFlag");
  rdgpWorkFlag->SetItemIndex(0);
  column->addWidget(rdgpWorkFlag);
  lbxPickModels = new QListWidget(pnlSetting);
  lbxPickModels->setObjectName("lbxPickModels");
  // Both lists have stretch 1 and share the height that the other controls leave over.
  column->addWidget(lbxPickModels, 1);
  lbxModelFace = new QListWidget(pnlSetting);
  lbxModelFace->setObjectName("lbxModelFace");
  column->addWidget(lbxModelFace, 1);
  // ---- the pick pass made visible (MainFormDebug.cpp) ----
  auto* bitBtn1 = new QPushButton("RenderPickModels", pnlSetting);
  bitBtn1->setObjectName("BitBtn1");
  column->addWidget(bitBtn1);
  connect(bitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  // ---- material dialog (MainFormMaterial.cpp) ----
  auto* bitBtn2 = new QPushButton("Set Material", pnlSetting);
  bitBtn2->setObjectName("BitBtn2");
  column->addWidget(bitBtn2);
  connect(bitBtn2, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn2Click(); }); });
  spltV1->addWidget(pnlSetting);

  // Setting a control's value from code runs its handler as a click would: every handler listens to
  // the value change itself, not to the mouse.
  connect(ckbxRotate, &QCheckBox::toggled, this, [this] { ckbxRotateClick(); });
  connect(tkbarInterval, &QSlider::valueChanged, this, [this] { tkbarIntervalChange(); });
  // The two boxes share a handler. Their states are kept as bits of RotateSwitches, which
  // SyncControls reads back as 1 for the view and 2 for the models.
  connect(ckbxView, &QCheckBox::toggled, this, [this] { ckbxViewClick(); });
  connect(ckbxModels, &QCheckBox::toggled, this, [this] { ckbxViewClick(); });
  connect(tkbarAlpha, &QSlider::valueChanged, this, [this] { tkbarAlphaChange(); });
  connect(ckbxLights, &QCheckBox::toggled, this, [this] { ckbxLightsClick(); });
  connect(ckbxSelfTimerRender, &QCheckBox::toggled, this, [this] { ckbxSelfTimerRenderClick(); });
  connect(ckbxShowImage, &QCheckBox::toggled, this, [this] { ckbxShowImageClick(); });
  connect(ckbxCopyImage, &QCheckBox::toggled, this, [this] { ckbxShowImageClick(); });
  connect(ckbxDrawMassImage, &QCheckBox::toggled, this, [this] { ckbxDrawMassImageClick(); });
  // No state is stored for the sky box: SkyBoxShown() reads the check box whenever it is asked, so
  // a new frame is enough.
  connect(ckbxSkyBox, &QCheckBox::toggled, this, [this] { Render(); });
  connect(tkbarVolumeR, &QSlider::valueChanged, this, [this] { tkbarVolumeRChange(); });
  connect(rdgpSky, &TRadioGroup::Click, this, [this] { rdgpSkyClick(); });
  connect(ckbxBackImage, &QCheckBox::toggled, this, [this] { ckbxBackImageClick(); });
  connect(rdgpWorkFlag, &TRadioGroup::Click, this, [this] { rdgpWorkFlagClick(); });
  // itemClicked comes from a mouse click on a row. Choosing a row from code or with the arrow keys
  // does not run this handler, so such code has to call it itself.
  connect(lbxPickModels, &QListWidget::itemClicked, this, [this] { lbxPickModelsClick(); });
}

void TMainForm::CreateStatusBar() {
  QStatusBar* panel1 = statusBar();
  panel1->setObjectName("Panel1");
  panel1->setSizeGripEnabled(false);
  sbPnlSettingVisible = new QPushButton("<", panel1);
  sbPnlSettingVisible->setObjectName("sbPnlSettingVisible");
  sbPnlSettingVisible->setFixedWidth(23);
  sbPnlSettingVisible->setFlat(true);
  connect(sbPnlSettingVisible, &QPushButton::clicked, this, [this] { sbPnlSettingVisibleClick(); });
  panel1->addWidget(sbPnlSettingVisible);
  StatusBar1 = new TStatusPanels(panel1);
  StatusBar1->setObjectName("StatusBar1");
  panel1->addWidget(StatusBar1, 1);
}

void TMainForm::ConnectViewEvents() {
  TGLPaintBox& box = PaintBox();
  // The callbacks keep a bare pointer to the window. That holds because the view is a child of the
  // window and goes with it. The mouse wheel's callback is not set here but in FormCreate.
  box.OnRender = [this](TGLPaintBox*) { GLPaintBox1Render(); };
  box.OnPaint = [this](TGLPaintBox*) { GLPaintBox1Paint(); };
  box.OnPointClick = [this](TGLPaintBox*, TMouseButton Button, TShiftState Shift, TPoint ClickXY) {
    GLPaintBox1PointClick(Button, Shift, ClickXY);
  };
  box.OnMouseDown = [this](TGLPaintBox*, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    GLPaintBox1MouseDown(Button, Shift, X, Y);
  };
  box.OnMouseMove = [this](TGLPaintBox*, TShiftState Shift, int32_t X, int32_t Y) {
    GLPaintBox1MouseMove(Shift, X, Y);
  };
}

// ============================================================================ start-up

void TMainForm::FormCreate() {
  SetFormCaption();
  // The order of these steps matters. CreateObjects makes the timers that InitialDefaults starts,
  // InitialDefaults sets the program folder and the default radius that LoadIniSettings falls back
  // on, and the GL step needs that folder for the font file and the lights of InitialSelfLights.
  CreateObjects();
  InitialDefaults();
  PaintBox().OnMouseWheel = [this](TGLPaintBox*, TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
    WheelZoom(Shift, WheelDelta, MousePos);
  };
  InitialSelfLights();
  LoadIniSettings();
  // The last chosen language comes first: whatever start-up says (a missing OpenGL, the demo's load)
  // is said in it.
  InitialLanguage();  // languages (MainFormLanguage.cpp)
  InitialGLResources();
  if (OpglCamerer != nullptr) {
    OpglCamerer->InitialView(GLView(), GLView().ProjectionMode, GLView().ViewSide, EyeView().EyePoint(),
                             EyeView().ViewPoint(), VolumeR());
    // InitialView works on GLView, so its eye and view points are copied back into EyeView before
    // anything reads them there. FormResize then fills in the viewport's size and, with the
    // context current, sets up the projection.
    SyncEyeView();
    FormResize();
  }
  StartupUpdateCheck();  // web update check (MainFormUpdate.cpp)
  // Lifts the bar to 20 at least. A position of 5 becomes 20 and runs the bar's handler, while 30
  // stays as it is and QSlider reports no change.
  tkbarVolumeR->setValue(std::max(tkbarVolumeR->value(), 20));
}

void TMainForm::SetFormCaption() {
  setWindowTitle(QString::fromStdString(Format("%s (%s) v%s", {ChangeFileExt(ExtractFileName(ExecutableFileName()), ""),
                                                               std::string("Linux"), std::string(VersionText)})));
}

void TMainForm::CreateObjects() {
  HomeMinMax() = TMinMax3D();
  EyeView() = TViewLine();
  FSelfTimer = new QTimer(this);
  FSelfTimer->setObjectName("FSelfTimer");
  // Made but not started here: InitialDefaults starts it through SetAutoRotateLights(true). Until
  // it exists, SetSelfTimerRender does nothing and SelfTimerRender() answers false.
  FSelfTimer->setInterval(TGLPaintBox::SelfTimerInterval);
  connect(FSelfTimer, &QTimer::timeout, this, [this] { SelfTimerTimer(); });
  FFrameTimer = new QTimer(this);
  FFrameTimer->setObjectName("FFrameTimer");
  // A single shot of 0 ms fires once the event loop has dealt with what is waiting. Starting the
  // timer again before that just restarts it, so several requests in a row end in one Render().
  FFrameTimer->setSingleShot(true);
  FFrameTimer->setInterval(0);
  connect(FFrameTimer, &QTimer::timeout, this, [this] { Render(); });
  // Made without a parent and handed to StatusBar1 below. It stays hidden until a long work needs
  // it.
  Fprogressbar1 = new QProgressBar();
  Fprogressbar1->setRange(0, 100);
  Fprogressbar1->setValue(0);
  Fprogressbar1->setTextVisible(true);
  Fprogressbar1->hide();
  StatusBar1->SetProgressBar(Fprogressbar1);
}

void TMainForm::InitialDefaults() {
  PaintBox().SetObjectsVisible(TDisplayObjects());
  GLView().ViewSide = vsUser;
  // There is no render context yet, so RenderContextCurrent() is false and the setters here store
  // their values without setting up the GL projection. FormCreate makes up for that through
  // FormResize once the context exists.
  SetProjectionMode(pmPerspective);
  SetIsMultipleViewPort(false);
  // Turning the lights also starts FSelfTimer, which is why CreateObjects has to run first.
  SetAutoRotateLights(true);
  SetEnableMouseOperation(true);
  // The default radius, equal to the upper end of tkbarVolumeR. LoadIniSettings replaces it if the
  // settings hold a value.
  SetVolumeR(2000);
  SetPBufferWidth(4096);
  SetPBufferHeight(3200);
  EyeView().SetEyePoint(Make3dPoint(20, 20, 20));
  EyeView().SetViewPoint(Make3dPoint(0, 0, 0));
  // The eye and the point looked at are kept twice, in EyeView and in GLView, and the two must
  // agree. Code that changes one copies it to the other, as here, in SetEyeView and in
  // SyncEyeView.
  GLView().EyePoint = EyeView().EyePoint();
  GLView().ViewPoint = EyeView().ViewPoint();
  FAxisXName = "+X";
  FAxisYName = "+Y";
  FAxisZName = "+Z";
  // -1 is no valid index, so no model and no face is active. FormShow sets both again before it
  // loads the demo scene.
  FActModelID = -1;
  FActFaceID = -1;
  FModelShowModes = TShowModes{asTransparent, asOpaque, asTextured, asPerPixelShade};
  const std::string exe = ExecutableFileName();
  // Kept with its trailing delimiter, because the names of the demo, font, picture and sky files
  // are appended to it directly.
  FApplicationPath = IncludeTrailingPathDelimiter(ExtractFilePath(exe));
  FApplicationName = ChangeFileExt(ExtractFileName(exe), "");
  FLastOpenRoot = DialogFolder(FApplicationPath, FApplicationPath);
  FLastSaveRoot = FLastOpenRoot;
  FPictureSaveDir = FLastSaveRoot;
  // The events point into this window, so FormDestroy has to take them back with false.
  AssignModelProgressEvents(true);
  // The box was ticked before its handler was connected, so its state has not reached the timer
  // yet and is applied by hand. The same goes for the back image below.
  SetTimerEnabled(Timer1, ckbxRotate->isChecked());
  PaintBox().SetBackgroundPictureVisible(ckbxBackImage->isChecked());
  SetProjectionMode(pmPerspective);
  Render();
}

void TMainForm::InitialSelfLights() {
  GLView().ViewPoint = EyeView().ViewPoint();
  GLView().EyePoint = EyeView().EyePoint();
  // The longest side of the scene's box, of which half is passed on as the size for the lights: a
  // box of 10 x 4 x 6 gives 5. The centre passed is the origin, wherever the box lies.
  const float extent = std::max({HomeMinMax().MaxX() - HomeMinMax().MinX(), HomeMinMax().MaxY() - HomeMinMax().MinY(),
                                 HomeMinMax().MaxZ() - HomeMinMax().MinZ()});
  if (OpglLighter != nullptr) OpglLighter->InitialLights(FLights, Make3dPoint(0, 0, 0), extent / 2);
}

std::string TMainForm::SettingsFileName() const { return ProgramSettingsFileName(); }

void TMainForm::LoadIniSettings() {
  const std::unique_ptr<TIniFile> ini = ReadProgramSettings();
  // Without settings, the defaults of InitialDefaults stay as they are.
  if (!ini) return;
  FExecutionCount = ini->ReadInteger(IniSection, "FExecutionCount", 0);
  // Settings of an earlier start (or of the program's own folder, which an installed program cannot
  // write) keep no folder the dialogs could not write in.
  FLastOpenRoot = DialogFolder(ini->ReadString(IniSection, "FLastOpenRoot", FApplicationPath), FApplicationPath);
  FLastSaveRoot = DialogFolder(ini->ReadString(IniSection, "FLastSaveRoot", FApplicationPath), FApplicationPath);
  // The picture folder has no entry of its own in the settings and starts at the save folder in
  // each run.
  FPictureSaveDir = FLastSaveRoot;
  // The current radius is the fallback, so settings without this entry leave it unchanged.
  SetVolumeR(static_cast<float>(ini->ReadFloat(IniSection, "VolumeR", VolumeR())));
}

void TMainForm::InitialGLResources() {
  // winId() makes the native window if there is none yet. Without one there is nothing to attach a
  // context to, so the application-wide key filter and the GL steps are left out.
  if (GLPaintBox1->winId() == 0) return;
  qApp->installEventFilter(this);  // key preview: the window sees every key first
  // On failure FGLCanvas stays empty, so RenderContextCurrent() is false and the steps guarded by
  // it are skipped. The key filter is already installed by then, so the keys work without OpenGL
  // too.
  if (!GLPaintBox1->CreateRenderContext()) {
    // Offscreen test platforms have no window system; a real display without GL is worth a word.
    if (QGuiApplication::platformName() == "xcb") UiServices().ShowMessageCentred(Msg(TMsg::NoOpenGl));
    return;
  }
  FGLCanvas = GLPaintBox1->RenderCanvas();
  if (OpglManager != nullptr) OpglManager->SetBackColor(PaintBox().BackgroundColor());
  // The large export buffer is made when an export first needs it (PrepareExportBuffer), at the size
  // asked for now; it shares this context's lists and textures then as well.
  FExportBufferWidth = PBufferWidth();
  FExportBufferHeight = PBufferHeight();
  // Missing multitexture functions are reported but do not end the set-up: the fonts and lights
  // below are still prepared.
  if (OpglTextureManager != nullptr && !OpglTextureManager->LoadMultiTextureFunctions())
    UiServices().ShowMessageCentred(Msg(TMsg::NoMultiTexture));
  const std::string fontFile = FApplicationPath + kFontFile;
  if (OpglUniFontManager != nullptr) {
    // 8 point at 96 dots per inch.
    OpglUniFontManager->SetFontSize(11);
    OpglUniFontManager->SetFontColor(clBlue);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect desktop = screen->geometry();
      // QRect::right() and bottom() name the last pixel inside, while TRect is given the edge just
      // past it. A screen 1920 wide that starts at 0 has right() = 1919, so 1 is added to get
      // 1920.
      OpglUniFontManager->SetDesktopRect(
          TRect{desktop.left(), desktop.top(), desktop.right() + 1, desktop.bottom() + 1});
    }
    const auto dc = reinterpret_cast<uintptr_t>(FGLCanvas.GLDC);
    // A font is made just when the manager holds no characters yet. The file is tried first, and
    // the short built-in list is used if that fails.
    if (OpglUniFontManager->ChtCharNum() == 0 && !OpglUniFontManager->CreateFontListFromFile(dc, fontFile))
      OpglUniFontManager->CreateFontList(dc, "All English", kFallbackChtCharacters);
  }
  if (OpglTxtFontManager != nullptr) {
    OpglTxtFontManager->SetFontColor(clBlue);
    // The same choice for the text font, which needs no device handle.
    if (OpglTxtFontManager->ChtCharNum() == 0 && !OpglTxtFontManager->CreateFontListFromFile(fontFile))
      OpglTxtFontManager->CreateFontList("All English", kFallbackChtCharacters);
  }
  // InitialSelfLights filled FLights before there was a context, so the lights are handed over
  // here.
  if (OpglLighter != nullptr) OpglLighter->SetupLights(FLights);
}

void TMainForm::FormShow() {
  TOnExit ready([this] { FStartupSceneReady = true; });  // also when a step fails
  FActModelID = -1;
  FActFaceID = -1;
  if (OpglModelLoader != nullptr) {
    // A task of its own, so that the status tells the load in the window's words, as Open does, not in
    // the loader's English.
    TLongTask task(*this);
    const std::string demo = ExtractFileName(kDemoFile);
    TaskStage(Format(Msg(TMsg::StageReading), {demo}), 0, 100);
    bool loaded = false;
    try {
      loaded = OpglModelLoader->LoadFromFile(FApplicationPath + kDemoFile, FModels, FMaterials);
      if (loaded) {
        // Reached after a successful load, so the models are known to be there. A failure in these
        // steps is caught below and counts as a failed load.
        for (T3DModel& m : FModels) OpglModelManager->SetModelStates(m, TObjStates{osNone});
        UpdateActModelsMinMax();
      }
    } catch (const std::exception&) {
      // The demo scene is a convenience: without it the program starts empty.
      loaded = false;
    }
    // Placed after the try block, so success, a plain false and an exception each end in one
    // status message. It has to stay inside this block, while the task is still open.
    TaskResult(Format(Msg(loaded ? TMsg::DoneLoad : TMsg::FailedLoad), {demo}));
  }
  TMainFormState& state = MainFormState();
  // The picture belongs to the module state. It is loaded when none is held, as loading over an
  // earlier one would lose its pointer. If the files cannot be read, start-up goes on without it
  // and without a message.
  if (RastFileManager != nullptr && state.TestImage.pData == nullptr) {
    try {
      RastFileManager->LoadRasterFile(FApplicationPath + kTestImage, FApplicationPath + kTestImageAlpha,
                                      state.TestImage, false);
    } catch (const std::exception&) {
    }
  }
  // The points are scattered about the origin, each with a fourth coordinate of 1. Sizing the
  // array first lets the loop below fill it in place.
  state.TestPoints.resize(kTestPointCount);
  for (T3dPoint& p : state.TestPoints)
    p = Make3dPoint4(static_cast<float>(RandomValue(200) - 100), static_cast<float>(RandomValue(200) - 100),
                     static_cast<float>(RandomValue(200) - 100), 1);
  if (OpglSkyBoxer != nullptr) {
    // The width comes from the radius in force now. If the context is not current, LoadSkyBox
    // returns early and SkyBoxShown() stays false whatever the check box says.
    OpglSkyBoxer->SetSkyBoxWidth(VolumeR());
    LoadSkyBox(0);
  }
  // Here just an attached debugger counts. DeveloperMode() also accepts DeveloperFlag, so the two
  // conditions are not interchangeable.
  if (DebuggerAttached()) {
    state.FontSampleText = kFontSampleText;
    if (OpglUniFontManager != nullptr) OpglUniFontManager->CheckAndAddToFontList(state.FontSampleText);
    if (OpglTxtFontManager != nullptr) OpglTxtFontManager->CheckAndAddToFontList(state.FontSampleText);
    if (OpglLighter != nullptr) OpglLighter->SetShowLightNumber(true);
  }
  // SyncControls comes first, because it changes the splitter's handle and the height of the tool
  // bar area and with them the room for the view. FormResize then takes the view's size, and
  // DoResize passes the change on to the paint box.
  SyncControls();
  FormResize();
  PaintBox().DoResize();
  // Set here as well as by the guard at the top, which acts when this method is left: Home1Click
  // must already find the scene marked as ready.
  FStartupSceneReady = true;
  Home1Click();
}

void TMainForm::LoadSkyBox(int32_t aIndex) {
  // An index outside kSkies is ignored and the sky loaded before stays in use.
  if (OpglSkyBoxer == nullptr || aIndex < 0 || aIndex > 2) return;
  // The render context must be current: the faces become textures of it.
  if (!RenderContextCurrent()) return;
  OpglSkyBoxer->LoadTextures(FApplicationPath + kSkies[aIndex].Folder, kSkies[aIndex].Ext);
  FSkyIndexLoaded = aIndex;
}

// Ticking the box is not enough: LoadSkyBox must have got past its checks, which sets an index of
// 0 or more.
bool TMainForm::SkyBoxShown() const { return ckbxSkyBox->isChecked() && FSkyIndexLoaded >= 0; }

void TMainForm::ShowMaximizedOnScreen() {
  // The window is first placed on the primary screen, so that it is maximized there and not on
  // another one.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  showMaximized();
}

// ============================================================================ shutdown

void TMainForm::Exit1Click() { close(); }

void TMainForm::FormClose() {
  // Both timers stop before the wait, so no further tick of theirs starts a frame while the window
  // closes.
  Timer1->stop();
  SetSelfTimerRender(false);
  WaitMSec(100);
}

void TMainForm::FormDestroy() {
  // Runs once. The flag is set before the work begins, so a second call, from the destructor for
  // instance, returns at once instead of releasing the models and materials again.
  if (FDestroyed) return;
  FDestroyed = true;
  // The three timers stop first, as a tick between the steps below would draw with objects that
  // are already released.
  Timer1->stop();
  FSelfTimer->stop();
  FFrameTimer->stop();
  AssignModelProgressEvents(false);  // the services outlive the window
  SaveIniSettings();
  // Textures and lists go while the context is still current.
  if (FGLCanvas.GLRC != nullptr) GLPaintBox1->MakeCurrent();
  ReleaseObjects();
  if (OpglPBufferManager != nullptr) OpglPBufferManager->DeletePBuffer();
  // With the handles emptied RenderContextCurrent() answers false, so a late call of SetVolumeR or
  // FormResize makes no GL calls on a context that is going away.
  FGLCanvas = TGLRenderCanvas{};
}

void TMainForm::SaveIniSettings() {
  try {
    TIniFile ini(SettingsFileName());
    // The count goes up when the settings are written, not when they are read. With 3 in the file,
    // this run holds 3 and leaves 4 behind.
    ini.WriteInteger(IniSection, "FExecutionCount", FExecutionCount + 1);
    ini.WriteString(IniSection, "FLastOpenRoot", FLastOpenRoot);
    ini.WriteString(IniSection, "FLastSaveRoot", FLastSaveRoot);
    // The bar's position is saved, not VolumeR(), so the file gets a whole number between 0 and
    // 2000.
    ini.WriteFloat(IniSection, "VolumeR", tkbarVolumeR->value());
    ini.UpdateFile();
  } catch (const std::exception& e) {
    // A read-only settings folder must not keep the window from closing.
    std::fprintf(stderr, "Settings not saved: %s\n", e.what());
  }
}

void TMainForm::ReleaseObjects() {
  TMainFormState& state = MainFormState();
  // The window releases the picture although the module state holds it. The services are checked
  // for null throughout, so a missing one makes its step fall away.
  if (state.TestImage.pData != nullptr && RastManager != nullptr) RastManager->FreeDIB(state.TestImage);
  if (!FModels.empty() && OpglModelManager != nullptr) OpglModelManager->ReleaseModels(FModels);
  if (!FMaterials.empty() && OpglMaterialManager != nullptr) OpglMaterialManager->ReleaseMaterials(FMaterials, true);
}

// ============================================================================ properties

void TMainForm::SyncEyeView() {
  // Takes the points from GLView, for use after the camera has moved them. SetEyeView goes the
  // other way and starts from EyeView.
  EyeView().SetEyePoint(GLView().EyePoint);
  EyeView().SetViewPoint(GLView().ViewPoint);
}

void TMainForm::SetEyeView(const TViewLine& aValue) {
  // The new view is stored in both places before RefreshView gets the points, so the camera and
  // the frame drawn last work from the same values.
  EyeView() = aValue;
  GLView().EyePoint = EyeView().EyePoint();
  GLView().ViewPoint = EyeView().ViewPoint();
  if (OpglCamerer != nullptr) OpglCamerer->RefreshView(GLView(), EyeView().EyePoint(), EyeView().ViewPoint());
  Render();
}

void TMainForm::SetVolumeR(float aValue) {
  if (OpglCamerer != nullptr) {
    // The camera is given the full extent along each axis, twice the radius: 30 becomes 60 x 60 x
    // 60. The projection makes GL calls, so it is set up just while this window's context is
    // current.
    OpglCamerer->RefreshView(GLView(), 2 * aValue, 2 * aValue, 2 * aValue);
    if (RenderContextCurrent()) SetupViewProjection();
  }
  PaintBox().SetVolumeR(aValue);  // stores and renders
}

void TMainForm::SetAutoRotateLights(bool aValue) {
  FAutoRotateLights = aValue;
  // The light rotation and the self-timed rendering share one timer. Passing false here therefore
  // also stops rendering that was switched on with ckbxSelfTimerRender.
  SetSelfTimerRender(aValue);
}

void TMainForm::SetObjectsVisible(TDisplayObjects aValue) {
  // The light service keeps its own switch for the bulbs. It is set before the paint box renders,
  // so the frame already shows the new choice.
  if (OpglLighter != nullptr) OpglLighter->SetShowLightBulb(aValue.Contains(doLight));
  PaintBox().SetObjectsVisible(aValue);  // stores and renders
}

void TMainForm::SetViewSide(TViewSide aValue) {
  // The side has to be in GLView before RefreshView, which works out the view from it. The paint
  // box comes last because it draws.
  GLView().ViewSide = aValue;
  if (OpglCamerer != nullptr) OpglCamerer->RefreshView(GLView(), EyeView().EyePoint(), EyeView().ViewPoint());
  PaintBox().SetViewSide(aValue);  // takes the moved eye into EyeView and renders
}

void TMainForm::SetProjectionMode(TProjectionMode aValue) {
  // Stored first, since the projection set up on the next line is read from GLView.
  GLView().ProjectionMode = aValue;
  if (RenderContextCurrent()) SetupViewProjection();
  PaintBox().SetProjectionMode(aValue);  // syncs EyeView and renders
}

bool TMainForm::SelfTimerRender() const { return FSelfTimer != nullptr && FSelfTimer->isActive(); }

void TMainForm::SetSelfTimerRender(bool aValue) {
  if (FSelfTimer == nullptr) return;
  if (aValue)
    FSelfTimer->start();
  else
    FSelfTimer->stop();
}

bool TMainForm::DeveloperMode() const { return MainFormState().DeveloperFlag == 1 || DebuggerAttached(); }

bool TMainForm::RenderContextCurrent() const {
  // The null test is needed: before the window has a context, and with none current, both sides
  // would be null and compare as equal.
  return FGLCanvas.GLRC != nullptr && EglCurrentContext() == FGLCanvas.GLRC;
}

void TMainForm::UpdateSelfLights() {
  if (OpglLighter != nullptr) OpglLighter->StoreLights(FLights);
}

void TMainForm::UpdateSelfLights(const TGLLights& RefLights) {
  // Copies as many lights as both lists have. With 8 here and 3 in RefLights, the first 3 are
  // replaced and the other 5 keep their values.
  const size_t n = std::min(FLights.size(), RefLights.size());
  std::copy_n(RefLights.begin(), n, FLights.begin());
}

// ============================================================================ synchronisation

void TMainForm::SyncControls() {
  // Opened before the first assignment, because the setters below run the controls' handlers, and
  // several of those would ask for a frame of their own.
  TStopRenderScope stopRender(*this);
  tkbarInterval->setValue(Timer1->interval());
  const int volume = static_cast<int>(std::lround(VolumeR()));
  // The old position tells whether the handler ran. A radius of 5000 with the bar already at 2000
  // leaves it there, QSlider reports nothing, and the radius is set to 2000 below. From a position
  // of 30 the bar moves to 2000 and its handler does the work. A radius of 30.4 with the bar at 30
  // is brought to 30 in the same way.
  const int before = tkbarVolumeR->value();
  tkbarVolumeR->setValue(volume);
  // A radius beyond the bar's range leaves the bar at its end; its handler then clamps the radius.
  if (tkbarVolumeR->value() == before && static_cast<float>(before) != VolumeR())
    SetVolumeR(static_cast<float>(tkbarVolumeR->value()));
  // From here on the controls follow the program's state, not the reverse. A box whose tick is
  // already right emits nothing, so its handler stays quiet.
  ckbxRotate->setChecked(Timer1->isActive());
  const TMainFormState& state = MainFormState();
  ckbxView->setChecked((state.RotateSwitches & 1) != 0);
  ckbxModels->setChecked((state.RotateSwitches & 2) != 0);
  ckbxLights->setChecked(FAutoRotateLights);
  ckbxSelfTimerRender->setChecked(SelfTimerRender());
  ckbxBackImage->setChecked(PaintBox().BackgroundPictureVisible());
  const bool developer = DeveloperMode();
  // A handle of 10 pixels can be taken hold of with the mouse; 1 pixel is little more than a line.
  spltV1->setHandleWidth(developer ? 10 : 1);
  Debug1->setVisible(developer);
  // The information display follows DeveloperFlag alone. With just a debugger attached, the Debug
  // menu is visible but this display stays off.
  TDisplayObjects objects = ObjectsVisible();
  if (state.DeveloperFlag == 1)
    objects.Include(doInfomation);
  else
    objects.Exclude(doInfomation);
  SetObjectsVisible(objects);
  ArrangeToolBars(ctrbarMain);
  SyncLightButtons();
  UpdateActions();
}

// Lays the bars out like words in a line: left to right, with a new row when the next one does not
// fit. In a width of 500, bars of 200, 250 and 180 go to x = 0, to x = 200, and, since 450 + 180
// is over 500, to the start of a second row at y = 42. The control bar becomes 84 high.
void TMainForm::ArrangeToolBars(QWidget* aControlBar) {
  try {
    int x = 0;
    int y = 0;
    int rowHeight = kRowHeight;
    const int width = std::max(aControlBar->width(), 1);
    for (QObject* child : aControlBar->children()) {
      auto* bar = qobject_cast<QToolBar*>(child);
      // Other children, such as edFocus, are skipped, and a hidden bar leaves no gap.
      if (bar == nullptr || bar->isHidden()) continue;
      bar->adjustSize();
      const QSize size = bar->sizeHint();
      // The test for x > 0 keeps a bar wider than the window in the row it starts, as a new row
      // would not help it and would leave an empty one above.
      if (x > 0 && x + size.width() > width) {
        y += rowHeight;
        x = 0;
      }
      bar->setGeometry(x, y, size.width(), std::max(size.height(), rowHeight));
      x += size.width();
    }
    // y is the top of the last row, so its height is added. Without a visible bar one empty row
    // remains.
    aControlBar->setFixedHeight(y + rowHeight);
  } catch (...) {
    // A failed layout leaves the bars where they were.
  }
}

void TMainForm::SyncLightButtons() {
  if (OpglLighter == nullptr) return;
  tbLighting->setChecked(OpglLighter->IsLighting());
  // Sets the flag to the value it already has, for the side effect: FSelfTimer is started or
  // stopped to match it.
  SetAutoRotateLights(FAutoRotateLights);
  for (int i = 0; i < 8; ++i) {
    // The size is tested before the light is asked for, so with fewer than eight lights the
    // surplus buttons come up unticked and no index runs past the end.
    const bool enabled = i < static_cast<int>(OpglLighter->Lights().size()) && OpglLighter->GetLightEnabled(i);
    tbLit[i]->setChecked(enabled);
  }
  UpdateSelfLights();
  tlbarLights->update();
}

// ============================================================================ window events

void TMainForm::FormActivate() { SyncControls(); }

void TMainForm::FormResize() {
  // A resize may arrive while the constructor has not made the view yet.
  if (GLPaintBox1 == nullptr) return;
  // Qt gives the widget's size in logical pixels, while the viewport needs device pixels: a width
  // of 800 at a ratio of 1.5 gives 1200. The lower limit of 1 keeps a collapsed view from giving a
  // viewport without width or height.
  const qreal ratio = GLPaintBox1->devicePixelRatioF();
  // The view widget carries its own surface: its pixel area, origin bottom left, is the viewport.
  GLView().PortLeft = 0;
  GLView().PortBottom = 0;
  GLView().PortWidth = std::max(1, static_cast<int32_t>(std::lround(GLPaintBox1->width() * ratio)));
  GLView().PortHeight = std::max(1, static_cast<int32_t>(std::lround(GLPaintBox1->height() * ratio)));
  // Without a current context the sizes are just stored, ready for the next call that sets up the
  // projection.
  if (RenderContextCurrent()) SetupViewProjection();
}

void TMainForm::showEvent(QShowEvent* aEvent) {
  QMainWindow::showEvent(aEvent);
  if (FShown) return;
  // Set before FormShow, so that another show event during the long start-up load does not start
  // it a second time. Later shows, after minimizing for instance, stop at the test above.
  FShown = true;
  FormShow();
}

void TMainForm::closeEvent(QCloseEvent* aEvent) {
  // A close asked for in the middle of a long work would leave it writing into a closed window.
  if (InProgressPump()) {
    aEvent->ignore();
    return;
  }
  // Closing stops the timers but releases nothing: the models, textures and settings are dealt
  // with in FormDestroy.
  FormClose();
  aEvent->accept();
}

void TMainForm::changeEvent(QEvent* aEvent) {
  QMainWindow::changeEvent(aEvent);
  // The event comes both when the window gains and when it loses activation, and isActiveWindow()
  // picks out the gain. FShown keeps the controls from being synchronised before the first show.
  if (aEvent->type() == QEvent::ActivationChange && isActiveWindow() && FShown) FormActivate();
}

void TMainForm::resizeEvent(QResizeEvent* aEvent) {
  QMainWindow::resizeEvent(aEvent);
  // The tool bars may wrap into more or fewer rows at the new width, which changes the height left
  // for the view. They are therefore arranged before the viewport is worked out.
  ArrangeToolBars(ctrbarMain);
  FormResize();
}

bool TMainForm::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == GLPaintBox1 && aEvent->type() == QEvent::Resize) {
    // The viewport follows the view before the view renders at its new size.
    FormResize();
  } else if (aEvent->type() == QEvent::KeyRelease) {
    // The pointer is compared but not followed, so it does not matter that the event object may be
    // gone by now. Clearing it lets the next press of the same key count as new.
    FLastKeyEvent = nullptr;
  } else if (aEvent->type() == QEvent::KeyPress) {
    // The filter sits on the application, so key events also pass through objects that are no
    // widgets, such as the native QWindow. The cast gives null for those and they are left alone.
    auto* widget = qobject_cast<QWidget*>(aWatched);
    auto* keyEvent = static_cast<QKeyEvent*>(aEvent);
    // One key reaches the filter several times: again at the same widget, and at every parent when the
    // widget does not take it. Handle it once. Another key may come in the same event object, so the
    // key code tells them apart; a release ends the key.
    const bool again = aEvent == FLastKeyEvent && keyEvent->key() == FLastKey && FLastKeyReceiver != nullptr &&
                       widget != nullptr && (widget == FLastKeyReceiver || widget->isAncestorOf(FLastKeyReceiver));
    // Keys for dialogs and other windows pass untouched. For one press on tkbarInterval, the
    // slider is handled first; if it does not take the key, the same event goes to its parent
    // panel, which is an ancestor of the remembered receiver and so is skipped.
    if (widget != nullptr && widget->window() == this && !again) {
      // Remembered before the handler runs, so that the same event is recognised if it comes back
      // here in the meantime.
      FLastKeyEvent = aEvent;
      FLastKey = keyEvent->key();
      FLastKeyReceiver = widget;
      uint16_t key = KeyCodeOf(*keyEvent);
      if (key != 0) {
        Guarded([&] { FormKeyDown(key, ShiftStateOf(keyEvent->modifiers())); });
        // A code of 0 after the call means that the key was used up. Returning true then keeps it
        // from the focused control, while another value lets the control have it as usual.
        if (key == 0) return true;
      }
    }
  }
  return QMainWindow::eventFilter(aWatched, aEvent);
}
