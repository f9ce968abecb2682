/*
 * Runs the folder and file browser behind its window. Going up, going into a folder and
 * double-clicking all end in Update_FFolderListBox, which stores the folder in FActBrowserPath,
 * reads it through CrsFileManager and fills the window. OK joins that path with the selected name
 * and passes it to the callback. CrsFileManager must exist before a folder is shown, and the
 * handlers do nothing until Create_FBrowserForm has made a window.
 */
#include "utility/CrsFileBrowse.h"

#include "platform/Rounding.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "utility/CrsFileManage.h"

TCrsFileBrowser* CrsFileBrowser = nullptr;

namespace {

// A static inside the function is built on first use, so a factory can be installed at any point
// of start-up, even from another file's static initialisation.
TCrsFileBrowserFormFactory& FormFactory() {
  static TCrsFileBrowserFormFactory factory;
  return factory;
}

std::vector<std::string> Lines(const TStringList& aList) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < aList.Count(); ++i) lines.push_back(aList[i]);
  return lines;
}

}  // namespace

// With the default 314 by 577, inner is 294, the file list starts at 350 and is 577 - 350 - 60 =
// 167 high, and the buttons stand at 350 + 167 + 10 = 527. The file list takes up any change of H;
// the buttons stay 50 above the bottom edge.
TCrsFileBrowserLayout TCrsFileBrowserLayout::Make(int32_t W, int32_t H) {
  TCrsFileBrowserLayout l;
  const int32_t inner = CheckedSub(W, 20);
  l.PathLabel = {10, 10, inner, 40};
  l.UpButton = {10, 60, 40, 40};
  l.IntoButton = {CheckedSub(W, 50), 60, 40, 40};
  l.FolderLabel = {10, 110, inner, 40};
  l.FolderList = {10, 150, inner, 150};
  l.FileLabel = {10, CheckedAdd(l.FolderList.Height, 160), inner, 40};
  const int32_t top = CheckedAdd(l.FolderList.Height, 200);
  l.FileList = {10, top, inner, CheckedSub(CheckedSub(H, top), 60)};
  const int32_t buttons = CheckedAdd(CheckedAdd(top, l.FileList.Height), 10);
  l.OkButton = {50, buttons, 80, 40};
  l.CancelButton = {CheckedSub(W, 130), buttons, 80, 40};
  return l;
}

void SetCrsFileBrowserFormFactory(TCrsFileBrowserFormFactory aFactory) { FormFactory() = std::move(aFactory); }

void TCrsFileBrowser::Create_FBrowserForm() {
  // The old window goes first, so two windows of one browser never exist together.
  FBrowserForm.reset();
  FBrowserForm = FormFactory() ? FormFactory()(*this) : std::make_unique<TPlainBrowserForm>();
}

void TCrsFileBrowser::Free_FBrowserForm() { FBrowserForm.reset(); }

void TCrsFileBrowser::Update_FFolderListBox(const std::string& sDir) {
  if (!CrsFileManager->CrsDirectoryExists(sDir)) return;
  // The trailing delimiter is needed: GetList_Dir_Files takes text after the last slash as a name
  // prefix, so "/a/b" would list the entries of "/a/" that start with "b".
  FActBrowserPath = IncludeTrailingPathDelimiter(sDir);
  TStringList folders, files;
  CrsFileManager->GetList_Dir_Files(FActBrowserPath, &folders, &files, true);
  if (!FBrowserForm) return;
  FBrowserForm->SetPathText(FActBrowserPath);
  FBrowserForm->SetFolders(Lines(folders));
  FBrowserForm->SetFiles(Lines(files));
}

bool TCrsFileBrowser::ShowBrowser(const std::string&, const std::string&, TFolderFile, const TSetStringProc&) {
  return false;
}

void TCrsFileBrowser::BrowserUpDirBtnClick() {
  // The delimiter has to go first, or the path would yield itself: "/a/b/" becomes "/a/b", whose
  // folder part is "/a/".
  if (FBrowserForm) Update_FFolderListBox(ExtractFilePath(ExcludeTrailingPathDelimiter(FActBrowserPath)));
}

void TCrsFileBrowser::BrowserDnDirBtnClick() {
  if (!FBrowserForm) return;
  const std::string name = FBrowserForm->SelectedFolder();
  if (!name.empty()) Update_FFolderListBox(FActBrowserPath + name);
}

void TCrsFileBrowser::FolderListBoxDblClick() {
  if (!FBrowserForm) return;
  const std::string name = FBrowserForm->SelectedFolder();
  if (name == ".") return;
  // GetList_Dir_Files leaves out "." and "..", so these names come just from a window that adds
  // them itself.
  if (name == "..") return BrowserUpDirBtnClick();
  BrowserDnDirBtnClick();
}

void TCrsFileBrowser::BrowserOkBtnClick(void* Sender) {
  if (!FBrowserForm || !FOnSelectFolderFile) return;
  // A file is delivered from a folder without subfolders too.
  if (FSelectFileFolder == ffFile) {
    const std::string file = FBrowserForm->SelectedFile();
    if (!file.empty()) FOnSelectFolderFile(Sender, FActBrowserPath + file);
    return;
  }
  // FActBrowserPath ends in a delimiter, so plain joining works: "/a/" and "b" give "/a/b". With
  // no folder selected the result is "/a/", delimiter included.
  FOnSelectFolderFile(Sender, FActBrowserPath + FBrowserForm->SelectedFolder());
}

void CrsFileBrowseStartup() { CrsFileBrowser = TCrsFileBrowser::Create(); }
void CrsFileBrowseShutdown() {
  if (CrsFileBrowser) CrsFileBrowser->Free();
}
