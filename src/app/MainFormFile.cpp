// The file commands: open models (or a picture, which becomes a relief), save the scene, close all models.
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "modelio/OpglModelLoad.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglTextureManage.h"

namespace {

constexpr char kReleaseQuestion[] = "Do you want to release current [ %d ] Models?";
constexpr char kNotOpened[] = "File [%s] not Opened: %s";
constexpr char kOpenedBut[] = "File [%s] opened, but %s.";
constexpr char kNotSaved[] = "File [%s] not Saved: %s.";
constexpr char kAllFiles[] = "All files (*.*)|*.*";

// The loader's rows that write, in the save dialog's order: filter n is the n-th.
std::vector<const TModelFileFormat*> SaveRows() {
  std::vector<const TModelFileFormat*> rows;
  for (const TModelFileFormat& f : ModelFileFormats())
    if (f.Save != nullptr) rows.push_back(&f);
  return rows;
}

std::string SaveFilter() {
  std::string filter;
  for (const TModelFileFormat* f : SaveRows())
    filter += (filter.empty() ? "" : "|") + std::string(f->SaveCaption) + "|" + f->SavePattern;
  return filter;
}

// Models first (the dialog opens on them), then pictures, which Open imports, then everything.
std::string OpenFilter() {
  std::string patterns;
  // A format written in two forms has two rows: its extension is listed at the first.
  for (const TModelFileFormat& f : ModelFileFormats())
    if (f.Load != nullptr && ModelReadFormatOf(f.Extension) == &f)
      patterns += (patterns.empty() ? "*" : ";*") + LowerCase(f.Extension);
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

// What a model read holds at its peak per byte of its file, the model it hands over and its smoothed
// normals included: the peak resident size of bench_model_file_load on the file, less its peak on a
// one-facet file, over the file's size. Measured on a 2M-facet binary STL of bench/make-big-stl.py
// (100 MB: 4.96), a 133 MB OBJ of bench/make-big-obj.py (3.04) and a 368 MB ASCII STL (1.38). Other
// formats take the largest.
struct TReadCost {
  const char* Ext;
  bool Binary;  // STL's two forms differ
  double PerFileByte;
};
constexpr TReadCost kReadCosts[] = {{".STL", true, 5.0}, {".STL", false, 1.4}, {".OBJ", false, 3.1}};
constexpr double kMostReadCost = 5.0;

// A binary STL is exactly as long as the facet count in its header says.
bool IsBinaryStl(const std::string& aFileName, uintmax_t aBytes) {
  std::ifstream in(aFileName, std::ios::binary);
  unsigned char head[84];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  const uint64_t count = head[80] | head[81] << 8 | head[82] << 16 | static_cast<uint64_t>(head[83]) << 24;
  return aBytes == 84 + 50 * count;
}

// Why an open stopped on an exception; a read the memory could not hold says about how much it needs.
std::string OpenFailureReason(const std::string& aFileName, const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) == nullptr && dynamic_cast<const std::length_error*>(&e) == nullptr)
    return ErrorReason(e) + ".";
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(aFileName, ec);
  if (ec) return "there is not enough memory to open it.";
  const std::string ext = UpperCase(ExtractFileExt(aFileName));
  const bool binary = ext == ".STL" && IsBinaryStl(aFileName, bytes);
  double cost = kMostReadCost;
  for (const TReadCost& c : kReadCosts)
    if (ext == c.Ext && binary == c.Binary) cost = c.PerFileByte;
  const auto mb = static_cast<int64_t>(std::ceil(static_cast<double>(bytes) * cost / (1024.0 * 1024.0)));
  return Format("there is not enough memory to open it: it needs about %d MB.", {mb});
}

}  // namespace

bool TMainForm::IsModelFileExt(const std::string& aExt) { return ModelReadFormatOf(aExt) != nullptr; }

