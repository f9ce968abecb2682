// Tests: tests/app/MainFormLanguageTest.cpp tests/app/MainFormFileRulesTest.cpp
#include "app/SaveReasons.h"

#include <utility>

#include "app/MainFormMessages.h"
#include "platform/Format.h"

// For Failed, the wording from aFailure.File comes first; aFailure.Text stands in when
// FileFailureReason has nothing to say. Other faults are put together from translated words below.
std::string ModelSaveReason(const TModelSaveFailure& aFailure) {
  if (aFailure.Fault == TModelSaveFault::Failed) {
    const std::string file = FileFailureReason(aFailure.File);
    return file.empty() ? aFailure.Text : file;
  }
  // Indexed by the numeric value of TModelSaveWord, so RV_MODEL_SAVE_WORDS has to keep that enum's
  // order, starting at 0; an entry out of place would pick another word's message.
  static constexpr TMsg kWords[] = {
#define RV_MODEL_SAVE_WORD_MSG(aKey, aEnglish) TMsg::aKey,
      RV_MODEL_SAVE_WORDS(RV_MODEL_SAVE_WORD_MSG)
#undef RV_MODEL_SAVE_WORD_MSG
  };
  return ModelSaveFailureText(aFailure, [](TModelSaveWord aWord) { return Msg(kWords[static_cast<size_t>(aWord)]); });
}

std::string ModelOpenReason(const TModelReadFailure& aFailure, const std::string& aEnglish) {
  // These starting values are the Damaged case, which breaks without changing them. Where format
  // stays true the message takes the format's name as its argument; the cases that clear it use
  // their message as it stands.
  TMsg clause = TMsg::NotInFormat;
  bool format = true;
  switch (aFailure.Fault) {
    case TModelReadFault::None: return aEnglish;
    case TModelReadFault::Missing: clause = TMsg::DoesNotExist, format = false; break;
    case TModelReadFault::NoFormat: clause = TMsg::OpenNoReader, format = false; break;
    case TModelReadFault::NotRegular: clause = TMsg::OpenNotRegular, format = false; break;
    case TModelReadFault::Empty: clause = TMsg::IsEmpty, format = false; break;
    case TModelReadFault::Picture: clause = TMsg::OpenPicture; break;
    case TModelReadFault::Archive: clause = TMsg::OpenArchive; break;
    case TModelReadFault::Document: clause = TMsg::OpenDocument; break;
    case TModelReadFault::NoFaces: clause = TMsg::OpenNoFaces, format = false; break;
    case TModelReadFault::Damaged: break;
  }
  // The English says more (the line, the count); a translation says what kind of fault it is.
  if (!Translated(clause)) return aEnglish;
  return format ? Format(Msg(clause), {aFailure.Format}) : Msg(clause);
}

// Each case fills just the arguments its message has; None gives an empty reason.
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
  // Reached by Other, and by a value outside the listed cases.
  return Format(Msg(TMsg::PictureWriterFailed), {aFailure.Extension});
}

// The reason loses its own stop first, because the surrounding sentence brings one.
std::string FolderTakesNoFileSentence(const std::string& aFolder, const std::string& aReason) {
  return Format(Msg(TMsg::FolderTakesNoFile), {aFolder, WithoutStop(aReason)});
}
