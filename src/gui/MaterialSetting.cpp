// The material dialog. Sections: library files; construction and layout; settings; showing and reading
// the material; bars; library actions; preview; lights bar.
// Tests: tests/gui/MaterialSetDlgTest.cpp tests/gui/MaterialPreviewDrawTest.cpp tests/app/MainFormMaterialTest.cpp
// tests/app/xvfb/MaterialDialogTest.cpp
#include "gui/MaterialSetting.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "gui/DialogGLFrame.h"
#include "gui/GLPaintBoxWidget.h"
#include "gui/GuiMessages.h"
#include "gui/LightToolButton.h"
#include "gui/MscLanguageTranslate.h"
#include "model/OpglModelPaint.h"
#include "modelio/MaterialLibraryFile.h"
#include "modelio/OpglModelLoad3DS.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/Rounding.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "platform/WritableFolder.h"
#include "scene/OpglCamera.h"
#include "scene/OpglGVariable.h"
#include "scene/OpglLight.h"
#include "scene/OpglMaterialDefine.h"
#include "scene/OpglTextureManage.h"
#include "utility/WinFileManage.h"

namespace {

// The position of a letter is the group's index: A, D, S and E are 0 to 3. The captions, the lock
// names, FBars and the colour arrays in ShowMaterial and ActMaterial follow the same order, so a
// change here has to be made in all of them.
constexpr const char* kGroupLetters = "ADSE";
// Index 3 is the alpha channel, which ColorBarChange handles apart from the three colour channels.
constexpr const char* kChannelLetters = "RGBA";
constexpr const char* kGroupCaptions[4] = {"Ambient", "Diffuse", "Specular", "Emission"};
constexpr const char* kLockNames[4] = {"ckbxAmbLock", "ckbxDiffLock", "ckbxSpecLock", "ckbxEmissLock"};
// One step is 0.01. ColorBarChange and AlphaBarChange divide by a literal 100.0 for the text
// beside the bar, so another maximum has to be changed there too.
constexpr int kBarMax = 100;
// OpenGL accepts shininess exponents from 0 to 128, so one step of this bar is one unit of the
// exponent.
constexpr int kShineMax = 128;
// The camera distances, the view box and the zoom step are all multiples of this radius, so the
// preview keeps its framing if it changes.
constexpr float kSphereRadius = 45;
// Room for a light button's glyph at its top left and its number beside it.
constexpr QSize kLightButtonSize(28, 24);

// A bar position for a value of 0..1 (NaN 0); ties to even.
int BarPosition(float aValue, int aMax) {
  // NaN is caught first because std::clamp would pass it on to the rounding. For example 0.125 on
  // a bar of 100 gives 12.5 and lands on 12, while 1.7 is clamped to 1 and lands on 100.
  const double v = std::isnan(aValue) ? 0.0 : std::clamp(static_cast<double>(aValue), 0.0, 1.0);
  return RoundToInt32(v * aMax);
}

// Gives the image's file name without its folder, or an empty text when there is no texture
// manager, the texture number is 0, or the manager does not know the number.
std::string TextureFileName(uint32_t aTexture) {
  if (OpglTextureManager == nullptr || aTexture == 0) return "";
  const int32_t index = OpglTextureManager->IndexOf(aTexture);
  const pGLTexture texture = index >= 0 ? OpglTextureManager->GetTexture(index) : nullptr;
  return texture != nullptr ? ExtractFileName(texture->ImageFn) : "";
}

// A tool button that shows its caption: the language files key its caption and hint as a speed
// button's.
void ShowsCaption(QToolButton* aButton) { aButton->setProperty("vclKind", "TSpeedButton"); }

// Open and save share these options, so both offer the same file type and differ only in title and
// starting folder.
TFileDialogOptions LibraryFileDialog(TGuiMsg aTitle, const std::string& aFolder) {
  TFileDialogOptions options;
  options.Title = GuiMsg(aTitle);
  options.Filter = GuiMsg(TGuiMsg::MaterialLibFileType) + "|*.MatLib";
  options.FilterIndex = 1;
  options.InitialDir = aFolder;
  return options;
}

std::string ExecutableFolder() { return IncludeTrailingPathDelimiter(ExtractFilePath(ExecutableFileName())); }

// Raises a flag for its life and puts the old value back at its end.
class TFlagScope {
 public:
  // The old value is kept rather than assumed to be false, so scopes can nest: an inner one that
  // ends while an outer one is alive leaves the flag raised.
  explicit TFlagScope(bool& aFlag) : FFlag(aFlag), FOld(aFlag) { FFlag = true; }
  ~TFlagScope() { FFlag = FOld; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  // Held by reference, so the flag has to outlive the scope. Here it is a member of the dialog and
  // the scopes are locals of its methods.
  bool& FFlag;
  bool FOld;
};

}  // namespace

// ============================================================================ library files

bool TMaterialSetDlg::ReadMaterials(const std::string& aFileName, TGLMaterials& aMaterials, bool aAppend) {
  return ReadMaterialLibrary(aFileName, aMaterials, aAppend);
}

// Returns false with an empty aReason for an empty library, and nothing is written then. On a
// failed write aReason holds the wording for the user, so a caller can tell the two cases apart.
bool TMaterialSetDlg::WriteMaterials(const std::string& aFileName, const TGLMaterials& aMaterials,
                                     std::string& aReason) {
  aReason.clear();
  if (aMaterials.empty()) return false;
  // The whole text is built before the file is touched, so a failure while converting the
  // materials leaves an existing file alone.
  const std::string text = MaterialLibraryText(aMaterials);
  try {
    AtomicWriteFile(aFileName, text.data(), text.size());
  } catch (const std::exception& e) {
    // Worded from what failed and the errno, in the chosen language.
    aReason = FileFailureReason(FileFailureOf(e));
    // Failures that have no wording of their own fall back on the general text of the exception.
    if (aReason.empty()) aReason = ErrorReason(e);
    return false;
  }
  return true;
}

// For callers that need only success or failure; the reason is dropped.
bool TMaterialSetDlg::WriteMaterials(const std::string& aFileName, const TGLMaterials& aMaterials) {
  std::string reason;
  return WriteMaterials(aFileName, aMaterials, reason);
}

// ============================================================================ construction and layout

TMaterialSetDlg::TMaterialSetDlg(QWidget* aOwner, const TGLMaterial& aMaterial, TGLPaintBoxWidget* aContextOwner)
    : QDialog(aOwner), FContextOwner(aContextOwner) {
  setObjectName("MaterialSetDlg");
  setWindowTitle("Material Setting");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowState(Qt::WindowMaximized);
  // The controls come first because the later steps use them: Home1Click renders into GLPaintBox1,
  // and the translation at the end needs the named controls to exist.
  CreateControls();
  FMaterials.clear();
  LoadIniSettings();
  // Without stored materials, on a first run for instance, the library starts with the built-in
  // defaults.
  if (FMaterials.empty()) FMaterials.assign(DefaultGLMaterials, DefaultGLMaterials + DefaultGLMaterialCount);
  // FOMaterial is what Restore goes back to and where the textures come from. An empty name means
  // that none has been set yet.
  if (FOMaterial.mtName.Len == 0) FOMaterial = aMaterial;
  // Only stored here. The bars and fields get it in FormShow, when the dialog is first shown.
  FActMaterial = aMaterial;
  // A preview camera that frames the sphere.
  FPreviewView.ProjectionMode = pmPerspective;
  FPreviewView.ViewSide = vsUser;
  FPreviewView.FovDegree = 52;
  FPreviewView.UpVector = Make3dPoint(0, 1, 0);
  FPreviewView.PortWidth = FPreviewView.PortHeight = 1;
  // Has to follow the view fields above, since it computes the up vector and the view from them.
  Home1Click();
  if (MscLanguageTranslater != nullptr) MscLanguageTranslater->TranslateForm(this);
}

// Saving here covers every way of closing the dialog, so library changes and folders are kept
// after Cancel as well as after OK. FMaterials must still be filled at this point.
TMaterialSetDlg::~TMaterialSetDlg() {
  SaveIniSettings();
  FMaterials.clear();
}

void TMaterialSetDlg::CreateControls() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(2, 2, 2, 2);
  root->setSpacing(2);
  // Needs the root layout to be in place already, because it hands its menu bar to layout().
  CreateMenusAndBars();
  auto* bars = new QHBoxLayout();
  // Picks up the bars that CreateMenusAndBars made as direct children of the dialog, in the order
  // of their creation: file, display, lights. A bar with another parent would not be found.
  for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) bars->addWidget(bar);
  bars->addStretch(1);
  root->addLayout(bars);

  auto* body = new QHBoxLayout();
  root->addLayout(body, 1);
  auto* left = new QWidget(this);
  left->setObjectName("pnlLeft");
  left->setFixedWidth(300);
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  for (int g = 0; g < 4; ++g) column->addWidget(CreateColorGroup(g, left));
  column->addWidget(CreateActiveGroup(left));
  column->addWidget(CreateLibraryPanel(left), 1);
  auto* buttons = new QHBoxLayout();
  btnOK = new QPushButton("OK", left);
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton("Cancel", left);
  btnCancel->setObjectName("btnCancel");
  btnRestore = new QPushButton("Restore", left);
  btnRestore->setObjectName("btnRestore");
  for (QPushButton* b : {btnOK, btnCancel, btnRestore}) buttons->addWidget(b);
  column->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnRestore, &QPushButton::clicked, this, [this] { btnRestoreClick(); });
  body->addWidget(left);

  GLPaintBox1 = new TGLPaintBoxWidget(this);
  GLPaintBox1->setObjectName("GLPaintBox1");
  GLPaintBox1->setMinimumSize(64, 64);
  // The paint box calls back here whenever it draws, so Render() only asks for a frame and
  // GLPaintBox1Render does the drawing.
  GLPaintBox1->PaintBox().OnRender = [this](TGLPaintBox*) { GLPaintBox1Render(); };
  body->addWidget(GLPaintBox1, 1);
}