std::string TMainForm::ModelSaveFileName(const std::string& aFileName, int32_t aFilterIndex, bool& aBinary) {
  const std::vector<const TModelFileFormat*> rows = SaveRows();
  const int32_t filter = std::clamp(aFilterIndex, 1, static_cast<int32_t>(rows.size()));
  const TModelFileFormat& row = *rows[static_cast<size_t>(filter - 1)];
  aBinary = row.BinaryForm;
  return WithFileExt(aFileName, row.Extension);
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
  if (release) {
    // Released before the read, so that a big model read over itself is not held twice; the read goes
    // straight into the emptied scene, which a read that fails leaves empty.
    SetActModelID(-1);
    SetActFaceID(-1);
    OpglModelManager->ReleaseModels(FModels);
    OpglMaterialManager->ReleaseMaterials(FMaterials, true);
    FReturnFreeMemory = true;
  }
  // Painted now, the answered box leaves the view, and the released models' buffers go with the frame.
  PaintBeforeLongWork();

  // Kept, the scene is read aside: it changes only once the whole file has been read.
  T3dModels models;
  TGLMaterials materials;
  const std::vector<pGLTexture> listed = ListedTextures();
  const size_t kept = FModels.size();
  bool loaded = false;
  std::string reason;
  try {
    // The loader refuses a read that brings no faces, and says why; it leaves the lists as they were.
    loaded = release ? OpglModelLoader->LoadFromFile(aFileName, FModels, FMaterials)
                     : OpglModelLoader->LoadFromFile(aFileName, models, materials);
    // Appending re-numbers the read faces' materials; it raises, before touching either list, only
    // when the numbers would overflow.
    if (loaded && !release) OpglModelManager->AppendModels(FModels, FMaterials, models, materials);
  } catch (const std::exception& e) {
    loaded = false;
    reason = OpenFailureReason(aFileName, e);
  }
  if (!loaded) {
    DropTexturesListedSince(listed);
    // What the read took is free again, after the release's own return (PaintBeforeLongWork's frame).
    FReturnFreeMemory = true;
    if (reason.empty()) reason = OpglModelLoader->LastError();
    if (reason.empty())
      reason = Format("it is cut short, damaged or not in the %s format.", {UpperCase(ext.substr(1))});
    UiServices().ShowMessageCentred(Format(kNotOpened, {aFileName, reason}));
    Render();
    return false;
  }
  if (!release) {
    // As the readers do with the models they are given: only what the file brings may carry marks.
    for (size_t i = 0; i < kept; ++i) OpglModelManager->SetModelStates(FModels[i], TObjStates());
    if (ModelReadFormatOf(ext)->RenamesRepeats) {
      OpglMaterialManager->RenameDuplicateName(FMaterials);
      OpglModelManager->RenameDuplicateName(FModels);
    }
  }
  SetActModelID(-1);
  SetActFaceID(-1);
  FLastOpenRoot = IncludeTrailingPathDelimiter(ExtractFilePath(aFileName));
  UpdateActModelsMinMax();
  // The model is in; what the files beside it could not give is told once.
  if (const std::string& warning = OpglModelLoader->LastWarning(); !warning.empty())
    UiServices().ShowMessageCentred(Format(kOpenedBut, {aFileName, warning}));
  return true;
}

void TMainForm::Save1Click() {
  TFileDialogOptions options;
  options.Title = "Save 3D Model File";
  options.Filter = SaveFilter();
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
  PaintBeforeLongWork();
  bool saved = false;
  std::string reason;
  try {
    saved = OpglModelLoader->SaveToFile(fileName, FModels, FMaterials, binary);
    if (!saved) reason = OpglModelLoader->LastError();
  } catch (const std::exception& e) {
    saved = false;
    reason = ErrorReason(e);
  }
  if (saved)
    UiServices().ShowMessageCentred(Format("File [%s] saved.", {fileName}));
  else if (reason.empty())
    UiServices().ShowMessageCentred(Format("File [%s] not Saved.", {fileName}));
  else
    UiServices().ShowMessageCentred(Format(kNotSaved, {fileName, reason}));
}

void TMainForm::CloseAll1Click() {
  if (FModels.empty() && FMaterials.empty()) return;
  if (!UiServices().AskYesNo("Confirm", Format(kReleaseQuestion, {static_cast<int64_t>(FModels.size())}))) return;
  SetActModelID(-1);
  SetActFaceID(-1);
  OpglModelManager->ReleaseModels(FModels);
  OpglMaterialManager->ReleaseMaterials(FMaterials, true);
  FReturnFreeMemory = true;
  Render();
}
