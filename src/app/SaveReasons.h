#pragma once
// A failed save's or open's reason in the window's language, from what failed and the system's error code, never
// from the libraries' English texts: those stay for the libraries' own callers and logs. A file the
// system refused is worded by the gui's FileFailureReason, which the material dialog shares.
#include <string>

#include "gui/GuiMessages.h"
#include "modelio/ModelSaveFailure.h"
#include "platform/Errors.h"
#include "rasterio/RastFileManage.h"

// Why a model was not written, in words that follow "File [name] not Saved: ": the writer's refusal
// worded from its code, a file the system refused from what failed and the errno.
std::string ModelSaveReason(const TModelSaveFailure& aFailure);
// Why a model file did not open, in words that follow "File [name] not Opened: ": aEnglish, the
// loader's words with the reader's detail, where the window's language has no words of its own for
// the fault, else its words for the fault.
std::string ModelOpenReason(const TModelReadFailure& aFailure, const std::string& aEnglish);
// Why a picture was not written, in words that follow "File [name] not Saved: ".
std::string PictureSaveReason(const TPictureSaveFailure& aFailure);
// The one sentence of a failed save is the gui's NotSavedSentence (gui/GuiMessages.h).
// A folder that takes no file, said before a command asks anything about what it would write there:
// "Nothing can be saved in [folder]: reason." with the language's own stop.
std::string FolderTakesNoFileSentence(const std::string& aFolder, const std::string& aReason);