// Builds one colour group: four rows of label, bar and read-only value, with the lock box below.
// The widgets are stored in FBars, FBarEdits, FLocks and FGroups under the group's index, through
// which the other methods reach them.
QWidget* TMaterialSetDlg::CreateColorGroup(int aGroup, QWidget* aParent) {
  const std::size_t g = static_cast<std::size_t>(aGroup);
  auto* box = new QGroupBox(kGroupCaptions[g], aParent);
  box->setObjectName(QString("gb") + kGroupCaptions[g]);
  // Without it Qt would not fill the box with the palette's window colour, and the colour set by
  // PaintGroup would not show.
  box->setAutoFillBackground(true);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(1);
  for (int c = 0; c < 4; ++c) {
    const std::size_t ch = static_cast<std::size_t>(c);
    // Group letter, then channel letter: group 1 and channel 0 give "DR", so the bar is scbarDR
    // and its field edDR.
    const QString suffix = QString(kGroupLetters[g]) + kChannelLetters[ch];
    auto* bar = new QScrollBar(Qt::Horizontal, box);
    bar->setObjectName("scbar" + suffix);
    bar->setRange(0, kBarMax);
    // Matches the bar's starting position of 0. Qt reports only changes of value, so a bar that is
    // first set to 0 would not write its text.
    auto* edit = new QLineEdit("0.00", box);
    edit->setObjectName("ed" + suffix);
    edit->setReadOnly(true);
    edit->setFixedWidth(44);
    grid->addWidget(new QLabel(QString(kChannelLetters[ch]), box), c, 0);
    grid->addWidget(bar, c, 1);
    grid->addWidget(edit, c, 2);
    FBars[g][ch] = bar;
    FBarEdits[g][ch] = edit;
    // Group and channel are captured by value, so one handler serves all the bars.
    connect(bar, &QScrollBar::valueChanged, this, [this, aGroup, c] { ColorBarChange(aGroup, c); });
  }
  FLocks[g] = new QCheckBox("Lock", box);
  FLocks[g]->setObjectName(kLockNames[g]);
  grid->addWidget(FLocks[g], 4, 1);
  FGroups[g] = box;
  return box;
}

