// Diagnostics and information commands: the Debug entry's layout, the driver reports (read back from a
// GL context of the test's own), the GL and texture switches with their marks, the axis names, the
// raster reality view's road when no picture is chosen, and the Help items' mail and pages.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "app/MainFormMenuFixture.h"
#include "gui/RasRealityView.h"
#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/Format.h"
#include "platform/Launcher.h"
#include "platform/SysUtils.h"
#include "scene/OpglTextureManage.h"
#include "scene/OpglTxtFontManage.h"
#include "scene/OpglUniFontManage.h"
#include "scene/OpglUtility.h"
#include "utility/MscUtility.h"

namespace {

// The texts of the centred messages, in order.
std::vector<std::string> Messages(const TScriptedUiServices& aUi) {
  // A centred message without any text makes at(0) throw, which fails the test instead of hiding
  // the call.
  std::vector<std::string> texts;
  for (const TUiCall& call : aUi.Calls())
    if (call.Kind == TUiCallKind::ShowMessageCentred) texts.push_back(call.Texts.at(0));
  return texts;
}

// Puts a recording launcher in place of the real one, so the tests can read which program would be
// started and with which arguments.
class DebugMenuTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    // The default locale is shared by the whole process; the C locale gives numbers a decimal
    // point whatever the machine is set to.
    QLocale::setDefault(QLocale::c());
    FPreviousLauncher = SetLauncher(&FLauncher);
  }
  void TearDown() override {
    // FLauncher is a member and dies with the fixture, so the previous launcher is put back before
    // that.
    SetLauncher(FPreviousLauncher);
    MainFormTest::TearDown();
  }
  // Finds an action by its object name, not by its caption; an unknown name gives null.
  QAction* Item(const char* aName) { return Form().findChild<QAction*>(aName); }
  // The captions of a menu's entries (separators as "-").
  static std::vector<std::string> Captions(const QMenu* aMenu) {
    std::vector<std::string> captions;
    for (const QAction* a : aMenu->actions()) captions.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return captions;
  }

  TRecordingLauncher FLauncher;
  TLauncher* FPreviousLauncher = nullptr;
};

// OpenGL keeps a matrix column by column, so row r, column c is element c * 4 + r. The identity
// reads the same when transposed and cannot show a mix-up; the moved matrix can, since its
// elements 12, 13 and 14 must end the first three lines.
TEST(MatrixText, EachLineIsOneRowOfTheColumnOrderedMatrix) {
  QLocale::setDefault(QLocale::c());
  T16GLFloats identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(TMainForm::MatrixText(identity),
            "1.000, 0.000, 0.000, 0.000 \n0.000, 1.000, 0.000, 0.000 \n"
            "0.000, 0.000, 1.000, 0.000 \n0.000, 0.000, 0.000, 1.000 \n");
  // A translation sits in the last column.
  T16GLFloats moved = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -6, 7.25f, 1};
  EXPECT_EQ(TMainForm::MatrixText(moved),
            "1.000, 0.000, 0.000, 5.000 \n0.000, 1.000, 0.000, -6.000 \n"
            "0.000, 0.000, 1.000, 7.250 \n0.000, 0.000, 0.000, 1.000 \n");
}

TEST_F(DebugMenuTest, DebugEntryKeepsItsOrder) {
  const std::vector<std::string> mine = {"GLQueryer",  "GLManager",    "GLCamera", "GLXXXFont",      "GLTexture",
                                         "WGLManager", "GLRasPainter", "-",        "RasRealityView", "Export Grid Bmp"};
  // Captions that are not in the expected list are skipped, which can leave separators side by
  // side or in front. A run such as "-", "-" shrinks to one and leading ones are dropped. A
  // separator left between two other expected entries, or after the last, still fails the
  // comparison.
  std::vector<std::string> seen;
  for (const std::string& caption : Captions(Form().DebugMenu()))
    if (std::find(mine.begin(), mine.end(), caption) != mine.end()) seen.push_back(caption);
  // Other concerns may add separators of their own: keep the one before "RasRealityView".
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  while (!seen.empty() && seen.front() == "-") seen.erase(seen.begin());
  EXPECT_EQ(seen, mine);
}

