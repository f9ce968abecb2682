// The Qt UI services: Yes/No, folder choice, file filters and the busy cursor.
#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "gui/GuiFixture.h"
#include "gui/QtUiServices.h"
#include "utility/MscUtility.h"

namespace {

// Drives the modal dialogs behind the UI services from inside their own event loop and checks what
// the services give back. A dialog test hands WhenModalShown a callback first and then makes the
// call that blocks; the callback acts on the widget and closes it, and only then does the call
// return and the expectations run. Locals captured by reference carry what the callback saw out to
// the test body. The filter table needs no dialog, and the last tests cover the busy cursor and a
// wait that keeps handling events.
class QtUiServices : public TGuiTest {};

struct TAnswerCase {
  const char* Name;
  QMessageBox::StandardButton Button;
  bool Expected;
};
void PrintTo(const TAnswerCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class QtAskYesNo : public TGuiTest, public testing::WithParamInterface<TAnswerCase> {};

TEST_P(QtAskYesNo, AnswersWithTheButtonPressed) {
  std::string text;
  WhenModalShown([&](QWidget* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    // A failed ASSERT here returns from the callback only, not from the test; it keeps the null
    // pointer from being used below.
    ASSERT_NE(box, nullptr);
    // The text is copied while the box is up and compared after the call has returned.
    text = box->text().toStdString();
    box->button(GetParam().Button)->click();
  });
  EXPECT_EQ(ZqObject->Ask_Confirmed("Overwrite the file?"), GetParam().Expected);
  // The answer is given twice, as the return value and in FBooleanResult, and the two must agree.
  EXPECT_EQ(ZqObject->FBooleanResult, GetParam().Expected);
  EXPECT_EQ(text, "Overwrite the file?");
}

INSTANTIATE_TEST_SUITE_P(Buttons, QtAskYesNo,
                         testing::Values(TAnswerCase{"Yes", QMessageBox::Yes, true},
                                         TAnswerCase{"No", QMessageBox::No, false}),
                         [](const testing::TestParamInfo<TAnswerCase>& i) { return i.param.Name; });

TEST_F(QtUiServices, SelectDirectoryReportsCancelAsFailure) {
  const std::string start = MakeTempDir("dir");
  WhenModalShown([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
  std::string dir = start;
  EXPECT_FALSE(UiServices().SelectDirectory("Folder", dir));
  // The same string goes in as the start and comes out as the result, so a cancel must leave it as
  // it was.
  EXPECT_EQ(dir, start);
}

TEST_F(QtUiServices, SelectDirectoryGivesTheChosenFolder) {
  const std::string start = MakeTempDir("dir");
  // Nothing is selected before accepting, so the folder that comes back is the one passed in.
  WhenModalShown([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->accept(); });
  std::string dir = start;
  EXPECT_TRUE(UiServices().SelectDirectory("Folder", dir));
  EXPECT_EQ(dir, start);
}

TEST_F(QtUiServices, SaveDialogAddsTheDefaultExtension) {
  const std::string folder = MakeTempDir("save");
  std::vector<std::string> filters;
  WhenModalShown([&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    for (const QString& f : files->nameFilters()) filters.push_back(f.toStdString());
    // The name has no extension, so the ".obj" expected below has to come from DefaultExt.
    files->selectFile("model");
    // QFileDialog::accept is protected; the call through QDialog is allowed and, being virtual,
    // still runs the file dialog's own version.
    static_cast<QDialog*>(files)->accept();
  });
  TFileDialogOptions options;
  options.Title = "Save";
  options.Filter = "Models (*.obj)|*.obj|All files (*.*)|*.*";
  options.InitialDir = folder;
  options.DefaultExt = "obj";
  std::string name;
  ASSERT_TRUE(UiServices().SaveFileDialog(options, name));
  EXPECT_EQ(name, folder + "/model.obj");
  // The pattern for every file changes on the way to Qt: "*.*" becomes "*", in the shown
  // description as well.
  EXPECT_EQ(filters, (std::vector<std::string>{"Models (*.obj)", "All files (*)"}));
}

TEST_F(QtUiServices, OpenDialogReportsTheChosenFilter) {
  const std::string folder = MakeTempDir("open");
  const std::string file = folder + "/notes.txt";
  { std::ofstream(file) << "x"; }
  WhenModalShown([&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    // Qt's list counts from 0, so at(1) is the "All files" row; ChosenFilterIndex counts from 1
    // and reports the same row as 2.
    files->selectNameFilter(files->nameFilters().at(1));
    files->selectFile(QString::fromStdString(file));
    static_cast<QDialog*>(files)->accept();
  });
  TFileDialogOptions options;
  options.Filter = "Models (*.obj)|*.obj|All files (*.*)|*.*";
  options.InitialDir = folder;
  // Starts at the other filter, so the 2 expected at the end proves that the index was written
  // back.
  int32_t chosen = 1;
  options.ChosenFilterIndex = &chosen;
  std::string name;
  ASSERT_TRUE(UiServices().OpenFileDialog(options, name));
  EXPECT_EQ(name, file);
  EXPECT_EQ(chosen, 2);
}

// The dialog types the files it lists by their names, never by reading them: a file that blocks its
// reader would hold the window. A picture whose name has no extension is not typed as a picture.
TEST_F(QtUiServices, FileDialogTypesFilesByName) {
  const std::string folder = MakeTempDir("types");
  const std::string file = folder + "/picture";
  { std::ofstream(file, std::ios::binary) << "\x89PNG\r\n\x1a\n"; }
  QString type;
  WhenModalShown([&](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    ASSERT_NE(files->iconProvider(), nullptr);
    // Asked of the provider the dialog really uses. The file holds a PNG signature but has no
    // extension: typing by content would say picture, typing by name can only give the general
    // type.
    type = files->iconProvider()->type(QFileInfo(QString::fromStdString(file)));
    static_cast<QDialog*>(files)->reject();
  });
  TFileDialogOptions options;
  options.InitialDir = folder;
  std::string name;
  EXPECT_FALSE(UiServices().OpenFileDialog(options, name));
  // The expected words are looked up in the MIME database rather than spelled out, so they match
  // whatever language it answers in.
  EXPECT_EQ(type, QMimeDatabase().mimeTypeForName("application/octet-stream").comment());
}

// A name typed and then a type chosen from the list, as a person does it: Qt puts the type's extension
// in place of a typed one that differs only in case; the typed spelling must be what is saved.
struct TTypedNameCase {
  const char* Name;
  const char* Typed;
  int Type;  // the row chosen after typing
  // Expected twice: in the name field once the type is chosen, and after the folder in the name
  // returned.
  const char* Saved;
};
void PrintTo(const TTypedNameCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class QtSaveTypedName : public TGuiTest, public testing::WithParamInterface<TTypedNameCase> {};

TEST_P(QtSaveTypedName, ChoosingTheTypeAfterTheNameKeepsItsSpelling) {
  const std::string folder = MakeTempDir("typed");
  std::string shown;
  WhenModalShown([&](QWidget* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(types, nullptr);
    edit->setFocus();
    // Real key events, because QLineEdit emits textEdited for typing but not for setText.
    QTest::keyClicks(edit, GetParam().Typed);
    types->setFocus();
    // From the first row down to the one wanted, as the arrow keys choose it.
    for (int i = types->currentIndex(); i < GetParam().Type; ++i) QTest::keyClick(types, Qt::Key_Down);
    // Makes sure the wanted row was reached, since the rest of the case means nothing on another
    // row.
    ASSERT_EQ(types->currentIndex(), GetParam().Type);
    shown = edit->text().toStdString();
    static_cast<QDialog*>(dialog)->accept();
  });
  TFileDialogOptions options;
  options.Filter = "3DS (*.3ds)|*.3DS|Binary STL (*.STL)|*.STL|OBJ (*.obj)|*.OBJ";
  options.InitialDir = folder;
  int32_t chosen = 0;
  options.ChosenFilterIndex = &chosen;
  std::string name;
  ASSERT_TRUE(UiServices().SaveFileDialog(options, name));
  EXPECT_EQ(shown, GetParam().Saved) << "the name field after the type was chosen";
  EXPECT_EQ(name, folder + "/" + GetParam().Saved);
  // Rows count from 0 and the reported index from 1: row 1, the STL type, comes back as 2.
  EXPECT_EQ(chosen, GetParam().Type + 1);
}

// With row 1 (*.STL), "relief1.stl" differs only in case and stays, while "relief1.obj" has
// another type's extension and becomes "relief1.STL" in the filter's spelling. "relief1" gets
// nothing added, as no DefaultExt is set.
INSTANTIATE_TEST_SUITE_P(Names, QtSaveTypedName,
                         testing::Values(TTypedNameCase{"LowerCaseKept", "relief1.stl", 1, "relief1.stl"},
                                         TTypedNameCase{"MixedCaseKept", "relief1.Obj", 2, "relief1.Obj"},
                                         TTypedNameCase{"OtherTypesExtensionReplaced", "relief1.obj", 1, "relief1.STL"},
                                         TTypedNameCase{"NoExtensionLeftToTheCaller", "relief1", 1, "relief1"}),
                         [](const testing::TestParamInfo<TTypedNameCase>& i) { return i.param.Name; });

struct TFilterCase {
  const char* Name;
  // Descriptions and patterns in turn, parted by "|"; several patterns for one description are
  // parted by ";".
  std::string Filter;
  std::vector<std::string> Expected;
};
void PrintTo(const TFilterCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

class QtFilters : public testing::TestWithParam<TFilterCase> {};

TEST_P(QtFilters, BecomeQtNameFilters) { EXPECT_EQ(QtNameFilters(GetParam().Filter), GetParam().Expected); }

// "Pictures|*.bmp;*.png" shows no pattern in its description, so one is appended with spaces for
// the semicolons: "Pictures (*.bmp *.png)". A description that already shows its pattern is not
// given a second one. In "A|*.a|B" the last part has no pattern and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Filters, QtFilters,
    testing::Values(TFilterCase{"Empty", "", {}},
                    TFilterCase{"PatternShownInDescription", "Text files (*.txt)|*.txt", {"Text files (*.txt)"}},
                    TFilterCase{"DescriptionWithoutPattern", "Pictures|*.bmp;*.png", {"Pictures (*.bmp *.png)"}},
                    TFilterCase{"EveryFile", "All (*.*)|*.*", {"All (*)"}},
                    TFilterCase{"TwoPairs", "A|*.a|B|*.b", {"A (*.a)", "B (*.b)"}},
                    TFilterCase{"DanglingDescriptionIgnored", "A|*.a|B", {"A (*.a)"}}),
    [](const testing::TestParamInfo<TFilterCase>& i) { return i.param.Name; });

TEST_F(QtUiServices, BusyCursorShowsTheHourglassAndRestores) {
  {
    // The inner block matters: the cursor is restored when busy is destroyed at its closing brace,
    // before the check that no override is left.
    TBusyCursor busy;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(FServices.SetCursor(crDefault), crDefault);
}

TEST_F(QtUiServices, WaitMSecLetsQtHandleEvents) {
  int fired = 0;
  // A zero timer fires only once events are handled, so the count of 1 shows that WaitMSec ran
  // them during the wait.
  QTimer::singleShot(0, [&] { ++fired; });
  WaitMSec(60);
  EXPECT_EQ(fired, 1);
  // The length of the wait is read from the fixture's clock, not measured.
  EXPECT_EQ(FClock.SleptMilliseconds(), 60u);
}

}  // namespace