QWidget* TMaterialSetDlg::CreateActiveGroup(QWidget* aParent) {
  auto* box = new QGroupBox("Active Material", aParent);
  box->setObjectName("GroupBox1");
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(1);
  edMatName = new QLineEdit(box);
  edMatName->setObjectName("edMatName");
  edMatName->setMaxLength(255);
  scbarShinese = new QScrollBar(Qt::Horizontal, box);
  scbarShinese->setObjectName("scbarShinese");
  scbarShinese->setRange(0, kShineMax);
  edShinese = new QLineEdit("0", box);
  edShinese->setObjectName("edShinese");
  scbarAlpha = new QScrollBar(Qt::Horizontal, box);
  scbarAlpha->setObjectName("scbarAlpha");
  scbarAlpha->setRange(0, kBarMax);
  edAlpha = new QLineEdit("0.00", box);
  edAlpha->setObjectName("edAlpha");
  edTex1 = new QLineEdit(box);
  edTex1->setObjectName("edTex1");
  edTex2 = new QLineEdit(box);
  edTex2->setObjectName("edTex2");
  // These show what the bars or the textures say and are never read back. Only the name can be
  // typed.
  for (QLineEdit* e : {edShinese, edAlpha, edTex1, edTex2}) e->setReadOnly(true);
  for (QLineEdit* e : {edShinese, edAlpha}) e->setFixedWidth(44);
  // Named, so that the language files reach them.
  const auto label = [box](const char* aName, const char* aCaption) {
    auto* l = new QLabel(aCaption, box);
    l->setObjectName(aName);
    return l;
  };
  grid->addWidget(label("lblMatName", "Name"), 0, 0);
  grid->addWidget(edMatName, 0, 1, 1, 2);
  grid->addWidget(label("lblShininess", "Shininess"), 1, 0);
  grid->addWidget(scbarShinese, 1, 1);
  grid->addWidget(edShinese, 1, 2);
  grid->addWidget(label("lblAlpha", "Alpha"), 2, 0);
  grid->addWidget(scbarAlpha, 2, 1);
  grid->addWidget(edAlpha, 2, 2);
  grid->addWidget(label("lblTex1", "Tex1"), 3, 0);
  grid->addWidget(edTex1, 3, 1, 1, 2);
  grid->addWidget(label("lblTex2", "Tex2"), 4, 0);
  grid->addWidget(edTex2, 4, 1, 1, 2);
  connect(scbarShinese, &QScrollBar::valueChanged, this, [this] { ShinBarChange(); });
  connect(scbarAlpha, &QScrollBar::valueChanged, this, [this] { AlphaBarChange(); });
  return box;
}

QWidget* TMaterialSetDlg::CreateLibraryPanel(QWidget* aParent) {
  auto* panel = new QWidget(aParent);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  auto* row = new QHBoxLayout();
  struct TButton {
    const char* Name;
    const char* Caption;
    const char* Hint;
    void (TMaterialSetDlg::*Handler)();
  };
  // The table ties each button to its handler, so a new library button needs only a new row here
  // and its method.
  const TButton buttons[] = {
      {"sbAdd", "Add", "Add To Library", &TMaterialSetDlg::sbAddClick},
      {"sbDel", "Del", "Delete From Library", &TMaterialSetDlg::sbDelClick},
      {"sbRevise", "Revise", "Revise", &TMaterialSetDlg::sbReviseClick},
      {"sbReleaseAll", "Clear", "Release All Materials", &TMaterialSetDlg::sbReleaseAllClick},
      {"sbLoadDefault", "Default", "Load Default Library", &TMaterialSetDlg::sbLoadDefaultClick}};
  for (const TButton& b : buttons) {
    auto* button = new QToolButton(panel);
    button->setObjectName(b.Name);
    button->setText(b.Caption);
    button->setToolTip(b.Hint);
    ShowsCaption(button);
    // The handler is copied into the lambda because the table is a local that is gone when a
    // button is clicked.
    connect(button, &QToolButton::clicked, this, [this, handler = b.Handler] { (this->*handler)(); });
    row->addWidget(button);
  }
  row->addStretch(1);
  column->addLayout(row);
  lbxMaterialLib = new TListBoxColorCaption(panel);
  lbxMaterialLib->setObjectName("lbxMaterialLib");
  lbxMaterialLib->SetCaption("Material Library");
  lbxMaterialLib->SetCaptionColor(clNavy);
  lbxMaterialLib->SetCaptionFontColor(clWhite);
  lbxMaterialLib->SetColor(clWhite);
  // Leaves out the list's own row of buttons, since this panel has its own and the colours of the
  // rows are set by RefreshLibraryList.
  lbxMaterialLib->SetControlVisible(TMembersPropertySet{msShowCaption});
  lbxMaterialLib->SetColoringMode(cmBackground);
  lbxMaterialLib->setMinimumHeight(120);
  connect(lbxMaterialLib, &TListBoxColorCaption::Click, this, [this] { lbxMaterialLibClick(); });
  column->addWidget(lbxMaterialLib, 1);
  return panel;
}

