#pragma once
// Time as library code sees it: a millisecond tick count, the local date and time as a TDateTime,
// and Sleep. All three go through an injectable clock, so tests set the time and never sleep.
#include <cstdint>
#include <string>

// Days since 1899-12-30 00:00; the fraction is the time of day.
using TDateTime = double;

class TClock {
 public:
  virtual ~TClock() = default;
  // Milliseconds of a steady clock, wrapping at 32 bits (about 49.7 days).
  virtual uint32_t GetTickCount() = 0;
  // The local date and time.
  virtual TDateTime Now() = 0;
  virtual void Sleep(uint32_t aMilliseconds) = 0;
};

// The installed clock; the system clock when none is installed.
TClock& Clock();
// Installs aClock (not owned; nullptr restores the system clock) and returns the one installed before.
TClock* SetClock(TClock* aClock);

uint32_t GetTickCount();
TDateTime Now();
void Sleep(uint32_t aMilliseconds);

// The work clock: the tick count less the time spent waiting for the person (a message box, a
// question, a dialog), so that long work that shows a box does not count the box's wait. Whoever
// shows a window that waits for the person marks the wait; a wait inside a wait counts once. Waits
// are marked and the work clock read on the thread that shows the windows.
uint32_t WorkTickCount();
void BeginPersonWait();
// Without a wait begun it does nothing.
void EndPersonWait();

class TPersonWait {
 public:
  TPersonWait() { BeginPersonWait(); }
  ~TPersonWait() { EndPersonWait(); }
  TPersonWait(const TPersonWait&) = delete;
  TPersonWait& operator=(const TPersonWait&) = delete;
};

class TSystemClock : public TClock {
 public:
  uint32_t GetTickCount() override;
  TDateTime Now() override;
  void Sleep(uint32_t aMilliseconds) override;
};

// A clock that stands still until told: Sleep and Advance move both the tick count and Now.
class TFakeClock : public TClock {
 public:
  uint32_t GetTickCount() override { return FTicks; }
  TDateTime Now() override { return FNow; }
  void Sleep(uint32_t aMilliseconds) override { Advance(aMilliseconds); }

  void Advance(uint32_t aMilliseconds);
  void SetTickCount(uint32_t aTicks) { FTicks = aTicks; }
  void SetNow(TDateTime aNow) { FNow = aNow; }
  // Total milliseconds slept through Sleep.
  uint64_t SleptMilliseconds() const { return FSlept; }

 private:
  uint32_t FTicks = 0;
  TDateTime FNow = 0;
  uint64_t FSlept = 0;
};

// Conversions. Dates are proleptic Gregorian; an invalid date or time raises EConvertError.
TDateTime EncodeDate(int32_t aYear, int32_t aMonth, int32_t aDay);
TDateTime EncodeTime(int32_t aHour, int32_t aMin, int32_t aSec, int32_t aMSec);
TDateTime EncodeDateTime(int32_t aYear, int32_t aMonth, int32_t aDay, int32_t aHour, int32_t aMin, int32_t aSec,
                         int32_t aMSec);
// Splits to the nearest millisecond.
void DecodeDateTime(TDateTime aValue, int32_t& aYear, int32_t& aMonth, int32_t& aDay, int32_t& aHour, int32_t& aMin,
                    int32_t& aSec, int32_t& aMSec);
// "yyyy-mm-dd hh:nn:ss" of a date-time.
std::string DateTimeText(TDateTime aValue);
// Seconds since 1970-01-01 00:00 (no time zone applied) and back.
TDateTime UnixToDateTime(int64_t aUnixSeconds);
int64_t DateTimeToUnix(TDateTime aValue);
