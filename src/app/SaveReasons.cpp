// Tests: tests/app/MainFormLanguageTest.cpp tests/app/MainFormFileRulesTest.cpp
#include "app/SaveReasons.h"

#include "app/MainFormMessages.h"
#include "platform/Format.h"

std::string ModelSaveReason(const TModelSaveFailure& aFailure) {
  if (aFailure.Fault == TModelSaveFault::Failed) {
    const std::string file = FileFailureReason(aFailure.File);
    return file.empty() ? aFailure.Text : file;
  }
  static constexpr TMsg kWords[] = {
#define RV_MODEL_SAVE_WORD_MSG(aKey, aEnglish) TMsg::aKey,
      RV_MODEL_SAVE_WORDS(RV_MODEL_SAVE_WORD_MSG)
#undef RV_MODEL_SAVE_WORD_MSG
  };
  return ModelSaveFailureText(aFailure, [](TModelSaveWord aWord) { return Msg(kWords[static_cast<size_t>(aWord)]); });
}

std::string PictureSaveReason(const TPictureSaveFailure& aFailure) {
  switch (aFailure.Fault) {
    case TPictureSaveFault::None: return {};
    case TPictureSaveFault::NoPicture: return Msg(TMsg::PictureNone);
    case TPictureSaveFault::NoExtension: return Msg(TMsg::PictureNoExtension);
    case TPictureSaveFault::NoFormat: return Format(Msg(TMsg::PictureNoFormat), {aFailure.Extension});
    case TPictureSaveFault::NoWriter: return Format(Msg(TMsg::PictureNoWriter), {aFailure.Extension});
    case TPictureSaveFault::File: return FileFailureReason(aFailure.File);
    case TPictureSaveFault::TooLarge:
      return Format(Msg(TMsg::PictureTooLarge), {aFailure.Extension, int64_t{aFailure.MaxSide}});
    case TPictureSaveFault::NoMemory: return Msg(TMsg::PictureNoMemory);
    case TPictureSaveFault::Other: break;
  }
  return Format(Msg(TMsg::PictureWriterFailed), {aFailure.Extension});
}