// The open, save, home and zoom actions are made once and put into both a menu and a tool bar, so
// both places share one handler, caption and shortcut.
void TMaterialSetDlg::CreateMenusAndBars() {
  auto* menuBar = new QMenuBar(this);
  QMenu* file = menuBar->addMenu("File");
  file->setObjectName("File1");
  QAction* open = file->addAction("Open Materials", this, [this] { Open1Click(); });
  open->setObjectName("Open1");
  QAction* save = file->addAction("Save Materials", this, [this] { Save1Click(); });
  save->setObjectName("Save1");
  file->addSeparator();
  file->addAction("Exit", this, [this] { Exit1Click(); })->setObjectName("Exit1");
  QMenu* edit = menuBar->addMenu("Edit");
  edit->setObjectName("Edit1");
  edit->addAction("Add To Library", this, [this] { sbAddClick(); })->setObjectName("AddToLibrary1");
  edit->addAction("Delete From Library", this, [this] { sbDelClick(); })->setObjectName("DeleteFromLibrary1");
  QMenu* display = menuBar->addMenu("Display");
  display->setObjectName("Display1");
  QAction* home = display->addAction("Home (Home)", this, [this] { Home1Click(); });
  home->setObjectName("Home1");
  home->setShortcut(Qt::Key_Home);
  QAction* zoomIn = display->addAction("Zoom In ( I )", this, [this] { ZoomIn1Click(); });
  zoomIn->setObjectName("ZoomIn1");
  zoomIn->setShortcut(Qt::Key_I);
  QAction* zoomOut = display->addAction("Zoom Out ( O )", this, [this] { ZoomOut1Click(); });
  zoomOut->setObjectName("ZoomOut1");
  zoomOut->setShortcut(Qt::Key_O);
  layout()->setMenuBar(menuBar);

  // The bars' names are no titles: a title would be a text of the bars' own menu.
  auto* fileBar = new QToolBar(this);
  fileBar->setObjectName("tlbarFile");
  fileBar->addAction(open);
  fileBar->addAction(save);
  auto* displayBar = new QToolBar(this);
  displayBar->setObjectName("tlbarDisplay");
  displayBar->addAction(home);
  displayBar->addAction(zoomIn);
  displayBar->addAction(zoomOut);

  tlbarLights = new QToolBar(this);
  tlbarLights->setObjectName("tlbarLights");
  auto addButton = [this](const char* aName, const char* aCaption, const char* aHint, bool aCheckable) {
    auto* button = new QToolButton(tlbarLights);
    button->setObjectName(aName);
    button->setText(aCaption);
    button->setToolTip(aHint);
    button->setCheckable(aCheckable);
    ShowsCaption(button);
    tlbarLights->addWidget(button);
    return button;
  };
  tbLighting = addButton("tbLighting", "Light", "Light On/Off", true);
  connect(tbLighting, &QToolButton::clicked, this, [this] { tbLightingClick(); });
  tbRotateLight = addButton("tbRotateLight", "Rotate", "Rotate Lights", true);
  tbRotateLight->setChecked(true);
  connect(tbRotateLight, &QToolButton::clicked, this, [this] { tbRotateLightClick(); });
  tbRandomLightColor = addButton("tbRandomLightColor", "Random", "Random Light Color", false);
  connect(tbRandomLightColor, &QToolButton::clicked, this, [this] { tbRandomLightColorClick(); });
  pmLight = new QMenu(this);
  pmLight->setObjectName("pmLight");
  const char* const colorItems[4][2] = {{"LightColor1", "Ambient / Diffuse / Specular Color"},
                                        {"LightAmbientColor1", "Ambient Color"},
                                        {"LightDiffuseColor1", "Diffuse Color"},
                                        {"LightSpecularColor1", "Specular Color"}};
  // The index i is the aWhich of LightColorClick, so the order of the items has to match the cases
  // there.
  for (int i = 0; i < 4; ++i)
    pmLight->addAction(colorItems[i][1], this, [this, i] { LightColorClick(i); })->setObjectName(colorItems[i][0]);
  for (int i = 0; i < 8; ++i) {
    // Drawn as the main window's light buttons: the light's glyph and number, no caption of its own.
    auto* button = new TLightToolButton(i, tlbarLights);
    button->setObjectName(QString::fromStdString("tbLit" + std::to_string(i)));
    button->setToolTip("Light Enabled / Disabled");
    button->setCheckable(true);
    button->setMinimumSize(kLightButtonSize);
    tlbarLights->addWidget(button);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    // Pressing a button records its light, and the colour menu refers to that light later. One
    // menu serves all the light buttons, so its items cannot tell by themselves which light is
    // meant.
    connect(button, &TLightToolButton::Pressed, this, [this](int aTag) { tbLit0MouseDown(aTag); });
    // The click needs no index, because tbLit0Click applies the state of all eight buttons.
    connect(button, &QToolButton::clicked, this, [this] { tbLit0Click(); });
    connect(button, &QWidget::customContextMenuRequested, this,
            [this, button](const QPoint& aAt) { pmLight->popup(button->mapToGlobal(aAt)); });
    tbLit[static_cast<std::size_t>(i)] = button;
  }
}

// ============================================================================ settings

