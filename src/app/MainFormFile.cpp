// The file commands: open models (or a picture, which becomes a relief), save the scene, close all models.
#include <QWidget>
#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglTextureManage.h"

namespace {

constexpr std::array<const char*, 7> kModelFileExts = {".3ds", ".smf", ".cpp", ".obj", ".md2", ".stl", ".csv"};
// The readers of these formats make the names in the lists they append to unique (the STL and CSV
// readers leave names as they are); a file read aside is renamed so once it joins the scene.
constexpr std::array<const char*, 5> kRenamingExts = {".3ds", ".smf", ".cpp", ".obj", ".md2"};
constexpr char kReleaseQuestion[] = "Do you want to release current [ %d ] Models?";
constexpr char kNotOpened[] = "File [%s] not Opened: %s";
constexpr char kAllFiles[] = "All files (*.*)|*.*";
constexpr char kSaveFilter[] =
    "3DS (*.3DS)|*.3ds|SMF File(*.SMF)|*.smf|OBJ (*.OBJ)|*.obj|MD2 (*.MD2)|*.md2|Binary STL (*.STL)|*.STL|"
    "ASCII STL (*.STL)|*.STL";
constexpr std::array<const char*, 6> kSaveExts = {".3DS", ".SMF", ".OBJ", ".MD2", ".STL", ".STL"};

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Models first (the dialog opens on them), then pictures, which Open imports, then everything.
std::string OpenFilter() {
  std::string patterns;
  for (const char* e : kModelFileExts) patterns += (patterns.empty() ? "*" : ";*") + std::string(e);
  return "Supported Model Files|" + patterns + "|" + TMainForm::PictureFilters(false) + "|" + kAllFiles;
}

std::vector<pGLTexture> ListedTextures() {
  std::vector<pGLTexture> listed;
  if (OpglTextureManager == nullptr) return listed;
  for (int32_t i = 0; i < OpglTextureManager->Count(); ++i) listed.push_back(OpglTextureManager->GetTexture(i));
  return listed;
}

// Drops the textures listed since aBefore was taken: those of a read that is thrown away. Textures the
// read shared with the scene were listed before and stay.
void DropTexturesListedSince(const std::vector<pGLTexture>& aBefore) {
  if (OpglTextureManager == nullptr) return;
  for (int32_t i = OpglTextureManager->Count() - 1; i >= 0; --i)
    if (std::find(aBefore.begin(), aBefore.end(), OpglTextureManager->GetTexture(i)) == aBefore.end())
      OpglTextureManager->Delete(i);
}

bool UsesTexture(const TGLMaterials& aMaterials, uint32_t aTexture) {
  return std::any_of(aMaterials.begin(), aMaterials.end(),
                     [&](const TGLMaterial& m) { return m.mtTexture == aTexture || m.mtTexture2 == aTexture; });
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
  options.Filter = OpenFilter();
  options.FilterIndex = 1;
  options.InitialDir = FLastOpenRoot;
  std::string fileName;
  // A file that was not opened leaves the view where it was.
  if (UiServices().OpenFileDialog(options, fileName) && OpenFile(fileName)) Home1Click();
}

bool TMainForm::OpenFile(const std::string& aFileName) {
  const std::string ext = ExtractFileExt(aFileName);
  if (!IsModelFileExt(ext)) {
    if (!Load_RasterFile(aFileName, FModels, FMaterials)) return false;
    SetActModelID(-1);
    SetActFaceID(-1);
    FLastOpenRoot = IncludeTrailingPathDelimiter(ExtractFilePath(aFileName));
    return true;
  }
  if (!FileExists(aFileName)) {
    UiServices().ShowMessageCentred(Format(kNotOpened, {aFileName, std::string("it does not exist.")}));
    return false;
  }
  const bool release =
      !FModels.empty() &&
      UiServices().AskYesNo("Confirm", Format(kReleaseQuestion, {static_cast<int64_t>(FModels.size())}));

  // The file is read aside: the scene changes only once the whole file has been read.
  T3dModels models;
  TGLMaterials materials;
  const std::vector<pGLTexture> listed = ListedTextures();
  const size_t kept = FModels.size();
  bool loaded = false;
  std::string reason;
  try {
    // The loader refuses a read that brings no faces, and says why.
    loaded = OpglModelLoader->LoadFromFile(aFileName, models, materials);
    // Appending re-numbers the read faces' materials; it raises, before touching either list, only
    // when the numbers would overflow. An emptied scene cannot overflow, so a release comes first.
    if (loaded && !release) OpglModelManager->AppendModels(FModels, FMaterials, models, materials);
  } catch (const std::exception& e) {
    loaded = false;
    reason = e.what();
  }
  if (!loaded) {
    DropTexturesListedSince(listed);
    if (reason.empty()) reason = OpglModelLoader->LastError();
    if (reason.empty()) reason = Format("it is cut short, damaged or not in the %s format.", {Upper(ext.substr(1))});
    UiServices().ShowMessageCentred(Format(kNotOpened, {aFileName, reason}));
    Render();
    return false;
  }
  if (release) {
    // A texture the read shares with the scene (the same picture file) is the read's now.
    for (TGLMaterial& m : FMaterials)
      for (uint32_t* texture : {&m.mtTexture, &m.mtTexture2})
        if (*texture != 0 && UsesTexture(materials, *texture)) *texture = 0;
    OpglModelManager->ReleaseModels(FModels);
    OpglMaterialManager->ReleaseMaterials(FMaterials, true);
    OpglModelManager->AppendModels(FModels, FMaterials, models, materials);
  } else {
    // As the readers do with the models they are given: only what the file brings may carry marks.
    for (size_t i = 0; i < kept; ++i) OpglModelManager->SetModelStates(FModels[i], TObjStates());
    const std::string lower = LowerCase(ext);
    if (std::any_of(kRenamingExts.begin(), kRenamingExts.end(), [&](const char* e) { return lower == e; })) {
      OpglMaterialManager->RenameDuplicateName(FMaterials);
      OpglModelManager->RenameDuplicateName(FModels);
    }
  }
  SetActModelID(-1);
  SetActFaceID(-1);
  FLastOpenRoot = IncludeTrailingPathDelimiter(ExtractFilePath(aFileName));
  UpdateActModelsMinMax();
  return true;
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
  UiServices().ShowMessageCentred(Format(saved ? "File [%s] saved." : "File [%s] not Saved.", {fileName}));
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
