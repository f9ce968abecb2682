// The program: modules start, the main window shows maximised, the event loop runs, the window goes
// before the modules shut down.
#include <memory>

#include "app/MainApplication.h"
#include "app/MainForm.h"
#include "app/UpdateManage.h"
#include "gui/CrsFileBrowserForm.h"
#include "gui/MscLanguageTranslate.h"
#include "gui/QtUiServices.h"
#include "platform/Launcher.h"
#include "platform/Modules.h"
#include "raster/RasterModules.h"
#include "scene/SceneModules.h"
#include "utility/CrsFileManage.h"
#include "utility/FoundationModules.h"

int main(int argc, char** argv) {
  RegisterFoundationModules();
  RegisterRasterModules();
  RegisterSceneModules();
  RegisterModule("UpdateManage", UpdateManageStartup, UpdateManageShutdown);  // web update check
  RegisterModule("MscLanguageTranslate", MscLanguageTranslateStartup, MscLanguageTranslateShutdown);  // interface translator
  RegisterModule("MainForm", MainFormStartup, MainFormShutdown);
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
