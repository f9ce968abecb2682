#pragma once
// The main window: tool bars with drop-down menus (no menu bar), the settings panel, the OpenGL view
// and the status bar. It owns the scene (models and materials), the one render context with its
// off-screen buffer, the view and eye line, the window's copy of the lights, both timers and the
// settings section "TMainForm". Every command of the program is a handler of this window.
//
// Sources by concern: MainForm.cpp (layout, start-up, shutdown, settings, control synchronisation),
// MainFormRender.cpp (the frame and the timers), MainFormNavigate.cpp (mouse, wheel, keys, camera
// commands), MainFormPick.cpp (picking and the active model and face), MainFormStatus.cpp (status bar
// and loader progress), MainFormFile.cpp (open, save, close all), MainFormImport.cpp (pictures to
// reliefs), MainFormExport.cpp (view, texture and grid pictures), MainFormDisplay.cpp (display menus and
// the panel's display switches), MainFormLights.cpp (light tool bar and light menus), MainFormMaterial.cpp
// (the material dialog), MainFormLanguage.cpp (languages), MainFormUpdate.cpp (the web update check),
// MainFormDebug.cpp (developer diagnostics, environment switches, help, and which items can run);
// MainFormMessages.h holds the texts the commands show, in the chosen language.
//
// Properties are methods: the getter carries the property's name, the setter Set<Name>.
#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/OpglModelManage.h"
#include "model/OpglModelPaint.h"
#include "model/OpglModelPick.h"
#include "platform/Errors.h"
#include "platform/Types.h"
#include "platform/UiServices.h"
#include "raster/RastTypeDefine.h"
#include "scene/GLPaintBox.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTypeDefine.h"

class QAction;
class QKeyEvent;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class TBitmap;
class TGLPaintBoxWidget;
class TOpglLighter;
class TRadioGroup;
class TStatusPanels;
struct TReliefImportSettings;
enum class TMsg : uint16_t;

