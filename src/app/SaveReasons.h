#pragma once
// A failed save's reason in the window's language, from what failed and the system's error code, never
// from the libraries' English texts: those stay for the libraries' own callers and logs.
#include <string>

#include "platform/Errors.h"
#include "rasterio/RastFileManage.h"

// "the file could not be created: there is no such folder or file"; empty for a failure that carries
// neither an operation nor a code.
std::string FileFailureReason(const TFileFailure& aFailure);
// The reason for one errno ("the disk is full"); codes the window has no words for say their number.
std::string ErrorCodeReason(int aCode);
// Why a picture was not written, in words that follow "File [name] was not saved: ".
std::string PictureSaveReason(const TPictureSaveFailure& aFailure);