struct SubmenuRow {
  const char* Name;
  // The menu's object name, while Captions holds the expected texts in order, without separators.
  const char* Menu;
  std::vector<std::string> Captions;
};

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class DebugSubmenu : public DebugMenuTest, public testing::WithParamInterface<SubmenuRow> {};

TEST_P(DebugSubmenu, HoldsItsItems) {
  auto* menu = Form().findChild<QMenu*>(GetParam().Menu);
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> captions = Captions(menu);
  // Separators are removed first, so the check covers the entries and their order but not how they
  // are grouped.
  captions.erase(std::remove(captions.begin(), captions.end(), "-"), captions.end());
  EXPECT_EQ(captions, GetParam().Captions);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, DebugSubmenu,
    testing::Values(
        SubmenuRow{"GLQueryer",
                   "GLQueryer1",
                   {"Max ViewPort Size", "Projection Stack Num", "ModelView Stack Num", "Texture Stack Num",
                    "Color Stack Num", "Max Nested List Level", "Model View Matrix", "Projection Matrix",
                    "Texture Matrix", "Vendor", "Render", "Version", "GL Extension", "WGLExtension", "PBuffer"}},
        SubmenuRow{"GLManager",
                   "GLManager1",
                   {"Smooth Shade", "Smooth Point", "Smooth Line", "Smooth Polygon", "Depth Enabled", "RenderQuality"}},
        SubmenuRow{"GLCamera", "GLCamera1", {"Query View Port", "Clip Plane Num"}},
        SubmenuRow{"GLXXXFont",
                   "GLXXXFont1",
                   {"CheckAndAddToFontList", "Increase Font Size", "Decrease Font Size", "GLUniFont", "GLTxtFont"}},
        SubmenuRow{"GLTexture",
                   "GLTexture1",
                   {"MaxTextureUnit", "Current Texture Count", "MultiTexture Supported", " GL_TEXTURE_ENV_MODE",
                    " GL_TEXTURE_ENV_COLOR"}},
        SubmenuRow{"Environment",
                   "Environment1",
                   {"Blend", "AntiAliasing", "Smooth Shade", "Smooth Point", "Smooth Line", "Smooth Polygon",
                    "Background Color", "Font Color"}},
        SubmenuRow{"Help", "pmHelp", {"About", "Email Me", "Home Web", "Tutorials", "Check Update", "Shortcut List"}}),
    [](const testing::TestParamInfo<SubmenuRow>& aInfo) { return std::string(aInfo.param.Name); });

// The code-built prompt: every answer closes with Cancel after the box was set to the next text.
class CancelWithText : public TScriptedUiServices, public TCodeBuiltDialogs {
 public:
  // Texts holds the answers in the order of the prompts; Defaults collects what each box contained
  // when it was shown.
  std::vector<std::string> Texts;
  std::vector<std::string> Defaults;
  TInputFormMetrics MeasureInputForm(const std::string&, int32_t) override { return {}; }
  TModalResult ShowInputForm(const TInputForm&, std::string& aText) override {
    // Storing the default first makes Defaults.size() - 1 the index of the current prompt: the
    // first one takes Texts[0], the second Texts[1]. A prompt beyond the prepared texts makes at()
    // throw.
    Defaults.push_back(aText);
    aText = Texts.at(Defaults.size() - 1);
    return mrCancel;
  }
  TModalResult ShowListForm(const TListForm&, TDynBooleans&, int32_t&) override { return mrCancel; }
};

TEST_F(DebugMenuTest, RenameAxiesTakesEachTextEvenOnCancel) {
  Form();
  CancelWithText dialogs;
  // The empty second text is deliberate: it must be taken over as the Y name and not be mistaken
  // for no answer.
  dialogs.Texts = {"East", "", "Up"};
  TUiServices* previous = SetUiServices(&dialogs);
  Item("RenameAxies1")->trigger();
  SetUiServices(previous);
  // The recorded defaults prove two things at once: the prompts come in the order X, Y, Z, and
  // each box starts with the axis's current name.
  EXPECT_EQ(dialogs.Defaults, (std::vector<std::string>{"+X", "+Y", "+Z"}));
  EXPECT_EQ(Form().AxisXName(), "East");
  EXPECT_EQ(Form().AxisYName(), "");
  EXPECT_EQ(Form().AxisZName(), "Up");
}

