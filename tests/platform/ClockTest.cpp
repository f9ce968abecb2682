/*
 * Drives the replaceable clock behind Sleep, GetTickCount, Now and WorkTickCount, and checks how
 * calendar parts and Unix seconds map to fractional day numbers. Tests that need controlled time
 * use a fixture that installs a fake clock, so the free functions read it and no real time passes.
 * The date tests are plain arithmetic and need no fixture. The last test compares the system clock
 * with the C library's local time.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cmath>

#include "platform/Errors.h"

namespace {

class FakeClockTest : public testing::Test {
 protected:
  // SetClock hands back the clock it replaces. TearDown must put that one back, because Fake dies
  // with the fixture and later tests would otherwise reach a dangling pointer.
  void SetUp() override { FPrevious = SetClock(&Fake); }
  void TearDown() override { SetClock(FPrevious); }
  TFakeClock Fake;

 private:
  TClock* FPrevious = nullptr;
};

TEST_F(FakeClockTest, SleepAdvancesTicksAndNowWithoutWaiting) {
  // Half a second before midnight plus 1500 ms gives 00:00:01.000, on 29 February because 2024 is
  // a leap year.
  Fake.SetNow(EncodeDateTime(2024, 2, 28, 23, 59, 59, 500));
  Fake.SetTickCount(1000);
  Sleep(1500);
  EXPECT_EQ(GetTickCount(), 2500u);
  EXPECT_EQ(Fake.SleptMilliseconds(), 1500u);
  int32_t y, m, d, h, n, s, ms;
  DecodeDateTime(Now(), y, m, d, h, n, s, ms);
  EXPECT_EQ((std::vector<int32_t>{y, m, d, h, n, s, ms}), (std::vector<int32_t>{2024, 2, 29, 0, 0, 1, 0}));
}

// The work clock stands still while the person is waited for, and only then: a wait inside a wait
// counts once, a wait under way counts up to now, and the tick count may wrap during a wait.
TEST_F(FakeClockTest, WorkClockLeavesOutThePersonsWaits) {
  // The tick count wraps 501 ms from here: 100 ms pass as work, so the wrap falls inside the first
  // wait.
  Fake.SetTickCount(0xFFFFFFFFu - 500);
  const uint32_t start = WorkTickCount();
  Fake.Advance(100);
  EXPECT_EQ(WorkTickCount() - start, 100u);
  {
    TPersonWait box;
    Fake.Advance(30000);
    EXPECT_EQ(WorkTickCount() - start, 100u) << "a wait under way";
    {
      TPersonWait question;
      Fake.Advance(5000);
    }
    Fake.Advance(1000);
    EXPECT_EQ(WorkTickCount() - start, 100u) << "the inner wait ended the outer one";
  }
  Fake.Advance(250);
  EXPECT_EQ(WorkTickCount() - start, 350u);
  EndPersonWait();  // none begun: nothing changes
  Fake.Advance(50);
  EXPECT_EQ(WorkTickCount() - start, 400u);
}

TEST_F(FakeClockTest, TickCountWrapsAt32Bits) {
  Fake.SetTickCount(0xFFFFFFF0u);
  const uint32_t start = GetTickCount();
  Sleep(0x20);
  // 0xFFFFFFF0 + 0x20 exceeds 32 bits and leaves 0x10; subtracting start modulo 2^32 still yields
  // 0x20.
  EXPECT_EQ(GetTickCount(), 0x10u);
  EXPECT_EQ(GetTickCount() - start, 0x20u) << "unsigned differences survive the wrap";
}

struct DateCase {
  const char* Name;
  int32_t Year, Month, Day, Hour, Min, Sec, MSec;
  // Days since 30 December 1899, with the time of day as the fraction. Below zero the fraction
  // still counts forward from midnight: -1.25 is day -1 at 06:00.
  double Value;
};

class DateTimeTable : public testing::TestWithParam<DateCase> {};

TEST_P(DateTimeTable, EncodesAndDecodes) {
  const DateCase& c = GetParam();
  EXPECT_DOUBLE_EQ(EncodeDateTime(c.Year, c.Month, c.Day, c.Hour, c.Min, c.Sec, c.MSec), c.Value);
  int32_t y, m, d, h, n, s, ms;
  DecodeDateTime(c.Value, y, m, d, h, n, s, ms);
  EXPECT_EQ((std::vector<int32_t>{y, m, d, h, n, s, ms}),
            (std::vector<int32_t>{c.Year, c.Month, c.Day, c.Hour, c.Min, c.Sec, c.MSec}));
}

INSTANTIATE_TEST_SUITE_P(Table, DateTimeTable,
                         testing::Values(DateCase{"DayZero", 1899, 12, 30, 0, 0, 0, 0, 0.0},
                                         DateCase{"Year1900", 1900, 1, 1, 0, 0, 0, 0, 2.0},
                                         DateCase{"UnixEpoch", 1970, 1, 1, 0, 0, 0, 0, 25569.0},
                                         DateCase{"Millennium", 2000, 1, 1, 12, 0, 0, 0, 36526.5},
                                         DateCase{"LeapDay", 2000, 2, 29, 6, 0, 0, 0, 36585.25},
                                         DateCase{"BeforeDayZero", 1899, 12, 29, 6, 0, 0, 0, -1.25},
                                         DateCase{"LastMillisecond", 2024, 12, 31, 23, 59, 59, 999,
                                                  45657.0 + 86399999.0 / 86400000.0}),
                         [](const testing::TestParamInfo<DateCase>& info) { return std::string(info.param.Name); });

TEST(DateTime, InvalidPartsRaiseConvertError) {
  EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError) << "1900 is no leap year";
  EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
  EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);
  int32_t y, m, d, h, n, s, ms;
  // Neither value maps to a calendar day, so decoding must raise instead of converting it to an
  // integer.
  EXPECT_THROW(DecodeDateTime(NAN, y, m, d, h, n, s, ms), EConvertError);
  EXPECT_THROW(DecodeDateTime(1e300, y, m, d, h, n, s, ms), EConvertError);
}

TEST(DateTime, UnixSecondsConvertBothWays) {
  EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569.0);
  EXPECT_DOUBLE_EQ(UnixToDateTime(86400 + 43200), 25570.5);
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2001, 9, 9, 1, 46, 40, 0)), 1000000000);
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(-86400)), -86400);
}

TEST(SystemClock, NowIsLocalTime) {
  TSystemClock clock;
  const time_t t = time(nullptr);
  struct tm local;
  localtime_r(&t, &local);
  // UnixToDateTime applies no time zone, so the local offset in seconds is added first.
  const double expected = UnixToDateTime(static_cast<int64_t>(t) + local.tm_gmtoff);
  EXPECT_NEAR(clock.Now(), expected, 5.0 / 86400.0);
  const uint32_t a = clock.GetTickCount();
  const uint32_t b = clock.GetTickCount();
  // A tick count that stepped back would make the unsigned difference huge and fail here.
  EXPECT_LT(b - a, 60000u) << "steady and in milliseconds";
}

}  // namespace
