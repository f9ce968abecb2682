// Writes the default English language file from the main window as the program builds it, and brings
// every translation (".lang") beside it in line: keys of controls that are gone are removed, new
// controls come in with their English text. Prints
//   English.Default keys K
//   <file> added A keys K
// or "failed" with exit status 1.
//
// The window is built on the offscreen platform in a private folder (settings, per-user folders and
// the key store go there), before the translator starts, so the file holds the window's own controls
// and no language items. An existing English.Default is the starting point, so its key order stays.
// Usage: make_english_default <Languages folder>   (see data/Languages/make-english-default.sh)
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "app/MainForm.h"
#include "app/MainFormMessages.h"
#include "gui/MscLanguageTranslate.h"
#include "math2d/FoundationModules.h"
#include "modelio/SceneModules.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Modules.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "rasterfx/RasterModules.h"
#include "utility/WinFileManage.h"

namespace {

int32_t KeyCount(const std::string& aFileName) {
  TIniFile ini(aFileName);
  TStringList sections, keys;
  ini.ReadSections(sections);
  int32_t n = 0;
  for (int32_t i = 0; i < sections.Count(); ++i) {
    ini.ReadSection(sections[i], keys);
    n += keys.Count();
  }
  return n;
}

bool CopyText(const std::string& aFrom, const std::string& aTo) {
  std::string text;
  if (!ReadWholeFile(aFrom, text)) return false;
  AtomicWriteFile(aTo, text.data(), text.size());
  return true;
}

int Run(const std::string& aTarget, const std::string& aWork, int argc, char** argv) {
  const std::string targetDefault = aTarget + TMscLanguageTranslater::DefaultEnglishName;
  const std::string workLanguages = aWork + "/Languages/";
  ForceDirectories(workLanguages);
  if (FileExists(targetDefault) && !CopyText(targetDefault, workLanguages + TMscLanguageTranslater::DefaultEnglishName))
    return 1;

  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  RegisterModule("MainForm", MainFormStartup, MainFormShutdown);
  StartupModules();
  bool written = false;
  {
    QApplication app(argc, argv);
    {
      TMainForm form;
      MscLanguageTranslater = TMscLanguageTranslater::Create();
      MscLanguageTranslater->SetMessages(MainFormMessages());
      MscLanguageTranslater->WriteDefaultEnglishLanguageFile(&form);
      written = CopyText(MscLanguageTranslater->DefaultLanguageFile(), targetDefault);
    }
    if (written) {
      std::printf("English.Default keys %d\n", KeyCount(targetDefault));
      TStringList languages;
      MscLanguageTranslater->GetLanguageFiles(aTarget, languages);
      for (int32_t i = 0; i < languages.Count(); ++i) {
        if (SameText(ExtractFileExt(languages[i]), ".default")) continue;
        int32_t added = 0;
        MscLanguageTranslater->UpdateLanguageFile(targetDefault, languages[i], added);
        WinFileManager->SetFileAttrs(languages[i], faNotReadOnly);
        std::printf("%s added %d keys %d\n", ExtractFileName(languages[i]).c_str(), added, KeyCount(languages[i]));
      }
      // The files are committed: they stay writable.
      WinFileManager->SetFileAttrs(targetDefault, faNotReadOnly);
    }
    MscLanguageTranslater->Free();
  }
  ShutdownModules();
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: make_english_default <Languages folder>\n");
    return 2;
  }
  const std::string target = IncludeTrailingPathDelimiter(std::filesystem::absolute(argv[1]).string());
  if (!DirectoryExists(target)) {
    std::puts("failed");
    return 1;
  }
  char work[] = "/tmp/make-english-default-XXXXXX";
  if (mkdtemp(work) == nullptr) {
    std::puts("failed");
    return 1;
  }
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
    setenv(name, work, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  SetExecutableFileName(std::string(work) + "/ReliefViewer");
  int rc = 1;
  try {
    rc = Run(target, work, argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  if (rc != 0) std::puts("failed");
  return rc;
}