TEST_F(DebugMenuTest, EmailMeHandsTheSettingsFileToTheMailer) {
  // The settings file is written before the form is first asked for, here and in the other tests
  // that need an address from it.
  WriteIni("[TMainForm]\nMakerMailAddress=maker@relief.example\n");
  Item("EmailMe1")->trigger();
  ASSERT_EQ(FLauncher.Records().size(), 1u);
  const TLaunchRecord& mail = FLauncher.Records()[0];
  EXPECT_EQ(mail.Program, "xdg-email");
  const std::vector<std::string>& args = mail.Arguments;
  // Gives the argument that follows an option. If the option is absent or stands last, the result
  // is a readable marker and nothing past the end is read.
  auto after = [&](const char* aOption) {
    auto it = std::find(args.begin(), args.end(), aOption);
    return it != args.end() && it + 1 != args.end() ? *(it + 1) : std::string("(missing)");
  };
  EXPECT_EQ(after("--attach"), IniName());
  EXPECT_EQ(after("--subject"), "ReliefViewer");
  // rfind with position 0 can match at the start alone, so a result of 0 means that the body
  // begins with this text.
  EXPECT_EQ(after("--body").rfind("Email me     maker@relief.example", 0), 0u) << after("--body");
  EXPECT_EQ(args.back(), "maker@relief.example");
}

// The counterpart of the test above: no settings file is written, and the mail must still go out,
// without the attach option.
TEST_F(DebugMenuTest, EmailMeWithoutASettingsFileAttachesNothing) {
  Item("EmailMe1")->trigger();
  ASSERT_EQ(FLauncher.Records().size(), 1u);
  const std::vector<std::string>& args = FLauncher.Records()[0].Arguments;
  EXPECT_EQ(std::find(args.begin(), args.end(), "--attach"), args.end());
}

// When no mail program takes the mail, Email Me says so and where to write instead of doing nothing.
struct MailFailureRow {
  const char* Name;
  bool Started;         // xdg-email could be started
  int32_t ExitCode;     // its end within the wait; -1: still running (it runs the mail program)
  bool XdgEmailOnPath;  // a program of that name is on PATH
  const char* Said;     // in the message; nullptr: no message
};

// Each row fixes what the launcher answers and whether the name can be found on PATH; together
// these decide which reason the message gives, if there is one.
class EmailMeFailure : public DebugMenuTest, public testing::WithParamInterface<MailFailureRow> {};