enum TGLWorkFlag : uint8_t { gwNone, gwPickModel, gwPickModels, gwPickFace, gwPickFaces };

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr const char* IniSection = "TMainForm";
  static constexpr const char* VersionText = "1.0.1.1";

  // Builds the window and runs FormCreate; the caller shows it (maximised), which runs FormShow.
  explicit TMainForm(QWidget* aParent = nullptr);
  // Runs FormDestroy while the render context still exists.
  ~TMainForm() override;

  // Shows the window maximised; without a window manager to do it, it takes the screen's free area.
  void ShowMaximizedOnScreen();

  // ---- start-up and shutdown ----
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormResize();
  void FormClose();
  void FormDestroy();
  void Exit1Click();
  void SetFormCaption();
  void CreateObjects();
  void InitialDefaults();
  void InitialSelfLights();
  void LoadIniSettings();
  void InitialGLResources();
  void SaveIniSettings();
  void ReleaseObjects();
  void SyncControls();
  void ArrangeToolBars(QWidget* aControlBar);
  void SyncLightButtons();
  // Every item's and button's enabled state: what cannot run now is disabled with a tool tip saying why.
  void UpdateActions();
  void UpdateSelfLights();
  void UpdateSelfLights(const TGLLights& RefLights);
  // The settings file: beside the executable, or in the per-user folder when that cannot be written.
  std::string SettingsFileName() const;

  // ---- render cycle and timers ----
  void GLPaintBox1Render();
  void GLPaintBox1Paint();
  void Timer1Timer();
  void SelfTimerTimer();
  void RotateSelfLights();
  void GLPaintBox1ChangeLightsBeforeRender(void* Sender, TGLLights& aLights);
  void ckbxRotateClick();
  void tkbarIntervalChange();
  void ckbxViewClick();
  void ckbxLightsClick();
  void ckbxSelfTimerRenderClick();
  void tkbarAlphaChange();
  void tbSettingsClick();
  void ckbxShowImageClick();
  void ckbxDrawMassImageClick();
  void tbRefreshClick();
  // Asks the view control to render, which runs GLPaintBox1Render.
  void Render();
  // Asks for a frame the event loop draws on its next pass, after the events waiting (clicks among
  // them): the requests made until then, and any frame drawn meanwhile, make it one frame.
  void RequestFrame();

  // ---- navigation ----
  void GLPaintBox1MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void GLPaintBox1MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  void WheelZoom(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
  void FormKeyDown(uint16_t& Key, TShiftState Shift);
  void UpdateActModelsMinMax();
  void FocusSettingsEdit();
  // The view's near and far planes fitted to the scene's box (Home's box with every model as last
  // measured) from where the eye stands now; SetupViewProjection then sets the projection with them.
  // Every frame, pick and export does, so that the planes follow the eye wherever it went.
  void FitViewPlanes();
  void SetupViewProjection();
  void DoHome();
  void DoZoomIn(float zoomDeg);
  void DoZoomOut(float zoomDeg);
  void DoLeft();
  void DoRight();
  void DoUp();
  void DoDown();
  void DoForeward();
  void DoBackward();
  void DoMoveIn();
  void DoMoveOut();
  void DoRotateLeft();
  void DoRotateRight();
  void DoRotateUp();
  void DoRotateDown();
  void Home1Click();
  void HomeModel1Click();
  void ResetToOrigin1Click();
  void RestePositoin1Click();
  void vsBottom1Click(int32_t aTag);
  void tbViewSideClick();
  void ViewSide1Click();
  void Perspective1Click(int32_t aTag);
  void pmViewSidePopup();
  void AutoRotate1Click();
  // A view-control point in GL window coordinates (origin bottom left, device pixels).
  TPoint ClientToAbsoluteViewPort(const TPoint& aPoint) const;
  TPoint World3DToAbsoluteViewPort(const T3dPoint& aPoint) const;
  TPoint World3DToRelativeViewPort(const T3dPoint& aPoint) const;

  // ---- picking ----
  void GLPaintBox1PointClick(TMouseButton Button, TShiftState Shift, TPoint ClickXY);
  void rdgpWorkFlagClick();
  void lbxPickModelsClick();

  // ---- status bar and loader progress ----
  void LoaderProgress(void* Sender, const std::string& TaskName, const std::string& aMainCaption,
                      const std::string& aSubCaption, uint8_t aMainPos, uint8_t aSubPos);
  void LoaderProgressEnd(void* Sender, const std::string& TaskInfo, int32_t TotalMsec);
  // True while a long work's progress report lets the window handle its events: the view does not draw
  // then (the frame is drawn once after the task) and the rotation and light timers skip their ticks.
  static bool InProgressPump();
  // Call after a dialog closes and before long work: the window handles its pending paints now, as it
  // will not draw during the work, so the closed dialog's picture does not stay on the view. An exposed
  // view whose scene is as its last frame drew it shows that picture again from the kept back buffer;
  // the view draws only where it cannot, or where released models are still on it. The timers' ticks
  // wait, as in the work.
  void PaintBeforeLongWork();
  // The model loader (and through it the format readers) and the model service report through the two
  // handlers above, and the waits for the person (every modal window) are marked on the work clock;
  // false takes them all off.
  void AssignModelProgressEvents(bool aAssign);

  // ---- long tasks (MainFormStatus.cpp) ----
  // A command's long work, from its click to its result: while it runs, the bar and the status say what
  // it does (its stages, and within them the services' reports); at its end the status says how long
  // it took on the work clock (platform/Clock.h), so the boxes and dialogs that waited for the person
  // do not count. A task begun inside another is part of it; a task that showed nothing (its dialog was
  // cancelled) leaves the status as it was.
  class TLongTask {
   public:
    explicit TLongTask(TMainForm& aForm);
    ~TLongTask();
    TLongTask(const TLongTask&) = delete;
    TLongTask& operator=(const TLongTask&) = delete;
    // Ends it now, before what follows the result (a "saved" box, a question); later calls do nothing.
    void End();

   private:
    TMainForm& FForm;
    bool FEnded = false;
  };
  // A stage of the task under way begins: its name, and the part of the bar, in percent of the whole
  // task, over which the services' reports during it move the bar, which never goes back. The window
  // paints. Outside a task it does nothing.
  void TaskStage(const std::string& aName, int aFromPercent, int aToPercent);
  // What the task's end says before its time ("Export view.png"); without it, the last service's end
  // ("Load part.stl") or the last stage.
  void TaskResult(const std::string& aText);
  // The task's result is in the scene: its end draws a frame first, which builds the new models'
  // buffers and frees the released ones', so that its time runs until the result is on screen.
  void TaskShowsInView();

  // ---- model files ----
  void Open1Click();
  void Save1Click();
  void CloseAll1Click();
  // Opens one file as Open does after its dialog: models through the loader, anything else as a picture.
  // A file that cannot be read is reported and leaves the scene as it was. A model whose side file could
  // not all be taken (a damaged 3DS material side file) opens all the same, and what was left out is
  // said once.
  bool OpenFile(const std::string& aFileName);
  static bool IsModelFileExt(const std::string& aExt);
  // The save dialog's name for filter aFilterIndex (1-based) of the model table, by the rule of
  // TypedSaveFileName: a typed extension a model writer writes stays and picks the format, the filter's
  // extension is added to a name without one. aBinary: the form to write, the filter's where the name is
  // of its format, else the form the dialog lists first for the name's (binary STL).
  static std::string ModelSaveFileName(const std::string& aFileName, int32_t aFilterIndex, bool& aBinary);
  // "File [name] not Opened: reason." with one full stop, whether the reason brings one or not.
  static std::string NotOpenedText(const std::string& aFileName, const std::string& aReason);
  // aClause ("there is not enough memory to open it") and ": it needs about N MB", N rounded up, in the
  // window's language; without the figure when aBytes is 0 (nothing known).
  static std::string NoMemoryText(TMsg aClause, uint64_t aBytes);

  // ---- raster import (MainFormImport.cpp) ----
  void RasterImage2Click();
  // A picture becomes a relief model appended to aModels and aMaterials; true when one was built. A file
  // that cannot be read is reported with its name and the reason, before anything is asked or changed.
  bool Load_RasterFile(const std::string& aFn, T3dModels& aModels, TGLMaterials& aMaterials);
  // File-dialog filter entries for every picture the import reads: aAllCaption's entry first, then, with
  // aEachFormat, one entry per format; made from the loader's own tables.
  static std::string PictureFilters(bool aEachFormat, const char* aAllCaption = "All supported pictures");
  // What this process may still take, in bytes: the address space left under its limit and the memory
  // the system and its control groups leave it. A relief whose estimates (model/OpglModelReliefCost.h)
  // do not fit the room as it stood before the picture was read is refused before the first question.
  // Tests set the probe.
  struct TMemoryRoom {
    uint64_t AddressSpace, Memory;
  };
  TMemoryRoom MemoryRoom() const;
  void SetMemoryRoomProbe(std::function<TMemoryRoom()> aProbe) { FMemoryRoomProbe = std::move(aProbe); }

  // ---- picture export (MainFormExport.cpp) ----
  void RasterImage1Click();
  void AllTextures1Click();
  void RenderToPBuffer1Click();
  void ExportGridBmp1Click();
  // Texture layouts of the picked model, written into a folder the person chooses.
  void Planar1Click();
  void Spherical1Click();
  void NonSymSpherical1Click();
  void Cylinder1Click();
  void NonSymCylinder1Click();
  // The scene drawn off-screen at the buffer's size into aBmp (24-bit); true when it holds a picture.
  bool RenderToBitmap(TBitmap* aBmp);
  // Makes the export buffer, sharing the window's context, unless it is there; false without it.
  bool PrepareExportBuffer();
  void RenderPBufferToFile();
  // The view drawn off-screen and written to aFileName, as stages of the task under way; true when written,
  // else false with the reason in aReason.
  bool ExportView(const std::string& aFileName, std::string& aReason);
  // The picture save dialog's name for filter aFilterIndex (1-based) of the picture writer's formats, by
  // the rule of TypedSaveFileName: a typed extension the picture writer writes (".png", ".JPG", ...)
  // stays and picks the format; the filter's extension is added to a name without one.
  static std::string PictureSaveFileName(const std::string& aFileName, int32_t aFilterIndex);
  // The developer grid: n x n cells of w pixels, red where column and row are both even or both odd,
  // blue elsewhere. False (aBmp untouched) when a side would be below 1 or past the bitmap limit.
  static bool MakeGridBitmap(int32_t aCellWidth, int32_t aCells, TBitmap* aBmp);
  // The name the dialog returned, changed to aChanged: asks before a different existing file is
  // overwritten. True when the save may go on.
  static bool MayWriteChangedName(const std::string& aDialogName, const std::string& aChanged);

  // ---- light buttons ----
  void tbLit0Click();
  void tbLightingClick();
  void tbRotateLightClick();
  void tbInitialLightsClick();
  // New random colours for all lights, the window's copy and buttons following; then a render. No
  // control is wired to it: it is reached by name through the meta-object system.
  Q_INVOKABLE void tbRandomLightsClick();

  // ---- diagnostics and information (MainFormDebug.cpp) ----
  // Fills the Debug entry, the Environment switches, Rename Axies and the Help items.
  void CreateDebugMenus();
  void MaxViewPortSize1Click();
  void ProjectionStackNum1Click();
  void ModelViewStackNum1Click();
  void TextureStackNum1Click();
  void ColorStackNum1Click();
  void MaxNestedListLevel1Click();
  void ModelViewMatrix1Click();
  void ProjectionMatrix1Click();
  void extureMatrix1Click();
  void Vender1Click();
  void Render1Click();
  void Version1Click();
  void GLExtension1Click();
  void WGLExtension1Click();
  void PBuffer1Click();
  void GLManager1Click();
  void SmoothPolygon1Click();
  void DepthEnabled1Click();
  void DontCare1Click(int32_t aTag);
  void QueryViewPort1Click();
  void ClipPlanNum1Click();
  void CheckAndAddToFontList1Click();
  void increaseFontSize1Click();
  void DecreaseFontSize1Click();
  void GLUniFont1Click();
  void GLTxtFont1Click();
  void UpdateFontList1Click();
  void FontList1Click();
  void UpdateFontList2Click();
  void FontList2Click();
  void GLTexture1Click();
  void MaxTextureUnit1Click();
  void CurrentTextureCount1Click();
  void MutiTextureSupported1Click();
  void GLTEXTUREENVMODE1Click();
  void GLTEXTUREENVCOLOR1Click();
  void GLBLEND1Click(int32_t aTag);
  void InitialWGL1Click();
  void GetImage1Click();
  void RasRealityView1Click();
  void ShowRealityView();
  // Runs the picture dialog and loads the chosen file into aBmp; false when cancelled or unreadable.
  bool OpenRasterToBitmap(TBitmap* aBmp);
  void Environment1Click();
  void SmoothPolygon2Click();
  void RenameAxies1Click();
  void BitBtn1Click();
  void tbCharityClick();
  void About1Click();
  void EmailMe1Click();
  void HomeWeb1Click();
  // Four lines, one matrix row each, from a column-ordered matrix.
  static std::string MatrixText(const T16GLFloats& aMatrix);
  // The credits: name (version), the credit lines (the last ends with aYear), contact and web lines.
  static std::string AboutText(const std::string& aAppName, const std::string& aVersion, int32_t aYear,
                               const std::string& aMailAddress, const std::string& aWebAddress);
  QMenu* DebugMenu() const { return pmDebug; }
  const std::string& AxisXName() const { return FAxisXName; }
  const std::string& AxisYName() const { return FAxisYName; }
  const std::string& AxisZName() const { return FAxisZName; }

  // ---- display menus and settings panel switches (MainFormDisplay.cpp) ----
  void CreateDisplayMenus();
  void Fill1Click(int32_t aTag);
  void pmPolygonModePopup();
  void tbWidthClick();
  void Alpha1Click();
  void pmRGBAMaskPopup();
  void tbMaskRGBAClick();
  void PixelShade1Click();
  void pmShowModesPopup();
  void tbShowModesClick();
  void VisibleObjectsClick(int32_t aTag);
  void ShowAll1Click();
  void HideAll1Click();
  void Primitives1Click();
  void do3DModel1Click();
  void ObjectsVisible1Click();
  void BackgroundColor1Click();
  void FontColor1Click();
  void rdgpSkyClick();
  void Sky31Click(int32_t aTag);
  void None1Click();
  void Universe1Click();
  void Sky1Click();
  void ckbxBackImageClick();
  void BackgroudnImage1Click();
  void tkbarVolumeRChange();
  void sbPnlSettingVisibleClick();
  void spltV1Moved();
  TShowModes ModelShowModes() const { return FModelShowModes; }
  // Whether the settings panel shows with a handle to drag its splitter.
  bool SettingsSplitterVisible() const;
  // The colour dialog of the colour commands: starts at aColor, true with aColor the choice. A chooser
  // set here replaces the dialog (tests); an empty one restores it.
  using TColorChooser = std::function<bool(TColor& aColor)>;
  void SetColorChooser(TColorChooser aChooser) { FColorChooser = std::move(aChooser); }
  bool ChooseColor(TColor& aColor);

  // ---- light bar glyphs and light menus (MainFormLights.cpp) ----
  void CreateLightMenus();
  void tbLit0MouseDown(int32_t aTag);
  void pmLightSettingPopup();
  void LightsOn1Click();
  void LightTwoSide1Click();
  void EnableLocalLight1Click();
  void ShowLightBulb1Click();
  void ShowRadiance1Click();
  void ShowLightNumber1Click();
  void LightsOnOff1Click();
  void Light07Click();
  void LightGlobalAmbientColor1Click();
  void AllLightsOn1Click();
  void AllLightsOff1Click();
  void RandomLights1Click();
  void RandomLightsColor1Click();
  void LightType1Click();
  void SpotLight1Click(int32_t aTag);
  void Color1Click();
  void AmbientColor1Click();
  void DiffuseColor1Click();
  void SpecularColor1Click();
  void GLLighter1Click();
  void EnableLocalLight2Click();
  void LightGlobalAmbientColor2Click();
  void GetLightsInfomation1Click();
  QToolButton* LightButton(int32_t aIndex) const { return tbLit[aIndex & 7]; }
  QMenu* LightMenu() const { return pmLight; }

  // ---- material dialog (MainFormMaterial.cpp) ----
  // "Set Material": the material of the picked face (face 0 without a face pick) in the material
  // dialog; OK writes it back, so every face using it changes. Nothing without a picked model.
  void BitBtn2Click();

  // ---- web update check (MainFormUpdate.cpp) ----
  // Called by FormCreate: on the first and every 30th start, the update check runs once the window is
  // shown, its requests on a worker thread; nothing of it can stop the start-up.
  void StartupUpdateCheck();
  // Waits for a queued or running start-up check and shows its answer; false when none was started.
  bool WaitForUpdateCheck();
  // The developer command that writes the update information file, in the Debug menu.
  void CreateUpdateMenus();
  void WriteWebUpdateInfoFile1Click();

  // ---- languages (MainFormLanguage.cpp) ----
  // Keeps a disabled "English" entry in the Languages drop-down while no translator runs.
  void CreateLanguageMenus();
  // Step 11 of FormCreate: the window in the language chosen last, then the Languages drop-down filled;
  // an error in either never stops the start-up.
  void InitialLanguage();

  // ---- properties ----
  // The view settings live in the view control (PaintBox()); these add what the window does on a change:
  // the camera, the light bulb, its own timer.
  const TGLRenderCanvas& GLCanvas() const { return FGLCanvas; }
  TGLView& GLView() const { return PaintBox().GLView(); }
  const TRect& GLViewPortRect() const { return FViewPortRect; }
  const TGLLights& Lights() const { return FLights; }
  TViewLine& EyeView() const { return PaintBox().EyeView(); }
  void SetEyeView(const TViewLine& aValue);
  TMinMax3D& HomeMinMax() const { return PaintBox().HomeMinMax(); }
  void SetHomeMinMax(const TMinMax3D& aValue) { HomeMinMax() = aValue; }
  float VolumeR() const { return PaintBox().VolumeR(); }
  void SetVolumeR(float aValue);
  bool AutoRotateLights() const { return FAutoRotateLights; }
  void SetAutoRotateLights(bool aValue);
  bool UseTxtFont() const { return PaintBox().UseTxtFont(); }
  void SetUseTxtFont(bool aValue) { PaintBox().SetUseTxtFont(aValue); }
  TDisplayObjects ObjectsVisible() const { return PaintBox().ObjectsVisible(); }
  void SetObjectsVisible(TDisplayObjects aValue);
  TViewSide ViewSide() const { return PaintBox().ViewSide(); }
  void SetViewSide(TViewSide aValue);
  TProjectionMode ProjectionMode() const { return PaintBox().ProjectionMode(); }
  void SetProjectionMode(TProjectionMode aValue);
  int32_t PBufferWidth() const { return PaintBox().PBufferWidth(); }
  void SetPBufferWidth(int32_t aValue) { PaintBox().SetPBufferWidth(aValue); }
  int32_t PBufferHeight() const { return PaintBox().PBufferHeight(); }
  void SetPBufferHeight(int32_t aValue) { PaintBox().SetPBufferHeight(aValue); }
  bool SelfTimerRender() const;
  void SetSelfTimerRender(bool aValue);
  TGLWorkFlag WorkFlag() const { return FWorkFlag; }
  void SetWorkFlag(TGLWorkFlag aValue);
  int32_t ActModelID() const { return FActModelID; }
  void SetActModelID(int32_t aValue);
  int32_t ActFaceID() const { return FActFaceID; }
  void SetActFaceID(int32_t aValue);
  // The scene point under the pointer, and its coordinates in the status bar, dropped with the models
  // they lay on.
  void ForgetCursorPoint();
  const TLightEvent& OnChangeLightsBeforeRender() const { return FOnChangeLightsBeforeRender; }
  void SetOnChangeLightsBeforeRender(TLightEvent aValue) { FOnChangeLightsBeforeRender = std::move(aValue); }
  bool IsMultipleViewPort() const { return PaintBox().IsMultipleViewPort(); }
  void SetIsMultipleViewPort(bool aValue) { PaintBox().SetIsMultipleViewPort(aValue); }
  bool EnableMouseOperation() const { return PaintBox().EnableMouseOperation(); }
  void SetEnableMouseOperation(bool aValue) { PaintBox().SetEnableMouseOperation(aValue); }

  // ---- for tests and the shell ----
  T3dModels& Models() { return FModels; }
  TGLMaterials& Materials() { return FMaterials; }
  int32_t ExecutionCount() const { return FExecutionCount; }
  const std::string& ApplicationPath() const { return FApplicationPath; }
  const std::string& LastOpenRoot() const { return FLastOpenRoot; }
  TGLPaintBoxWidget* PaintBoxWidget() const { return GLPaintBox1; }
  TGLPaintBox& PaintBox() const;
  TStatusPanels* StatusPanels() const { return StatusBar1; }
  QProgressBar* ProgressBar() const { return Fprogressbar1; }
  QTimer* RotationTimer() const { return Timer1; }
  QTimer* SelfTimer() const { return FSelfTimer; }
  QSlider* VolumeRTrackBar() const { return tkbarVolumeR; }
  QSlider* AlphaTrackBar() const { return tkbarAlpha; }
  QCheckBox* RotateCheckBox() const { return ckbxRotate; }
  QCheckBox* SkyBoxCheckBox() const { return ckbxSkyBox; }
  QListWidget* PickModelsList() const { return lbxPickModels; }
  QListWidget* ModelFaceList() const { return lbxModelFace; }
  QMenu* ViewSideMenu() const { return pmViewSide; }
  // Counts frames that reached the swap; tests read it.
  int64_t FrameCount() const { return FFrameCount; }
  // Whether the frames draw the sky box ("Sky Box" checked) and the loaded sky.
  bool SkyBoxShown() const;
  // The view's render context made anew with the same state and objects, as after each release; the
  // context must be current. False when the old one stays (a new one could not be made).
  bool RenewRenderContext();

 protected:
  void showEvent(QShowEvent* aEvent) override;
  void closeEvent(QCloseEvent* aEvent) override;
  void changeEvent(QEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

 private:
  void CreateToolBars();
  void CreateMenus();
  void CreateSettingsPanel();
  void CreateStatusBar();
  void ConnectViewEvents();
  // aButton (made by the caller, may be null) is set up instead of a new plain button.
  QToolButton* AddToolButton(QToolBar* aBar, const char* aName, const char* aHint, QMenu* aMenu = nullptr,
                             bool aCheckable = false, QToolButton* aButton = nullptr);
  // Runs a handler as the application's default error box would: an escaping error is shown and the
  // program goes on.
  template <typename F>
  void Guarded(F&& aHandler);
  // Raises FStopRender for its life; at its end, also when an error passes, lowers it and renders.
  class TStopRenderScope {
   public:
    explicit TStopRenderScope(TMainForm& aForm) : FForm(aForm) { FForm.FStopRender = true; }
    ~TStopRenderScope() {
      FForm.FStopRender = false;
      FForm.Render();
    }
    TStopRenderScope(const TStopRenderScope&) = delete;
    TStopRenderScope& operator=(const TStopRenderScope&) = delete;

   private:
    TMainForm& FForm;
  };
  void PrepareFrameAndDraw();
  bool PrepareFrame();
  void DrawSceneModels();
  void DrawActiveFaceMarker();
  void DrawInfoOverlay();
  // The lights at their places for the frame that follows (the view's matrix current).
  void PlaceLights();
  void FinishFrame();
  void WriteOverlayText(int32_t X, int32_t Y, const std::string& aText);
  void SyncEyeView();
  bool DeveloperMode() const;
  // Whether the main render context exists and is the current one.
  bool RenderContextCurrent() const;
  void SetStatusText(int aPanel, const std::string& aText);
  // aTail shows whole after aText, which gives way when the panel is short (StatusPanels.h).
  void SetStatusText(int aPanel, const std::string& aText, const std::string& aTail);
  // The bar at aPercent and aText in the status; the window handles its paints and timers at the first
  // report, then every 40 ms or tenth of the way, or at once when aPaintNow.
  void ShowProgress(const std::string& aText, int aPercent, bool aPaintNow);
  // The end of a work: the bar hidden and aText with the time in the status.
  void ShowProgressEnd(const std::string& aText, int32_t aTotalMsec);
  // A box or dialog waits for the person now (every modal window tells it; the window's own boxes in a
  // task tell it first): the task's bar and wait cursor go until its next report.
  void TaskWaitsForThePerson();
  void TaskBusy();
  void EndTask();
  void LoadSkyBox(int32_t aIndex);
  // The image-process dialog over a copy of aPicture, opened with aSettings' crop, frame and processing,
  // which take the person's choices; Cancel keeps the crop and the frame but turns the processing and
  // the texture's crop off. True for OK.
  bool ProcessImageDialog(const TBitmap& aPicture, TReliefImportSettings& aSettings);
  // Tells that the picture aFn (aWidth x aHeight pixels) gave no relief, and why; false.
  bool ReliefNotMade(const std::string& aFn, int32_t aWidth, int32_t aHeight, std::string aReason);
  // Runs the shared save dialog for a picture with the extension rule; false when cancelled. aFileName
  // the name to write, aDialogName the one the dialog returned: the caller asks MayWriteChangedName once
  // it knows the file can be made, so that a refusal comes before any question.
  bool RunPictureSaveDialog(std::string& aFileName, std::string& aDialogName);
  // Messages shown only while a debugger is attached.
  static void DeveloperMessage(const std::string& aMsg);
  // The picked model, or null without models or without a pick.
  const T3DModel* PickedModel() const;
  // Asks for the folder of an unwrap picture (starting at the last save folder); "" when cancelled. The
  // folder becomes the last save folder once a layout was written there.
  std::string AskUnwrapFolder();
  // Saves one unwrap picture unless it is empty; true when it was written.
  bool SaveUnwrap(TBitmap* aBmp, const std::string& aFileName);
  void AskToOpenUnwrap(const std::string& aQuestion, const std::string& aFileName);
  void UnwrapRound(bool aSymmetrical, bool aSpherical, const char* aFileName);

  // ---- controls ----
  QWidget* ctrbarMain = nullptr;
  QToolBar* tlbarFile = nullptr;
  QToolBar* tlbarDisplay = nullptr;
  QToolBar* tlbarLights = nullptr;
  QLineEdit* edFocus = nullptr;
  QSplitter* spltV1 = nullptr;
  QWidget* pnlSetting = nullptr;
  TGLPaintBoxWidget* GLPaintBox1 = nullptr;
  QPushButton* sbPnlSettingVisible = nullptr;
  TStatusPanels* StatusBar1 = nullptr;
  QTimer* Timer1 = nullptr;
  // settings panel
  QCheckBox* ckbxRotate = nullptr;
  QSlider* tkbarInterval = nullptr;
  QLineEdit* edInterval = nullptr;
  QCheckBox* ckbxView = nullptr;
  QCheckBox* ckbxModels = nullptr;
  QSlider* tkbarAlpha = nullptr;
  QCheckBox* ckbxLights = nullptr;
  QCheckBox* ckbxSelfTimerRender = nullptr;
  QCheckBox* ckbxShowImage = nullptr;
  QCheckBox* ckbxCopyImage = nullptr;
  QCheckBox* ckbxDrawMassImage = nullptr;
  QCheckBox* ckbxSkyBox = nullptr;
  QSlider* tkbarVolumeR = nullptr;
  QLineEdit* edVolumeR = nullptr;
  TRadioGroup* rdgpSky = nullptr;
  QCheckBox* ckbxBackImage = nullptr;
  TRadioGroup* rdgpWorkFlag = nullptr;
  QListWidget* lbxPickModels = nullptr;
  QListWidget* lbxModelFace = nullptr;
  // tool buttons
  QToolButton* tbLighting = nullptr;
  QToolButton* tbRotateLight = nullptr;
  QToolButton* tbLit[8] = {};
  // menus
  QMenu* pmFile = nullptr;
  QMenu* pmHelp = nullptr;
  QMenu* pmLanguages = nullptr;
  QMenu* pmView = nullptr;
  QMenu* pmViewSide = nullptr;
  QMenu* pmPolygonMode = nullptr;
  QMenu* pmRGBAMask = nullptr;
  QMenu* pmShowModes = nullptr;
  QMenu* pmSetting = nullptr;
  QMenu* pmLightSetting = nullptr;
  QAction* Debug1 = nullptr;
  QMenu* pmDebug = nullptr;  // the Debug entry (MainFormDebug.cpp fills it)
  // ---- display and light menus (MainFormDisplay.cpp, MainFormLights.cpp) ----
  QMenu* pmLight = nullptr;
  TColorChooser FColorChooser;
  // A menu or menu item of the window by its name.
  QMenu* MenuOf(const char* aName) const;
  QAction* MenuItem(const char* aName) const;
  // Connects an item's click to aHandler, run as Guarded runs it (MainFormMenuItems.h).
  template <typename F>
  QAction* OnClick(QAction* aItem, F aHandler);
  // A switch of the light service from its menu item's check mark; then render.
  void ApplyLightSwitch(const char* aItem, void (TOpglLighter::*aSetter)(bool));
  // A command of the light service that switches lights; the buttons follow, then render.
  void SwitchLights(void (TOpglLighter::*aCommand)());
  QToolButton* NewLightButton(int32_t aTag);
  void RepaintLightBar();
  void ChooseLightColor(TGLColor (TOpglLighter::*aGetter)(int32_t) const,
                        void (TOpglLighter::*aSetter)(int32_t, const TGLColor&));
  QAction* AutoRotate1 = nullptr;
  QAction* ViewSideItems[7] = {};
  QAction* ProjectionItems[4] = {};

  // ---- fields ----
  int32_t FExecutionCount = 0;
  std::string FApplicationPath;
  std::string FApplicationName;
  QProgressBar* Fprogressbar1 = nullptr;
  int64_t FProgressPumpMs = 0;     // when LoaderProgress last let the window handle its events
  int FProgressPumpValue = -1;     // the bar's value then; -1 before the first report of a task
  bool FFrameOwed = false;         // a frame asked for while InProgressPump, drawn after the task
  bool FShowPictureAgain = false;  // PaintBeforeLongWork's pump: exposures show the kept picture
  // The long task under way (TLongTask), shared by the tasks begun inside it.
  struct TTaskState {
    int Depth = 0;       // TLongTasks open
    uint32_t Start = 0;  // on the work clock
    int From = 0, To = 100, Percent = 0;
    bool Shown = false;       // the bar or a stage was shown: the end tells the time
    bool DrawsAtEnd = false;  // TaskShowsInView
    bool Busy = false;        // the task set the wait cursor; CursorBefore is what it replaced
    int32_t CursorBefore = crDefault;
    std::string Result, ServiceResult, LastStage;
  } FTask;
  QObject* FPersonWaitWatch = nullptr;  // marks the modal windows' waits on the work clock
  std::function<TMemoryRoom()> FMemoryRoomProbe;
  // Models were released: once the next frame has freed their buffers, the heap's free pages go back.
  bool FReturnFreeMemory = false;
  int32_t FActModelID = -1;
  int32_t FActFaceID = -1;
  TGLWorkFlag FWorkFlag = gwNone;
  bool FStopRender = false;
  std::string FAxisXName, FAxisYName, FAxisZName;
  std::string FLastOpenRoot, FLastSaveRoot;
  // The picture save dialog opens with the filter its last use left and the folder its last written
  // picture went to. Only a folder a save or export wrote into becomes a dialog's folder.
  int32_t FPictureFilterIndex = 1;
  std::string FPictureSaveDir;
  T3dModels FModels;
  TGLMaterials FMaterials;
  TShowModes FModelShowModes;
  float FActModelsMinX = 0, FActModelsMinY = 0, FActModelsMinZ = 0;
  float FActModelsMaxX = 0, FActModelsMaxY = 0, FActModelsMaxZ = 0;
  float FActModelsWidth = 0, FActModelsHeight = 0, FActModelsDepth = 0;
  float FLightAngle = 0;
  QTimer* FSelfTimer = nullptr;
  QTimer* FFrameTimer = nullptr;  // single shot, 0 ms: the frame RequestFrame asked for
  // Not the view control's: that one switches the control's own timer, the window runs FSelfTimer.
  bool FAutoRotateLights = false;
  int32_t FExportBufferWidth = 0;  // the size asked for when the window's context was made
  int32_t FExportBufferHeight = 0;
  TLightEvent FOnChangeLightsBeforeRender;
  TGLLights FLights;
  TGLRenderCanvas FGLCanvas{};
  TRect FViewPortRect{};

  bool FShown = false;
  // Frames wait for the start-up scene: the view's first frame on screen shows it, and start-up does
  // not pay for frames of an empty view that nobody sees.
  bool FStartupSceneReady = false;
  bool FDestroyed = false;
  bool FRotateClickRunning = false;
  bool FFrameFailed = false;
  int64_t FFrameCount = 0;
  int32_t FSkyIndexLoaded = -1;
  const QEvent* FLastKeyEvent = nullptr;
  QPointer<QWidget> FLastKeyReceiver;
  int FLastKey = 0;
};

// The key code of a key event as the window's key handler numbers keys (27 Esc, 32 Space, 33/34 Page
// Up/Down, 37..40 arrows, 48..57 digits, 65..90 letters, 112.. F1..); 0 for keys it does not know and for the
// modifier keys alone, so that holding Ctrl while typing a key code does not count as a key.
uint16_t KeyCodeOf(const QKeyEvent& aEvent);
// The keys the key handler knows (Key 0: a mouse action), and the shortcut list made of them.
struct TShortcutKey {
  uint16_t Key;
  const char* Name;
  const char* Action;
};
const std::vector<TShortcutKey>& ShortcutKeys();
std::string ShortcutListText();
// Starts or stops a timer (a running timer is restarted).
void SetTimerEnabled(QTimer* aTimer, bool aEnabled);
TShiftState ShiftStateOf(Qt::KeyboardModifiers aModifiers);

template <typename F>
void TMainForm::Guarded(F&& aHandler) {
  try {
    aHandler();
  } catch (const std::exception& e) {
    UiServices().ShowMessage(ErrorMessage(e));
  }
}

// Module state of the main window, shared by its handlers; created at the module's start-up and
// emptied at its shutdown.
struct TMainFormState {
  uint8_t RotateSwitches = 0;  // bit 0 view rotation, bit 1 model rotation
  uint8_t DeveloperFlag = 0;
  std::string KeyBuffer;
  bool BlendAll = false;
  std::string FontSampleText;
  TImageRaw TestImage{};
  std::vector<T3dPoint> TestPoints;
  TPoint CursorViewPort{0, 0};
  double CursorWorldX = 0, CursorWorldY = 0, CursorWorldZ = 0;
  TPoint LastClickXY{0, 0};
  TIntegers PickedModels;
  TModelFaceIDs PickedFaces;
  int32_t LightMenuIndex = 0;
};
TMainFormState& MainFormState();

// The developer key code typed with Ctrl held.
inline constexpr const char* DeveloperKeyCode = "ZAR";

// Module start-up and shutdown of the main window's module.
void MainFormStartup();
void MainFormShutdown();
