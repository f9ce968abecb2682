/*
 * Supplies ticks, the current time and sleeping through a replaceable clock, and converts between
 * calendar dates, Unix seconds and TDateTime day numbers. The free functions look up the installed
 * clock on each call and fall back to the system one, so a clock set with SetClock also drives the
 * person-wait accounting. BeginPersonWait and EndPersonWait must be paired; they share one static
 * record, which WorkTickCount subtracts from the ticks. Date conversions pass through whole days
 * counted from 1970-01-01, then shift to the TDateTime origin.
 */
#include "platform/Clock.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/Errors.h"

namespace {

constexpr double kMsPerDay = 86400000.0;
// 1970-01-01 as a TDateTime.
constexpr double kUnixDateDelta = 25569.0;

TClock*& InstalledClock() {
  static TClock* installed = nullptr;
  return installed;
}

struct TPersonWaits {
  uint32_t Waited = 0;  // wraps like the tick count
  int32_t Depth = 0;
  uint32_t Since = 0;  // when the outermost wait under way began
};

TPersonWaits& PersonWaits() {
  static TPersonWaits waits;
  return waits;
}

TSystemClock& SystemClock() {
  static TSystemClock clock;
  return clock;
}

// Days from 1970-01-01 to a civil date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the end of the year before, which puts the leap day last in the
  // year.
  y -= m <= 2;
  // An era is 400 years or 146097 days. Subtracting 399 first makes the division round down for
  // negative years: -1 gives era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of a year that starts on 1 March; 1 April gives (153 * 1 + 2) / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int32_t& aYear, int32_t& aMonth, int32_t& aDay) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing, so the last day of an era, 146096, gives 145999 / 365
  // = 399 and not year 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  aYear = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
  aMonth = static_cast<int32_t>(m);
  aDay = static_cast<int32_t>(d);
}

bool IsLeapYear(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

TClock& Clock() {
  TClock* installed = InstalledClock();
  return installed ? *installed : SystemClock();
}

// Only the pointer is kept, so the clock must outlive its installation. A null result means the
// system clock was in use, and passing it back restores that.
TClock* SetClock(TClock* aClock) {
  TClock* previous = InstalledClock();
  InstalledClock() = aClock;
  return previous;
}

uint32_t GetTickCount() { return Clock().GetTickCount(); }
TDateTime Now() { return Clock().Now(); }
void Sleep(uint32_t aMilliseconds) { Clock().Sleep(aMilliseconds); }

// Stands still during a wait: with Waited 300 and a wait begun at 1000, a tick of 1500 gives 1500
// - 300 - 500 = 700, the same as at 1000.
uint32_t WorkTickCount() {
  const TPersonWaits& w = PersonWaits();
  const uint32_t now = GetTickCount();
  // Unsigned differences: the tick count may wrap during the work or a wait.
  return now - w.Waited - (w.Depth > 0 ? now - w.Since : 0);
}

void BeginPersonWait() {
  TPersonWaits& w = PersonWaits();
  // Only the outermost wait sets the start, so nested waits are not counted twice.
  if (w.Depth++ == 0) w.Since = GetTickCount();
}

void EndPersonWait() {
  TPersonWaits& w = PersonWaits();
  // An end without a begin is ignored, which keeps Depth from going negative.
  if (w.Depth == 0) return;
  if (--w.Depth == 0) w.Waited += GetTickCount() - w.Since;
}

// The steady clock does not jump when the wall time is changed. Keeping the low 32 bits makes the
// count wrap after about 49.7 days.
uint32_t TSystemClock::GetTickCount() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<uint32_t>(static_cast<uint64_t>(ms.count()));
}

TDateTime TSystemClock::Now() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const time_t seconds = static_cast<time_t>(ms / 1000);
  struct tm local;
  localtime_r(&seconds, &local);
  // Adds the UTC offset in force at that moment, so the result is local time, unlike
  // UnixToDateTime, which applies no offset.
  const double localMs = static_cast<double>(ms) + static_cast<double>(local.tm_gmtoff) * 1000.0;
  return kUnixDateDelta + localMs / kMsPerDay;
}