TEST_P(EmailMeFailure, SaysWhyAndWhereToWrite) {
  WriteIni("[TMainForm]\nMakerMailAddress=maker@relief.example\n");
  // PATH is narrowed to this one directory, so whether xdg-email is found depends on the row and
  // not on the machine.
  const std::string path = MakeTempDir("path");
  if (GetParam().XdgEmailOnPath) {
    // The 10 is the length of the text in bytes, newline included. The file has to exist under
    // that name; the recording launcher supplies the outcome.
    AtomicWriteFile(path + "/xdg-email", "#!/bin/sh\n", 10);
    // Without the execute bits, a search of PATH would not accept the file as a program.
    ASSERT_EQ(chmod((path + "/xdg-email").c_str(), 0755), 0);
  }
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", path.c_str(), 1);
  FLauncher.Started = GetParam().Started;
  FLauncher.ExitCode = GetParam().ExitCode;
  Form();
  // Drops whatever was recorded up to here, so that the messages counted below come from the
  // click.
  FUi.Reset();
  Item("EmailMe1")->trigger();
  // Restored before the next assertion that can leave the test early, because the environment is
  // shared by all tests in the process.
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(FLauncher.Records().size(), 1u);
  EXPECT_EQ(FLauncher.Records()[0].Program, "xdg-email");
  const std::vector<std::string> messages = Messages(FUi);
  if (GetParam().Said == nullptr) {
    // GoogleTest evaluates the streamed part on failure alone, so messages[0] is not touched while
    // the vector is empty.
    EXPECT_TRUE(messages.empty()) << messages[0];
    return;
  }
  ASSERT_EQ(messages.size(), 1u);
  // The message is checked in three parts: a fixed opening, the reason from the row, and the
  // address with the file to attach.
  EXPECT_EQ(messages[0].rfind("No mail program could be started: ", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find(GetParam().Said), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("Please write to maker@relief.example and attach the settings file " + IniName()),
            std::string::npos)
      << messages[0];
}

// The first two rows differ in PATH alone, which separates "not installed" from "could not start".
// The last three differ in the exit code alone: 3 is reported, while 0 and -1 (still running)
// count as handed over and stay silent.
INSTANTIATE_TEST_SUITE_P(
    Mailers, EmailMeFailure,
    testing::Values(MailFailureRow{"XdgEmailMissing", false, 0, false,
                                   "xdg-email, which hands a mail to the mail "
                                   "program, is not installed"},
                    MailFailureRow{"XdgEmailCannotStart", false, 0, true, "or could not start it"},
                    MailFailureRow{"NoMailProgramSetUp", true, 3, true, "xdg-email found no mail program"},
                    MailFailureRow{"HandedOver", true, 0, true, nullptr},
                    MailFailureRow{"MailProgramStillOpen", true, -1, true, nullptr}),
    [](const testing::TestParamInfo<MailFailureRow>& aInfo) { return std::string(aInfo.param.Name); });

struct HomeWebRow {
  const char* Name;
  const char* Address;
  // When false, the click must start no program at all.
  bool Opens;
};

class HomeWeb : public DebugMenuTest, public testing::WithParamInterface<HomeWebRow> {};

TEST_P(HomeWeb, OpensOnlyAWebHomePage) {
  // Section and key come from the program's own constants, so the test writes where the program
  // reads even if they are renamed.
  WriteIni(std::string("[") + MakerWebSection + "]\n" + MakerWebKey + "=" + GetParam().Address + "\n");
  Item("HomeWeb1")->trigger();
  if (!GetParam().Opens) {
    EXPECT_TRUE(FLauncher.Records().empty());
    return;
  }
  ASSERT_EQ(FLauncher.Records().size(), 1u);
  EXPECT_EQ(FLauncher.Records()[0].Program, "xdg-open");
  EXPECT_EQ(FLauncher.Records()[0].Arguments.back(), GetParam().Address);
}

// The two web addresses are opened unchanged. An empty value, another scheme or a text that begins
// with a dash, which a program would read as an option, starts nothing.
INSTANTIATE_TEST_SUITE_P(Addresses, HomeWeb,
                         testing::Values(HomeWebRow{"NotSet", "", false},
                                         HomeWebRow{"Https", "https://relief.example/", true},
                                         HomeWebRow{"Http", "http://relief.example/home/", true},
                                         HomeWebRow{"LocalFile", "file:///etc/passwd", false},
                                         HomeWebRow{"Script", "javascript:alert(1)", false},
                                         HomeWebRow{"OptionLike", "--help", false}),
                         [](const testing::TestParamInfo<HomeWebRow>& aInfo) { return std::string(aInfo.param.Name); });

// The button stays enabled without the page, and the file is looked for at the click: the same
// form first reports it missing and then opens it once it has been written.
TEST_F(DebugMenuTest, CharityButtonOpensThePageBesideTheProgramOnlyWhenItIsThere) {
  auto* button = Form().findChild<QToolButton*>("tbCharity");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
  FUi.Reset();
  button->click();
  EXPECT_TRUE(FLauncher.Records().empty());
  ASSERT_EQ(Messages(FUi).size(), 1u);
  EXPECT_NE(Messages(FUi)[0].find("Razadav.html"), std::string::npos);

  // The temporary stream is closed at the end of this statement, so the page is on disk before the
  // second click.
  std::ofstream(FDir + "/Razadav.html") << "<html></html>";
  button->click();
  // Counts both clicks together, so the first one is shown again to have launched nothing.
  ASSERT_EQ(FLauncher.Records().size(), 1u);
  EXPECT_EQ(FLauncher.Records()[0].Program, "xdg-open");
  EXPECT_EQ(FLauncher.Records()[0].Arguments.back(), FDir + "/Razadav.html");
}

TEST_F(DebugMenuTest, AboutShowsNameCompiledVersionAndYear) {
  Form();
  FUi.Reset();
  Item("About1")->trigger();
  ASSERT_EQ(Messages(FUi).size(), 1u);
  const std::string about = Messages(FUi)[0];
  // The version is taken from the form's constant, so a new version needs no change here.
  EXPECT_EQ(about.rfind(std::string("ReliefViewer (") + TMainForm::VersionText + ")", 0), 0u) << about;
  // A fixed year is passed in, which keeps this check independent of the clock; the newline in the
  // next line's search shows that the year ends its line.
  const std::string text = TMainForm::AboutText("X", "1.2.3.4", 2031, "m@x.example", "https://x.example/");
  EXPECT_NE(text.find("2031\n"), std::string::npos);
  EXPECT_NE(text.find("m@x.example"), std::string::npos);
  EXPECT_NE(text.find("https://x.example/"), std::string::npos);
}

TEST_F(DebugMenuTest, CancelledPictureShowsNoViewButHomesTheCamera) {
  const T3dPoint away = Make3dPoint(900, -900, 900);
  Form().GLView().EyePoint = away;
  // Homing once gives the reference position. The assertion below makes sure that it differs from
  // the distant point, since otherwise the comparisons at the end would prove nothing.
  Form().Home1Click();
  const TGLView homed = Form().GLView();
  ASSERT_NE(homed.EyePoint.X, away.X);
  Form().GLView().EyePoint = away;
  FUi.Reset();
  // No file was queued, so the dialog ends as cancelled. The camera, moved away again just before,
  // must still come back to the reference position.
  Item("RasRealityView1")->trigger();
  ASSERT_FALSE(FUi.Calls().empty());
  EXPECT_EQ(FUi.Calls()[0].Kind, TUiCallKind::OpenFileDialog);
  EXPECT_EQ(FUi.Calls()[0].Texts.at(0), "Open Raster File");
  EXPECT_TRUE(Messages(FUi).empty());
  EXPECT_FLOAT_EQ(Form().GLView().EyePoint.X, homed.EyePoint.X);
  EXPECT_FLOAT_EQ(Form().GLView().EyePoint.Y, homed.EyePoint.Y);
  EXPECT_FLOAT_EQ(Form().GLView().EyePoint.Z, homed.EyePoint.Z);
}

TEST_F(DebugMenuTest, UnreadablePictureIsReportedAndShowsNoView) {
  const std::string fake = FDir + "/fake.jpg";
  // The name has a picture's extension but the content is plain text, so the failure comes from
  // reading the file and not from choosing it.
  std::ofstream(fake) << "no picture here";
  Form();
  FUi.Reset();
  FUi.PushFile(fake, 1);
  Item("RasRealityView1")->trigger();
  ASSERT_EQ(Messages(FUi).size(), 1u);
  // The message has to name the file that could not be read.
  EXPECT_NE(Messages(FUi)[0].find("fake.jpg"), std::string::npos);
}

TEST_F(DebugMenuTest, RealityViewBuildsAndFramesTheRelief) {
  // 200 x 100 pixels, a dark bar (raised) across a bright ground.
  TBitmap bar;
  bar.SetPixelFormat(pf24bit);
  bar.SetSize(200, 100);
  // A row is 200 pixels of 3 bytes, hence 600. Rows 41 to 59 get the dark value 20 and the others
  // 230.
  for (int32_t y = 0; y < bar.Height(); ++y) std::memset(bar.ScanLine(y), y > 40 && y < 60 ? 20 : 230, 600);
  TRasRealityViewForm form;
  const T3dPoint eyeBefore = form.View().EyePoint;
  form.SetActBitmap(&bar);
  ASSERT_EQ(form.Models().size(), 1u);
  // 0.5 mm a pixel, at most 4 mm high (2 mm of relief on a 2 mm base).
  EXPECT_NEAR(form.ActModelsWidth(), 100, 1.5);
  // At 0.5 mm a pixel, 200 x 100 pixels give 100 x 50 mm; the tolerance of 1.5 mm allows for the
  // edges of the mesh.
  EXPECT_NEAR(form.ActModelsHeight(), 50, 1.5);
  // More than the 2 mm base shows that the bar was raised; the extra 0.01 in the upper bound
  // allows for float rounding.
  EXPECT_GT(form.ActModelsDepth(), 2);
  EXPECT_LE(form.ActModelsDepth(), 4.01f);
  // The mouse step is a global that follows the model's size, here about 100 / 5 = 20.
  EXPECT_FLOAT_EQ(MouseMoveStep, form.ActModelsWidth() / 5);
  EXPECT_NE(form.View().EyePoint.Z, eyeBefore.Z);
  // Each picture adds a further relief.
  form.SetActBitmap(&bar);
  EXPECT_EQ(form.Models().size(), 2u);
}

TEST_F(DebugMenuTest, FontSampleTextChangesOnlyOnOk) {
  Form();
  MainFormState().FontSampleText = "before";
  // Nothing is queued for this first prompt, so it ends as cancelled and the text must stay. The
  // queued text below makes the second prompt end with OK.
  Item("CheckAndAddToFontList1")->trigger();
  EXPECT_EQ(MainFormState().FontSampleText, "before");
  FUi.PushText("after");
  Item("CheckAndAddToFontList1")->trigger();
  EXPECT_EQ(MainFormState().FontSampleText, "after");
  ASSERT_EQ(FUi.Calls().back().Kind, TUiCallKind::InputQuery);
  EXPECT_EQ(FUi.Calls().back().Texts.at(0), "ReliefViewer");
}

TEST_F(DebugMenuTest, OpeningAFontSubmenuChoosesTheOverlayFont) {
  // Starting from false makes the first expectation meaningful. The signal is emitted directly, so
  // no popup has to be opened and closed.
  Form().SetUseTxtFont(false);
  emit Form().findChild<QMenu*>("GLTxtFont1")->aboutToShow();
  EXPECT_TRUE(Form().UseTxtFont());
  emit Form().findChild<QMenu*>("GLUniFont1")->aboutToShow();
  EXPECT_FALSE(Form().UseTxtFont());
}

// ---- with a GL context of the test's own

class DebugGlTest : public MainFormMenuTest {
 protected:
  void SetUp() override {
    MainFormMenuTest::SetUp();
    QLocale::setDefault(QLocale::c());
  }
  // Gives a readable marker when there was no message, so a comparison fails with a clear text
  // instead of reading an empty vector.
  std::string LastMessage() {
    const std::vector<std::string> texts = Messages(FUi);
    return texts.empty() ? std::string("(none)") : texts.back();
  }
};

struct QueryRow {
  const char* Name;
  const char* Item;
  // A format whose %d is filled with the value that the test itself gets from OpenGL for Query.
  const char* Text;
  GLenum Query;
};

class DriverReport : public DebugGlTest, public testing::WithParamInterface<QueryRow> {};

TEST_P(DriverReport, ShowsTheDriversValue) {
  // A query that OpenGL rejects leaves the variable untouched, so -1 stops the test here instead
  // of being compared with the message.
  GLint value = -1;
  glGetIntegerv(GetParam().Query, &value);
  ASSERT_GT(value, 0);
  Click(GetParam().Item);
  EXPECT_EQ(LastMessage(), Format(GetParam().Text, {static_cast<int64_t>(value)}));
}

// The list nesting differs from the projection stack depth in every driver we know (64 and 32 in Mesa).
INSTANTIATE_TEST_SUITE_P(
    Queries, DriverReport,
    testing::Values(QueryRow{"NestedLists", "MaxNestedListLevel1", "Max Nested List Level : %d", GL_MAX_LIST_NESTING},
                    QueryRow{"ProjectionStack", "ProjectionStackNum1", "Projection Matrix Stack Num : %d",
                             GL_MAX_PROJECTION_STACK_DEPTH},
                    QueryRow{"ModelViewStack", "ModelViewStackNum1", "ModelView Matrix Stack Num : %d",
                             GL_MAX_MODELVIEW_STACK_DEPTH},
                    QueryRow{"TextureStack", "TextureStackNum1", "Texture Matrix Stack Num : %d",
                             GL_MAX_TEXTURE_STACK_DEPTH},
                    QueryRow{"ClipPlanes", "ClipPlanNum1", "Clip Plane Num: %d", GL_MAX_CLIP_PLANES}),
    [](const testing::TestParamInfo<QueryRow>& aInfo) { return std::string(aInfo.param.Name); });

TEST_F(DebugGlTest, ModelViewMatrixShowsTheCurrentMatrix) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Three different offsets show a swapped or transposed element at once; they must appear at the
  // ends of the first three lines.
  glTranslatef(5, 6, 7);
  Click("ModelViewMatrix1");
  EXPECT_EQ(LastMessage(),
            "1.000, 0.000, 0.000, 5.000 \n0.000, 1.000, 0.000, 6.000 \n"
            "0.000, 0.000, 1.000, 7.000 \n0.000, 0.000, 0.000, 1.000 \n");
  // The matrix belongs to the context and not to this test, so it is set back to the identity.
  glLoadIdentity();
}

