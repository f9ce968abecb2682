// Pictures become relief models: the picture is read, the person makes their choices in the
// image-process dialog and sizes it in centimetres, and the library's import (PictureToRelief) makes
// the relief's picture from those choices and builds the relief, appending one model and its material.
#include <fcntl.h>
#include <unistd.h>

#include <QLocale>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "app/MainForm.h"
#include "app/MainFormMessages.h"
#include "app/SaveReasons.h"
#include "gui/VectImageProcess.h"
#include "model/OpglModelReliefCost.h"
#include "model/OpglModelReliefImport.h"
#include "model/ReliefRefusal.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/SystemQueries.h"
#include "platform/UiServices.h"
#include "raster/RastManage.h"
#include "rasterio/RastFileManage.h"
#include "utility/CrsFileManage.h"
#include "utility/MscUtility.h"

namespace {

// Why aFn cannot be a picture, told before any reader is asked; empty when it may be one.
std::string PictureRefusal(const std::string& aFn) {
  if (!CrsFileManager->CrsFileExists(aFn)) return Msg(TMsg::DoesNotExist);
  // A file this process may not read is the system's refusal, in its words; the picture readers say
  // only that they could not open it, in English.
  const int fd = open(aFn.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FileFailureReason({TFileOp::Open, errno});
  close(fd);
  std::error_code ec;
  if (std::filesystem::file_size(aFn, ec) == 0 && !ec) return Msg(TMsg::IsEmpty);
  const std::string ext = LowerCase(ExtractFileExt(aFn));
  for (const TRastFileManager::TReadableFormat& f : RastFileManager->ReadableFormats())
    if (f.Extension == ext) return {};
  return Msg(TMsg::NotAPicture);
}

// The reader's words behind the person's: readers say "Corrupt ..." or "Unsupported ...", which tell
// the kind of fault; their English details stand only where the language has no words for it.
std::string ReaderReason(const std::string& aWords) {
  if (aWords.empty()) return Msg(TMsg::CutShort);
  if (aWords.rfind("Corrupt", 0) == 0)
    return Translated(TMsg::CutShortWhy) ? Msg(TMsg::CutShort) : Format(Msg(TMsg::CutShortWhy), {aWords});
  if (aWords.rfind("Unsupported", 0) == 0)
    return Translated(TMsg::NotAPictureWhy) ? Msg(TMsg::NotAPicture) : Format(Msg(TMsg::NotAPictureWhy), {aWords});
  return aWords;
}

// Why the library made no relief, worded from its code in the window's language; a fault without
// words of its own in the language keeps the library's English, which says more. Memory that ran out
// stays ErrorReason's words, which ReliefNotMade tells with the import's size.
std::string ReliefReason(const TReliefRefusal& aRefusal, const std::string& aEnglish) {
  switch (aRefusal.Fault) {
    case TReliefFault::None: return aEnglish;
    case TReliefFault::NoMemory: return ErrorReason(std::bad_alloc());
    case TReliefFault::Failed: return Translated(TMsg::UnexpectedError) ? Msg(TMsg::UnexpectedError) : aEnglish;
    default: break;
  }
  // The list's faults follow None, in the list's order.
  static constexpr TMsg kWords[] = {
#define RV_RELIEF_FAULT_MSG(aFault, aEnglish) TMsg::Relief##aFault,
      RV_RELIEF_REFUSALS(RV_RELIEF_FAULT_MSG)
#undef RV_RELIEF_FAULT_MSG
  };
  return ReliefRefusalText(aRefusal, [](TReliefFault aFault) { return Msg(kWords[static_cast<size_t>(aFault) - 1]); });
}

// A number in the person's own format (decimal comma or point), also accepted with a point.
bool ParseUserNumber(const std::string& aText, double& aValue) {
  const QString text = QString::fromStdString(aText).trimmed();
  bool ok = false;
  double value = QLocale().toDouble(text, &ok);
  if (!ok) value = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(value)) return false;
  aValue = value;
  return true;
}

std::string UserNumberText(double aValue) { return QLocale().toString(aValue, 'g', 6).toStdString(); }

// Asks until aAccept takes the text. False when the prompt was cancelled on a text it does not take:
// the import then stops before anything has changed.
bool AskUntilAccepted(const std::string& aCaption, const std::string& aPrompt, const std::string& aDefault,
                      const std::function<bool(const std::string&)>& aAccept, const std::string& aComplaint) {
  for (;;) {
    bool ok = true;
    std::string text;
    ShowInputQuery(aCaption, aPrompt, aDefault, &ok, nullptr, nullptr, nullptr, text);
    if (aAccept(text)) return true;
    if (!ok) return false;
    UiServices().ShowMessageCentred(Format(aComplaint, {text}));
  }
}

// A size in centimetres, above 0.
bool AskSize(TMsg aCaption, TMsg aPrompt, double aDefault, float& aValue) {
  return AskUntilAccepted(
      Msg(aCaption), Msg(aPrompt), UserNumberText(aDefault),
      [&](const std::string& aText) {
        double value = 0;
        if (!ParseUserNumber(aText, value) || value <= 0 || value >= 1e6) return false;
        aValue = static_cast<float>(value);
        return true;
      },
      Msg(TMsg::NotASize));
}

// The smoothness: a whole number of pixels, 0 or more.
bool AskSmoothness(int32_t& aValue) {
  return AskUntilAccepted(
      Msg(TMsg::SmoothnessTitle), Msg(TMsg::SmoothnessPrompt), "5",
      [&](const std::string& aText) {
        int32_t value = 0;
        if (!TryStrToInt(Trim(aText), value) || value < 0 || value > 10000) return false;
        aValue = value;
        return true;
      },
      Msg(TMsg::NotASmoothness));
}

// The import's stages as PictureToRelief names them, as the person reads them, and the part of the
// task's bar each runs over, roughly by the time each takes on a 12-megapixel photo; reading the
// picture takes 0-5, releasing the old models 70-75 and drawing the relief the rest.
struct TImportStage {
  const char* Name;
  TMsg Text;
  int From, To;
};
constexpr TImportStage kImportStages[] = {
    {"crop", TMsg::StageCropping, 5, 8},          {"frame", TMsg::StageFraming, 8, 10},
    {"invert", TMsg::StageInverting, 10, 12},     {"blur", TMsg::StageBlurring, 12, 18},
    {"reduce", TMsg::StageReducing, 18, 24},      {"texture", TMsg::StageCroppingTexture, 24, 25},
    {"relief", TMsg::StageBuildingRelief, 25, 70}};

// The window's words for the picture readers' names of their kinds, by the readers' English.
constexpr std::initializer_list<TMsg> kPictureKinds = {
    TMsg::PictureKindBitmaps, TMsg::PictureKindIcons, TMsg::PictureKindCursors, TMsg::PictureKindJpeg,
    TMsg::PictureKindPng,     TMsg::PictureKindTiff,  TMsg::PictureKindTarga,   TMsg::PictureKindPcx,
    TMsg::PictureKindPnm,     TMsg::PictureKindPbm,   TMsg::PictureKindPgm,     TMsg::PictureKindPpm,
    TMsg::PictureKindSgi,     TMsg::PictureKindPsd,   TMsg::PictureKindPcd,     TMsg::PictureKindRla,
    TMsg::PictureKindCut,     TMsg::PictureKindCel,   TMsg::PictureKindPsp,     TMsg::PictureKindEps,
    TMsg::PictureKindWmf,     TMsg::PictureKindEmf,   TMsg::PictureKindGif,     TMsg::PictureKindRle,
    TMsg::PictureKindRlex,    TMsg::PictureKindMvi};

}  // namespace

