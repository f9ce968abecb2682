// Pictures of what the window shows: the view rendered off-screen, every material texture, the texture
// layouts of the picked model, and the developer grid and buffer pictures.
#include <GL/gl.h>

#include <QCheckBox>

#include <algorithm>
#include <array>
#include <memory>

#include "app/MainForm.h"
#include "app/MainFormMessages.h"
#include "app/SaveFileName.h"
#include "app/SaveReasons.h"
#include "gui/GLPaintBoxWidget.h"
#include "model/OpglModelTextureMap.h"
#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/EglContext.h"
#include "platform/Format.h"
#include "platform/ProcessInfo.h"
#include "platform/SysUtils.h"
#include "platform/UiServices.h"
#include "rasterio/RastFileManage.h"
#include "scene/OpglCamera.h"
#include "scene/OpglLight.h"
#include "scene/OpglManage.h"
#include "scene/OpglPBufferManage.h"
#include "scene/OpglSkyBox.h"
#include "scene/OpglTextureManage.h"
#include "utility/CrsFileManage.h"
#include "utility/MscUtility.h"

namespace {

// WritePictureFile with its reason in the window's language.
bool WritePicture(const std::string& aFileName, TBitmap* aBmp, std::string& aReason) {
  TPictureSaveFailure failure;
  const bool written = WritePictureFile(aFileName, aBmp, failure);
  aReason = written ? std::string() : PictureSaveReason(failure);
  return written;
}

// Whether the picture writer could make aFileName, tried before anything is drawn or read for it: false
// with the reason a failed write would give. The writer makes a missing folder first.
bool PictureFileMayBeMade(const std::string& aFileName, std::string& aReason) {
  TPictureSaveFailure failure;
  failure.File = ProbeAtomicWrite(aFileName, true);
  if (failure.File.Op == TFileOp::None) return true;
  failure.Fault = TPictureSaveFault::File;
  aReason = PictureSaveReason(failure);
  return false;
}

// PictureFileMayBeMade for a texture layout: a file that cannot be made is told in a box of its own, as
// a layout not written is.
bool LayoutFileMayBeMade(const std::string& aFileName) {
  std::string reason;
  if (PictureFileMayBeMade(aFileName, reason)) return true;
  UiServices().ShowMessageCentred(NotSavedSentence(aFileName, reason));
  return false;
}

// The picture save dialog's filter: one entry per format the picture writer offers, in its order, named
// in the window's language.
std::string PictureSaveFilter() {
  std::string filter;
  for (const TRastFileManager::TSaveDialogFormat& f : RastFileManager->SaveDialogFormats())
    filter += (filter.empty() ? "" : "|") +
              MsgOfEnglish(f.Caption,
                           {TMsg::PictureSaveBmp, TMsg::PictureSaveJpg, TMsg::PictureSaveGif, TMsg::PictureSavePng}) +
              "|*" + f.Extension;
  return filter;
}

// The planar layouts in TBoxSide's order: each file is named by its side in English, whatever the
// window's language, and the side is said in the window's.
struct TLayoutSide {
  const char* File;
  TMsg Name;
};
constexpr std::array<TLayoutSide, 6> kLayoutSides = {{{"Left", TMsg::UnwrapSideLeft},
                                                      {"Right", TMsg::UnwrapSideRight},
                                                      {"Front", TMsg::UnwrapSideFront},
                                                      {"Back", TMsg::UnwrapSideBack},
                                                      {"Bottom", TMsg::UnwrapSideBottom},
                                                      {"Top", TMsg::UnwrapSideTop}}};

}  // namespace

void TMainForm::DeveloperMessage(const std::string& aMsg) {
  if (DebuggerAttached()) UiServices().ShowMessageCentred(aMsg);
}

