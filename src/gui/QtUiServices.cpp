#include "gui/QtUiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <exception>
#include <memory>

#include "gui/ToolkitLanguage.h"

namespace {

// Types and icons from names alone. Qt's own provider reads each listed file's first bytes, on the
// window's thread: a file that blocks its reader (a typed "/proc/" lists /proc/kmsg) froze the program.
class TNameOnlyIconProvider : public QFileIconProvider {
 public:
  QIcon icon(IconType aType) const override { return QFileIconProvider::icon(aType); }
  QIcon icon(const QFileInfo& aInfo) const override { return icon(aInfo.isDir() ? Folder : File); }
  QString type(const QFileInfo& aInfo) const override {
    if (aInfo.isDir()) return QFileIconProvider::type(aInfo);
    return QMimeDatabase().mimeTypeForFile(aInfo, QMimeDatabase::MatchExtension).comment();
  }
};

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QRect Bounds(const TControlBounds& b) { return QRect(b.Left, b.Top, b.Width, b.Height); }

QWidget* DialogParent() { return QApplication::activeWindow(); }

// A form built in code: controls keep their distances to the anchored edges when the form is
// resized, Escape clicks the cancel button (so its click handler runs as for a mouse click), and an
// exception thrown by a click handler closes the form and is thrown again after the modal loop.
class TCodeBuiltForm : public QDialog {
 public:
  struct TAnchored {
    QWidget* Control;
    QRect Start;
    bool Left, Top, Right, Bottom;
  };

  explicit TCodeBuiltForm(QWidget* aParent) : QDialog(aParent) {}

  // Call after the form has its client size.
  void Anchor(QWidget* aControl, bool aLeft, bool aTop, bool aRight, bool aBottom) {
    FAnchored.push_back({aControl, aControl->geometry(), aLeft, aTop, aRight, aBottom});
    FStartSize = size();
  }

  void SetCancelButton(QPushButton* aButton) { FCancel = aButton; }

  // Places the form's frame at aPosition, but no further right or down than keeps it on the screen.
  // The frame is measured again once the window is shown: before that only an estimate is known.
  void PlaceAt(const TPoint& aPosition) {
    FPlaced = true;
    FPosition = aPosition;
    move(aPosition.X, aPosition.Y);
  }

  // Runs aHandler; an exception ends the modal loop and is kept for Run.
  template <class F>
  void Guarded(F&& aHandler) {
    try {
      aHandler();
    } catch (...) {
      FError = std::current_exception();
      done(QDialog::Rejected);
    }
  }

  int Run() {
    const int result = exec();
    if (FError) std::rethrow_exception(FError);
    return result;
  }

 protected:
  void resizeEvent(QResizeEvent* aEvent) override {
    QDialog::resizeEvent(aEvent);
    const int dx = width() - FStartSize.width();
    const int dy = height() - FStartSize.height();
    for (const TAnchored& a : FAnchored) {
      QRect r = a.Start;
      if (a.Right && a.Left)
        r.setWidth(a.Start.width() + dx);
      else if (a.Right)
        r.moveLeft(a.Start.left() + dx);
      if (a.Bottom && a.Top)
        r.setHeight(a.Start.height() + dy);
      else if (a.Bottom)
        r.moveTop(a.Start.top() + dy);
      a.Control->setGeometry(r);
    }
  }

  void showEvent(QShowEvent* aEvent) override {
    QDialog::showEvent(aEvent);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!FPlaced || screen == nullptr) return;
    const QRect frame = frameGeometry();
    const int x = std::min(FPosition.X, screen->geometry().width() - frame.width());
    const int y = std::min(FPosition.Y, screen->geometry().height() - frame.height());
    if (QPoint(x, y) != frame.topLeft()) move(x, y);
  }

  void keyPressEvent(QKeyEvent* aEvent) override {
    if (aEvent->key() == Qt::Key_Escape && FCancel != nullptr) {
      FCancel->click();
      return;
    }
    QDialog::keyPressEvent(aEvent);
  }

 private:
  std::vector<TAnchored> FAnchored;
  QSize FStartSize;
  QPushButton* FCancel = nullptr;
  bool FPlaced = false;
  TPoint FPosition{0, 0};
  std::exception_ptr FError;
};

// The edit of the input form: entering it never selects the text (the caret stays where it was).
class TInputEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* aEvent) override {
    QLineEdit::focusInEvent(aEvent);
    deselect();
  }
};

