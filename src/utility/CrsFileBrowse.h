#pragma once
// The folder and file browser built in code: a path line, "<" (up) and ">" (into) buttons, a folder
// list, a file list, OK and Cancel. OK hands the chosen file or folder to OnSelectFolderFile. The
// window itself is a TCrsFileBrowserForm: the Qt dialog the widget library installs, or a plain one
// that keeps the lists and selections (tests and programs without a window toolkit).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "utility/ServiceTemplate.h"

enum TFolderFile : uint8_t { ffFile, ffFolder };

// Where the window's parts stand, in pixels, for a client area of aWidth by aHeight.
struct TBrowserRect {
  int32_t Left, Top, Width, Height;
};
struct TCrsFileBrowserLayout {
  static constexpr int32_t ClientWidth = 314;
  static constexpr int32_t ClientHeight = 577;
  TBrowserRect PathLabel, UpButton, IntoButton, FolderLabel, FolderList, FileLabel, FileList, OkButton, CancelButton;
  // EIntOverflow for sizes whose sums leave 32 bits.
  static TCrsFileBrowserLayout Make(int32_t aWidth = ClientWidth, int32_t aHeight = ClientHeight);
};

class TCrsFileBrowser;

class TCrsFileBrowserForm {
 public:
  virtual ~TCrsFileBrowserForm() = default;
  virtual void SetPathText(const std::string& aText) = 0;
  virtual void SetFolders(const std::vector<std::string>& aNames) = 0;
  virtual void SetFiles(const std::vector<std::string>& aNames) = 0;
  virtual int32_t FolderCount() const = 0;
  // The selected name; "" when none is selected.
  virtual std::string SelectedFolder() const = 0;
  virtual std::string SelectedFile() const = 0;
};

// The plain window: lists and selections as fields (an index of -1 selects nothing).
class TPlainBrowserForm : public TCrsFileBrowserForm {
 public:
  void SetPathText(const std::string& aText) override { PathText = aText; }
  void SetFolders(const std::vector<std::string>& aNames) override { Folders = aNames, FolderIndex = -1; }
  void SetFiles(const std::vector<std::string>& aNames) override { Files = aNames, FileIndex = -1; }
  int32_t FolderCount() const override { return static_cast<int32_t>(Folders.size()); }
  std::string SelectedFolder() const override { return Pick(Folders, FolderIndex); }
  std::string SelectedFile() const override { return Pick(Files, FileIndex); }

  std::string PathText;
  std::vector<std::string> Folders, Files;
  int32_t FolderIndex = -1, FileIndex = -1;

 private:
  static std::string Pick(const std::vector<std::string>& aList, int32_t aIndex) {
    return aIndex >= 0 && aIndex < static_cast<int32_t>(aList.size()) ? aList[aIndex] : std::string();
  }
};

// Makes the browser window for a browser; the plain window when none is installed.
using TCrsFileBrowserFormFactory = std::function<std::unique_ptr<TCrsFileBrowserForm>(TCrsFileBrowser&)>;
void SetCrsFileBrowserFormFactory(TCrsFileBrowserFormFactory aFactory);

class TAbstractCrsFileBrowser {};

extern TCrsFileBrowser* CrsFileBrowser;

class TCrsFileBrowser : public TAbstractCrsFileBrowser, public TService<TCrsFileBrowser, &CrsFileBrowser> {
  RV_SERVICE(TCrsFileBrowser, CrsFileBrowser)

 public:
  static constexpr const char* UnitName = "CrsFileBrowse";

  // Builds the window (lists left empty); a window made before is replaced.
  void Create_FBrowserForm();
  void Free_FBrowserForm();
  TCrsFileBrowserForm* BrowserForm() const { return FBrowserForm.get(); }
  // Shows the folder sDir (when it exists): path line, its subfolders and files in name order.
  void Update_FFolderListBox(const std::string& sDir);
  // Shows nothing and returns false: callers build, show and free the window themselves.
  bool ShowBrowser(const std::string& sDir, const std::string& sTitle, TFolderFile selDirFn,
                   const TSetStringProc& prcOnSelectFolderFile);

  // ---- The window's handlers
  void BrowserUpDirBtnClick();
  void BrowserDnDirBtnClick();
  void FolderListBoxDblClick();
  // Hands the choice to OnSelectFolderFile: for ffFile the selected file (nothing without one), for
  // ffFolder the selected folder or, with none selected, the folder shown.
  void BrowserOkBtnClick(void* Sender);

  const std::string& ActBrowserPath() const { return FActBrowserPath; }
  TFolderFile SelectFileFolder() const { return FSelectFileFolder; }
  void SetSelectFileFolder(TFolderFile aValue) { FSelectFileFolder = aValue; }
  const TSetStringProc& OnSelectFolderFile() const { return FOnSelectFolderFile; }
  void SetOnSelectFolderFile(const TSetStringProc& aProc) { FOnSelectFolderFile = aProc; }
  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(const TRunningProgressProc& aProc) { FOnRunningProgress = aProc; }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(const TOnOutputLogInfoProc& aProc) { FOnOutputLogInfo = aProc; }

 private:
  TCrsFileBrowser() = default;
  ~TCrsFileBrowser() = default;

  std::string FActBrowserPath;
  TFolderFile FSelectFileFolder = ffFile;
  std::unique_ptr<TCrsFileBrowserForm> FBrowserForm;
  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
  TSetStringProc FOnSelectFolderFile;
};

void CrsFileBrowseStartup();
void CrsFileBrowseShutdown();
