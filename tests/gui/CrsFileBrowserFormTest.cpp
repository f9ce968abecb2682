// The browser's Qt window: parts where the layout puts them, lists filled by the service, and the
// buttons wired to its handlers.
#include "gui/CrsFileBrowserForm.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "common/TestEnv.h"
#include "gui/GuiFixture.h"

namespace {

// The tests work on the shared CrsFileBrowser service. The factory is installed before
// Create_FBrowserForm, so that the form it makes is the Qt dialog; the cast and the assertion
// check that.
class CrsFileBrowserForm : public TGuiTest {
 protected:
  void SetUp() override {
    TGuiTest::SetUp();
    InstallCrsFileBrowserDialog();
    CrsFileBrowser->Create_FBrowserForm();
    FDialog = dynamic_cast<TCrsFileBrowserDialog*>(CrsFileBrowser->BrowserForm());
    ASSERT_NE(FDialog, nullptr);
  }
  void TearDown() override {
    CrsFileBrowser->Free_FBrowserForm();
    // ButtonsDriveTheService hands over a callback that refers to a local string, gone by now, so
    // the shared service must not keep it.
    CrsFileBrowser->SetOnSelectFolderFile(nullptr);
    SetCrsFileBrowserFormFactory(nullptr);
    TGuiTest::TearDown();
  }
  TCrsFileBrowserDialog* FDialog = nullptr;
};

TEST_F(CrsFileBrowserForm, PartsStandWhereTheLayoutSays) {
  EXPECT_EQ(FDialog->windowTitle(), "Browser");
  EXPECT_EQ(FDialog->size(), QSize(314, 577));
  EXPECT_EQ(Child<QListWidget>(FDialog, "FileListBox")->geometry(), QRect(10, 350, 294, 167));
  EXPECT_EQ(Child<QPushButton>(FDialog, "BrowserOkBtn")->geometry(), QRect(50, 527, 80, 40));
  EXPECT_EQ(Child<QPushButton>(FDialog, "BrowserCancelBtn")->geometry(), QRect(184, 527, 80, 40));
  // A shown window lays its parts out again as it is resized.
  FDialog->show();
  // 86 wider and 123 taller than 314 x 577: Cancel moves by both, 184 to 270 and 527 to 650, while
  // the file list keeps its corner and grows, 294 to 380 and 167 to 290.
  FDialog->resize(400, 700);
  EXPECT_EQ(Child<QPushButton>(FDialog, "BrowserCancelBtn")->geometry(), QRect(270, 650, 80, 40));
  EXPECT_EQ(Child<QListWidget>(FDialog, "FileListBox")->geometry(), QRect(10, 350, 380, 290));
  FDialog->hide();
}

TEST_F(CrsFileBrowserForm, ButtonsDriveTheService) {
  const std::string root = MakeTempDir("qbrowse");
  std::filesystem::create_directories(root + "/sub");
  std::ofstream(root + "/sub/f.txt") << "f";
  std::string chosen;
  CrsFileBrowser->SetOnSelectFolderFile([&](void*, const std::string& s) { chosen = s; });
  CrsFileBrowser->Update_FFolderListBox(root);
  EXPECT_EQ(Child<QLabel>(FDialog, "BrowserPathLabel")->text().toStdString(), root + "/");
  auto* folders = Child<QListWidget>(FDialog, "FolderListBox");
  // The root holds just "sub", so row 0 below is sure to be that folder.
  ASSERT_EQ(folders->count(), 1);
  folders->setCurrentRow(0);
  Child<QPushButton>(FDialog, "BrowserDnDirBtn")->click();
  EXPECT_EQ(CrsFileBrowser->ActBrowserPath(), root + "/sub/");
  // Row 0 is f.txt only if the step down has refilled the file list from "sub".
  Child<QListWidget>(FDialog, "FileListBox")->setCurrentRow(0);
  Child<QPushButton>(FDialog, "BrowserOkBtn")->click();
  EXPECT_EQ(chosen, root + "/sub/f.txt");
  Child<QPushButton>(FDialog, "BrowserUpDirBtn")->click();
  EXPECT_EQ(CrsFileBrowser->ActBrowserPath(), root + "/");
}

}  // namespace
