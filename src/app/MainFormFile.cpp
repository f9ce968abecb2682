// The file commands: open models (or a picture, which becomes a relief), save the scene, close all models.
#include <QWidget>
#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "app/MainForm.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"

namespace {

constexpr std::array<const char*, 7> kModelFileExts = {".3ds", ".smf", ".cpp", ".obj", ".md2", ".stl", ".csv"};
constexpr char kReleaseQuestion[] = "Do you want to release current [ %d ] Models?";
constexpr char kOpenFilter[] =
    "Supported Model File (*.3ds;*.smf;*.cpp;*.obj;*.md2;*.stl;.csv)|*.3ds;*.smf;*.cpp;*.obj;*.md2;*.stl;*.csv|"
    "All Raster File|*.bmp;*.jpg;*.gif;*.tif;*.pcx|"
    "All 2D/3D Files(*.*)|*.3ds;*.smf;*.cpp;*.obj;*.md2;*.stl;*.csv;*.bmp;*.jpg;*.gif;*.tif";
constexpr char kSaveFilter[] =
    "3DS (*.3DS)|*.3ds|SMF File(*.SMF)|*.smf|OBJ (*.OBJ)|*.obj|MD2 (*.MD2)|*.md2|Binary STL (*.STL)|*.STL|"
    "Ascii STL (*.STL)|*.STL";
constexpr std::array<const char*, 6> kSaveExts = {".3DS", ".SMF", ".OBJ", ".MD2", ".STL", ".STL"};

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

}  // namespace

bool TMainForm::IsModelFileExt(const std::string& aExt) {
  const std::string upper = Upper(aExt);
  return std::any_of(kModelFileExts.begin(), kModelFileExts.end(), [&](const char* e) { return Upper(e) == upper; });
}

std::string TMainForm::ModelSaveFileName(const std::string& aFileName, int32_t aFilterIndex, bool& aBinary) {
  const int32_t filter = std::clamp(aFilterIndex, 1, static_cast<int32_t>(kSaveExts.size()));
  aBinary = filter == 5;
  return ChangeFileExt(aFileName, kSaveExts[static_cast<size_t>(filter - 1)]);
}

void TMainForm::Open1Click() {
  TFileDialogOptions options;
  options.Title = "Open 3D Model File";
  options.Filter = kOpenFilter;
  options.FilterIndex = 3;
  options.InitialDir = FLastOpenRoot;
  std::string fileName;
  if (UiServices().OpenFileDialog(options, fileName)) OpenFile(fileName);
  Home1Click();
}

bool TMainForm::OpenFile(const std::string& aFileName) {
  SetActModelID(-1);
  SetActFaceID(-1);
  const std::string ext = ExtractFileExt(aFileName);
  if (!IsModelFileExt(ext)) {
    if (!Load_RasterFile(aFileName, FModels, FMaterials)) return false;
    FLastOpenRoot = IncludeTrailingPathDelimiter(ExtractFilePath(aFileName));
    return true;
  }
  if (!FModels.empty() &&
      UiServices().AskYesNo("Confirm", Format(kReleaseQuestion, {static_cast<int64_t>(FModels.size())}))) {
    OpglModelManager->ReleaseModels(FModels);
    OpglMaterialManager->ReleaseMaterials(FMaterials, true);
  }
  bool loaded = false;
  std::string reason;
  try {
    loaded = OpglModelLoader->LoadFromFile(aFileName, FModels, FMaterials);
  } catch (const std::exception& e) {
    reason = e.what();
  }
  if (loaded) {
    FLastOpenRoot = IncludeTrailingPathDelimiter(ExtractFilePath(aFileName));
    UpdateActModelsMinMax();
    return true;
  }
  // The readers leave the scene as it was; the person still needs to know why nothing came.
  UiServices().ShowMessageCentred(
      reason.empty()
          ? Format("File [%s] not Opened: it is empty, cut short or not a %s file.", {aFileName, Upper(ext.substr(1))})
          : Format("File [%s] not Opened: %s", {aFileName, reason}));
  Render();
  return false;
}

void TMainForm::Save1Click() {
  TFileDialogOptions options;
  options.Title = "Save 3D Model File";
  options.Filter = kSaveFilter;
  options.FilterIndex = 1;
  options.InitialDir = FLastSaveRoot;
  int32_t chosen = 1;
  options.ChosenFilterIndex = &chosen;
  std::string fileName;
  if (!UiServices().SaveFileDialog(options, fileName)) return;
  bool binary = false;
  const std::string changed = ModelSaveFileName(fileName, chosen, binary);
  if (!MayWriteChangedName(fileName, changed)) return;
  fileName = changed;
  FLastSaveRoot = IncludeTrailingPathDelimiter(ExtractFilePath(fileName));
  bool saved = false;
  try {
    saved = OpglModelLoader->SaveToFile(fileName, FModels, FMaterials, binary);
  } catch (const std::exception&) {
    saved = false;
  }
  UiServices().ShowMessageCentred(Format(saved ? "File [%s] Saved Successed." : "File [%s] not Saved.", {fileName}));
}

void TMainForm::CloseAll1Click() {
  if (FModels.empty() && FMaterials.empty()) return;
  if (!UiServices().AskYesNo("Confirm", Format(kReleaseQuestion, {static_cast<int64_t>(FModels.size())}))) return;
  SetActModelID(-1);
  SetActFaceID(-1);
  OpglModelManager->ReleaseModels(FModels);
  OpglMaterialManager->ReleaseMaterials(FMaterials, true);
  Render();
}
