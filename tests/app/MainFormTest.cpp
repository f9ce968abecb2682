// The main window without a window system (offscreen platform, no render context): settings, property
// clamps, the control chains, keys, camera commands, picking texts, the status bar and opening files
// that are not what their names say.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

#include <fstream>
#include <optional>

#include "app/MainForm.h"
#include "app/MainFormFixture.h"
#include "app/StatusPanels.h"
#include "common/RootOverride.h"
#include "common/TestEnv.h"
#include "model/OpglModelManageProgress.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Launcher.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "utility/WinFileManage.h"

namespace {

TEST_F(MainFormTest, FirstStartWritesTheExecutionCountAtClose) {
  EXPECT_EQ(Form().ExecutionCount(), 0);
  Form().show();
  CloseForm();
  TIniFile ini(IniName());
  EXPECT_EQ(ini.ReadInteger("TMainForm", "FExecutionCount", -1), 1);
  EXPECT_EQ(ini.ReadString("TMainForm", "FLastOpenRoot", ""), FDir + "/");
  EXPECT_EQ(ini.ReadFloat("TMainForm", "VolumeR", -1), 2000);
}

// An installed program's folder cannot be written: where the settings name it, or there are none, the
// open, save and export dialogs start in the person's home; so they do where the settings name a folder
// that takes no file (a read-only one, /proc, which root's access(W_OK) passes). A folder of the
// person's own stays.
struct TDialogFolderCase {
  const char* Name;
  bool Settings;
  const char* Folder;  // under the sandbox, as the settings name it, unless Outside
  bool Exists;
  bool Home;
  bool ReadOnly;  // made read-only, file modes holding for root too
  bool Outside;   // Folder is the place itself, outside the sandbox
};

void PrintTo(const TDialogFolderCase& c, std::ostream* os) { *os << c.Name; }

class InstalledDialogFolders : public MainFormTest, public testing::WithParamInterface<TDialogFolderCase> {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    FWasWritable = WinFileManager->ApplicationRootWritable();
    WinFileManager->SetApplicationRootWritable(false);
  }
  void TearDown() override {
    MainFormTest::TearDown();
    WinFileManager->SetApplicationRootWritable(FWasWritable);
    std::remove(Form_IniName().c_str());
  }
  static std::string Form_IniName() { return WinFileManager->UserAppRoot() + "ReliefViewer.ini"; }
  bool FWasWritable = true;
};

