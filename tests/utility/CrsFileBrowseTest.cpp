// The code-built file browser with its plain window: layout numbers, listing a folder tree, moving up
// and into folders, and what OK delivers.
#include "utility/CrsFileBrowse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "platform/SysUtils.h"

namespace fs = std::filesystem;

namespace {

// The numbers hang together: the file list starts at 350 and is 167 high, so it ends at 517, and
// both buttons sit 10 below that at 527.
TEST(CrsFileBrowse, LayoutOfTheWindow) {
  const TCrsFileBrowserLayout l = TCrsFileBrowserLayout::Make();
  EXPECT_EQ(l.FileList.Top, 350);
  EXPECT_EQ(l.FileList.Height, 167);
  EXPECT_EQ(l.OkButton.Top, 527);
  EXPECT_EQ(l.CancelButton.Top, 527);
  EXPECT_EQ(l.CancelButton.Left, 314 - 130);
  EXPECT_EQ(l.IntoButton.Left, 264);
  EXPECT_EQ(l.FileLabel.Top, 310);
  // A first argument this close to the lowest 32-bit integer takes the layout arithmetic out of
  // range, which must raise instead of wrapping round to a plausible position.
  EXPECT_THROW(TCrsFileBrowserLayout::Make(INT32_MIN + 5, 577), EIntOverflow);
}

// The tests share one browser object, so each gets a new form in SetUp, and TearDown puts the
// handler and the selection mode back for the next.
class CrsFileBrowseTree : public testing::Test {
 protected:
  void SetUp() override {
    FRoot = MakeTempDir("browse");
    fs::create_directories(FRoot + "/b dir/inner");
    fs::create_directories(FRoot + "/a dir");
    std::ofstream(FRoot + "/z.txt") << "z";
    std::ofstream(FRoot + "/b dir/inner/leaf.txt") << "x";
    CrsFileBrowser->Create_FBrowserForm();
    CrsFileBrowser->SetOnSelectFolderFile([this](void*, const std::string& s) { FChosen.push_back(s); });
  }
  void TearDown() override {
    CrsFileBrowser->Free_FBrowserForm();
    // The handler captures this fixture, so it must be gone before the fixture is destroyed.
    CrsFileBrowser->SetOnSelectFolderFile(nullptr);
    CrsFileBrowser->SetSelectFileFolder(ffFile);
  }
  // The cast is to a reference: a form of another type throws std::bad_cast here instead of giving
  // a null pointer.
  TPlainBrowserForm& Form() { return dynamic_cast<TPlainBrowserForm&>(*CrsFileBrowser->BrowserForm()); }
  std::string FRoot;
  std::vector<std::string> FChosen;
};

TEST_F(CrsFileBrowseTree, ListsAndMovesThroughFolders) {
  CrsFileBrowser->Update_FFolderListBox(FRoot);
  EXPECT_EQ(Form().PathText, FRoot + "/");
  EXPECT_EQ(Form().Folders, (std::vector<std::string>{"a dir", "b dir"}));
  EXPECT_EQ(Form().Files, (std::vector<std::string>{"z.txt"}));
  // The folders are listed in name order, so index 1 is "b dir".
  Form().FolderIndex = 1;
  CrsFileBrowser->FolderListBoxDblClick();
  EXPECT_EQ(CrsFileBrowser->ActBrowserPath(), FRoot + "/b dir/");
  EXPECT_EQ(Form().Folders, (std::vector<std::string>{"inner"}));
  CrsFileBrowser->Update_FFolderListBox(FRoot + "/none");  // nothing changes
  EXPECT_EQ(CrsFileBrowser->ActBrowserPath(), FRoot + "/b dir/");
  CrsFileBrowser->BrowserUpDirBtnClick();
  EXPECT_EQ(CrsFileBrowser->ActBrowserPath(), FRoot + "/");
  // FolderIndex was set to 1 earlier; staying in place shows that the selection did not outlive
  // the moves between folders.
  CrsFileBrowser->BrowserDnDirBtnClick();  // nothing selected
  EXPECT_EQ(CrsFileBrowser->ActBrowserPath(), FRoot + "/");
  // The two special names are planted by hand: "." at index 1 must stay in the folder, ".." at
  // index 0 must go to its parent.
  Form().Folders = {"..", "."};
  Form().FolderIndex = 1;
  CrsFileBrowser->FolderListBoxDblClick();
  EXPECT_EQ(CrsFileBrowser->ActBrowserPath(), FRoot + "/");
  Form().FolderIndex = 0;
  CrsFileBrowser->FolderListBoxDblClick();
  EXPECT_EQ(CrsFileBrowser->ActBrowserPath(), ExtractFilePath(FRoot));
}

TEST_F(CrsFileBrowseTree, OkDeliversFileOrFolder) {
  CrsFileBrowser->Update_FFolderListBox(FRoot + "/b dir/inner");  // files only, no subfolder
  CrsFileBrowser->BrowserOkBtnClick(nullptr);                     // no file selected
  Form().FileIndex = 0;
  CrsFileBrowser->BrowserOkBtnClick(nullptr);
  CrsFileBrowser->SetSelectFileFolder(ffFolder);
  // In folder mode with no subfolder selected, OK delivers the current folder itself, with its
  // trailing slash. A selected subfolder, as in the last click, comes without one.
  CrsFileBrowser->BrowserOkBtnClick(nullptr);
  CrsFileBrowser->Update_FFolderListBox(FRoot);
  Form().FolderIndex = 0;
  CrsFileBrowser->BrowserOkBtnClick(nullptr);
  // Four clicks give three deliveries, since the first had no file selected.
  EXPECT_EQ(FChosen,
            (std::vector<std::string>{FRoot + "/b dir/inner/leaf.txt", FRoot + "/b dir/inner/", FRoot + "/a dir"}));
  EXPECT_FALSE(CrsFileBrowser->ShowBrowser(FRoot, "t", ffFile, nullptr));
}

}  // namespace