std::string TMainForm::PictureFilters(bool aEachFormat, const char* aAllCaption) {
  std::string all;
  std::vector<std::pair<std::string, std::string>> groups;  // description, patterns
  for (const TRastFileManager::TReadableFormat& f : RastFileManager->ReadableFormats()) {
    const std::string pattern = "*" + f.Extension;
    all += (all.empty() ? "" : ";") + pattern;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == f.Description; });
    if (group == groups.end())
      groups.emplace_back(f.Description, pattern);
    else
      group->second += ";" + pattern;
  }
  std::string filter = std::string(aAllCaption) + "|" + all;
  if (aEachFormat)
    for (const auto& [description, patterns] : groups)
      filter += "|" + MsgOfEnglish(description, kPictureKinds) + "|" + patterns;
  return filter;
}

void TMainForm::RasterImage2Click() {
  TLongTask task(*this);
  TFileDialogOptions options;
  options.Title = Msg(TMsg::OpenPictureTitle);
  options.Filter = PictureFilters(true, Msg(TMsg::PictureFilesType).c_str()) + "|" + Msg(TMsg::AllFilesType) + "|*.*";
  options.FilterIndex = 1;
  options.InitialDir = FLastOpenRoot;
  std::string fileName;
  if (UiServices().OpenFileDialog(options, fileName)) {
    if (Load_RasterFile(fileName, FModels, FMaterials)) {
      SetActModelID(-1);
      SetActFaceID(-1);
      FLastOpenRoot = IncludeTrailingPathDelimiter(ExtractFilePath(fileName));
      Home1Click();
    }
  }
  FocusSettingsEdit();
}

