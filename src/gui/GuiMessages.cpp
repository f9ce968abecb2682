// Tests: tests/app/MainFormLanguageTest.cpp tests/gui/MaterialSetDlgTest.cpp
#include "gui/GuiMessages.h"

#include <cerrno>
#include <utility>

#include "platform/Format.h"

// Turns message ids and file failures into text in the language switched to. One macro list yields
// both the enum and this table, built on first use, so an id's value is the index of its row.
// GuiMsg looks the row up by that index and asks the translator, when there is one, for the text
// of its key. FileFailureReason sets the words of ErrorCodeReason into a clause about the failed
// operation, and NotSavedSentence sets a reason into the whole sentence.
const std::vector<TMessageText>& GuiMessages() {
  static const std::vector<TMessageText> messages = {
#define RV_GUI_MESSAGE_ROW(aKey, aEnglish) {#aKey, aEnglish},
      RV_GUI_MESSAGES(RV_GUI_MESSAGE_ROW)
#undef RV_GUI_MESSAGE_ROW
  };
  return messages;
}

std::string GuiMsg(TGuiMsg aId) {
  const TMessageText& m = GuiMessages().at(static_cast<size_t>(aId));
  return MscLanguageTranslater != nullptr ? MscLanguageTranslater->MessageText(m.Key, m.English) : m.English;
}

std::string WithoutStop(std::string aReason) {
  // Cuts by the stop's length in bytes, as the ideographic one takes more than one; each stop is
  // tried once, so "done.." keeps one dot.
  for (const std::string stop : {".", "\u3002"})
    if (aReason.ends_with(stop)) aReason.resize(aReason.size() - stop.size());
  return aReason;
}

std::string NotSavedSentence(const std::string& aFileName, std::string aReason) {
  if (aReason.empty()) return Format(GuiMsg(TGuiMsg::NotSaved), {aFileName});
  return Format(GuiMsg(TGuiMsg::NotSavedWhy), {aFileName, WithoutStop(std::move(aReason))});
}

std::string ErrorCodeReason(int aCode) {
  switch (aCode) {
    case ENOENT: return GuiMsg(TGuiMsg::ErrNoEntry);
    case EACCES: return GuiMsg(TGuiMsg::ErrAccess);
    case EPERM: return GuiMsg(TGuiMsg::ErrNotPermitted);
    case EROFS: return GuiMsg(TGuiMsg::ErrReadOnlyDisk);
    case ENOSPC: return GuiMsg(TGuiMsg::ErrDiskFull);
    case EDQUOT: return GuiMsg(TGuiMsg::ErrQuota);
    case EISDIR: return GuiMsg(TGuiMsg::ErrIsFolder);
    case ENOTDIR: return GuiMsg(TGuiMsg::ErrNotFolder);
    case ENAMETOOLONG: return GuiMsg(TGuiMsg::ErrNameTooLong);
    case EEXIST: return GuiMsg(TGuiMsg::ErrExists);
    case EIO: return GuiMsg(TGuiMsg::ErrInOut);
    case EFBIG: return GuiMsg(TGuiMsg::ErrFileTooLarge);
    default: return Format(GuiMsg(TGuiMsg::ErrOther), {int64_t{aCode}});
  }
}

std::string FileFailureReason(const TFileFailure& aFailure) {
  TGuiMsg clause = TGuiMsg::FileFailed;
  switch (aFailure.Op) {
    case TFileOp::None:
      // With no operation, a code other than 0 still gets the general FileFailed clause.
      if (aFailure.Code == 0) return {};
      break;
    case TFileOp::Create: clause = TGuiMsg::FileNotCreated; break;
    case TFileOp::Open: clause = TGuiMsg::FileNotOpened; break;
    case TFileOp::Read: clause = TGuiMsg::FileNotRead; break;
    case TFileOp::Write: clause = TGuiMsg::FileNotWritten; break;
    case TFileOp::Rename: clause = TGuiMsg::FileNotRenamed; break;
  }
  return Format(GuiMsg(clause), {ErrorCodeReason(aFailure.Code)});
}