void TSystemClock::Sleep(uint32_t aMilliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(aMilliseconds));
}

void TFakeClock::Advance(uint32_t aMilliseconds) {
  FTicks += aMilliseconds;  // wraps like the real tick count
  FNow += aMilliseconds / kMsPerDay;
  FSlept += aMilliseconds;
}

TDateTime EncodeDate(int32_t aYear, int32_t aMonth, int32_t aDay) {
  static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays. 29 February passes for 2000 but not for 1900.
  if (aYear < 1 || aYear > 9999 || aMonth < 1 || aMonth > 12 || aDay < 1 ||
      aDay > kDays[aMonth - 1] + (aMonth == 2 && IsLeapYear(aYear) ? 1 : 0))
    throw EConvertError("Invalid argument to date encode");
  return kUnixDateDelta + static_cast<double>(DaysFromCivil(aYear, aMonth, aDay));
}

TDateTime EncodeTime(int32_t aHour, int32_t aMin, int32_t aSec, int32_t aMSec) {
  if (aHour < 0 || aHour > 23 || aMin < 0 || aMin > 59 || aSec < 0 || aSec > 59 || aMSec < 0 || aMSec > 999)
    throw EConvertError("Invalid argument to time encode");
  return ((aHour * 3600.0 + aMin * 60.0 + aSec) * 1000.0 + aMSec) / kMsPerDay;
}

TDateTime EncodeDateTime(int32_t aYear, int32_t aMonth, int32_t aDay, int32_t aHour, int32_t aMin, int32_t aSec,
                         int32_t aMSec) {
  // One day before the origin at 06:00 becomes -1 - 0.25 = -1.25.
  const TDateTime date = EncodeDate(aYear, aMonth, aDay);
  const TDateTime time = EncodeTime(aHour, aMin, aSec, aMSec);
  // Before 1899-12-30 the day counts down but the time of day still counts up.
  return date >= 0 ? date + time : date - time;
}

// Milliseconds are cut off, not rounded: 12:00:59.999 prints as 12:00:59.
std::string DateTimeText(TDateTime aValue) {
  int32_t y, mo, d, h, mi, s, ms;
  DecodeDateTime(aValue, y, mo, d, h, mi, s, ms);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return text;
}

void DecodeDateTime(TDateTime aValue, int32_t& aYear, int32_t& aMonth, int32_t& aDay, int32_t& aHour, int32_t& aMin,
                    int32_t& aSec, int32_t& aMSec) {
  // Rejects NaN and infinities, and keeps the integer casts below in range.
  if (!std::isfinite(aValue) || std::fabs(aValue) > 3.0e6) throw EConvertError("Invalid date and time");
  // Truncating toward zero undoes the encoding on both sides of the origin: -1.25 splits into day
  // -1 and 0.25, which is 06:00.
  double days = std::trunc(aValue);
  double fraction = std::fabs(aValue - days);
  int64_t ms = std::llround(fraction * kMsPerDay);
  if (ms >= 86400000) {  // rounding reached midnight
    ms -= 86400000;
    days += aValue >= 0 ? 1 : -1;
  }
  CivilFromDays(static_cast<int64_t>(days - kUnixDateDelta), aYear, aMonth, aDay);
  aHour = static_cast<int32_t>(ms / 3600000);
  aMin = static_cast<int32_t>(ms / 60000 % 60);
  aSec = static_cast<int32_t>(ms / 1000 % 60);
  aMSec = static_cast<int32_t>(ms % 1000);
}

TDateTime UnixToDateTime(int64_t aUnixSeconds) { return kUnixDateDelta + static_cast<double>(aUnixSeconds) / 86400.0; }

// Rounds because most seconds are not exact binary fractions of a day; truncating could land one
// second short.
int64_t DateTimeToUnix(TDateTime aValue) { return std::llround((aValue - kUnixDateDelta) * 86400.0); }