std::string TMainForm::PictureSaveFileName(const std::string& aFileName, int32_t aFilterIndex) {
  const std::vector<TRastFileManager::TSaveDialogFormat> offered = RastFileManager->SaveDialogFormats();
  const int32_t filter = std::clamp(aFilterIndex, 1, static_cast<int32_t>(offered.size()));
  return TypedSaveFileName(aFileName, offered[static_cast<size_t>(filter - 1)].Extension,
                           [](const std::string& aExt) { return RastFileManager->Writes(aExt); });
}

bool TMainForm::MayWriteChangedName(const std::string& aDialogName, const std::string& aChanged) {
  // The dialog asked about the name it returned; a name changed afterwards was never asked about.
  if (aChanged == aDialogName || !FileExists(aChanged)) return true;
  return UiServices().AskYesNo(Msg(TMsg::Confirm), Format(Msg(TMsg::ReplaceFile), {aChanged}));
}

bool TMainForm::RunPictureSaveDialog(std::string& aFileName, std::string& aDialogName) {
  TFileDialogOptions options;
  options.Title = Msg(TMsg::SavePictureTitle);
  options.Filter = PictureSaveFilter();
  options.FilterIndex = FPictureFilterIndex;
  options.InitialDir = FPictureSaveDir;
  int32_t chosen = FPictureFilterIndex;
  options.ChosenFilterIndex = &chosen;
  std::string fileName;
  if (!UiServices().SaveFileDialog(options, fileName)) return false;
  FPictureFilterIndex = std::clamp(chosen, 1, static_cast<int32_t>(RastFileManager->SaveDialogFormats().size()));
  aDialogName = fileName;
  aFileName = PictureSaveFileName(fileName, FPictureFilterIndex);
  return true;
}

bool TMainForm::PrepareExportBuffer() {
  if (OpglPBufferManager == nullptr) return false;
  if (OpglPBufferManager->BufferWidth() != 0) return true;
  // Made with the window's context current: the buffer's context shares its lists and textures.
  if (!RenderContextCurrent()) return false;
  if (EglCurrentSurface() != FGLCanvas.GLDC && !GLPaintBox1->MakeCurrent()) return false;
  // Without the buffer only the large view export is lost.
  const bool made = OpglPBufferManager->CreatePBuffer(FExportBufferWidth, FExportBufferHeight);
  if (!made) UiServices().ShowMessageCentred(Msg(TMsg::NoExportBuffer));
  GLPaintBox1->MakeCurrent();
  return made;
}

bool TMainForm::RenderToBitmap(TBitmap* aBmp) {
  if (aBmp == nullptr) return false;
  aBmp->SetPixelFormat(pf24bit);
  // Said before any context changes: the stage lets the window paint.
  TaskStage(Format(Msg(TMsg::StageDrawing), {int64_t{FExportBufferWidth}, int64_t{FExportBufferHeight}}), 0, 50);
  const TEglSurface windowSurface = EglCurrentSurface();
  const TEglContext windowContext = EglCurrentContext();
  TBusyCursor busy;
  TGLLights stored;
  OpglLighter->StoreLights(stored);
  // Read from the window's context; any other leaves the replay's lighting on.
  const bool lit = !RenderContextCurrent() || OpglLighter->Lighting();
  struct TRestore {
    TEglSurface Surface;
    TEglContext Context;
    ~TRestore() {
      if (Context == nullptr || !EglMakeCurrent(Surface, Context)) DeveloperMessage(Msg(TMsg::WindowContextNotCurrent));
    }
  } restore{windowSurface, windowContext};

  if (!PrepareExportBuffer() || !OpglPBufferManager->SetActive()) {
    DeveloperMessage(Msg(TMsg::ExportContextNotCurrent));
    return false;
  }
  if (!OpglPBufferManager->PBufferValid()) {
    DeveloperMessage(Msg(TMsg::ExportBufferLost));
    return false;
  }
  const int32_t width = OpglPBufferManager->BufferWidth();
  const int32_t height = OpglPBufferManager->BufferHeight();
  // The buffer's context gets the window's state by replaying what the services recorded, not from the
  // state table the renewal and the split's helpers copy (scene/OpglContextState.h): the picture sets
  // its own viewport, projection and clear below, so only the settings a person made need carrying.
  OpglManager->ReCallAll();
  OpglLighter->RestoreLights(stored);
  OpglLighter->ReCallAll();
  OpglLighter->SetupLights(stored);
  // The replay ends with lighting on: the window's Light On/Off goes with it as well.
  if (!lit) OpglLighter->SetLighting(false);
  OpglManager->ClearAllCanvas(PaintBox().BackgroundColor());

  // The picture keeps the window's framing: its other aspect only adds room, never cuts what the
  // window shows.
  FitViewPlanes();
  OpglCamerer->SetupProjectionToFit(GLView(), width, height);
  TGLView view = GLView();
  OpglCamerer->SetupModelView(view);
  // Lights take the model-view matrix current when they are placed: placed under the view's camera,
  // the picture is lit as the window is.
  OpglLighter->PositionAllLights();
  if (ckbxSkyBox->isChecked() && OpglSkyBoxer != nullptr)
    OpglSkyBoxer->Render(GLView().EyePoint, GLView().volumeNear, GLView().volumeFar);
  DrawSceneModels();
  glFinish();
  return OpglTextureManager->CaptureToTBitmap(0, 0, width, height, aBmp) && !aBmp->Empty();
}

