/*
 * Converts lengths by routing nearly everything through one pair of functions, MilToUM and
 * UmToMil, which alone apply the 25.4 factor; the other conversions shift by powers of ten before
 * or after calling them. Pixel sizes and resolutions reuse the same pair, and UnitSwitchFromA2B
 * picks a route by source and target unit. The conversions keep no state, but the global pointer
 * is null until M2dUnitSwitchStartup runs, so that call has to precede any use and the shutdown.
 */
#include "math2d/M2dUnitSwitch.h"

#include "platform/Rounding.h"

TM2dUnitSwitcher* M2dUnitSwitcher = nullptr;

namespace {
constexpr long double kUmPerMil = 25.4L;
}

double TM2dUnitSwitcher::MilToUM(double aMil) { return static_cast<double>(aMil * kUmPerMil); }

double TM2dUnitSwitcher::UmToMil(double aUM) { return static_cast<double>(aUM / kUmPerMil); }

double TM2dUnitSwitcher::MilToMM(double aMil) { return MilToUM(aMil) / 1000; }

double TM2dUnitSwitcher::UmToInch(double aUM) { return UmToMil(aUM) / 1000; }

double TM2dUnitSwitcher::InchToUM(double aInch) { return MilToUM(aInch * 1000); }

double TM2dUnitSwitcher::InchToMM(double aInch) { return MilToMM(aInch * 1000); }

double TM2dUnitSwitcher::InchToCM(double aInch) { return InchToMM(aInch) / 10; }

double TM2dUnitSwitcher::MMToMil(double aMM) { return UmToMil(aMM * 1000); }

double TM2dUnitSwitcher::MMtoInch(double aMM) { return UmToInch(aMM * 1000); }

double TM2dUnitSwitcher::CMToMil(double aCM) { return MMToMil(aCM * 10); }

double TM2dUnitSwitcher::CMToInch(double aCM) { return MMtoInch(aCM * 10); }

// The literal 1000.0 keeps the division in floating point: 600 dpi gives 1.666..., where an
// integer division would give 1.
double TM2dUnitSwitcher::DPIToMilPerPxl(int32_t aDPI) { return 1000.0 / aDPI; }

double TM2dUnitSwitcher::DPIToUMPerPxl(int32_t aDPI) { return MilToUM(DPIToMilPerPxl(aDPI)); }

// Rounding absorbs the error of the inverse step, so 600 dpi turned into 1.666... mil per pixel
// comes back as 600.
int32_t TM2dUnitSwitcher::MilPerPxlToDPI(double aMilPerPxl) { return RoundToInt32(1000 / aMilPerPxl); }

int32_t TM2dUnitSwitcher::UMPerPxlToDPI(double aUmPerPxl) { return MilPerPxlToDPI(UmToMil(aUmPerPxl)); }

double TM2dUnitSwitcher::UmPerPxlToMilPerPxl(double aUmPerPxl) { return UmToMil(aUmPerPxl); }

double TM2dUnitSwitcher::MilPerPxlToUmPerPxl(double aMilPerPxl) { return MilToUM(aMilPerPxl); }

void TM2dUnitSwitcher::UnitSwitchFromA2B(double frValue, TValueUnit frUnit, TValueUnit toUnit, double& toValue) {
  const double v = frValue;
  switch (frUnit) {
    case uInch:
      switch (toUnit) {
        case uInch: toValue = v; break;
        case uMil: toValue = v * 1000; break;
        // For 1 inch: 1000 mil, 25400 um, 25.4 mm, then 2.54 cm.
        case uCM: toValue = InchToMM(v) / 10; break;
        case uMM: toValue = InchToMM(v); break;
        case uUM: toValue = InchToMM(v) * 1000; break;
        // A uNM target ends here without a write, which the value-returning overload relies on.
        default: break;
      }
      break;
    case uMil:
      switch (toUnit) {
        case uInch: toValue = v / 1000; break;
        case uMil: toValue = v; break;
        case uCM: toValue = MilToMM(v) / 10; break;
        case uMM: toValue = MilToMM(v); break;
        case uUM: toValue = MilToMM(v) * 1000; break;
        default: break;
      }
      break;
    case uCM:
      switch (toUnit) {
        case uInch: toValue = MMtoInch(v * 10); break;
        case uMil: toValue = MMToMil(v * 10); break;
        case uCM: toValue = v; break;
        case uMM: toValue = v * 10; break;
        case uUM: toValue = v * 10000; break;
        default: break;
      }
      break;
    case uMM:
      switch (toUnit) {
        case uInch: toValue = MMtoInch(v); break;
        case uMil: toValue = MMToMil(v); break;
        case uCM: toValue = v / 10; break;
        case uMM: toValue = v; break;
        case uUM: toValue = v * 1000; break;
        default: break;
      }
      break;
    case uUM:
      switch (toUnit) {
        // MMtoInch multiplies by 1000 again, so 25400 um goes through 25.4 mm back to 25400 um and
        // on to 1 inch; the extra rounding can make the last bit differ from UmToInch.
        case uInch: toValue = MMtoInch(v / 1000); break;
        case uMil: toValue = MMToMil(v / 1000); break;
        case uCM: toValue = v / 10000; break;
        case uMM: toValue = v / 1000; break;
        case uUM: toValue = v; break;
        default: break;
      }
      break;
    default: break;
  }
}

double TM2dUnitSwitcher::UnitSwitchFromA2B(double frValue, TValueUnit frUnit, TValueUnit toUnit) {
  // Seeded with the input because the call below leaves result untouched for uNM.
  double result = frValue;
  UnitSwitchFromA2B(frValue, frUnit, toUnit, result);
  return result;
}

void M2dUnitSwitchStartup() { M2dUnitSwitcher = TM2dUnitSwitcher::Create(); }

void M2dUnitSwitchShutdown() { M2dUnitSwitcher->Free(); }