void TMaterialSetDlg::LoadIniSettings() {
  // Both folders start as the program's folder, so they are valid even when there is no settings
  // file and the method returns early.
  const std::string exeFolder = ExecutableFolder();
  FLastOpenRoot = exeFolder;
  FLastSaveRoot = exeFolder;
  const std::unique_ptr<TIniFile> ini = ReadProgramSettings();
  if (!ini) return;
  FLastOpenRoot = ini->ReadString(IniSection, "FLastOpenRoot", exeFolder);
  // A folder to open from only has to exist; the save folder below also has to take files.
  if (!DirectoryExists(FLastOpenRoot)) FLastOpenRoot = exeFolder;
  FLastSaveRoot = ini->ReadString(IniSection, "FLastSaveRoot", exeFolder);
  // A folder that takes no file (gone, read-only, /proc, for root too) is passed over.
  if (!FolderTakesFiles(FLastSaveRoot)) FLastSaveRoot = exeFolder;
  // The settings file holds its materials in a form the library reader understands, so it is read
  // like a library file. The result is not checked: the constructor loads the defaults if
  // FMaterials stays empty.
  ReadMaterials(ini->FileName(), FMaterials, false);
}

void TMaterialSetDlg::SaveIniSettings() {
  // The destructor calls this method, and an exception that left a destructor would end the
  // program.
  try {
    TIniFile ini(ProgramSettingsFileName());
    ini.WriteString(IniSection, "FLastOpenRoot", IncludeTrailingPathDelimiter(FLastOpenRoot));
    ini.WriteString(IniSection, "FLastSaveRoot", IncludeTrailingPathDelimiter(FLastSaveRoot));
    if (FMaterials.empty()) return;
    const int32_t count = static_cast<int32_t>(FMaterials.size());
    ini.WriteInteger(IniSection, "MaterialNum", count);
    for (int32_t i = 0; i < count; ++i)
      ini.WriteString(IniSection, Format("Mat%d", {i}), MaterialToHexRecord(FMaterials[static_cast<std::size_t>(i)]));
    // Records of a longer library written before are no longer counted: drop them.
    TStringList keys;
    // The keys are copied into a list first, so deleting from the file does not disturb the loop.
    ini.ReadSection(IniSection, keys);
    for (int32_t k = 0; k < keys.Count(); ++k) {
      int32_t index = 0;
      // If the library shrank from 40 materials to 35, the records numbered 35 to 39 are deleted.
      // Keys that are not material records, such as the folders, are left alone.
      if (MaterialLibraryKeyIndex(keys[k], index) && index >= count) ini.DeleteKey(IniSection, keys[k]);
    }
    ini.UpdateFile();
  } catch (const std::exception&) {
    // A read-only program folder keeps this run's library only.
  }
}

// ============================================================================ showing and reading

void TMaterialSetDlg::ShowMaterial(const TGLMaterial& aMaterial) {
  // Each setValue below runs a bar's change handler. With the flag raised the handlers still
  // update the value texts but draw nothing, and locked groups do not copy one channel over the
  // others. The caller renders once afterwards.
  TFlagScope stopRender(FStopRender);
  edMatName->setText(QString::fromStdString(aMaterial.mtName.str()));
  // The diffuse alpha set in the loop below moves this bar too, so where mtAlpha and the diffuse
  // alpha differ, both bars end at the diffuse value.
  scbarAlpha->setValue(BarPosition(aMaterial.mtAlpha, kBarMax));
  scbarShinese->setValue(BarPosition(aMaterial.mtShinePercent, kShineMax));
  edTex1->setText(QString::fromStdString(TextureFileName(aMaterial.mtTexture)));
  edTex2->setText(QString::fromStdString(TextureFileName(aMaterial.mtTexture2)));
  const TGLColor* colors[4] = {&aMaterial.mtAmbient, &aMaterial.mtDiffuse, &aMaterial.mtSpecular,
                               &aMaterial.mtEmission};
  for (std::size_t g = 0; g < 4; ++g) {
    for (std::size_t c = 0; c < 4; ++c) FBars[g][c]->setValue(BarPosition((*colors[g])[c], kBarMax));
    // ColorBarChange leaves before painting while the flag is raised, so the group is painted
    // here, directly from the material's colour.
    PaintGroup(static_cast<int>(g), ClampedGLColorToColor(*colors[g]));
  }
  SyncLightButtons();
}

// Reads the controls into FActMaterial and returns a copy. Values come back in bar steps: a red of
// 0.774 was shown as 77 and is read as 0.77, and a shine of 0.2 was shown as 26 and is read as
// 26/128, about 0.203.
TGLMaterial TMaterialSetDlg::ActMaterial() {
  FActMaterial.mtName = edMatName->text().toStdString();
  FActMaterial.mtAlpha = static_cast<float>(scbarAlpha->value()) / kBarMax;
  FActMaterial.mtShinePercent = static_cast<float>(scbarShinese->value()) / kShineMax;
  TGLColor* colors[4] = {&FActMaterial.mtAmbient, &FActMaterial.mtDiffuse, &FActMaterial.mtSpecular,
                         &FActMaterial.mtEmission};
  for (std::size_t g = 0; g < 4; ++g)
    for (std::size_t c = 0; c < 4; ++c) (*colors[g])[c] = static_cast<float>(FBars[g][c]->value()) / kBarMax;
  // The dialog has no control that changes textures, so they are taken from the original material.
  FActMaterial.mtTexture = FOMaterial.mtTexture;
  FActMaterial.mtTexture2 = FOMaterial.mtTexture2;
  return FActMaterial;
}

// Makes aValue the material being edited but keeps the textures of FOMaterial, so picking a
// library entry changes colours, shine, alpha and name only. It does not render; callers that want
// a new picture call Render() afterwards.
void TMaterialSetDlg::SetActMaterial(const TGLMaterial& aValue) {
  FActMaterial = aValue;
  if (FOMaterial.mtName.Len == 0) FOMaterial = aValue;
  FActMaterial.mtTexture = FOMaterial.mtTexture;
  FActMaterial.mtTexture2 = FOMaterial.mtTexture2;
  ShowMaterial(FActMaterial);
}