TEST_F(DebugGlTest, TextureEnvironmentMarkFollowsTheChosenMode) {
  const char* const items[3] = {"GLMODULATE1", "GLDECAL1", "GLBLEND1"};
  const GLint modes[3] = {GL_MODULATE, GL_DECAL, GL_BLEND};
  // Goes backwards so that GL_MODULATE, OpenGL's initial mode, is chosen last and remains set.
  for (int chosen : {2, 1, 0}) {
    SCOPED_TRACE(items[chosen]);
    Click(items[chosen]);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, modes[chosen]);
    // Another item's mark is set as the popup would leave it; opening again shows the mode.
    Item(items[(chosen + 1) % 3])->setChecked(true);
    // With 2 chosen, the mark was just moved to item (2 + 1) % 3 = 0. Opening the menu must read
    // the mode from OpenGL and mark item 2 again.
    Open("GLTEXTUREENVMODE1");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Item(items[i])->isChecked(), i == chosen) << items[i];
  }
}

TEST_F(DebugGlTest, TextureEnvironmentColourIsTheChosenColour) {
  // Reads the colour back from OpenGL itself; alpha is left out because a chosen colour has just
  // three parts.
  auto envColor = [] {
    GLfloat c[4] = {};
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
    return std::vector<float>{c[0], c[1], c[2]};
  };
  AnswerColor(clRed);
  Click("GLTEXTUREENVCOLOR1");
  EXPECT_EQ(FColorAsked, 1);
  EXPECT_EQ(envColor(), (std::vector<float>{1, 0, 0}));
  // Cancel leaves it.
  AnswerColor(clBlue, false);
  Click("GLTEXTUREENVCOLOR1");
  // The count proves that the dialog came up a second time, so the unchanged colour is the result
  // of the cancel and not of a click that did nothing.
  EXPECT_EQ(FColorAsked, 2);
  EXPECT_EQ(envColor(), (std::vector<float>{1, 0, 0}));
  // All zeros is OpenGL's initial environment colour.
  const GLfloat none[4] = {0, 0, 0, 0};
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, none);
}

