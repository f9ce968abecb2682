/*
 * Supplies the words, sizes and dates that Qt's file dialogs would otherwise show in their own
 * language or the system's format. A small table names the Qt source texts;
 * MakeToolkitTextTranslator pairs them with the words of a language file in a translator that
 * answers only for those. Separately, a proxy model over the dialog's file list rewrites the size
 * and date columns in the default locale.
 */
#include "gui/ToolkitLanguage.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <cstring>
#include <utility>

namespace {

// The file dialogs' type column: a folder, the root, a link whose target is gone, anything else.
const std::vector<TToolkitText> kToolkitTexts = {
    {"FolderType", "QAbstractFileIconProvider", "Folder", "All other platforms"},
    {"DriveType", "QAbstractFileIconProvider", "Drive", nullptr},
    {"ShortcutType", "QAbstractFileIconProvider", "Shortcut", "All other platforms"},
    {"UnknownType", "QAbstractFileIconProvider", "Unknown", nullptr},
};

// Null and an empty string count as the same key, since a caller of translate may pass either for
// a missing disambiguation. Null against real text is no match.
bool SameKey(const char* aA, const char* aB) {
  if (aA == nullptr || aB == nullptr) return (aA == nullptr || *aA == '\0') && (aB == nullptr || *aB == '\0');
  return std::strcmp(aA, aB) == 0;
}

// Changes ASCII letters only, whatever the C locale, so the bytes of UTF-8 text pass through
// untouched.
std::string Upper(std::string aText) {
  for (char& c : aText)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return aText;
}

class TToolkitTextTranslator : public QTranslator {
 public:
  // The pointers lead into kToolkitTexts, which is constant and lives as long as the program, so
  // the translator may keep them.
  explicit TToolkitTextTranslator(std::vector<std::pair<const TToolkitText*, QString>> aWords)
      : FWords(std::move(aWords)) {}

  QString translate(const char* aContext, const char* aSource, const char* aDisambiguation,
                    int /*aCount*/) const override {
    for (const auto& [text, words] : FWords)
      if (SameKey(aContext, text->Context) && SameKey(aSource, text->Source) &&
          SameKey(aDisambiguation, text->Disambiguation))
        return words;
    return {};  // the translators installed before answer the rest
  }
  // The base class judges by a loaded translation file, and none is loaded here; without this
  // override Qt would take the translator for an empty one.
  bool isEmpty() const override { return FWords.empty(); }

 private:
  std::vector<std::pair<const TToolkitText*, QString>> FWords;
};

// The file list's sizes and dates in the default locale; Qt's model writes them in the system's.
class TDefaultLocaleFileList : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& aIndex, int aRole) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Other roles, such as icons and alignment, go through unchanged, as does everything when the
    // source is not a file system model.
    if (aRole != Qt::DisplayRole || files == nullptr || !aIndex.isValid())
      return QIdentityProxyModel::data(aIndex, aRole);
    // The file model accepts only its own indexes, so the proxy's index is mapped before size or
    // date is asked for.
    const QModelIndex source = mapToSource(aIndex);
    const QLocale locale;
    switch (aIndex.column()) {
      case 1:
        // A folder has no size to format; it keeps the text of Qt's model.
        if (files->isDir(source)) break;
        return locale.formattedDataSize(files->size(source));
      case 3: {
        const QDateTime modified = files->lastModified(source);
        // A file without a readable time also falls back to Qt's text.
        if (!modified.isValid()) break;
        return locale.toString(modified, FileListDateTimeFormat(locale));
      }
      default: break;
    }
    return QIdentityProxyModel::data(aIndex, aRole);
  }
};

}  // namespace

const std::vector<TToolkitText>& ToolkitTexts() { return kToolkitTexts; }

// Keys are looked up in upper case, so "FolderType" is found as "FOLDERTYPE". Missing or empty
// words are left out, and with none left the result is null, which the caller must check before
// installing it.
std::unique_ptr<QTranslator> MakeToolkitTextTranslator(const std::unordered_map<std::string, std::string>& aWords) {
  std::vector<std::pair<const TToolkitText*, QString>> words;
  for (const TToolkitText& text : kToolkitTexts) {
    const auto it = aWords.find(Upper(text.Key));
    if (it != aWords.end() && !it->second.empty()) words.emplace_back(&text, QString::fromStdString(it->second));
  }
  if (words.empty()) return nullptr;
  return std::make_unique<TToolkitTextTranslator>(std::move(words));
}

QString FileListDateTimeFormat(const QLocale& aLocale) {
  QString format = aLocale.dateTimeFormat(QLocale::ShortFormat);
  // "B" is no letter of Qt's formats (it would be written as it stands); the time after it is a
  // twelve-hour one.
  format.replace(QStringLiteral("B"), QStringLiteral("AP"));
  return format;
}

// The dialog is the proxy's parent and deletes it. Qt puts the dialog's own file system model
// beneath the proxy, which is the model data() asks for.
void ListFilesInTheDefaultLocale(QFileDialog& aDialog) { aDialog.setProxyModel(new TDefaultLocaleFileList(&aDialog)); }