bool TMainForm::ExportView(const std::string& aFileName, std::string& aReason) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  if (!RenderToBitmap(bmp.get())) {
    aReason = Msg(TMsg::ViewNotDrawn);
    return false;
  }
  TaskStage(Format(Msg(TMsg::StageWriting), {ExtractFileName(aFileName)}), 55, 95);
  return WritePicture(aFileName, bmp.get(), aReason);
}

void TMainForm::RasterImage1Click() {
  TLongTask task(*this);
  std::string fileName, dialogName;
  if (!RunPictureSaveDialog(fileName, dialogName)) return;
  std::string reason;
  // A file that cannot be made is told before the view is drawn for it, and before any question.
  bool saved = PictureFileMayBeMade(fileName, reason);
  if (saved && !MayWriteChangedName(dialogName, fileName)) return;
  if (saved) {
    PaintBeforeLongWork();
    saved = ExportView(fileName, reason);
    // The window's view is drawn again after the off-screen one, within the task.
    TaskShowsInView();
  }
  TaskResult(Format(Msg(saved ? TMsg::DoneExport : TMsg::FailedExport), {ExtractFileName(fileName)}));
  task.End();
  if (!saved) {
    UiServices().ShowMessageCentred(NotSavedSentence(fileName, reason));
    return;
  }
  FPictureSaveDir = ExtractFilePath(fileName);
  if (UiServices().AskYesNo(Msg(TMsg::Confirm), Format(Msg(TMsg::ViewSavedFile), {fileName}))) ShellOpenFile(fileName);
}

void TMainForm::RenderPBufferToFile() {
  // The developer picture goes where the person last saved, under its own name.
  TLongTask task(*this);
  const std::string fileName =
      IncludeTrailingPathDelimiter(FLastSaveRoot.empty() ? "." : FLastSaveRoot) + "pBuffer.bmp";
  std::string reason;
  const bool saved = PictureFileMayBeMade(fileName, reason) && ExportView(fileName, reason);
  TaskResult(Format(Msg(saved ? TMsg::DoneExport : TMsg::FailedExport), {ExtractFileName(fileName)}));
  task.End();
  if (!saved) {
    UiServices().ShowMessageCentred(NotSavedSentence(fileName, reason));
    return;
  }
  if (UiServices().AskYesNo(Msg(TMsg::Confirm), Format(Msg(TMsg::ViewSavedFile), {fileName}))) ShellOpenFile(fileName);
}

void TMainForm::RenderToPBuffer1Click() {
  RenderPBufferToFile();
  Render();
}

