#pragma once
// Progress of one model read or write, reported through a format service's FOnProgress: at most once
// per whole percent, so that a large file costs a hundred calls, not one per record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "math2d/M2dTypeDefine.h"

class TModelLoadProgress {
 public:
  // aTask: "Load" or "Save", as the front door names the work.
  TModelLoadProgress(const TProgressEvent& aEvent, void* aSender, std::string aCaption, std::string aTask = "Load")
      : FEvent(aEvent), FSender(aSender), FCaption(std::move(aCaption)), FTask(std::move(aTask)) {}
  // aDone of aTotal units (bytes, records, lines) are finished.
  void Report(std::size_t aDone, std::size_t aTotal) {
    if (!FEvent || aTotal == 0) return;
    const auto percent = static_cast<uint8_t>(aDone >= aTotal ? 100 : aDone * 100 / aTotal);
    if (percent == FLast) return;
    FLast = percent;
    FEvent(FSender, FTask, FCaption, FCaption, percent, percent);
  }

 private:
  const TProgressEvent& FEvent;
  void* FSender;
  std::string FCaption, FTask;
  uint8_t FLast = 255;
};
