#pragma once
// The main window on the offscreen platform, in a sandbox folder of its own, with scripted answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MainApplication.h"
#include "app/MainForm.h"
#include "common/TestEnv.h"
#include "gui/MscLanguageTranslate.h"
#include "platform/IniFile.h"
#include "platform/ProcessInfo.h"
#include "platform/StringList.h"
#include "platform/UiServices.h"
#include "scene/OpglMaterialManage.h"
#include "scene/OpglTextureManage.h"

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

// The window with the interface translator, as the program makes it.
class MainFormTranslatedTest : public MainFormTest {
 protected:
  void SetUp() override {
    MainFormTest::SetUp();
    StartTranslater();
  }
  void TearDown() override {
    FForm.reset();
    StopTranslater();
    MainFormTest::TearDown();
  }
  void StartTranslater() {
    MscLanguageTranslater = TMscLanguageTranslater::Create();
    MscLanguageTranslater->SetDebuggerProbe([] { return false; });
  }
  void StopTranslater() {
    if (MscLanguageTranslater != nullptr) MscLanguageTranslater->Free();
  }
};

// A section of a language file, key by key.
inline std::map<std::string, std::string> LanguageFileSection(const std::string& aFile, const std::string& aSection) {
  TIniFile ini(aFile);
  TStringList lines;
  ini.ReadSectionValues(aSection, lines);
  std::map<std::string, std::string> values;
  for (int32_t i = 0; i < lines.Count(); ++i) values[lines.Names(i)] = lines.ValueFromIndex(i);
  return values;
}

// Textures listed under materials named aNames (one each, self-lit) that cannot be drawn back into
// pictures offscreen, their objects numbered from aFirstObject; their handles.
inline std::vector<uint32_t> AddUndrawnTextures(TMainForm& aForm, std::initializer_list<const char*> aNames,
                                                uint32_t aFirstObject) {
  std::vector<uint32_t> handles;
  for (const char* name : aNames) {
    TGLTexture texture;
    texture.TxtName = name;
    texture.hTxtObj = aFirstObject + static_cast<uint32_t>(handles.size());
    uint32_t handle = 0;
    OpglTextureManager->Add(texture, handle);
    handles.push_back(handle);
    TGLMaterial material = SelfIllumMaterial;
    material.mtName = name;
    material.mtTexture = handle;
    aForm.Materials().push_back(material);
  }
  return handles;
}