void TMainForm::AllTextures1Click() {
  if (FMaterials.empty()) return;
  TLongTask task(*this);
  std::string folder = FLastSaveRoot;
  // Cancel ends the export: nothing is written anywhere.
  if (!UiServices().SelectDirectory(Msg(TMsg::TexturesFolder), folder) || folder.empty()) return;
  const std::string root = IncludeTrailingPathDelimiter(folder);
  // A folder that takes no file is told before the question of the pictures' type.
  if (std::string reason; !PictureFileMayBeMade(root + "textures", reason)) {
    UiServices().ShowMessageCentred(FolderTakesNoFileSentence(root, reason));
    return;
  }
  const bool jpeg = UiServices().AskYesNo(Msg(TMsg::Confirm), Format(Msg(TMsg::TexturesFormat), {"\r\r  ", "\r\r  "}));
  const std::string ext = jpeg ? ".jpg" : ".bmp";
  PaintBeforeLongWork();
  auto bmp = std::make_unique<TBitmap>();
  int32_t count = 0, unread = 0;
  std::string lastSaved, notSaved, firstUnread;
  const auto materials = static_cast<int>(FMaterials.size());
  for (int i = 0; i < materials; ++i) {
    const TGLMaterial& material = FMaterials[static_cast<size_t>(i)];
    const int32_t index = OpglTextureManager->IndexOf(material.mtTexture);
    const pGLTexture texture = material.mtTexture == 0 || index < 0 ? nullptr : OpglTextureManager->GetTexture(index);
    const std::string fileName =
        texture == nullptr ? "" : root + ExtractFileName(Format("%s%d%s", {texture->TxtName, int64_t{index}, ext}));
    // The first picture not written is told with the count: the others likely failed alike.
    const auto notWritten = [&](const std::string& aReason) {
      if (notSaved.empty()) notSaved = " " + NotSavedSentence(fileName, aReason);
    };
    std::string reason;
    // A file that cannot be made is told without reading its texture back.
    if (texture != nullptr && !PictureFileMayBeMade(fileName, reason)) {
      notWritten(reason);
      continue;
    }
    TaskStage(Format(Msg(TMsg::StageWritingTextures), {int64_t{i + 1}, int64_t{materials}}), 100 * i / materials,
              100 * (i + 1) / materials);
    if (material.mtTexture == 0 || index < 0) continue;
    if (texture == nullptr) {
      if (unread++ == 0) firstUnread = material.mtName.str();
      continue;
    }
    bool read = false;
    try {
      read = OpglTextureManager->TGLTextureToTBitmap(*texture, bmp.get());
    } catch (const std::exception&) {
      read = false;  // no memory for its picture, or the driver refused it: told below with the others
    }
    if (!read) {
      if (unread++ == 0) firstUnread = material.mtName.str();
      continue;
    }
    if (!WritePicture(fileName, bmp.get(), reason)) {
      notWritten(reason);
      continue;
    }
    ++count;
    lastSaved = fileName;
  }
  // The textures that could not be read back are named, as a picture that could not be written is.
  if (unread == 1) notSaved += " " + Format(Msg(TMsg::TextureNotRead), {firstUnread});
  if (unread > 1) notSaved += " " + Format(Msg(TMsg::TexturesNotRead), {int64_t{unread}, firstUnread});
  TaskResult(Format(Msg(TMsg::DoneExportTextures), {int64_t{count}}));
  task.End();
  if (count > 0) FLastSaveRoot = root;
  if (count == 0) {
    UiServices().ShowMessageCentred(Format(Msg(TMsg::FilesSaved), {int64_t{count}}) + notSaved);
    return;
  }
  if (UiServices().AskYesNo(Msg(TMsg::Confirm),
                            Format(Msg(TMsg::FilesSavedOpen), {int64_t{count}, notSaved, "\r", "\r", lastSaved})))
    ShellOpenFile(lastSaved);
}