// Brings the buttons in line with the lighter. setChecked does not emit clicked, so the handlers
// of the buttons are not run and nothing is written back.
void TMaterialSetDlg::SyncLightButtons() {
  if (OpglLighter == nullptr) return;
  tbLighting->setChecked(OpglLighter->Lighting());
  // There may be fewer lights than buttons. With 3 lights, buttons 3 to 7 are unchecked and the
  // lighter is not asked about them.
  const int count = std::min<int>(8, static_cast<int>(OpglLighter->Lights().size()));
  for (int i = 0; i < 8; ++i)
    tbLit[static_cast<std::size_t>(i)]->setChecked(i < count && OpglLighter->GetLightEnabled(i));
}

// ============================================================================ bars

void TMaterialSetDlg::ColorBarChange(int aGroup, int aChannel) {
  const std::size_t g = static_cast<std::size_t>(aGroup), ch = static_cast<std::size_t>(aChannel);
  const int position = FBars[g][ch]->value();
  FBarEdits[g][ch]->setText(QString::fromStdString(Format("%.2f", {position / 100.0})));
  // Alpha neither follows the lock nor changes the group's background, so it ends here, and the
  // text above has already been updated.
  if (aChannel == 3) {
    // The material's alpha is the diffuse alpha: the two bars move together.
    if (aGroup == gDiffuse) scbarAlpha->setValue(position);
    Render();
    return;
  }
  if (FStopRender) return;
  // With the lock on, moving red to 40 also sets green and blue to 40. Their handlers run nested,
  // update their texts and stop at the flag, so the group is painted and the preview drawn once,
  // after the scope has ended.
  if (FLocks[g]->isChecked()) {
    TFlagScope stopRender(FStopRender);
    for (std::size_t c = 0; c < 3; ++c)
      if (c != ch) FBars[g][c]->setValue(position);
  }
  SetGroupColor(aGroup);
  Render();
}

// Takes the colour from the bars, whose positions keep each channel within 0..1. Alpha is fixed at
// 1, so the background shows the plain colour however transparent the material is.
void TMaterialSetDlg::SetGroupColor(int aGroup) {
  const std::size_t g = static_cast<std::size_t>(aGroup);
  const TGLColor color = MakeGLColor(static_cast<float>(FBars[g][0]->value()) / kBarMax,
                                     static_cast<float>(FBars[g][1]->value()) / kBarMax,
                                     static_cast<float>(FBars[g][2]->value()) / kBarMax, 1);
  PaintGroup(aGroup, GLColorToColor(color));
}

void TMaterialSetDlg::PaintGroup(int aGroup, TColor aColor) {
  QGroupBox* group = FGroups[static_cast<std::size_t>(aGroup)];
  // A copy of the current palette, so the roles not changed here keep their colours. Qt passes the
  // palette on to the labels and the lock box inside the group.
  QPalette p = group->palette();
  p.setColor(QPalette::Window, ToQColor(aColor));
  // Captions stay readable on any colour.
  p.setColor(QPalette::WindowText, ToQColor(ContrastColor(aColor)));
  group->setPalette(p);
}

void TMaterialSetDlg::ShinBarChange() {
  edShinese->setText(QString::number(scbarShinese->value()));
  Render();
}

void TMaterialSetDlg::AlphaBarChange() {
  const int position = scbarAlpha->value();
  edAlpha->setText(QString::fromStdString(Format("%.2f", {position / 100.0})));
  // The diffuse alpha bar sets this one in return, but the exchange ends there: a scroll bar set
  // to the value it already has emits no change. Moving this bar to 50 sets the other to 50, whose
  // call back finds 50.
  FBars[gDiffuse][3]->setValue(position);
  Render();
}

// ============================================================================ library actions

bool TMaterialSetDlg::LibraryIndexSelected(int32_t& aIndex) const {
  // Written even when the result is false, and then it may be -1 for no selection, so callers use
  // it only after true.
  aIndex = lbxMaterialLib->ItemIndex();
  return aIndex >= 0 && aIndex < static_cast<int32_t>(FMaterials.size());
}

// Rebuilds the list so that row i is FMaterials[i], which is what LibraryIndexSelected relies on.
// Each change to FMaterials while the dialog is shown has to be followed by this call.
void TMaterialSetDlg::RefreshLibraryList() {
  const int32_t selected = lbxMaterialLib->ItemIndex();
  lbxMaterialLib->Clear();
  TListBoxColor* list = lbxMaterialLib->ListBox();
  for (std::size_t i = 0; i < FMaterials.size(); ++i) {
    list->addItem(QString::fromStdString(FMaterials[i].mtName.str()));
    // The row takes the diffuse colour, clamped because a material read from a file may hold
    // values outside 0..1.
    list->SetItemsColor(static_cast<int32_t>(i), ClampedGLColorToColor(FMaterials[i].mtDiffuse));
  }
  // The row number is kept, not the material. After deleting row 2 of 5 the former row 3 is
  // selected; after deleting row 4, the last, nothing is selected again because only 4 rows are
  // left.
  if (selected >= 0 && selected < list->count()) lbxMaterialLib->SetItemIndex(selected);
}

void TMaterialSetDlg::lbxMaterialLibClick() {
  int32_t index = 0;
  if (!LibraryIndexSelected(index)) return;
  SetActMaterial(FMaterials[static_cast<std::size_t>(index)]);
  // Focus goes to the name so that it can be typed over at once, but only when the field is on
  // screen.
  if (edMatName->isVisible()) edMatName->setFocus();
  Render();
}

// Appends the material as the bars show it, without looking for an entry of the same name, so
// names may repeat.
void TMaterialSetDlg::sbAddClick() {
  FMaterials.push_back(ActMaterial());
  RefreshLibraryList();
}

