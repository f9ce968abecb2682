#pragma once
// The Qt window of the code-built file browser: the parts stand where TCrsFileBrowserLayout puts
// them, the buttons and the folder double-click call the browser service's handlers.
#include <QDialog>

#include "utility/CrsFileBrowse.h"

class QLabel;
class QListWidget;

class TCrsFileBrowserDialog : public QDialog, public TCrsFileBrowserForm {
  Q_OBJECT

 public:
  explicit TCrsFileBrowserDialog(TCrsFileBrowser& aBrowser);

  void SetPathText(const std::string& aText) override;
  void SetFolders(const std::vector<std::string>& aNames) override;
  void SetFiles(const std::vector<std::string>& aNames) override;
  int32_t FolderCount() const override;
  std::string SelectedFolder() const override;
  std::string SelectedFile() const override;

 protected:
  // The parts follow the window's edges as their anchors say.
  void resizeEvent(QResizeEvent* aEvent) override;

 private:
  void PlaceParts();
  TCrsFileBrowser& FBrowser;
  QWidget* FParts[9] = {};
  QLabel* FPathLabel;
  QListWidget* FFolderList;
  QListWidget* FFileList;
};

// Makes the browser service build this dialog as its window.
void InstallCrsFileBrowserDialog();