bool TMainForm::MakeGridBitmap(int32_t aCellWidth, int32_t aCells, TBitmap* aBmp) {
  if (aBmp == nullptr || aCellWidth < 1 || aCells < 1) return false;
  const int64_t side = int64_t{aCellWidth} * aCells;
  if (side > 65535 || side * side > TBitmap::MaxPixels) return false;
  aBmp->SetPixelFormat(pf24bit);
  aBmp->SetSize(static_cast<int32_t>(side), static_cast<int32_t>(side));
  TCanvas& canvas = aBmp->Canvas();
  canvas.Brush.Style = bsSolid;
  for (int32_t i = 0; i < aCells; ++i) {
    for (int32_t j = 0; j < aCells; ++j) {
      canvas.Brush.Color = (i % 2) == (j % 2) ? clRed : clBlue;
      canvas.FillRect(TRect{i * aCellWidth, j * aCellWidth, (i + 1) * aCellWidth, (j + 1) * aCellWidth});
    }
  }
  return true;
}

void TMainForm::ExportGridBmp1Click() {
  TLongTask task(*this);
  std::string widthText = "20", cellsText = "20";
  if (!UiServices().InputQuery(FApplicationName, Msg(TMsg::GridCellWidth), widthText)) return;
  if (!UiServices().InputQuery(FApplicationName, Msg(TMsg::GridCells), cellsText)) return;
  const int32_t cellWidth = StrToInt(widthText);
  const int32_t cells = StrToInt(cellsText);
  auto bmp = std::make_unique<TBitmap>();
  TaskStage(Msg(TMsg::StageDrawingGrid), 0, 50);
  TaskResult(Msg(TMsg::CancelledExportGrid));
  if (!MakeGridBitmap(cellWidth, cells, bmp.get())) {
    TaskResult(Msg(TMsg::FailedExportGrid));
    UiServices().ShowMessageCentred(
        Format(Msg(TMsg::GridTooLarge), {int64_t{cellWidth} * cells, int64_t{cellWidth} * cells}));
    return;
  }
  std::string fileName, dialogName;
  if (!RunPictureSaveDialog(fileName, dialogName)) return;
  std::string reason;
  // The writer encodes the whole picture before it makes its file; a refusal comes before any question.
  bool saved = PictureFileMayBeMade(fileName, reason);
  if (saved && !MayWriteChangedName(dialogName, fileName)) return;
  if (saved) {
    PaintBeforeLongWork();
    TaskStage(Format(Msg(TMsg::StageWriting), {ExtractFileName(fileName)}), 50, 100);
    saved = WritePicture(fileName, bmp.get(), reason);
  }
  TaskResult(Format(Msg(saved ? TMsg::DoneExport : TMsg::FailedExport), {ExtractFileName(fileName)}));
  task.End();
  if (saved) FPictureSaveDir = ExtractFilePath(fileName);
  if (saved)
    ShellOpenFile(fileName);
  else
    UiServices().ShowMessageCentred(NotSavedSentence(fileName, reason));
}

// ---- unwrap layouts ----

const T3DModel* TMainForm::PickedModel() const {
  if (FModels.empty() || FActModelID < 0 || FActModelID >= static_cast<int32_t>(FModels.size())) return nullptr;
  return &FModels[static_cast<size_t>(FActModelID)];
}

std::string TMainForm::AskUnwrapFolder() {
  // The layouts go where the person says, under their own names, never into a fixed root folder.
  std::string folder = FLastSaveRoot;
  if (!UiServices().SelectDirectory(Msg(TMsg::UnwrapFolder), folder) || folder.empty()) return {};
  return IncludeTrailingPathDelimiter(folder);
}

bool TMainForm::SaveUnwrap(TBitmap* aBmp, const std::string& aFileName) {
  if (aBmp->Empty() || aBmp->Width() == 0 || aBmp->Height() == 0) return false;
  std::string reason;
  if (WritePicture(aFileName, aBmp, reason)) return true;
  UiServices().ShowMessageCentred(NotSavedSentence(aFileName, reason));
  return false;
}