bool TMainForm::ProcessImageDialog(const TBitmap& aPicture, TReliefImportSettings& aSettings) {
  if (aPicture.Empty()) return false;
  // The dialog crops and frames its picture as the person works; the import makes the relief's picture
  // afresh from the choices, so the dialog gets a copy and does not process it on OK.
  TBitmap preview;
  RastManager->CopyTBitmap(&aPicture, &preview);
  TVectImageProcessDlg dialog(nullptr, &preview, aSettings.Processing.DichotomyValue, aSettings.Frame);
  dialog.SetColorNum(aSettings.Processing.ColorNum);
  dialog.SetColorMode(aSettings.Processing.ColorMode);
  dialog.SetBlurPixel(aSettings.Processing.BlurPixel);
  dialog.SetInvert(aSettings.Processing.Invert);
  dialog.SetProcessOnOk(false);
  const bool ok = dialog.ShowModal() == mrOk;
  aSettings.Crop = dialog.CropMinMax();
  aSettings.Frame = dialog.EnableFrame();
  aSettings.Processing = dialog.Settings();
  aSettings.Process = ok;
  aSettings.CropTexture = ok;
  return ok;
}

bool TMainForm::ReliefNotMade(const std::string& aFn, int32_t aWidth, int32_t aHeight, std::string aReason) {
  // Memory that ran out is told as such, with about how much the import takes, not blamed on the picture.
  if (aReason == ErrorReason(std::bad_alloc())) {
    aReason = NoMemoryText(TMsg::NoMemoryToMake, ReliefImportBytes(aWidth, aHeight));
    // What the import took is free again: the next frame gives it back to the system.
    FReturnFreeMemory = true;
  }
  if (aReason.empty()) aReason = Msg(TMsg::UnexpectedError);
  TaskWaitsForThePerson();
  UiServices().ShowMessageCentred(Format(Msg(TMsg::NoRelief), {aFn, aReason}));
  return false;
}

TMainForm::TMemoryRoom TMainForm::MemoryRoom() const {
  if (FMemoryRoomProbe) return FMemoryRoomProbe();
  return TMemoryRoom{AddressSpaceLeftBytes(), UsableMemoryBytes()};
}

