// The file commands: open models (or a picture, which becomes a relief), save the scene, close all models.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/MainFormMessages.h"
#include "app/SaveFileName.h"
#include "app/SaveReasons.h"
#include "modelio/OpglModelLoad.h"
#include "modelio/OpglModelOpenCost.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "scene/OpglTextureManage.h"

namespace {

// The loader's rows that write, in the save dialog's order: filter n is the n-th.
std::vector<const TModelFileFormat*> SaveRows() {
  std::vector<const TModelFileFormat*> rows;
  for (const TModelFileFormat& f : ModelFileFormats())
    if (f.Save != nullptr) rows.push_back(&f);
  return rows;
}

// A row's entry in the window's language; the loader's own where it is a format's name alone.
std::string SaveCaption(const TModelFileFormat& aRow) {
  return MsgOfEnglish(aRow.SaveCaption, {TMsg::SmfFileType, TMsg::BinaryStlType, TMsg::AsciiStlType});
}

std::string SaveFilter() {
  std::string filter;
  for (const TModelFileFormat* f : SaveRows())
    filter += (filter.empty() ? "" : "|") + SaveCaption(*f) + "|" + f->SavePattern;
  return filter;
}

// Models first (the dialog opens on them), then pictures, which Open imports, then everything.
std::string OpenFilter() {
  std::string patterns;
  // A format written in two forms has two rows: its extension is listed at the first.
  for (const TModelFileFormat& f : ModelFileFormats())
    if (f.Load != nullptr && ModelReadFormatOf(f.Extension) == &f)
      patterns += (patterns.empty() ? "*" : ";*") + LowerCase(f.Extension);
  return Msg(TMsg::ModelFilesType) + "|" + patterns + "|" +
         TMainForm::PictureFilters(false, Msg(TMsg::PictureFilesType).c_str()) + "|" + Msg(TMsg::AllFilesType) + "|*.*";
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

// Why an open the memory could not hold failed, with about how much the file needs.
std::string NoMemoryReason(const std::string& aFileName) {
  return TMainForm::NoMemoryText(TMsg::NoMemoryToOpen, ModelOpenBytes(aFileName));
}

// Why an open stopped on an exception.
std::string OpenFailureReason(const std::string& aFileName, const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr || dynamic_cast<const std::length_error*>(&e) != nullptr)
    return NoMemoryReason(aFileName);
  const std::string file = FileFailureReason(FileFailureOf(e));
  if (!file.empty()) return file;
  const std::string ext = UpperCase(ExtractFileExt(aFileName));
  return ModelOpenReason({TModelReadFault::Damaged, ext.empty() ? ext : ext.substr(1)}, ErrorReason(e));
}

// Why aFileName is bound not to open, known before anything is asked or read: empty when it may.
std::string OpenRefusal(const std::string& aFileName) {
  if (!FileExists(aFileName)) return Msg(TMsg::DoesNotExist);
  // A pipe or a device would block the readers or never end; the loader refuses it too, but only once
  // the question has been answered.
  struct stat st {};
  if (stat(aFileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Msg(TMsg::OpenNotRegular);
  // A file this process may not read is the system's refusal, in its words, as the picture import says it.
  const int fd = open(aFileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FileFailureReason({TFileOp::Open, errno});
  close(fd);
  if (st.st_size == 0) return Msg(TMsg::IsEmpty);
  return {};
}

}  // namespace

std::string TMainForm::NotOpenedText(const std::string& aFileName, const std::string& aReason) {
  // The readers give clauses; the window's own reasons and the system's words may end in a stop.
  const std::string stop = Msg(TMsg::FullStop);
  const bool stopped = aReason.ends_with('.') || aReason.ends_with(stop);
  return Format(Msg(TMsg::NotOpened), {aFileName, aReason}) + (stopped ? "" : stop);
}

std::string TMainForm::NoMemoryText(TMsg aClause, uint64_t aBytes) {
  const std::string text = Msg(aClause);
  if (aBytes == 0) return text;
  const auto mb = static_cast<int64_t>((aBytes + (1u << 20) - 1) >> 20);
  return Format(Msg(TMsg::NeedsAbout), {text, mb});
}

bool TMainForm::IsModelFileExt(const std::string& aExt) { return ModelReadFormatOf(aExt) != nullptr; }

std::string TMainForm::ModelSaveFileName(const std::string& aFileName, int32_t aFilterIndex, bool& aBinary) {
  const std::vector<const TModelFileFormat*> rows = SaveRows();
  const int32_t filter = std::clamp(aFilterIndex, 1, static_cast<int32_t>(rows.size()));
  const TModelFileFormat& chosen = *rows[static_cast<size_t>(filter - 1)];
  // The first row of an extension: of STL's two forms the dialog lists binary, the smaller, first.
  const auto rowOf = [&](const std::string& aExt) {
    return std::find_if(rows.begin(), rows.end(),
                        [&](const TModelFileFormat* f) { return SameText(aExt, f->Extension); });
  };
  const std::string name = TypedSaveFileName(aFileName, chosen.Extension,
                                             [&](const std::string& aExt) { return rowOf(aExt) != rows.end(); });
  // A name of the chosen type's format is written in the chosen form.
  const std::string ext = ExtractFileExt(name);
  aBinary = SameText(ext, chosen.Extension) ? chosen.BinaryForm : (*rowOf(ext))->BinaryForm;
  return name;
}

void TMainForm::Open1Click() {
  TLongTask task(*this);
  TFileDialogOptions options;
  options.Title = Msg(TMsg::OpenModelTitle);
  options.Filter = OpenFilter();
  options.FilterIndex = 1;
  options.InitialDir = FLastOpenRoot;
  std::string fileName;
  // A file that was not opened leaves the view where it was.
  if (UiServices().OpenFileDialog(options, fileName) && OpenFile(fileName)) Home1Click();
}

bool TMainForm::OpenFile(const std::string& aFileName) {
  TLongTask task(*this);
  const std::string ext = ExtractFileExt(aFileName);
  if (!IsModelFileExt(ext)) {
    if (!Load_RasterFile(aFileName, FModels, FMaterials)) return false;
    SetActModelID(-1);
    SetActFaceID(-1);
    FLastOpenRoot = IncludeTrailingPathDelimiter(ExtractFilePath(aFileName));
    return true;
  }
  // A file that cannot open is told before the question: Yes would empty the scene for nothing.
  if (const std::string refusal = OpenRefusal(aFileName); !refusal.empty()) {
    UiServices().ShowMessageCentred(NotOpenedText(aFileName, refusal));
    return false;
  }
  const bool release = !FModels.empty() &&
                       UiServices().AskYesNo(Msg(TMsg::Confirm),
                                             Format(Msg(TMsg::ReleaseModels), {static_cast<int64_t>(FModels.size())}));
  if (release) {
    // Released before the read, so that a big model read over itself is not held twice; the read goes
    // straight into the emptied scene, which a read that fails leaves empty.
    TaskStage(Format(Msg(TMsg::StageReleasing), {static_cast<int64_t>(FModels.size())}), 0, 5);
    SetActModelID(-1);
    SetActFaceID(-1);
    ForgetCursorPoint();
    OpglModelManager->ReleaseModels(FModels);
    OpglMaterialManager->ReleaseMaterials(FMaterials, true);
    FReturnFreeMemory = true;
  }
  // Painted now, the answered box leaves the view, and the released models' buffers go with the frame.
  PaintBeforeLongWork();
  TaskStage(Format(Msg(TMsg::StageReading), {ExtractFileName(aFileName)}), 5, 90);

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
  TaskResult(Format(Msg(loaded ? TMsg::DoneLoad : TMsg::FailedLoad), {ExtractFileName(aFileName)}));
  if (!loaded) {
    DropTexturesListedSince(listed);
    // What the read took is free again, after the release's own return (PaintBeforeLongWork's frame).
    FReturnFreeMemory = true;
    // Readers that catch their own failures say memory in ErrorReason's words; the estimate goes with it.
    if (reason.empty() && OpglModelLoader->LastError() == ErrorReason(std::bad_alloc()))
      reason = NoMemoryReason(aFileName);
    if (reason.empty()) reason = ModelOpenReason(OpglModelLoader->LastReadFailure(), OpglModelLoader->LastError());
    if (reason.empty()) reason = Format(Msg(TMsg::NotInFormat), {UpperCase(ext.substr(1))});
    TaskWaitsForThePerson();
    UiServices().ShowMessageCentred(NotOpenedText(aFileName, reason));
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
  // The task ends once the frame has built the new models' buffers.
  TaskShowsInView();
  // The model is in; what the files beside it could not give is told once.
  if (const std::string& warning = OpglModelLoader->LastWarning(); !warning.empty()) {
    TaskWaitsForThePerson();
    UiServices().ShowMessageCentred(Format(Msg(TMsg::OpenedBut), {aFileName, warning}));
  }
  return true;
}

void TMainForm::Save1Click() {
  TFileDialogOptions options;
  options.Title = Msg(TMsg::SaveModelTitle);
  options.Filter = SaveFilter();
  options.FilterIndex = 1;
  options.InitialDir = FLastSaveRoot;
  int32_t chosen = 1;
  options.ChosenFilterIndex = &chosen;
  std::string fileName;
  TLongTask task(*this);
  if (!UiServices().SaveFileDialog(options, fileName)) return;
  bool binary = false;
  const std::string dialogName = fileName;
  fileName = ModelSaveFileName(fileName, chosen, binary);
  bool saved = false;
  std::string reason;
  // A file the writer could not make is told before the model is written out, and before any question;
  // with nothing to save, the writer's own refusal says so.
  TModelSaveFailure refused;
  refused.Fault = TModelSaveFault::Failed;
  if (!OpglModelManager->IsEmpty(FModels)) refused.File = ProbeAtomicWrite(fileName);
  if (refused.File.Op != TFileOp::None) {
    reason = ModelSaveReason(refused);
  } else {
    if (!MayWriteChangedName(dialogName, fileName)) return;
    PaintBeforeLongWork();
    TaskStage(Format(Msg(TMsg::StageWriting), {ExtractFileName(fileName)}), 0, 100);
    try {
      saved = OpglModelLoader->SaveToFile(fileName, FModels, FMaterials, binary);
      // Worded from the writer's code and the errno, in the window's language.
      if (!saved) reason = ModelSaveReason(OpglModelLoader->LastSaveFailure());
    } catch (const std::exception& e) {
      saved = false;
      reason = FileFailureReason(FileFailureOf(e));
      if (reason.empty()) reason = ErrorReason(e);
    }
  }
  // The time is told before the box, which waits for the person.
  TaskResult(Format(Msg(saved ? TMsg::DoneSave : TMsg::FailedSave), {ExtractFileName(fileName)}));
  task.End();
  // Only a folder a save wrote into is where the next save dialog starts.
  if (saved) FLastSaveRoot = IncludeTrailingPathDelimiter(ExtractFilePath(fileName));
  UiServices().ShowMessageCentred(saved ? Format(Msg(TMsg::ModelSaved), {fileName})
                                        : NotSavedSentence(fileName, reason));
}

void TMainForm::CloseAll1Click() {
  if (FModels.empty() && FMaterials.empty()) return;
  if (!UiServices().AskYesNo(Msg(TMsg::Confirm),
                             Format(Msg(TMsg::ReleaseModels), {static_cast<int64_t>(FModels.size())})))
    return;
  SetActModelID(-1);
  SetActFaceID(-1);
  ForgetCursorPoint();
  OpglModelManager->ReleaseModels(FModels);
  OpglMaterialManager->ReleaseMaterials(FMaterials, true);
  FReturnFreeMemory = true;
  Render();
}