QFont FormFont(int32_t aPointSize) {
  QFont font = QApplication::font();
  if (aPointSize > 0) font.setPointSize(aPointSize);
  return font;
}

QPushButton* AddButton(TCodeBuiltForm& aForm, const char* aName, const QString& aCaption,
                       const TControlBounds& aBounds) {
  auto* button = new QPushButton(aCaption, &aForm);
  button->setObjectName(aName);
  button->setGeometry(Bounds(aBounds));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

std::string StandardButtonText(const char* aEnglish) {
  // Qt's message boxes and button boxes take these captions from this context.
  return S(QCoreApplication::translate("QPlatformTheme", aEnglish));
}

TQtUiServices::~TQtUiServices() {
  if (FCursor != crDefault && QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
}

// ---- Messages and questions -------------------------------------------------------------------

void TQtUiServices::ShowMessage(const std::string& aMsg) {
  QMessageBox::information(DialogParent(), QApplication::applicationName(), Q(aMsg));
}

void TQtUiServices::ShowMessageCentred(const std::string& aMsg) {
  // Without a parent the box is centred on the screen.
  QMessageBox::information(nullptr, QApplication::applicationName(), Q(aMsg));
}

bool TQtUiServices::AskYesNo(const std::string& aCaption, const std::string& aQuestion) {
  return QMessageBox::question(DialogParent(), Q(aCaption), Q(aQuestion), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::Yes) == QMessageBox::Yes;
}

bool TQtUiServices::InputQuery(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) {
  const TInputForm form = LayoutInputForm(aCaption, aPrompt, 0, MeasureInputForm(aPrompt, 0), nullptr);
  std::string text = aValue;
  if (ShowInputForm(form, text) != mrOk) return false;
  aValue = text;
  return true;
}

bool TQtUiServices::SelectFromList(const std::string& aCaption, const std::vector<std::string>& aItems,
                                   int32_t& aIndex) {
  if (aItems.empty()) return false;
  TListForm form = LayoutListForm(aCaption, static_cast<int32_t>(aItems.size()));
  form.Items = aItems;
  const bool valid = aIndex >= 0 && aIndex < static_cast<int32_t>(aItems.size());
  form.ItemIndex = valid ? aIndex : 0;
  TDynBooleans selected;
  int32_t itemIndex = form.ItemIndex;
  if (ShowListForm(form, selected, itemIndex) != mrOk || itemIndex < 0) return false;
  aIndex = itemIndex;
  return true;
}

// ---- Code-built forms -------------------------------------------------------------------------

TInputFormMetrics TQtUiServices::MeasureInputForm(const std::string& aPrompt, int32_t aFontSize) {
  TInputFormMetrics metrics;
  const QFont font = FormFont(aFontSize);
  metrics.PromptWidth = QFontMetrics(font).horizontalAdvance(Q(aPrompt));
  QLineEdit probe;
  probe.setFont(font);
  metrics.EditHeight = probe.sizeHint().height();
  if (const QWidget* window = QApplication::activeWindow()) {
    metrics.FrameWidth = window->frameGeometry().width() - window->width();
    metrics.FrameHeight = window->frameGeometry().height() - window->height();
  }
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    metrics.ScreenWidth = screen->geometry().width();
    metrics.ScreenHeight = screen->geometry().height();
  }
  return metrics;
}

TModalResult TQtUiServices::ShowInputForm(const TInputForm& aForm, std::string& aText) {
  TCodeBuiltForm form(DialogParent());
  form.setObjectName("InputForm");
  form.setWindowTitle(Q(aForm.Caption));
  form.setFont(FormFont(aForm.FontSize));
  form.resize(aForm.ClientWidth, aForm.ClientHeight);

  auto* label = new QLabel(Q(aForm.Prompt), &form);
  label->setObjectName("Prompt");
  label->setGeometry(Bounds(aForm.Label));
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* edit = new TInputEdit(&form);
  edit->setObjectName("Edit");
  edit->setGeometry(Bounds(aForm.Edit));
  edit->setText(Q(aText));
  edit->deselect();
  edit->setCursorPosition(static_cast<int>(edit->text().size()));
  form.Anchor(edit, true, true, true, false);

  QPushButton* ok = AddButton(form, "OK", Q(StandardButtonText(aForm.Ok.Caption.c_str())), aForm.OkButton);
  ok->setDefault(true);
  QPushButton* cancel =
      AddButton(form, "Cancel", Q(StandardButtonText(aForm.Cancel.Caption.c_str())), aForm.CancelButton);
  form.SetCancelButton(cancel);

  const auto clicked = [&](const TDialogButton& aButton, int aResult) {
    form.Guarded([&] {
      TDialogButton sender = aButton;
      if (aForm.OnButtonClick) aForm.OnButtonClick(sender, S(edit->text()));
      form.done(aResult);
    });
  };
  QObject::connect(ok, &QPushButton::clicked, &form, [&] { clicked(aForm.Ok, mrOk); });
  QObject::connect(cancel, &QPushButton::clicked, &form, [&] { clicked(aForm.Cancel, mrCancel); });

  if (!aForm.Centred) form.PlaceAt(aForm.Position);
  edit->setFocus();
  const int result = form.Run();
  aText = S(edit->text());
  return result == mrOk ? mrOk : mrCancel;
}

TModalResult TQtUiServices::ShowListForm(const TListForm& aForm, TDynBooleans& aSelected, int32_t& aItemIndex) {
  TCodeBuiltForm form(DialogParent());
  form.setObjectName("ListForm");
  form.setWindowTitle(Q(aForm.Caption));
  form.resize(aForm.ClientWidth, aForm.ClientHeight);

  auto* list = new QListWidget(&form);
  list->setObjectName("List");
  list->setGeometry(Bounds(aForm.List));
  list->setSelectionMode(aForm.MultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  for (const std::string& item : aForm.Items) list->addItem(Q(item));
  if (aForm.ListFontSize > 0) list->setFont(FormFont(aForm.ListFontSize));
  const int count = list->count();
  if (aForm.PreSelected >= 0 && aForm.PreSelected < count) list->item(aForm.PreSelected)->setSelected(true);
  if (aForm.ItemIndex >= 0 && aForm.ItemIndex < count) {
    // In a multiple choice the current item is only the focus; in a single choice it is the choice.
    list->setCurrentRow(aForm.ItemIndex,
                        aForm.MultiSelect ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
  } else {
    list->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
  }
  list->setEnabled(aForm.Selectable);
  form.Anchor(list, true, true, true, true);

  QPushButton* ok = AddButton(form, "OK", Q(StandardButtonText("OK")), aForm.OkButton);
  ok->setDefault(true);
  form.Anchor(ok, true, false, false, true);
  QPushButton* cancel = AddButton(form, "Cancel", Q(StandardButtonText("Cancel")), aForm.CancelButton);
  form.Anchor(cancel, false, false, true, true);
  form.SetCancelButton(cancel);
  QObject::connect(ok, &QPushButton::clicked, &form, [&] { form.done(mrOk); });
  QObject::connect(cancel, &QPushButton::clicked, &form, [&] { form.done(mrCancel); });

  list->setFocus();
  if (form.Run() != mrOk) return mrCancel;
  aSelected.assign(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) aSelected[static_cast<std::size_t>(i)] = list->item(i)->isSelected() ? 1 : 0;
  aItemIndex = aForm.Selectable ? list->currentRow() : -1;
  return mrOk;
}

// ---- Folder and file dialogs ------------------------------------------------------------------

bool TQtUiServices::SelectDirectory(const std::string& aCaption, std::string& aDirectory) {
  QFileDialog dialog(DialogParent(), Q(aCaption), Q(aDirectory));
  dialog.setObjectName("DirectoryDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  TNameOnlyIconProvider icons;
  dialog.setIconProvider(&icons);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  ListFilesInTheDefaultLocale(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  aDirectory = S(dialog.selectedFiles().front());
  return true;
}

bool TQtUiServices::OpenFileDialog(const TFileDialogOptions& aOptions, std::string& aFileName) {
  return FileDialog(aOptions, false, aFileName);
}

bool TQtUiServices::SaveFileDialog(const TFileDialogOptions& aOptions, std::string& aFileName) {
  return FileDialog(aOptions, true, aFileName);
}

namespace {

// Choosing a type after typing a name makes Qt's dialog put the type's extension in place of a typed
// one that differs from it only in letter case ("relief1.stl" becomes "relief1.STL"). Names are
// case-sensitive here and the caller keeps a typed extension of the chosen type, so the name as the
// person last gave it (typed, or picked in the list) is put back. The combo box reports the new row
// before Qt rewrites the name, the dialog after.
void KeepTypedExtensionCase(QFileDialog& aDialog) {
  auto* edit = aDialog.findChild<QLineEdit*>("fileNameEdit");
  auto* types = aDialog.findChild<QComboBox*>("fileTypeCombo");
  if (edit == nullptr || types == nullptr) return;
  struct TGiven {
    QString Name;
    bool Choosing = false;  // between the new row and the end of Qt's rewrite
  };
  auto given = std::make_shared<TGiven>();
  QObject::connect(edit, &QLineEdit::textEdited, &aDialog, [given](const QString& aText) { given->Name = aText; });
  QObject::connect(edit, &QLineEdit::textChanged, &aDialog, [given](const QString& aText) {
    if (!given->Choosing) given->Name = aText;
  });
  QObject::connect(types, &QComboBox::currentIndexChanged, &aDialog, [given] { given->Choosing = true; });
  QObject::connect(&aDialog, &QFileDialog::filterSelected, &aDialog, [edit, given] {
    given->Choosing = false;
    const QString now = edit->text();
    if (now != given->Name && now.compare(given->Name, Qt::CaseInsensitive) == 0) edit->setText(given->Name);
  });
}

}  // namespace

bool TQtUiServices::FileDialog(const TFileDialogOptions& aOptions, bool aSave, std::string& aFileName) {
  QFileDialog dialog(DialogParent(), Q(aOptions.Title), Q(aOptions.InitialDir));
  dialog.setObjectName(aSave ? "SaveDialog" : "OpenDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  TNameOnlyIconProvider icons;
  dialog.setIconProvider(&icons);
  dialog.setAcceptMode(aSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(aSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // Sizes and dates in the chosen language, not the system's.
  ListFilesInTheDefaultLocale(dialog);
  QStringList filters;
  for (const std::string& f : QtNameFilters(aOptions.Filter)) filters << Q(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    if (aOptions.FilterIndex >= 1 && aOptions.FilterIndex <= filters.size())
      dialog.selectNameFilter(filters[aOptions.FilterIndex - 1]);
  }
  if (!aOptions.DefaultExt.empty()) dialog.setDefaultSuffix(Q(aOptions.DefaultExt));
  if (!aOptions.FileName.empty()) dialog.selectFile(Q(aOptions.FileName));
  if (aSave) KeepTypedExtensionCase(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  aFileName = S(dialog.selectedFiles().front());
  const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
  if (aOptions.ChosenFilterIndex != nullptr && chosen >= 0)
    *aOptions.ChosenFilterIndex = static_cast<int32_t>(chosen + 1);
  return true;
}

// ---- Cursor and events ------------------------------------------------------------------------

int32_t TQtUiServices::SetCursor(int32_t aCursor) {
  const int32_t previous = FCursor;
  if (aCursor == FCursor) return previous;
  if (aCursor == crDefault) {
    QGuiApplication::restoreOverrideCursor();
  } else {
    const QCursor cursor(aCursor == crHourGlass ? Qt::WaitCursor : Qt::ArrowCursor);
    if (FCursor == crDefault)
      QGuiApplication::setOverrideCursor(cursor);
    else
      QGuiApplication::changeOverrideCursor(cursor);
  }
  FCursor = aCursor;
  return previous;
}

void TQtUiServices::ProcessMessages() { QCoreApplication::processEvents(); }

// ---- Filters ----------------------------------------------------------------------------------

std::vector<std::string> QtNameFilters(const std::string& aFilter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= aFilter.size() && !aFilter.empty()) {
    std::size_t bar = aFilter.find('|', start);
    if (bar == std::string::npos) bar = aFilter.size();
    parts.push_back(aFilter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<std::string> filters;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string description = parts[i];
    // Qt reads the patterns from the last "(...)" of a filter: drop the one the description shows.
    if (!description.empty() && description.back() == ')') {
      const std::size_t open = description.rfind('(');
      if (open != std::string::npos) description = description.substr(0, open);
    }
    while (!description.empty() && description.back() == ' ') description.pop_back();
    std::string patterns;
    std::size_t p = 0;
    const std::string& list = parts[i + 1];
    while (p <= list.size()) {
      std::size_t semi = list.find(';', p);
      if (semi == std::string::npos) semi = list.size();
      std::string pattern = list.substr(p, semi - p);
      while (!pattern.empty() && pattern.front() == ' ') pattern.erase(pattern.begin());
      while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
      if (pattern == "*.*") pattern = "*";
      if (!pattern.empty()) patterns += (patterns.empty() ? "" : " ") + pattern;
      p = semi + 1;
    }
    if (patterns.empty()) patterns = "*";
    filters.push_back(description.empty() ? patterns : description + " (" + patterns + ")");
  }
  return filters;
}