bool TMainForm::Load_RasterFile(const std::string& aFn, T3dModels& aModels, TGLMaterials& aMaterials) {
  TLongTask task(*this);
  TaskResult(Format(Msg(TMsg::FailedRelief), {ExtractFileName(aFn)}));
  // Taken before the read: the estimate counts the picture's own pixels too.
  const TMemoryRoom room = MemoryRoom();
  std::string reason = PictureRefusal(aFn);
  auto image = std::make_unique<TBitmap>();
  if (reason.empty()) {
    TaskStage(Format(Msg(TMsg::StageReading), {ExtractFileName(aFn)}), 0, 5);
    bool loaded = false;
    try {
      loaded = RastFileManager->LoadRasterFile(aFn, image.get(), true) && !image->Empty();
      if (!loaded) reason = ReaderReason(RastFileManager->LastError());
    } catch (const std::exception& e) {
      reason = FileFailureReason(FileFailureOf(e));
      if (reason.empty()) reason = ReaderReason(ErrorReason(e));
    }
  }
  if (!reason.empty()) {
    TaskWaitsForThePerson();
    UiServices().ShowMessageCentred(NotOpenedText(aFn, reason));
    return false;
  }
  // A relief the memory cannot hold is refused now, before the person answers anything for it.
  if (!ReliefImportFits(image->Width(), image->Height(), room.AddressSpace, room.Memory))
    return ReliefNotMade(aFn, image->Width(), image->Height(), ErrorReason(std::bad_alloc()));
  // The question comes now, as the person expects; the release waits until a relief has been built, so
  // that a stopped or failed import never leaves an emptied scene.
  const bool release = !aModels.empty() &&
                       UiServices().AskYesNo(Msg(TMsg::Confirm),
                                             Format(Msg(TMsg::ReleaseModels), {static_cast<int64_t>(aModels.size())}));

  // Cancel keeps the import going with the crop and the frame, unprocessed, and the whole picture as
  // the texture. The dialog works on copies of the picture, which the memory may not hold.
  TReliefImportSettings settings;
  try {
    settings = ReliefImportDefaults(image.get());
    ProcessImageDialog(*image, settings);
  } catch (const std::exception& e) {
    return ReliefNotMade(aFn, image->Width(), image->Height(), ErrorReason(e));
  }

  float widthCm = 0, heightCm = 0, baseCm = 0;
  int32_t smoothness = 0;
  if (!AskSize(TMsg::WidthTitle, TMsg::WidthPrompt, 10, widthCm)) return false;
  if (!AskSize(TMsg::HeightTitle, TMsg::HeightPrompt, 1.35, heightCm)) return false;
  if (!AskSize(TMsg::BaseTitle, TMsg::BasePrompt, 0.2, baseCm)) return false;
  if (!AskSmoothness(smoothness)) return false;
  settings.Face = UiServices().AskYesNo(Msg(TMsg::Confirm), Msg(TMsg::IsThisAFace));
  settings.WidthMm = widthCm * 10;
  settings.HeightMm = heightCm * 10;
  settings.BaseMm = baseCm * 10;
  settings.Smoothness = smoothness;
  PaintBeforeLongWork();

  const auto stage = [this](const char* aStage) {
    for (const TImportStage& s : kImportStages)
      if (std::strcmp(s.Name, aStage) == 0) TaskStage(Msg(s.Text), s.From, s.To);
  };
  T3dModels relief;
  TGLMaterials reliefMaterials;
  std::string why;
  // The picture's size, for the message: the import uses the picture up.
  const int32_t width = image->Width(), height = image->Height();
  if (!PictureToRelief(*image, settings, relief, reliefMaterials, stage, &why))
    return ReliefNotMade(aFn, width, height, ReliefReason(LastReliefRefusal(), why));
  if (release) TaskStage(Format(Msg(TMsg::StageReleasing), {static_cast<int64_t>(aModels.size())}), 70, 75);
  if (release) {
    ForgetCursorPoint();
    OpglModelManager->ReleaseModels(aModels);
    OpglMaterialManager->ReleaseMaterials(aMaterials, true);
    FReturnFreeMemory = true;
  }
  try {
    OpglModelManager->AppendModels(aModels, aMaterials, relief, reliefMaterials);
  } catch (const std::exception& e) {
    // The scene is as it was; the relief goes, textures and all.
    OpglModelManager->ReleaseModels(relief);
    OpglMaterialManager->ReleaseMaterials(reliefMaterials, true);
    return ReliefNotMade(aFn, width, height, ErrorReason(e));
  }
  TaskResult(Format(Msg(TMsg::DoneRelief), {ExtractFileName(aFn)}));
  TaskShowsInView();
  return true;
}
