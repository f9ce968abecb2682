#pragma once
// The 2D library's global constants and variables, filled at start-up, with the tolerant comparison
// IsEqual, the degree-to-radian conversion and the rotation of integer points and rectangles by whole
// degrees.
#include <array>
#include <cstdint>
#include <string>

#include "math2d/M2dTypeDefine.h"
#include "platform/OpenArray.h"
#include "platform/Types.h"

// The library's equality tolerance, read by the query service at every call.
extern double M2dEpsilon;
// The unit of the library's coordinates.
extern TValueUnit M2dDataUnit;
// The largest chord height (data units) when arcs and circles are flattened.
extern double ArcChordHeightTol;
// The shortest curve segment in mil; the editor and the shape decoder change it.
extern double MinCurveSegmentMil;
// Sets MinCurveSegmentMil for the life of the object and gives the old value back, also when an error
// ends the work early.
class TMinCurveSegmentMilScope {
 public:
  explicit TMinCurveSegmentMilScope(double aMil) : FSaved(MinCurveSegmentMil) { MinCurveSegmentMil = aMil; }
  ~TMinCurveSegmentMilScope() { MinCurveSegmentMil = FSaved; }
  TMinCurveSegmentMilScope(const TMinCurveSegmentMilScope&) = delete;
  TMinCurveSegmentMilScope& operator=(const TMinCurveSegmentMilScope&) = delete;

 private:
  double FSaved;
};

inline constexpr TFPoint ZeroFPoint{0, 0};
inline constexpr TFRect ZeroFRect{};
inline constexpr TRect ZeroRect{0, 0, 0, 0};
inline constexpr TFLineArc ZeroFLineArc{};
// The identity placement: datum (0, 0), no turn, no mirror, no shift, one copy.
inline constexpr TStepRepeat DefaultStepRepeat{{0, 0}, 0, 0, {0, 0}, {{1, 1}}, 0, 0};

extern uint32_t OpenFileMessageId;
extern uint32_t SaveFileMessageId;

// The shared scratch buffer of 2,000,000 points (geometry services and the raster shape painter). Several
// library calls overwrite it from index 0, so nobody keeps data in it across calls. Main thread only.
extern TOpenArray<TFPoint> GlobalFPoints;
extern TDynFPoints GlobalCornerFPoints;
extern TDynIntegers GlobalIntegers;

// cos, sin and tan of the whole degrees 0 to 359 (entry 90 of the cosines is about 6.1e-17, not 0).
extern std::array<double, 360> CosTable360;
extern std::array<double, 360> SinTable360;
extern std::array<double, 360> TanTable360;

// The program's full file name.
extern std::string ApplicationFullFileName;

// An outside progress display: pointers to the two shared percentages, then the two captions.
using TExternalProgressProc = void (*)(uint8_t* aMainPercent, uint8_t* aSubPercent, const char* aMainCaption,
                                       const char* aSubCaption);
extern TExternalProgressProc ExternalProgressProc;
extern uint8_t ExternalProgressMainPercent;
extern uint8_t ExternalProgressSubPercent;
extern std::string ExternalProgressMainCaption;
extern std::string ExternalProgressSubCaption;

// Whether a - b, rounded to a double, lies within [-1e-8, 1e-8] (bounds included). A NaN difference, as
// between two equal infinities, counts as equal.
bool IsEqual(double a, double b);
// The same with the tolerance aEpsilon; a negative tolerance makes every pair unequal unless the
// difference is NaN.
bool IsEqual(double a, double b, double aEpsilon);

// aDegree x pi/180, the factor carried in extended precision, rounded once.
double DegreeToRadian(double aDegree);

// Turns (aX, aY) about (aCX, aCY) counter-clockwise (y up) by whole degrees. Right angles are exact;
// other angles use the tables. Raises EIntOverflow when a difference, negation or the final sum leaves
// int32, and ERangeError when a rotated offset does.
TPoint RotateIntPointByDegree(int32_t aCX, int32_t aCY, int32_t aX, int32_t aY, int32_t aDegree);

// Turns the corners (Left, Top), (Right, Top), (Right, Bottom), (Left, Bottom) of a normalised aRect
// about aCenter into aCorners; aBound is the union of aRect and the turned corners.
void RotateRectByDegree(TPoint aCenter, int32_t aDegree, TRect aRect, TRect& aBound, std::array<TPoint, 4>& aCorners);

// Module start-up and shutdown.
void M2dGVariableStartup();
void M2dGVariableShutdown();
