/*
 * Shows a file browser's path, folders and files in a Qt dialog and hands clicks back to the
 * browser object it was built with. The dialog holds only widgets: text and names come in through
 * the setters, the selection goes out through the getters, and the connected signals call the
 * browser's handlers. The parts are made once, kept in one array and placed from a freshly
 * computed layout at every resize. Installing registers a factory that builds the dialog behind
 * its form interface.
 */
#include "gui/CrsFileBrowserForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "gui/QtUiServices.h"
#include "utility/MscMessageDefine.h"

namespace {

void Place(QWidget* aWidget, const TBrowserRect& r) { aWidget->setGeometry(r.Left, r.Top, r.Width, r.Height); }

// Hands back the same pointer with its concrete type, so a widget can be named within the
// expression that creates it.
template <class T>
T* Named(T* aWidget, const char* aName) {
  aWidget->setObjectName(aName);
  return aWidget;
}

void Fill(QListWidget* aList, const std::vector<std::string>& aNames) {
  aList->clear();
  for (const std::string& n : aNames) aList->addItem(QString::fromStdString(n));
}

std::string Selected(const QListWidget* aList) {
  const QListWidgetItem* item = aList->currentItem();
  // Qt can make a row current without selecting it, for instance when the list gains keyboard
  // focus, so the current item alone does not count as a choice. Without a selected row the result
  // is empty.
  return item && item->isSelected() ? item->text().toStdString() : std::string();
}

}  // namespace

TCrsFileBrowserDialog::TCrsFileBrowserDialog(TCrsFileBrowser& aBrowser) : FBrowser(aBrowser) {
  setWindowTitle("Browser");
  resize(TCrsFileBrowserLayout::ClientWidth, TCrsFileBrowserLayout::ClientHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  FPathLabel = Named(new QLabel(this), "BrowserPathLabel");
  auto* up = Named(new QPushButton("<", this), "BrowserUpDirBtn");
  // Push buttons in a dialog are auto-default, so a focused one would take the Enter key from OK.
  up->setAutoDefault(false);
  auto* into = Named(new QPushButton(">", this), "BrowserDnDirBtn");
  into->setAutoDefault(false);
  auto* folderLabel = new QLabel(QString::fromStdString(WordNouns[14]), this);
  FFolderList = Named(new QListWidget(this), "FolderListBox");
  auto* fileLabel = new QLabel(QString::fromStdString(WordNouns[0]), this);
  FFileList = Named(new QListWidget(this), "FileListBox");
  auto* ok = Named(new QPushButton(QString::fromStdString(StandardButtonText("OK")), this), "BrowserOkBtn");
  ok->setDefault(true);
  auto* cancel = Named(new QPushButton(QString::fromStdString(StandardButtonText("Cancel")), this), "BrowserCancelBtn");
  // The order must match the rectangles in PlaceParts, which pairs the two arrays by index.
  QWidget* parts[] = {FPathLabel, up, into, folderLabel, FFolderList, fileLabel, FFileList, ok, cancel};
  std::copy(std::begin(parts), std::end(parts), FParts);
  // The resize above ran before the parts existed, and Qt holds back the resize event of a hidden
  // window until it is shown, so the first placement is made here.
  PlaceParts();

  connect(up, &QPushButton::clicked, this, [this] { FBrowser.BrowserUpDirBtnClick(); });
  connect(into, &QPushButton::clicked, this, [this] { FBrowser.BrowserDnDirBtnClick(); });
  connect(FFolderList, &QListWidget::itemDoubleClicked, this, [this] { FBrowser.FolderListBoxDblClick(); });
  connect(ok, &QPushButton::clicked, this, [this, ok] {
    // The handler runs before the dialog closes, while the lists still hold the selection.
    FBrowser.BrowserOkBtnClick(ok);
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCrsFileBrowserDialog::PlaceParts() {
  const TCrsFileBrowserLayout l = TCrsFileBrowserLayout::Make(width(), height());
  const TBrowserRect rects[] = {l.PathLabel, l.UpButton, l.IntoButton, l.FolderLabel, l.FolderList,
                                l.FileLabel, l.FileList, l.OkButton,   l.CancelButton};
  for (int i = 0; i < 9; ++i) Place(FParts[i], rects[i]);
}

void TCrsFileBrowserDialog::resizeEvent(QResizeEvent* aEvent) {
  QDialog::resizeEvent(aEvent);
  PlaceParts();
}

void TCrsFileBrowserDialog::SetPathText(const std::string& aText) {
  FPathLabel->setText(QString::fromStdString(aText));
}
void TCrsFileBrowserDialog::SetFolders(const std::vector<std::string>& aNames) { Fill(FFolderList, aNames); }
void TCrsFileBrowserDialog::SetFiles(const std::vector<std::string>& aNames) { Fill(FFileList, aNames); }
int32_t TCrsFileBrowserDialog::FolderCount() const { return FFolderList->count(); }
std::string TCrsFileBrowserDialog::SelectedFolder() const { return Selected(FFolderList); }
std::string TCrsFileBrowserDialog::SelectedFile() const { return Selected(FFileList); }

void InstallCrsFileBrowserDialog() {
  // The caller owns the dialog, which keeps a reference to aBrowser; the browser must therefore
  // outlive it.
  SetCrsFileBrowserFormFactory([](TCrsFileBrowser& aBrowser) -> std::unique_ptr<TCrsFileBrowserForm> {
    return std::make_unique<TCrsFileBrowserDialog>(aBrowser);
  });
}
