#pragma once
// TMaterialSetDlg (module MaterialSetting): edits one material of the scene (name, alpha, shininess and
// the ambient, diffuse, specular and emission colours) with a preview sphere drawn in it, and keeps a
// library of materials that opens from and saves to ".MatLib" files.
//
// The library lives in the settings file's section "TMaterialSetDlg" between runs: read when the
// dialog is made, written when it goes. A library file has the same layout
// (modelio/MaterialLibraryFile.h, which reads and writes both).
//
// The bars chain as their values change, whoever changes them: the alpha bar and the diffuse alpha bar
// move together, a ticked "Lock" moves a group's red, green and blue together. While the dialog fills
// its controls (FStopRender) the preview stays still and the locks do not act.
//
// The preview draws with the main view's render context on a surface of its own, so the scene's
// textures show on it; it clears, draws, presents and leaves the context's matrices and viewport as
// they were. The lights bar acts on the scene's one light service, so it changes the main view's lights
// too until the owner gives the light service its own lights back. Its captions and hints take the
// chosen language as it is made, its boxes and questions are the gui's messages (gui/GuiForms.h,
// gui/GuiMessages.h).
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "gui/ListBoxColorCaption.h"
#include "modelio/MaterialLibraryFile.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTypeDefine.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QToolBar;
class QToolButton;
class TGLPaintBoxWidget;

// How the preview draws a material: as the scene's two passes draw its faces (FacePassOf in
// model/OpglModelPaint.h): blended when transparent (alpha below 1 or not a number), unblended when
// opaque (alpha exactly 1), and not at all when neither pass takes it (alpha above 1).
struct TMaterialPreviewPass {
  bool Draw, Blend;
};
TMaterialPreviewPass MaterialPreviewPass(const TGLMaterial& aMaterial);
// Draws aShape (the preview's sphere, drawn through GlobalQuadric) in aMaterial into the current context
// with the blending and depth writes of the scene's pass for it (TFacePassState in model/OpglModelPaint.h):
// a transparent material writes no depths. Nothing when no pass takes the material. Blending, depth
// writes and the quadric's texture coordinates come back as they were on any exit, a throw included.
void DrawMaterialPreview(const TGLMaterial& aMaterial, const std::function<void()>& aShape);

class TMaterialSetDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* IniSection = kMaterialLibrarySection;

  // aContextOwner (may be null) is the view whose render context the preview shares; without it the
  // preview draws nothing. Reads the settings; an empty library gets the 22 preset materials.
  TMaterialSetDlg(QWidget* aOwner, const TGLMaterial& aMaterial, TGLPaintBoxWidget* aContextOwner = nullptr);
  // Writes the settings (a settings file that cannot be written is passed over).
  ~TMaterialSetDlg() override;

  // The material as the controls show it, with the textures of the material first given.
  TGLMaterial ActMaterial();
  void SetActMaterial(const TGLMaterial& aValue);
  TGLMaterials& Materials() { return FMaterials; }
  const TGLMaterial& OriginalMaterial() const { return FOMaterial; }
  const std::string& LastOpenRoot() const { return FLastOpenRoot; }
  const std::string& LastSaveRoot() const { return FLastSaveRoot; }
  TListBoxColorCaption* MaterialLib() const { return lbxMaterialLib; }
  TGLPaintBoxWidget* PreviewWidget() const { return GLPaintBox1; }
  // Frames the preview has presented; tests read it.
  int64_t PreviewFrameCount() const { return FPreviewFrames; }

  // ---- library files ----
  // Reads the materials of a library file (or of the settings file's section): ReadMaterialLibrary.
  static bool ReadMaterials(const std::string& aFileName, TGLMaterials& aMaterials, bool aAppend);
  // Writes a library file holding exactly these materials (through a temporary file, so a failed save
  // keeps the old file). False for an empty library or a file that cannot be written; aReason then
  // holds the reason for the second in the chosen language (FileFailureReason), in words that follow
  // "File [name] not Saved: " (NotSavedSentence).
  static bool WriteMaterials(const std::string& aFileName, const TGLMaterials& aMaterials, std::string& aReason);
  static bool WriteMaterials(const std::string& aFileName, const TGLMaterials& aMaterials);

  // ---- handlers ----
  void FormShow();
  void FormResize();
  void btnRestoreClick();
  void Open1Click();
  void Save1Click();
  void sbAddClick();
  void sbDelClick();
  void sbReviseClick();
  void sbReleaseAllClick();
  void sbLoadDefaultClick();
  void lbxMaterialLibClick();
  void Exit1Click();
  void Home1Click();
  void ZoomIn1Click();
  void ZoomOut1Click();
  void GLPaintBox1Render();
  void tbLit0Click();
  // A press on a light button, with any mouse button, names the light its menu acts on.
  void tbLit0MouseDown(int aTag);
  void tbLightingClick();
  void tbRotateLightClick();
  void tbRandomLightColorClick();
  // The four colour items of the light menu: 0 all three colours, 1 ambient, 2 diffuse, 3 specular.
  void LightColorClick(int aWhich);
  // Renders the preview (nothing while the controls are being filled).
  void Render();

 protected:
  void showEvent(QShowEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;

 private:
  enum TGroup : int { gAmbient, gDiffuse, gSpecular, gEmission };
  void CreateControls();
  QWidget* CreateColorGroup(int aGroup, QWidget* aParent);
  QWidget* CreateActiveGroup(QWidget* aParent);
  QWidget* CreateLibraryPanel(QWidget* aParent);
  void CreateMenusAndBars();
  void LoadIniSettings();
  void SaveIniSettings();
  // Shows the material in the controls (FStopRender raised meanwhile).
  void ShowMaterial(const TGLMaterial& aMaterial);
  void RefreshLibraryList();
  void SyncLightButtons();
  // One colour bar moved: group aGroup, channel aChannel (0 red .. 3 alpha).
  void ColorBarChange(int aGroup, int aChannel);
  // The group's background: the colour of its red, green and blue bars.
  void SetGroupColor(int aGroup);
  void PaintGroup(int aGroup, TColor aColor);
  void ShinBarChange();
  void AlphaBarChange();
  bool LibraryIndexSelected(int32_t& aIndex) const;

  TGLMaterials FMaterials;
  TGLMaterial FActMaterial{};
  TGLMaterial FOMaterial{};
  bool FStopRender = false;
  std::string FLastOpenRoot;
  std::string FLastSaveRoot;

  TGLPaintBoxWidget* FContextOwner = nullptr;
  TGLView FPreviewView{};
  int64_t FPreviewFrames = 0;
  bool FShown = false;

  // ---- controls ----
  std::array<QGroupBox*, 4> FGroups{};
  std::array<std::array<QScrollBar*, 4>, 4> FBars{};
  std::array<std::array<QLineEdit*, 4>, 4> FBarEdits{};
  std::array<QCheckBox*, 4> FLocks{};
  QLineEdit* edMatName = nullptr;
  QScrollBar* scbarShinese = nullptr;
  QLineEdit* edShinese = nullptr;
  QScrollBar* scbarAlpha = nullptr;
  QLineEdit* edAlpha = nullptr;
  QLineEdit* edTex1 = nullptr;
  QLineEdit* edTex2 = nullptr;
  TListBoxColorCaption* lbxMaterialLib = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnRestore = nullptr;
  TGLPaintBoxWidget* GLPaintBox1 = nullptr;
  QToolButton* tbLighting = nullptr;
  QToolButton* tbRotateLight = nullptr;
  QToolButton* tbRandomLightColor = nullptr;
  std::array<QToolButton*, 8> tbLit{};
  QToolBar* tlbarLights = nullptr;
  QMenu* pmLight = nullptr;
  int FLightMenuIndex = 0;
};
