#pragma once
// Progress of one long operation of the model service (a relief, the normals of a large model),
// reported through the service's FOnProgress at most once per whole percent and through its
// FOnProgressEnd once at the end, in the shape the model loader uses, with the busy cursor shown
// meanwhile. Callers report every few rows or every chunk of faces, never per element: the handler
// may repaint the window.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "math2d/M2dTypeDefine.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"

class TModelProgress {
 public:
  // Small work (aLarge false: a primitive's normals) shows no cursor and reports nothing, so a
  // handler that pumps window events never runs in the middle of a paint.
  TModelProgress(const TProgressEvent& aEvent, const TProgressEndEvent& aEnd, void* aSender, std::string aTask,
                 std::string aCaption, bool aLarge)
      : FEvent(aEvent),
        FEnd(aEnd),
        FSender(aSender),
        FTask(std::move(aTask)),
        FCaption(std::move(aCaption)),
        FActive(aLarge && static_cast<bool>(aEvent)),
        FStart(WorkTickCount()) {
    if (aLarge) FBusy.emplace();
    if (FActive) FEvent(FSender, FTask, FCaption, FCaption, 0, 0);
  }
  // Left without Finish (an exception passed): the end is reported as failed.
  ~TModelProgress() {
    try {
      Finish(false);
    } catch (...) {
    }
  }
  TModelProgress(const TModelProgress&) = delete;
  TModelProgress& operator=(const TModelProgress&) = delete;

  // The next stage runs from where the last one ended up to aEndPercent of the whole. Without
  // stages, Report covers the whole.
  void Stage(uint8_t aEndPercent) {
    FFrom = FStageEnd;
    FTo = aEndPercent > 100 ? 100 : aEndPercent;
    if (FTo < FFrom) FTo = FFrom;
    FStageEnd = FTo;
    Report(0, 1);
  }
  // aDone of aTotal units of the current stage are finished. Percents never go back.
  void Report(std::size_t aDone, std::size_t aTotal) {
    if (!FActive || aTotal == 0) return;
    const std::size_t done = aDone < aTotal ? aDone : aTotal;
    // Sizes here stay far below 2^56, so the product cannot overflow.
    const auto percent = static_cast<uint8_t>(FFrom + (FTo - FFrom) * done / aTotal);
    if (percent <= FLast) return;
    FLast = percent;
    FEvent(FSender, FTask, FCaption, FCaption, percent, percent);
  }
  // 100 percent when aOk, the cursor as it was, then the end with the time taken; " failed" is
  // added to the caption when not. Only the first call reports.
  void Finish(bool aOk) {
    if (!FActive) {
      FBusy.reset();
      return;
    }
    FActive = false;
    if (aOk && FLast < 100) FEvent(FSender, FTask, FCaption, FCaption, 100, 100);
    FBusy.reset();
    // On the work clock: a box shown meanwhile does not count while it waits for the person.
    const uint32_t ms = WorkTickCount() - FStart;  // wraps like the tick count
    if (FEnd) FEnd(FSender, FCaption + (aOk ? "" : " failed"), static_cast<int32_t>(ms > INT32_MAX ? INT32_MAX : ms));
  }

 private:
  const TProgressEvent& FEvent;
  const TProgressEndEvent& FEnd;
  void* FSender;
  std::string FTask, FCaption;
  bool FActive;
  uint32_t FStart;
  std::size_t FFrom = 0, FTo = 100, FStageEnd = 0;
  uint8_t FLast = 0;
  std::optional<TBusyCursor> FBusy;
};