// Overwrites the selected entry with the current settings. Clicking an entry loads it into the
// bars first, so the usual course is select, adjust, revise.
void TMaterialSetDlg::sbReviseClick() {
  int32_t index = 0;
  if (!LibraryIndexSelected(index)) return;
  FMaterials[static_cast<std::size_t>(index)] = ActMaterial();
  RefreshLibraryList();
}

void TMaterialSetDlg::sbDelClick() {
  int32_t index = 0;
  if (!LibraryIndexSelected(index)) return;
  FMaterials.erase(FMaterials.begin() + index);
  RefreshLibraryList();
}

void TMaterialSetDlg::sbReleaseAllClick() {
  if (FMaterials.empty()) return;
  // The question names the number of materials that will go.
  const std::string question = Format(GuiMsg(TGuiMsg::MaterialLibReleaseAll), {static_cast<int>(FMaterials.size())});
  if (!UiServices().AskYesNo(GuiMsg(TGuiMsg::GuiConfirm), question)) return;
  FMaterials.clear();
  RefreshLibraryList();
}

// Replaces the whole library, including materials that were added by hand, hence the question.
void TMaterialSetDlg::sbLoadDefaultClick() {
  if (!UiServices().AskYesNo(GuiMsg(TGuiMsg::GuiConfirm), GuiMsg(TGuiMsg::MaterialLibLoadDefault))) return;
  FMaterials.assign(DefaultGLMaterials, DefaultGLMaterials + DefaultGLMaterialCount);
  RefreshLibraryList();
}

void TMaterialSetDlg::btnRestoreClick() {
  // Only the material is restored. Changes to the library and the lights stay.
  SetActMaterial(FOMaterial);
  Render();
}

void TMaterialSetDlg::Open1Click() {
  const TFileDialogOptions options = LibraryFileDialog(TGuiMsg::MaterialLibOpenTitle, FLastOpenRoot);
  std::string fileName;
  if (!UiServices().OpenFileDialog(options, fileName)) return;
  // Remembered as soon as a file is chosen, whether or not it can be read, so the next dialog
  // starts in the same folder.
  FLastOpenRoot = IncludeTrailingPathDelimiter(ExtractFilePath(fileName));
  // An empty library has nothing to keep, so the question is asked only when there are materials;
  // answering no replaces them.
  const bool append =
      !FMaterials.empty() && UiServices().AskYesNo(GuiMsg(TGuiMsg::GuiConfirm), GuiMsg(TGuiMsg::MaterialLibAppend));
  // A damaged file is said so; the library stays as it was.
  if (!ReadMaterials(fileName, FMaterials, append) && FileExists(fileName))
    UiServices().ShowMessageCentred(Format(GuiMsg(TGuiMsg::MaterialLibNotOpened), {fileName}));
  RefreshLibraryList();
}

void TMaterialSetDlg::Save1Click() {
  const TFileDialogOptions options = LibraryFileDialog(TGuiMsg::MaterialLibSaveTitle, FLastSaveRoot);
  std::string fileName;
  if (!UiServices().SaveFileDialog(options, fileName)) return;
  // Added after the dialog and before the write, so the file written, the folder remembered and
  // the name in the messages agree.
  fileName = WithFileExt(fileName, ".MatLib");
  std::string reason;
  if (WriteMaterials(fileName, FMaterials, reason)) {
    // Only a folder a save wrote into is where the next save dialog starts.
    FLastSaveRoot = IncludeTrailingPathDelimiter(ExtractFilePath(fileName));
    UiServices().ShowMessageCentred(Format(GuiMsg(TGuiMsg::MaterialLibSaved), {fileName}));
  } else {
    // For an empty library the reason is empty too, since WriteMaterials then refuses without an
    // error.
    UiServices().ShowMessageCentred(NotSavedSentence(fileName, reason));
  }
}

// Ends the dialog in the same way as Cancel.
void TMaterialSetDlg::Exit1Click() { reject(); }

// ============================================================================ preview

void TMaterialSetDlg::FormShow() {
  RefreshLibraryList();
  SetActMaterial(FActMaterial);
  // Sharing the owner's context lets the preview use the textures already loaded there. It is
  // skipped if the paint box has a context of its own by now.
  if (FContextOwner != nullptr && !GLPaintBox1->HasRenderContext()) GLPaintBox1->ShareRenderContext(*FContextOwner);
  FormResize();
}

void TMaterialSetDlg::FormResize() {
  GLPaintBox1->PaintBox().DoResize();
  Render();
}