void TMainForm::AskToOpenUnwrap(const std::string& aQuestion, const std::string& aFileName) {
  if (UiServices().AskYesNo(Msg(TMsg::Confirm), aQuestion)) ShellOpenFile(aFileName);
}

void TMainForm::Planar1Click() {
  const T3DModel* model = PickedModel();
  if (model == nullptr) return;
  TLongTask task(*this);
  const std::string folder = AskUnwrapFolder();
  if (folder.empty()) return;
  PaintBeforeLongWork();
  auto bmp = std::make_unique<TBitmap>();
  bool frontSaved = false;
  int saves = 0;
  for (size_t side = 0; side < kLayoutSides.size(); ++side) {
    const std::string fileName = folder + kLayoutSides[side].File + ".bmp";
    // A side whose file cannot be made is not drawn.
    if (!LayoutFileMayBeMade(fileName)) continue;
    const int from = static_cast<int>(100 * side / kLayoutSides.size());
    TaskStage(Format(Msg(TMsg::StageUnwrappingSide), {Msg(kLayoutSides[side].Name)}), from,
              static_cast<int>(100 * (side + 1) / kLayoutSides.size()));
    OpglModelTextureMapper->UnWrapModelToBitmap_Planar(*model, static_cast<TBoxSide>(side), bmp.get());
    const bool saved = SaveUnwrap(bmp.get(), fileName);
    saves += saved ? 1 : 0;
    if (static_cast<TBoxSide>(side) == bsFront) frontSaved = saved;
  }
  TaskResult(Format(Msg(TMsg::DoneExportUnwrap), {int64_t{saves}}));
  task.End();
  if (saves > 0) FLastSaveRoot = folder;
  const std::string front = folder + "Front.bmp";
  if (frontSaved) AskToOpenUnwrap(Format(Msg(TMsg::OpenFileQuestion), {front}), front);
}

void TMainForm::UnwrapRound(bool aSymmetrical, bool aSpherical, const char* aFileName) {
  const T3DModel* model = PickedModel();
  if (model == nullptr) return;
  TLongTask task(*this);
  const std::string folder = AskUnwrapFolder();
  if (folder.empty()) return;
  const std::string fileName = folder + aFileName;
  // A file that cannot be made is told before the layout is drawn.
  if (!LayoutFileMayBeMade(fileName)) return;
  PaintBeforeLongWork();
  auto bmp = std::make_unique<TBitmap>();
  TaskStage(Msg(TMsg::StageUnwrappingModel), 0, 60);
  if (aSpherical)
    OpglModelTextureMapper->UnWrapModelToBitmap_Spherical(*model, aSymmetrical, bmp.get());
  else
    OpglModelTextureMapper->UnWrapModelToBitmap_Cylindrical(*model, aSymmetrical, bmp.get());
  TaskStage(Format(Msg(TMsg::StageWriting), {std::string(aFileName)}), 60, 100);
  const bool saved = SaveUnwrap(bmp.get(), fileName);
  TaskResult(Format(Msg(saved ? TMsg::DoneExport : TMsg::FailedExport), {std::string(aFileName)}));
  task.End();
  if (saved) FLastSaveRoot = folder;
  if (saved) AskToOpenUnwrap(Format(Msg(TMsg::OpenFileQuestion), {fileName}), fileName);
}

void TMainForm::Spherical1Click() { UnwrapRound(true, true, "SymSphere.bmp"); }
void TMainForm::NonSymSpherical1Click() { UnwrapRound(false, true, "NonSymSpherical.bmp"); }
void TMainForm::Cylinder1Click() { UnwrapRound(true, false, "SymCylinder.bmp"); }
void TMainForm::NonSymCylinder1Click() { UnwrapRound(false, false, "NonSymCylinder.bmp"); }
