#pragma once
// The translator in a program folder of its own ("<dir>/<name>", languages in "<dir>/Languages/"),
// no debugger attached, and scripted answers for its questions and dialogs.
#include <fstream>
#include <string>

#include "common/TestEnv.h"
#include "gui/GuiFixture.h"
#include "gui/MscLanguageTranslate.h"
#include "platform/ProcessInfo.h"
#include "platform/UiServices.h"

class LanguageTest : public TGuiTest {
 protected:
  void SetUp() override {
    TGuiTest::SetUp();
    FPreviousUi = SetUiServices(&FUi);
    FPreviousExe = ExecutableFileName();
    FDir = MakeTempDir("lang");
    StartTranslater();
  }
  void TearDown() override {
    StopTranslater();
    SetExecutableFileName(FPreviousExe);
    SetUiServices(FPreviousUi);
    TGuiTest::TearDown();
  }
  // The program file "<dir>/<name>"; the key store keeps one record per program name.
  void StartTranslater(const std::string& aProgram = "LangProgram") {
    SetExecutableFileName(FDir + "/" + aProgram);
    T = TMscLanguageTranslater::Create();
    T->SetDebuggerProbe([this] { return FDebugger; });
  }
  void StopTranslater() {
    if (MscLanguageTranslater != nullptr) MscLanguageTranslater->Free();
    T = nullptr;
  }
  std::string Root() const { return FDir + "/Languages/"; }
  std::string Write(const std::string& aName, const std::string& aText) {
    const std::string file = Root() + aName;
    std::ofstream(file, std::ios::binary) << aText;
    return file;
  }

  TMscLanguageTranslater* T = nullptr;
  TScriptedUiServices FUi;
  bool FDebugger = false;
  std::string FDir;

 private:
  TUiServices* FPreviousUi = nullptr;
  std::string FPreviousExe;
};
