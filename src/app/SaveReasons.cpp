// Tests: tests/app/MainFormLanguageTest.cpp tests/app/MainFormFileRulesTest.cpp
#include "app/SaveReasons.h"

#include <cerrno>

#include "app/MainFormMessages.h"
#include "platform/Format.h"

std::string ErrorCodeReason(int aCode) {
  switch (aCode) {
    case ENOENT: return Msg(TMsg::ErrNoEntry);
    case EACCES: return Msg(TMsg::ErrAccess);
    case EPERM: return Msg(TMsg::ErrNotPermitted);
    case EROFS: return Msg(TMsg::ErrReadOnlyDisk);
    case ENOSPC: return Msg(TMsg::ErrDiskFull);
    case EDQUOT: return Msg(TMsg::ErrQuota);
    case EISDIR: return Msg(TMsg::ErrIsFolder);
    case ENOTDIR: return Msg(TMsg::ErrNotFolder);
    case ENAMETOOLONG: return Msg(TMsg::ErrNameTooLong);
    case EEXIST: return Msg(TMsg::ErrExists);
    case EIO: return Msg(TMsg::ErrInOut);
    case EFBIG: return Msg(TMsg::ErrFileTooLarge);
    default: return Format(Msg(TMsg::ErrOther), {int64_t{aCode}});
  }
}

std::string FileFailureReason(const TFileFailure& aFailure) {
  TMsg clause = TMsg::FileFailed;
  switch (aFailure.Op) {
    case TFileOp::None:
      if (aFailure.Code == 0) return {};
      break;
    case TFileOp::Create: clause = TMsg::FileNotCreated; break;
    case TFileOp::Open: clause = TMsg::FileNotOpened; break;
    case TFileOp::Read: clause = TMsg::FileNotRead; break;
    case TFileOp::Write: clause = TMsg::FileNotWritten; break;
    case TFileOp::Rename: clause = TMsg::FileNotRenamed; break;
  }
  return Format(Msg(clause), {ErrorCodeReason(aFailure.Code)});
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
