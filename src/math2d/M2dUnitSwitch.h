#pragma once
// Length conversion between the units of TValueUnit, and between printer resolutions (dots per inch)
// and pixel sizes. 1 inch = 1000 mil, 1 mil = 25.4 um, 1 mm = 1000 um, 1 cm = 10 mm; the factor 25.4
// is applied in extended precision and every operation returns a double.
#include <cstdint>

#include "math2d/M2dTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TAbstractM2dUnitSwitcher {};

class TM2dUnitSwitcher;
extern TM2dUnitSwitcher* M2dUnitSwitcher;

class TM2dUnitSwitcher : public TAbstractM2dUnitSwitcher, public TService<TM2dUnitSwitcher, &M2dUnitSwitcher> {
  RV_SERVICE(TM2dUnitSwitcher, M2dUnitSwitcher)

 public:
  static constexpr const char* UnitName = "M2dUnitSwitch";

  double MilToUM(double aMil);
  double UmToMil(double aUM);
  double MilToMM(double aMil);
  double UmToInch(double aUM);
  double InchToUM(double aInch);
  double InchToMM(double aInch);
  double InchToCM(double aInch);
  double MMToMil(double aMM);
  double MMtoInch(double aMM);
  double CMToMil(double aCM);
  double CMToInch(double aCM);
  // 1000 / aDPI; a resolution of 0 gives +infinity.
  double DPIToMilPerPxl(int32_t aDPI);
  double DPIToUMPerPxl(int32_t aDPI);
  // 1000 / aMilPerPxl rounded (ties to even); ERangeError when that leaves int32 (a size of 0 included).
  int32_t MilPerPxlToDPI(double aMilPerPxl);
  int32_t UMPerPxlToDPI(double aUmPerPxl);
  double UmPerPxlToMilPerPxl(double aUmPerPxl);
  double MilPerPxlToUmPerPxl(double aMilPerPxl);

  // Writes frValue converted from frUnit to toUnit into toValue; toValue stays as it was when either
  // unit is uNM.
  void UnitSwitchFromA2B(double frValue, TValueUnit frUnit, TValueUnit toUnit, double& toValue);
  // The converted value; frValue itself when either unit is uNM.
  double UnitSwitchFromA2B(double frValue, TValueUnit frUnit, TValueUnit toUnit);

 private:
  TM2dUnitSwitcher() = default;
  ~TM2dUnitSwitcher() = default;
};

void M2dUnitSwitchStartup();
void M2dUnitSwitchShutdown();
