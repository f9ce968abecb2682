#pragma once
// Small helpers the model reader tests share.
#include <fstream>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglMaterialManage.h"

// Writes aData to a file aName in a fresh folder and returns its path.
inline std::string WriteTempFile(const std::string& aHint, const std::string& aName, const std::string& aData) {
  const std::string path = MakeTempDir(aHint) + "/" + aName;
  std::ofstream(path, std::ios::binary).write(aData.data(), static_cast<std::streamsize>(aData.size()));
  return path;
}

inline std::string ReadFile(const std::string& fn) {
  std::string data;
  ReadWholeFile(fn, data);
  return data;
}

inline TGLMaterials OneMaterial(const std::string& aName) {
  TGLMaterials m(1);
  OpglMaterialManager->InitialGLMaterial(m[0]);
  m[0].mtName = aName;
  return m;
}

// Records the notices a read shows, for the length of a test.
struct TUiScope {
  TScriptedUiServices Ui;
  TUiServices* Old;
  TUiScope() : Old(SetUiServices(&Ui)) {}
  ~TUiScope() { SetUiServices(Old); }
  TUiScope(const TUiScope&) = delete;
  TUiScope& operator=(const TUiScope&) = delete;
  std::vector<std::string> Notices() const {
    std::vector<std::string> out;
    for (const TUiCall& c : Ui.Calls())
      if (c.Kind == TUiCallKind::ShowMessageCentred || c.Kind == TUiCallKind::ShowMessage) out.push_back(c.Texts.at(0));
    return out;
  }
};
