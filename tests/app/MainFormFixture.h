#pragma once
// The main window on the offscreen platform, in a sandbox folder of its own, with scripted answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <memory>
#include <string>

#include "app/MainApplication.h"
#include "app/MainForm.h"
#include "common/TestEnv.h"
#include "platform/ProcessInfo.h"
#include "platform/UiServices.h"

// One flat triangle named aName, its corner at x = aX.
inline T3DModel Triangle(const std::string& aName, float aX) {
  T3DModel m;
  m.Name = aName;
  m.Vertices = {Make3dPoint(aX, 0, 0), Make3dPoint(aX + 3, 0, 0), Make3dPoint(aX, 6, 0)};
  m.VerticeNum = 3;
  TTriangle f{};
  f.V1 = 0;
  f.V2 = 1;
  f.V3 = 2;
  m.Faces = {f};
  m.FaceNum = 1;
  return m;
}

class MainFormTest : public testing::Test {
 protected:
  void SetUp() override {
    MainFormShutdown();
    MainFormStartup();
    FDir = MakeTempDir("app");
    SetExecutableFileName(FDir + "/ReliefViewer");
    FPrevious = SetUiServices(&FUi);
  }
  void TearDown() override {
    FForm.reset();
    SetUiServices(FPrevious);
  }
  TMainForm& Form() {
    if (!FForm) FForm = std::make_unique<TMainForm>();
    return *FForm;
  }
  // Closes and destroys the window as the program does at its end.
  void CloseForm() {
    Form().close();
    FForm.reset();
  }
  std::string IniName() const { return FDir + "/ReliefViewer.ini"; }
  void WriteIni(const std::string& aText) { std::ofstream(IniName()) << aText; }

  std::string FDir;
  TScriptedUiServices FUi;
  TUiServices* FPrevious = nullptr;
  std::unique_ptr<TMainForm> FForm;
};
