// The program: modules start, the main window shows maximised, the event loop runs, the window goes
// before the modules shut down.
// Tests: tests/app/AppModulesTest.cpp tests/app/xvfb/MainWindowSmokeTest.cpp
#include <memory>

#include "app/AppModules.h"
#include "app/MainApplication.h"
#include "app/MainForm.h"
#include "gui/CrsFileBrowserForm.h"
#include "gui/QtUiServices.h"
#include "platform/Launcher.h"
#include "platform/Modules.h"
#include "platform/ProcessHeap.h"
#include "utility/CrsFileManage.h"

int main(int argc, char** argv) {
  // Before any thread: an arena cap does not take back the arenas already made.
  ConfigureProcessHeap();
  RegisterProgramModules();
  // The program starts real programs (browser, mail, archivers); tests keep the recording launcher.
  TPosixLauncher launcher;
  SetLauncher(&launcher);
  StartupModules();
  int rc = 0;
  {
    TMainApplication app(argc, argv);
    TQtUiServices services;
    SetUiServices(&services);
    // A windowed program: the folder browser is a dialog and console code pages do not apply.
    InstallCrsFileBrowserDialog();
    SetConsoleProgram(false);
    {
      auto form = std::make_unique<TMainForm>();
      form->ShowMaximizedOnScreen();
      rc = app.exec();
    }
    SetUiServices(nullptr);
  }
  ShutdownModules();
  SetLauncher(nullptr);
  return rc;
}