void TMaterialSetDlg::showEvent(QShowEvent* aEvent) {
  QDialog::showEvent(aEvent);
  // Showing the dialog again after hiding it must not fill the controls anew, which would undo
  // what was set meanwhile.
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TMaterialSetDlg::resizeEvent(QResizeEvent* aEvent) {
  QDialog::resizeEvent(aEvent);
  // Qt can deliver a resize before the first show, when the preview has no context yet. FormShow
  // calls FormResize itself, so nothing is lost.
  if (FShown) FormResize();
}

// The handlers ask for a new picture through here, so raising FStopRender silences them while
// several controls change together.
void TMaterialSetDlg::Render() {
  if (!FStopRender) GLPaintBox1->PaintBox().Render();
}

void TMaterialSetDlg::Home1Click() {
  if (OpglCamerer == nullptr) return;
  // With a radius of 45 the eye stands at z = 180 and looks at the centre of the sphere, and the
  // box given to Home below runs from -45 to 45 on each axis.
  FPreviewView.EyePoint = Make3dPoint(0, 0, 4 * kSphereRadius);
  FPreviewView.ViewPoint = Make3dPoint(0, 0, 0);
  OpglCamerer->ReCaculateUpVector(FPreviewView);
  OpglCamerer->RefreshView(FPreviewView, 10 * kSphereRadius, 10 * kSphereRadius, 10 * kSphereRadius);
  OpglCamerer->Home(FPreviewView, -kSphereRadius, -kSphereRadius, -kSphereRadius, kSphereRadius, kSphereRadius,
                    kSphereRadius);
  Render();
}

void TMaterialSetDlg::ZoomIn1Click() {
  if (OpglCamerer == nullptr) return;
  // One step is a fifth of the radius, 9 units, the same as for zooming out, so one undoes the
  // other in distance.
  OpglCamerer->MoveIn(FPreviewView, kSphereRadius / 5);
  Render();
}

void TMaterialSetDlg::ZoomOut1Click() {
  if (OpglCamerer == nullptr) return;
  OpglCamerer->MoveOut(FPreviewView, kSphereRadius / 5);
  Render();
}

// Answers whether the material is drawn at all and whether it goes into the transparent pass. It
// asks FacePassOf just as DrawMaterialPreview does, so the two cannot disagree.
TMaterialPreviewPass MaterialPreviewPass(const TGLMaterial& aMaterial) {
  const TFacePass pass = FacePassOf(aMaterial);
  return {pass != fpNone, pass == fpTransparent};
}

// The shape is passed in as a function, so the choice of pass and material can be used with any
// geometry. aShape is not called for a material that belongs to no pass.
void DrawMaterialPreview(const TGLMaterial& aMaterial, const std::function<void()>& aShape) {
  const TFacePass pass = FacePassOf(aMaterial);
  if (pass == fpNone) return;
  TFacePassState state;
  state.Select(pass);
  // The other users of the quadric rely on its defaults.
  struct TQuadricTextureScope {
    // GLU quadrics give no texture coordinates by default, and without them a textured material
    // would not be mapped over the sphere.
    TQuadricTextureScope() { gluQuadricTexture(GlobalQuadric, GL_TRUE); }
    // Done in a destructor so that the default comes back even if selecting the material or
    // drawing the shape throws.
    ~TQuadricTextureScope() { gluQuadricTexture(GlobalQuadric, GL_FALSE); }
  } quadricTexture;
  // Has to come before the shape, because OpenGL applies the current material and texture to the
  // vertices as they are sent.
  if (OpglMaterialManager != nullptr) OpglMaterialManager->SelectMaterial(aMaterial, true);
  aShape();
}

void TMaterialSetDlg::GLPaintBox1Render() {
  if (FStopRender) return;
  // Lives to the end of the method, so all drawing below happens inside this frame. Without an
  // active frame no OpenGL call may be made, hence the check that follows.
  const TDialogGLFrame frame(*GLPaintBox1, FPreviewView);
  if (!frame.Active()) return;
  try {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    if (OpglLighter != nullptr) OpglLighter->PositionAllLights();
    // Generated coordinates would replace those the quadric supplies, so generation is switched
    // off for the three axes.
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    gluQuadricNormals(GlobalQuadric, GLU_SMOOTH);
    // The material is read from the bars for each frame, so the preview follows them without a
    // separate update. Reading it also brings FActMaterial up to date.
    DrawMaterialPreview(ActMaterial(), [] { gluSphere(GlobalQuadric, kSphereRadius, 100, 100); });
  } catch (const std::exception&) {
    // A frame that fails shows what was drawn so far; the next one tries again.
  }
  // Counts a frame that threw as well, but not a call that returned early because of the flag or
  // an inactive frame.
  ++FPreviewFrames;
}

// ============================================================================ lights bar

void TMaterialSetDlg::tbLit0Click() {
  if (OpglLighter != nullptr) {
    TFlagScope stopRender(FStopRender);
    try {
      for (int i = 0; i < 8; ++i) OpglLighter->SetLightEnabled(i, tbLit[static_cast<std::size_t>(i)]->isChecked());
    } catch (const std::exception& e) {
      UiServices().ShowMessage(ErrorMessage(e));
    }
  }
  Render();
}

// Only remembers the light for LightColorClick; switching it is left to the click.
void TMaterialSetDlg::tbLit0MouseDown(int aTag) { FLightMenuIndex = aTag; }

void TMaterialSetDlg::tbLightingClick() {
  if (OpglLighter != nullptr) OpglLighter->SetLighting(tbLighting->isChecked());
}

void TMaterialSetDlg::tbRotateLightClick() { Render(); }

void TMaterialSetDlg::tbRandomLightColorClick() {
  if (OpglLighter != nullptr) OpglLighter->RandomLightsColor();
  // The light buttons draw themselves from their lights, so the bar is repainted to show the new
  // colours.
  tlbarLights->update();
  Render();
}

void TMaterialSetDlg::LightColorClick(int aWhich) {
  if (OpglLighter == nullptr || OpglLighter->Lights().empty()) return;
  // The dialog starts from the light's diffuse colour whichever item was chosen. It is clamped
  // because light colours may lie outside 0..1.
  TColor color = ClampedGLColorToColor(OpglLighter->GetLightDiffuseColor(FLightMenuIndex));
  // Cancelling leaves the light as it was.
  if (!ChooseColorDialog(color, this)) return;
  const TGLColor gl = ColorToGLColor(color);
  // The cases follow the order of the items in CreateMenusAndBars: 0 sets ambient, diffuse and
  // specular together, 1 to 3 set one of them.
  switch (aWhich) {
    case 0: OpglLighter->SetLightColor(FLightMenuIndex, gl); break;
    case 1: OpglLighter->SetLightAmbientColor(FLightMenuIndex, gl); break;
    case 2: OpglLighter->SetLightDiffuseColor(FLightMenuIndex, gl); break;
    default: OpglLighter->SetLightSpecularColor(FLightMenuIndex, gl); break;
  }
  tlbarLights->update();
}