// A click on the shade item leaves both its mark and the manager's setting as they were, whereas
// the line item flips the state at each click.
TEST_F(DebugGlTest, SmoothShadeItemKeepsItsMarkAndTheOthersCheckThemselves) {
  Open("GLManager1");
  const bool shade = Item("SmoothShade1")->isChecked();
  EXPECT_EQ(shade, OpglManager->SmoothShade());
  Click("SmoothShade1");
  EXPECT_EQ(Item("SmoothShade1")->isChecked(), shade);
  EXPECT_EQ(OpglManager->SmoothShade(), shade);

  const bool line = Item("SmoothLine1")->isChecked();
  Click("SmoothLine1");
  // Asks OpenGL and not the manager, so the switch is shown to reach the driver. The second click
  // brings the first state back.
  EXPECT_EQ(glIsEnabled(GL_LINE_SMOOTH) == GL_TRUE, !line);
  Click("SmoothLine1");
  EXPECT_EQ(glIsEnabled(GL_LINE_SMOOTH) == GL_TRUE, line);
}

TEST_F(DebugGlTest, EnvironmentSwitchesSetBlendAllAndAntiAliasingAndReadThemBack) {
  const bool antiAliasing = OpglManager->AntiAliasing();
  MainFormState().BlendAll = false;
  Open("Environment1");
  EXPECT_FALSE(Item("Blend1")->isChecked());
  Click("Blend1");
  Click("AntiAliasing1");
  EXPECT_TRUE(MainFormState().BlendAll);
  EXPECT_EQ(OpglManager->AntiAliasing(), !antiAliasing);
  // The mark is taken off by hand while BlendAll stays true, so opening the menu again has to
  // restore it from the state.
  Item("Blend1")->setChecked(false);
  Open("Environment1");
  EXPECT_TRUE(Item("Blend1")->isChecked());
  // A second click returns anti-aliasing to the value saved at the start, which also leaves it
  // unchanged for later tests.
  Click("AntiAliasing1");
  EXPECT_EQ(OpglManager->AntiAliasing(), antiAliasing);
  MainFormState().BlendAll = false;
}

