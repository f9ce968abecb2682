#pragma once
// What the toolkit says on its own in the chosen language where its translations and its locale fall
// short. Debian's Qt 6.4 translations have no Chinese for the file dialogs' type column ("Folder",
// "Drive"), and the dialogs write sizes and dates in the system's locale, not the language switched
// to. The words missing are lines of the program's language files (section "Toolkit", written into
// English.Default by the generator, data/Languages/make-english-default.sh, and translated by hand),
// answered by a translator of our own; the file lists write their sizes and dates in the default
// locale, which the translator sets with the language.
// Tests: tests/gui/ToolkitLanguageTest.cpp
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QFileDialog;
class QLocale;
class QString;
class QTranslator;

// One text of the toolkit's that its translations lack: its key in the language files' "Toolkit"
// section and what the toolkit asks for (context, English source, disambiguation or null).
struct TToolkitText {
  const char* Key;
  const char* Context;
  const char* Source;
  const char* Disambiguation;
};

// Every such text, in the order the generator writes them.
const std::vector<TToolkitText>& ToolkitTexts();

// A translator that answers the texts of ToolkitTexts with aWords (key, upper-cased as the translator
// keeps a section's keys, to the language's text) and leaves every other text to the translators
// installed before it. Null when aWords holds none of the keys.
std::unique_ptr<QTranslator> MakeToolkitTextTranslator(const std::unordered_map<std::string, std::string>& aWords);

// The short date and time a file list writes in aLocale. Qt 6.4's Chinese short time carries a day
// period ("B") that Qt does not write: the morning or afternoon marker stands for it.
QString FileListDateTimeFormat(const QLocale& aLocale);

// Makes aDialog's file list write its sizes and dates in the default locale (QLocale()). Before exec.
void ListFilesInTheDefaultLocale(QFileDialog& aDialog);
