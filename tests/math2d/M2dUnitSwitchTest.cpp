/*
 * Checks the unit conversions against references computed in long double. Single conversions run
 * from a table of member function pointers, and the general conversion runs over each pair of five
 * units, with micrometres as the common step in the reference. Further tests fix rounding and
 * range errors of the resolution functions and the special treatment of nanometres.
 */
#include "math2d/M2dUnitSwitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "platform/Errors.h"

namespace {

// Micrometres per unit, exact in long double except 25.4 itself.
long double UmPer(TValueUnit aUnit) {
  // Micrometres fall into the default branch with factor 1. Nanometres would land there too, so
  // this must not be used as a reference for them.
  switch (aUnit) {
    case uInch: return 25400.0L;
    case uMil: return 25.4L;
    case uCM: return 10000.0L;
    case uMM: return 1000.0L;
    default: return 1.0L;
  }
}

// Within a few units in the last place of the reference.
void ExpectCloseTo(double aActual, long double aReference) {
  // The tolerance is relative, about 4.5 times the double epsilon, so it scales from mils to
  // inches. A reference of 0 would demand an exact match.
  const long double tol = std::fabs(aReference) * 1e-15L;
  EXPECT_LE(std::fabs(aActual - aReference), tol) << aActual << " vs " << static_cast<double>(aReference);
}

struct TSingleCase {
  const char* Name;
  double (TM2dUnitSwitcher::*Convert)(double);
  double Value;
  long double Reference;
};
void PrintTo(const TSingleCase& c, std::ostream* os) { *os << c.Name; }

class SingleConversionTable : public testing::TestWithParam<TSingleCase> {};

TEST_P(SingleConversionTable, MatchesExtendedReference) {
  const TSingleCase& c = GetParam();
  // The parentheses are required, because a call binds more tightly than the ->* operator.
  ExpectCloseTo((M2dUnitSwitcher->*c.Convert)(c.Value), c.Reference);
}

using S = TM2dUnitSwitcher;
// The references are written with L suffixes, so they are not first rounded to double and stay
// more exact than the results where long double is wider.
INSTANTIATE_TEST_SUITE_P(M2dUnitSwitch, SingleConversionTable,
                         testing::Values(TSingleCase{"MilToUM", &S::MilToUM, 3, 3 * 25.4L},
                                         TSingleCase{"UmToMil", &S::UmToMil, 100, 100 / 25.4L},
                                         TSingleCase{"MilToMM", &S::MilToMM, 7, 7 * 25.4L / 1000},
                                         TSingleCase{"UmToInch", &S::UmToInch, 1234, 1234 / 25.4L / 1000},
                                         TSingleCase{"InchToUM", &S::InchToUM, 2.5, 2.5L * 25400},
                                         TSingleCase{"InchToMM", &S::InchToMM, 0.1, 0.1L * 25.4L},
                                         TSingleCase{"InchToCM", &S::InchToCM, 3, 3 * 2.54L},
                                         TSingleCase{"MMToMil", &S::MMToMil, 1, 1000 / 25.4L},
                                         TSingleCase{"MMtoInch", &S::MMtoInch, 50.8, 2.0L},
                                         TSingleCase{"CMToMil", &S::CMToMil, 2.54, 1000.0L},
                                         TSingleCase{"CMToInch", &S::CMToInch, 2.54, 1.0L},
                                         TSingleCase{"UmPerPxlToMilPerPxl", &S::UmPerPxlToMilPerPxl, 50.8, 2.0L},
                                         TSingleCase{"MilPerPxlToUmPerPxl", &S::MilPerPxlToUmPerPxl, 0.5, 12.7L}),
                         [](const testing::TestParamInfo<TSingleCase>& info) { return std::string(info.param.Name); });

TEST(M2dUnitSwitch, KnownValues) {
  EXPECT_EQ(M2dUnitSwitcher->InchToUM(1), 25400.0);
  EXPECT_EQ(M2dUnitSwitcher->MilToUM(1), static_cast<double>(25.4L)) << "the factor is applied in extended precision";
  EXPECT_DOUBLE_EQ(M2dUnitSwitcher->MMToMil(1), 39.37007874015748);
  EXPECT_DOUBLE_EQ(M2dUnitSwitcher->CMToInch(2.54), 1.0);
  EXPECT_EQ(M2dUnitSwitcher->DPIToMilPerPxl(1000), 1.0);
  EXPECT_EQ(M2dUnitSwitcher->DPIToUMPerPxl(1000), static_cast<double>(25.4L));
  // 1000 / 3 is 333.33, and the result is a whole number of dots, so 333 is returned.
  EXPECT_EQ(M2dUnitSwitcher->MilPerPxlToDPI(3), 333);
  EXPECT_EQ(M2dUnitSwitcher->MilPerPxlToDPI(0.8), 1250);
  EXPECT_EQ(M2dUnitSwitcher->UMPerPxlToDPI(25.4), 1000);
}

TEST(M2dUnitSwitch, ResolutionEdges) {
  // Zero resolution gives an infinite pixel size, as floating point can hold it. The opposite
  // direction returns an integer, which cannot, so zero size raises a range error.
  EXPECT_EQ(M2dUnitSwitcher->DPIToMilPerPxl(0), std::numeric_limits<double>::infinity());
  EXPECT_EQ(M2dUnitSwitcher->DPIToUMPerPxl(0), std::numeric_limits<double>::infinity());
  EXPECT_THROW(M2dUnitSwitcher->MilPerPxlToDPI(0), ERangeError);
  EXPECT_THROW(M2dUnitSwitcher->UMPerPxlToDPI(0), ERangeError);
  EXPECT_THROW(M2dUnitSwitcher->MilPerPxlToDPI(1e-7), ERangeError) << "10^10 dpi leaves int32";
  EXPECT_THROW(M2dUnitSwitcher->MilPerPxlToDPI(std::numeric_limits<double>::quiet_NaN()), ERangeError);
  // 1000 / 2.5 is 400 mil per pixel, and 1000 / 400 is exactly 2.5, which rounds to 2; rounding
  // halves up would give 3.
  EXPECT_EQ(M2dUnitSwitcher->MilPerPxlToDPI(1000.0 / 2.5), 2) << "ties go to even";
}

TEST(M2dUnitSwitch, EveryUnitPairMatchesReference) {
  const TValueUnit units[] = {uInch, uMil, uCM, uMM, uUM};
  for (double v : {1.0, -3.75, 123456.789}) {
    for (TValueUnit from : units) {
      for (TValueUnit to : units) {
        const long double reference = v * UmPer(from) / UmPer(to);
        // Preset so that a call which leaves the target alone fails the comparison.
        double procForm = -1;
        M2dUnitSwitcher->UnitSwitchFromA2B(v, from, to, procForm);
        SCOPED_TRACE(std::string(ValueUnitNames[from]) + " -> " + ValueUnitNames[to]);
        ExpectCloseTo(procForm, reference);
        EXPECT_EQ(M2dUnitSwitcher->UnitSwitchFromA2B(v, from, to), procForm);
        // Converting to the same unit must return the value bit for bit, with no multiplying and
        // dividing by a factor on the way.
        if (from == to) {
          EXPECT_EQ(procForm, v);
        }
      }
    }
  }
}

// The general conversion does not handle nanometres on either side, not even to themselves. The
// form with a target writes nothing, so a caller must set the target beforehand or check the unit.
TEST(M2dUnitSwitch, NanometresLeaveTheTargetAlone) {
  for (TValueUnit other : {uInch, uMil, uCM, uMM, uUM, uNM}) {
    double target = 42;
    M2dUnitSwitcher->UnitSwitchFromA2B(7, uNM, other, target);
    EXPECT_EQ(target, 42);
    M2dUnitSwitcher->UnitSwitchFromA2B(7, other, uNM, target);
    EXPECT_EQ(target, 42);
    EXPECT_EQ(M2dUnitSwitcher->UnitSwitchFromA2B(7, other, uNM), 7) << "the function form returns the value as given";
  }
}

TEST(M2dUnitSwitch, ServiceState) {
  EXPECT_EQ(M2dUnitSwitcher->UnitFileName(), "M2dUnitSwitch");
  EXPECT_EQ(TM2dUnitSwitcher::RefCount(), 1);
}

}  // namespace