TEST_F(DebugGlTest, FontSizesStepByTwoAndStayReadable) {
  const int32_t uni = OpglUniFontManager->FontSize();
  const int32_t txt = OpglTxtFontManager->FontSize();
  Click("increaseFontSize1");
  EXPECT_EQ(OpglUniFontManager->FontSize(), uni + 2);
  EXPECT_EQ(OpglTxtFontManager->FontSize(), txt + 2);
  // Twenty steps of 2 take off up to 40, more than enough to reach the floor. From 14, for
  // example, six clicks give 2 and the other fourteen must leave it there.
  for (int i = 0; i < 20; ++i) Click("DecreaseFontSize1");
  EXPECT_EQ(OpglUniFontManager->FontSize(), 2);
  EXPECT_EQ(OpglTxtFontManager->FontSize(), 2);
  // Both font managers are globals, so the sizes found at the start are put back.
  OpglUniFontManager->SetFontSize(uni);
  OpglTxtFontManager->SetFontSize(txt);
}

TEST_F(DebugGlTest, PickPassButtonClearsToBlack) {
  // The picture is made red first and checked, so black at the centre afterwards can come from the
  // button alone.
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(PixelRgb(kSize / 2, kSize / 2), 0xFF0000u);
  // With no models there is nothing for the pass to draw over the cleared background.
  ASSERT_TRUE(Form().Models().empty());
  auto* button = Form().findChild<QPushButton*>("BitBtn1");
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(PixelRgb(kSize / 2, kSize / 2), 0u);
}

TEST_F(DebugGlTest, ReNewFontListTakesTheAnsweredCharacters) {
  const std::string before = OpglTxtFontManager->ChtCharacters();
  // No text is queued, so the prompt is cancelled and the character set must stay the same.
  Click("UpdateFontList2");
  EXPECT_EQ(OpglTxtFontManager->ChtCharacters(), before);
  FUi.PushText("\xE6\xA8\xA1");  // a double-byte character, in UTF-8
  Click("UpdateFontList2");
  // The manager holds its characters in the code page, so the UTF-8 answer is converted before the
  // search. The list message below shows the character in UTF-8 again.
  EXPECT_NE(OpglTxtFontManager->ChtCharacters().find(Utf8ToCodePage("\xE6\xA8\xA1")), std::string::npos);
  Click("FontList2");
  EXPECT_NE(LastMessage().find("\xE6\xA8\xA1\n\n"), std::string::npos);
  // Rebuilds the list with the earlier characters, since the font manager is shared with other
  // tests.
  OpglTxtFontManager->ReNewFontList("All English", before);
}

}  // namespace