TEST_P(InstalledDialogFolders, StartWhereThePersonCanWrite) {
  const TDialogFolderCase& c = GetParam();
  const std::string folder = c.Outside ? std::string(c.Folder) : FDir + c.Folder;
  if (c.Exists && !c.Outside) {
    ASSERT_TRUE(ForceDirectories(folder));
  }
  std::optional<TWithoutRootOverride> modes;
  if (c.ReadOnly) {
    chmod(folder.c_str(), 0555);
    modes.emplace();
    ASSERT_TRUE(TWithoutRootOverride::ModesHold()) << "root's override of file modes could not be lowered";
  }
  if (c.Settings)
    std::ofstream(Form_IniName()) << "[TMainForm]\nFLastOpenRoot=" << folder << "\nFLastSaveRoot=" << folder << "\n";
  else
    std::remove(Form_IniName().c_str());
  Form().Open1Click();
  Form().Save1Click();
  Form().RasterImage1Click();
  modes.reset();
  if (c.ReadOnly) chmod(folder.c_str(), 0755);
  const std::string expected = c.Home ? QDir::homePath().toStdString() + "/" : IncludeTrailingPathDelimiter(folder);
  std::vector<std::string> starts;
  for (const TUiCall& call : FUi.Calls())
    if (call.Kind == TUiCallKind::OpenFileDialog || call.Kind == TUiCallKind::SaveFileDialog)
      starts.push_back(call.Texts.at(2));
  EXPECT_EQ(starts, std::vector<std::string>(3, expected));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, InstalledDialogFolders,
    testing::Values(TDialogFolderCase{"None", false, "/", true, true, false, false},
                    TDialogFolderCase{"TheProgramsFolder", true, "/", true, true, false, false},
                    TDialogFolderCase{"TheProgramsFolderWithoutItsSlash", true, "", true, true, false, false},
                    TDialogFolderCase{"AFolderThatIsGone", true, "/gone", false, true, false, false},
                    TDialogFolderCase{"AFolderOfThePersons", true, "/mine", true, false, false, false},
                    TDialogFolderCase{"AReadOnlyFolder", true, "/locked", true, true, true, false},
                    TDialogFolderCase{"Proc", true, "/proc/", true, true, false, true}),
    [](const testing::TestParamInfo<TDialogFolderCase>& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(MainFormTest, StoredCountGrowsAndAVolumeBeyondTheBarEndsAtItsEnd) {
  WriteIni("[TMainForm]\nFExecutionCount=41\nVolumeR=5000\n");
  EXPECT_EQ(Form().ExecutionCount(), 41);
  EXPECT_EQ(Form().VolumeR(), 5000);
  Form().SyncControls();
  EXPECT_EQ(Form().VolumeR(), 2000);
  CloseForm();
  EXPECT_EQ(TIniFile(IniName()).ReadInteger("TMainForm", "FExecutionCount", -1), 42);
}

TEST_F(MainFormTest, SmallStoredVolumeStays) {
  WriteIni("[TMainForm]\nVolumeR=10\n");
  Form().SyncControls();
  EXPECT_EQ(Form().VolumeR(), 10);
  EXPECT_EQ(Form().VolumeRTrackBar()->value(), 10);
}

TEST_F(MainFormTest, PixelBufferSizesAreClamped) {
  Form().SetPBufferWidth(5000);
  Form().SetPBufferHeight(-1);
  EXPECT_EQ(Form().PBufferWidth(), 4096);
  EXPECT_EQ(Form().PBufferHeight(), 0);
}

// The window keeps no view settings of its own: what it sets, the view control holds, and what the
// control holds, the window reads (start-up defaults included).
TEST_F(MainFormTest, ViewSettingsAreTheViewControls) {
  TMainForm& form = Form();
  TGLPaintBox& box = form.PaintBox();
  EXPECT_EQ(box.VolumeR(), 2000);
  EXPECT_EQ(box.PBufferWidth(), 4096);
  EXPECT_EQ(box.PBufferHeight(), 3200);
  EXPECT_TRUE(box.EnableMouseOperation());
  EXPECT_EQ(box.ProjectionMode(), pmPerspective);
  EXPECT_EQ(&form.GLView(), &box.GLView());
  EXPECT_EQ(&form.EyeView(), &box.EyeView());
  EXPECT_EQ(&form.HomeMinMax(), &box.HomeMinMax());

  form.SetVolumeR(300);
  form.SetUseTxtFont(true);
  form.SetObjectsVisible(TDisplayObjects{doWorldAxis});
  form.SetProjectionMode(pmOrtho);
  form.SetViewSide(vsTop);
  form.SetIsMultipleViewPort(true);
  form.SetEnableMouseOperation(false);
  EXPECT_EQ(box.VolumeR(), 300);
  EXPECT_TRUE(box.UseTxtFont());
  EXPECT_EQ(box.ObjectsVisible(), TDisplayObjects{doWorldAxis});
  EXPECT_EQ(box.ProjectionMode(), pmOrtho);
  EXPECT_EQ(box.ViewSide(), vsTop);
  EXPECT_TRUE(box.IsMultipleViewPort());
  EXPECT_FALSE(box.EnableMouseOperation());
  // The eye line follows the view the side put the camera at.
  EXPECT_EQ(box.EyeView().EyePoint().Z, box.GLView().EyePoint.Z);

  box.SetPBufferWidth(100);
  box.SetUseTxtFont(false);
  EXPECT_EQ(form.PBufferWidth(), 100);
  EXPECT_FALSE(form.UseTxtFont());
}

TEST_F(MainFormTest, SelfTimerFollowsLightRotationButCanRunAlone) {
  EXPECT_TRUE(Form().SelfTimerRender());
  Form().SetAutoRotateLights(false);
  EXPECT_FALSE(Form().SelfTimer()->isActive());
  Form().SetSelfTimerRender(true);
  EXPECT_TRUE(Form().SelfTimer()->isActive());
  EXPECT_FALSE(Form().AutoRotateLights());
}

TEST_F(MainFormTest, ActivationDropsTheInformationOverlayOutsideDeveloperMode) {
  Form().SetObjectsVisible(TDisplayObjects{doInfomation, doWorldAxis});
  Form().FormActivate();
  EXPECT_EQ(Form().ObjectsVisible(), TDisplayObjects{doWorldAxis});
}

TEST_F(MainFormTest, DeveloperKeyCodeTogglesAndAnyOtherKeyEmptiesTheBuffer) {
  const TShiftState ctrl{ssCtrl};
  auto press = [&](uint16_t key, TShiftState shift) { Form().FormKeyDown(key, shift); };
  press('Z', ctrl);
  press('A', ctrl);
  press('R', ctrl);
  EXPECT_EQ(MainFormState().DeveloperFlag, 1);
  EXPECT_TRUE(Form().ObjectsVisible().Contains(doInfomation));
  press('Q', ctrl);  // not a letter of the code: the buffer starts again
  press('Z', ctrl);
  press('A', ctrl);
  press('R', ctrl);
  EXPECT_EQ(MainFormState().DeveloperFlag, 0);
  press('Z', ctrl);
  press('A', TShiftState{});  // Ctrl released
  press('R', ctrl);
  EXPECT_EQ(MainFormState().DeveloperFlag, 0);
}

TEST_F(MainFormTest, SpaceTwiceKeepsTimerRotateButSwitchesViewRotationOn) {
  const bool before = Form().RotateCheckBox()->isChecked();
  uint16_t space = 32;
  Form().FormKeyDown(space, TShiftState{});
  space = 32;
  Form().FormKeyDown(space, TShiftState{});
  EXPECT_EQ(Form().RotateCheckBox()->isChecked(), before);
  EXPECT_EQ(MainFormState().RotateSwitches & 1, 1);
}

TEST_F(MainFormTest, FieldOfViewStaysWithinOneAndHundredTwenty) {
  Form().GLView().FovDegree = 3;
  Form().DoZoomIn(5);
  EXPECT_EQ(Form().GLView().FovDegree, 1);
  Form().GLView().FovDegree = 118;
  Form().DoZoomOut(5);
  EXPECT_EQ(Form().GLView().FovDegree, 120);
}

TEST_F(MainFormTest, HomeAllWithoutModelsKeepsTheEyeOffTheTarget) {
  Form().Home1Click();
  const TGLView& v = Form().GLView();
  const float d = std::fabs(v.EyePoint.X - v.ViewPoint.X) + std::fabs(v.EyePoint.Y - v.ViewPoint.Y) +
                  std::fabs(v.EyePoint.Z - v.ViewPoint.Z);
  EXPECT_GT(d, 1);
}

TEST_F(MainFormTest, ForewardRendersNothingButBackwardDoes) {
  int renders = 0;
  auto previous = Form().PaintBox().OnRender;
  Form().PaintBox().OnRender = [&](TGLPaintBox*) { ++renders; };
  Form().DoForeward();
  EXPECT_EQ(renders, 0);
  Form().DoBackward();
  EXPECT_EQ(renders, 1);
  Form().PaintBox().OnRender = previous;
}

TEST_F(MainFormTest, ModelRotationWrapsToZero) {
  Form().Models().push_back(Triangle("a", 0));
  Form().Models()[0].RotX = 359.8f;
  MainFormState().RotateSwitches = 2;
  Form().Timer1Timer();
  EXPECT_EQ(Form().Models()[0].RotX, 0);
}

TEST_F(MainFormTest, ActiveModelOutsideTheListClearsTheSelection) {
  for (float x : {0.0f, 10.0f, 20.0f}) Form().Models().push_back(Triangle("m" + std::to_string(int(x)), x));
  Form().SetActModelID(1);
  EXPECT_TRUE(Form().Models()[1].ModelStates.Contains(osSelected));
  EXPECT_EQ(Form().StatusPanels()->PanelText(4), "[m10](0.0,0.0,0.0) F:1, V:3, N:0, T:0 ");
  Form().SetActFaceID(0);
  EXPECT_EQ(Form().StatusPanels()->PanelText(3), "FaceCxy(11.0,2.0,0.0)");
  Form().SetActModelID(5);
  EXPECT_EQ(Form().ActModelID(), 5);
  EXPECT_EQ(Form().ActFaceID(), -1);
  EXPECT_FALSE(Form().Models()[1].ModelStates.Contains(osSelected));
  EXPECT_EQ(Form().StatusPanels()->PanelText(4), "");
  Form().SetActFaceID(7);
  EXPECT_EQ(Form().StatusPanels()->PanelText(3), "");
}

TEST_F(MainFormTest, RightClickPicksNothing) {
  Form().Models().push_back(Triangle("a", 0));
  Form().SetWorkFlag(gwPickFace);
  Form().SetActModelID(0);
  Form().GLPaintBox1PointClick(mbRight, TShiftState{}, TPoint{5, 5});
  EXPECT_EQ(Form().ActModelID(), 0);
}

TEST_F(MainFormTest, StatusPanelsAreFilledWithTheirColours) {
  auto panels = std::make_unique<TStatusPanels>();
  panels->resize(1200, 22);
  const QImage image = panels->grab().toImage();
  for (int i = 0; i < 5; ++i) {
    const QRect r = panels->PanelRect(i);
    EXPECT_EQ(image.pixelColor(r.center().x(), r.bottom() - 3).rgb(), TStatusPanels::PanelColor(i).rgb()) << i;
  }
  EXPECT_EQ(TStatusPanels::PanelColor(9).rgb(), TStatusPanels::PanelColor(0).rgb());
  EXPECT_EQ(TStatusPanels::PanelColor(0), QColor(0x7D, 0x7D, 0xFF));
}

TEST_F(MainFormTest, ProgressShowsTheBarAndTheEndHidesIt) {
  Form().LoaderProgressEnd(nullptr, "Load a.stl", 125000);
  EXPECT_FALSE(Form().ProgressBar()->isVisibleTo(Form().StatusPanels()));
  EXPECT_EQ(Form().StatusPanels()->PanelText(2), "Load a.stl (2:5\")");
  Form().LoaderProgress(nullptr, "Load", "a.stl", "a.stl", 40, 40);
  EXPECT_TRUE(Form().ProgressBar()->isVisibleTo(Form().StatusPanels()));
  EXPECT_EQ(Form().ProgressBar()->value(), 40);
  EXPECT_EQ(Form().StatusPanels()->PanelText(2), "a.stl  40%");
  Form().LoaderProgressEnd(nullptr, "Load a.stl", 900);
  EXPECT_FALSE(Form().ProgressBar()->isVisibleTo(Form().StatusPanels()));
  EXPECT_EQ(Form().StatusPanels()->PanelText(2), "Load a.stl (0:0\")");
}

// However long the text (a file's name), the time shows whole at its end: the text gives way in its
// middle, keeping its start and the file's extension.
TEST_F(MainFormTest, LongNameKeepsTheDurationInItsPanel) {
  TStatusPanels* panels = Form().StatusPanels();
  panels->resize(1200, 22);
  const std::string text = "Load wardrobeWithSlidingDoorsAndTwoDrawersInOakVeneerFinalVersion.stl";
  Form().LoaderProgressEnd(nullptr, text, 3000);
  EXPECT_EQ(panels->PanelText(2), text + " (0:3\")");
  const QString shown = panels->ShownText(2);
  EXPECT_TRUE(shown.endsWith(" (0:3\")")) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("Load ")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(".stl")) << shown.toStdString();
  EXPECT_LE(panels->fontMetrics().horizontalAdvance(shown), panels->PanelRect(2).width() - 5) << shown.toStdString();
  // A text that fits shows as it is.
  Form().LoaderProgressEnd(nullptr, "Load a.stl", 3000);
  EXPECT_EQ(panels->ShownText(2).toStdString(), "Load a.stl (0:3\")");
}

// Close All takes the models away, and with them the point under the pointer that the status bar gave
// (and the cursor's mark stood on): no coordinates of a model that is gone.
TEST_F(MainFormTest, CloseAllClearsThePointersCoordinates) {
  Form().Models().push_back(Triangle("a", 0));
  Form().Materials() = {WhiteMaterial};
  Form().GLPaintBox1MouseMove(TShiftState{}, 10, 20);
  MainFormState().CursorWorldX = 3;
  MainFormState().CursorWorldY = 4;
  MainFormState().CursorWorldZ = 5;
  Form().SetActModelID(0);
  Form().SetActFaceID(0);
  ASSERT_NE(Form().StatusPanels()->PanelText(0), "");
  ASSERT_NE(Form().StatusPanels()->PanelText(3), "");
  FUi.PushAnswer(true);
  Form().CloseAll1Click();
  ASSERT_TRUE(Form().Models().empty());
  for (int panel : {0, 3, 4}) EXPECT_EQ(Form().StatusPanels()->PanelText(panel), "") << panel;
  EXPECT_EQ(MainFormState().CursorWorldX, 0);
  EXPECT_EQ(MainFormState().CursorWorldY, 0);
  EXPECT_EQ(MainFormState().CursorWorldZ, 0);
}

// The time the status line gives is the time between the work's first report and its end, on the
// installed clock: a save through the loader's door and a model service's work (normals, a relief)
// each take 2 minutes 5 seconds here.
TEST_F(MainFormTest, StatusLineGivesTheTimeTheWorkTook) {
  TFakeClock clock;
  clock.SetTickCount(0xFFFFFFFFu - 1000);  // the tick count wraps during the work
  TClock* previous = SetClock(&clock);
  Form().Models() = {Triangle("part", 0)};
  Form().Materials() = {WhiteMaterial};
  // The work's first report moves the clock on, then the window handles it.
  const TProgressEvent windowDoor = OpglModelLoader->FOnProgress;
  bool started = false;
  OpglModelLoader->FOnProgress = [&](void* aSender, const std::string& aTask, const std::string& aMain,
                                     const std::string& aSub, uint8_t aMainPos, uint8_t aSubPos) {
    if (!started) clock.Advance(125000);
    started = true;
    windowDoor(aSender, aTask, aMain, aSub, aMainPos, aSubPos);
  };
  FUi.PushFile(FDir + "/part.STL", 5);
  Form().Save1Click();
  OpglModelLoader->FOnProgress = windowDoor;
  EXPECT_EQ(Form().StatusPanels()->PanelText(2), "Save part.STL (2:5\")");
  {
    TModelProgress work(OpglModelManager->FOnProgress, OpglModelManager->FOnProgressEnd, OpglModelManager, "Normals",
                        "Normals", true);
    clock.Advance(62500);
    work.Report(1, 2);
    clock.Advance(62500);
    work.Finish(true);
  }
  EXPECT_EQ(Form().StatusPanels()->PanelText(2), "Normals (2:5\")");
  SetClock(previous);
}

// A binary STL of n separate triangles.
std::string BinaryStl(uint32_t n) {
  std::string data(80, ' ');
  data.append(reinterpret_cast<const char*>(&n), 4);
  for (uint32_t i = 0; i < n; ++i) {
    float values[12] = {0,
                        0,
                        1,
                        float(i % 500),
                        float(i / 500),
                        0,
                        float(i % 500) + 1,
                        float(i / 500),
                        0,
                        float(i % 500),
                        float(i / 500) + 1,
                        0};
    data.append(reinterpret_cast<const char*>(values), sizeof values);
    data.append(2, '\0');
  }
  return data;
}

TEST_F(MainFormTest, LargeLoadMovesTheProgressBar) {
  const std::string fileName = FDir + "/big.stl";
  std::ofstream(fileName, std::ios::binary) << BinaryStl(60000);
  std::vector<int> positions;
  QObject::connect(Form().ProgressBar(), &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
  ASSERT_TRUE(Form().OpenFile(fileName));
  EXPECT_EQ(Form().Models().size(), 1u);
  // The bar passes through many positions on its way up, then rests hidden at 0.
  const int top = positions.empty() ? 0 : *std::max_element(positions.begin(), positions.end());
  EXPECT_GE(positions.size(), 20u);
  EXPECT_EQ(top, 100);
  EXPECT_FALSE(Form().ProgressBar()->isVisibleTo(Form().StatusPanels()));
  EXPECT_EQ(Form().StatusPanels()->PanelText(2).rfind("Load big.stl (", 0), 0u) << Form().StatusPanels()->PanelText(2);
}

struct TBadFile {
  const char* Name;
  const char* FileName;
  std::string Content;
  const char* Message = "not Opened";  // a part of the notice shown
};

class OpenBadFile : public MainFormTest, public testing::WithParamInterface<TBadFile> {};

TEST_P(OpenBadFile, ShowsAMessageAndKeepsTheScene) {
  Form().Models().push_back(Triangle("kept", 0));
  const std::string fileName = FDir + "/" + GetParam().FileName;
  std::ofstream(fileName, std::ios::binary) << GetParam().Content;
  FUi.PushAnswer(false);  // keep the current models
  EXPECT_FALSE(Form().OpenFile(fileName));
  ASSERT_EQ(Form().Models().size(), 1u);
  EXPECT_EQ(Form().Models()[0].Name, "kept");
  ASSERT_FALSE(FUi.Calls().empty());
  const TUiCall& last = FUi.Calls().back();
  EXPECT_EQ(last.Kind, TUiCallKind::ShowMessageCentred);
  EXPECT_NE(last.Texts.at(0).find(GetParam().Message), std::string::npos) << last.Texts.at(0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpenBadFile,
    testing::Values(TBadFile{"EmptyStl", "empty.stl", ""},
                    TBadFile{"TruncatedStl", "cut.stl", "solid x\n facet normal 0 0"},
                    TBadFile{"PictureNamed3ds", "photo.3ds", "\xFF\xD8\xFF\xE0 not a model"},
                    TBadFile{"TextNamedObj", "notes.obj", "v 1 2\nf 1 2 9\n"}, TBadFile{"EmptyMd2", "empty.md2", ""},
                    // Pictures take the relief road, which says why before it asks anything.
                    TBadFile{"TextNamedJpg", "text.jpg", "hello, this is no picture", "text.jpg] not Opened: "},
                    TBadFile{"EmptyBmp", "empty.bmp", "", "empty.bmp] not Opened: it is empty."}),
    [](const testing::TestParamInfo<TBadFile>& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(MainFormTest, ClosingOpensNoPage) {
  TRecordingLauncher launcher;
  TLauncher* previous = SetLauncher(&launcher);
  Form();
  CloseForm();
  SetLauncher(previous);
  EXPECT_TRUE(launcher.Records().empty());
}

}  // namespace
