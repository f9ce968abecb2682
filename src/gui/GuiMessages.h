#pragma once
// The texts the gui's own boxes show a person, each with its key in the language files' "Messages"
// section and its English text, as the window's commands keep theirs (app/MainFormMessages.h): the
// translator's generator writes both lists into English.Default, so the keys of the two never meet.
// GuiMsg gives a text in the language switched to, the English where the language has none.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/MscLanguageTranslate.h"
#include "platform/Errors.h"

// X(key, English text)
#define RV_GUI_MESSAGES(X)                                                                 \
  X(MaterialLibNotOpened, "[ %s ] Open Failed")                                            \
  X(MaterialLibSaved, "[ %s ] saved successfully.")                                        \
  X(NotSaved, "File [%s] not Saved.")                                                      \
  X(NotSavedWhy, "File [%s] not Saved: %s.")                                               \
  X(GuiConfirm, "Confirm")                                                                 \
  X(MaterialLibReleaseAll, "Are you sure you want to release all [ %d ] material(s)?")     \
  X(MaterialLibLoadDefault, "Are you sure you want to load the default material library?") \
  X(MaterialLibAppend, "Append to the current material library?")                          \
  X(MaterialLibOpenTitle, "Open Material Library File")                                    \
  X(MaterialLibSaveTitle, "Save Material Library File")                                    \
  X(MaterialLibFileType, "Material Library File (*.MatLib)")                               \
  X(NotAWholeNumber, "[%s] is not a whole number: please type one from 0 to 255.")         \
  X(FileNotCreated, "the file could not be created: %s")                                   \
  X(FileNotOpened, "the file could not be opened: %s")                                     \
  X(FileNotRead, "the file could not be read: %s")                                         \
  X(FileNotWritten, "the file could not be written: %s")                                   \
  X(FileNotRenamed, "the written file could not be given its name: %s")                    \
  X(FileFailed, "the file could not be saved: %s")                                         \
  X(ErrNoEntry, "there is no such folder or file")                                         \
  X(ErrAccess, "permission is denied")                                                     \
  X(ErrNotPermitted, "the operation is not permitted")                                     \
  X(ErrReadOnlyDisk, "the disk is read-only")                                              \
  X(ErrDiskFull, "there is no space left on the disk")                                     \
  X(ErrQuota, "the disk quota is used up")                                                 \
  X(ErrIsFolder, "the name is a folder")                                                   \
  X(ErrNotFolder, "a part of the path is not a folder")                                    \
  X(ErrNameTooLong, "the name is too long")                                                \
  X(ErrExists, "a file of that name already exists")                                       \
  X(ErrInOut, "the disk reported an input/output error")                                   \
  X(ErrFileTooLarge, "the file would be larger than the system allows")                    \
  X(ErrOther, "the system refused it (error %d)")

enum class TGuiMsg : uint16_t {
#define RV_GUI_MESSAGE_ID(aKey, aEnglish) aKey,
  RV_GUI_MESSAGES(RV_GUI_MESSAGE_ID)
#undef RV_GUI_MESSAGE_ID
};

// Every message in TGuiMsg's order.
const std::vector<TMessageText>& GuiMessages();
// The message in the language switched to.
std::string GuiMsg(TGuiMsg aId);

// A file the system refused, worded from what failed and the system's error code, never from the
// libraries' English texts: "the file could not be created: there is no such folder or file"; empty
// for a failure that carries neither an operation nor a code.
std::string FileFailureReason(const TFileFailure& aFailure);
// The one sentence of a failed save, the window's (model or picture) and the material library's:
// "File [name] not Saved." or, with a reason, "File [name] not Saved: reason." with one full stop, the
// language's own.
std::string NotSavedSentence(const std::string& aFileName, std::string aReason);
// aReason without its full stop ("." or the ideographic one), for a sentence that ends with its own.
std::string WithoutStop(std::string aReason);
// The reason for one errno ("the disk is full"); codes without words of their own say their number.
std::string ErrorCodeReason(int aCode);
