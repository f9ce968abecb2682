/*
 * Defines the storage behind the 2D library's globals and turns integer points and rectangles by
 * whole degrees. M2dGVariableStartup allocates the shared point buffer and fills the trigonometric
 * tables that RotateIntPointByDegree reads. Until then the tables hold zeros, and a turn by
 * anything but 90, 180 or 270 degrees, even by 0, puts the point on the centre. Call startup once
 * per shutdown, because a second call would drop the buffer's pointer without freeing it.
 */
#include "math2d/M2dGVariable.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/Errors.h"
#include "platform/ProcessInfo.h"
#include "platform/Rounding.h"

double M2dEpsilon = 1e-8;
TValueUnit M2dDataUnit = uInch;
double ArcChordHeightTol = 0.0005;
double MinCurveSegmentMil = 1.0;

uint32_t OpenFileMessageId = 0;
uint32_t SaveFileMessageId = 0;

TOpenArray<TFPoint> GlobalFPoints;
TDynFPoints GlobalCornerFPoints;
TDynIntegers GlobalIntegers;

std::array<double, 360> CosTable360{};
std::array<double, 360> SinTable360{};
std::array<double, 360> TanTable360{};

std::string ApplicationFullFileName;

TExternalProgressProc ExternalProgressProc = nullptr;
uint8_t ExternalProgressMainPercent = 0;
uint8_t ExternalProgressSubPercent = 0;
std::string ExternalProgressMainCaption;
std::string ExternalProgressSubCaption;

namespace {

constexpr int32_t kGlobalFPointsCount = 2000000;

// Nothing sends these messages; they only need two distinct ids from the registered-message range.
constexpr uint32_t kOpenFileMessageId = 0xC000;
constexpr uint32_t kSaveFileMessageId = 0xC001;

// The two forms of the test must agree; a NaN difference passes both.
bool EqualWithin(double a, double b, double aEpsilon, int aLine) {
  const double d = a - b;
  // Every ordered comparison with NaN is false, so its negation lets NaN through. Writing d >=
  // -aEpsilon && d <= aEpsilon instead would reject NaN, disagree with inMagnitude and raise the
  // assertion.
  const bool inRange = !(d < -aEpsilon) && !(d > aEpsilon);
  const bool inMagnitude = !(std::fabs(d) > aEpsilon);
  if (inRange != inMagnitude)
    throw EAssertionFailed("Error - Illogical error in equality check. (IsEqual)", "M2dGVariable", aLine);
  return inRange;
}

}  // namespace

bool IsEqual(double a, double b) { return EqualWithin(a, b, 1e-8, 415); }

bool IsEqual(double a, double b, double aEpsilon) { return EqualWithin(a, b, aEpsilon, 424); }

double DegreeToRadian(double aDegree) {
  return static_cast<double>(static_cast<long double>(aDegree) * 0.017453292519943295769L);
}

TPoint RotateIntPointByDegree(int32_t aCX, int32_t aCY, int32_t aX, int32_t aY, int32_t aDegree) {
  const int32_t dx = CheckedSub(aX, aCX);
  const int32_t dy = CheckedSub(aY, aCY);
  // The remainder keeps the sign of aDegree: -90 stays -90 and becomes 270 below, while 450 gives
  // 90.
  int32_t a = aDegree % 360;
  if (a < 0) a += 360;
  int32_t rx;
  int32_t ry;
  switch (a) {
    case 90:
      rx = CheckedSub(0, dy);
      ry = dx;
      break;
    case 180:
      rx = CheckedSub(0, dx);
      ry = CheckedSub(0, dy);
      break;
    case 270:
      rx = dy;
      ry = CheckedSub(0, dx);
      break;
    default: {
      const long double c = CosTable360[a];
      const long double s = SinTable360[a];
      // The offset is rounded before the centre is added, so equal offsets turn alike about any
      // centre. Offset (10, 0) at 30 degrees gives (8.66, 5), stored as (9, 5).
      rx = RoundToInt32(static_cast<long double>(dx) * c - static_cast<long double>(dy) * s);
      ry = RoundToInt32(static_cast<long double>(dy) * c + static_cast<long double>(dx) * s);
    }
  }
  return TPoint{CheckedAdd(aCX, rx), CheckedAdd(aCY, ry)};
}

void RotateRectByDegree(TPoint aCenter, int32_t aDegree, TRect aRect, TRect& aBound, std::array<TPoint, 4>& aCorners) {
  const TPoint corners[4] = {
      {aRect.Left, aRect.Top}, {aRect.Right, aRect.Top}, {aRect.Right, aRect.Bottom}, {aRect.Left, aRect.Bottom}};
  // The bound starts from the unturned rectangle and only grows. Left 0, Top 0, Right 10, Bottom 4
  // turned 90 degrees about (0, 0) gives Left -4, Top 0, Right 10, Bottom 10.
  aBound = aRect;
  for (int i = 0; i < 4; ++i) {
    const TPoint p = RotateIntPointByDegree(aCenter.X, aCenter.Y, corners[i].X, corners[i].Y, aDegree);
    aCorners[i] = p;
    if (p.X < aBound.Left) aBound.Left = p.X;
    if (p.X > aBound.Right) aBound.Right = p.X;
    if (p.Y < aBound.Top) aBound.Top = p.Y;
    if (p.Y > aBound.Bottom) aBound.Bottom = p.Y;
  }
}

void M2dGVariableStartup() {
  OpenFileMessageId = kOpenFileMessageId;
  SaveFileMessageId = kSaveFileMessageId;
  // 32 MB of zeros: calloc hands out fresh zero pages, so a process that never uses it pays nothing.
  auto* points = static_cast<TFPoint*>(std::calloc(kGlobalFPointsCount, sizeof(TFPoint)));
  if (points == nullptr) throw std::bad_alloc();
  GlobalFPoints = TOpenArray<TFPoint>(points, kGlobalFPointsCount - 1);
  GlobalIntegers.clear();
  for (int i = 0; i < 360; ++i) {
    // The angle is already rounded to a double here, so the wider type cannot make the cosine of
    // 90 degrees exactly 0, and its tangent is huge but finite.
    const long double r = DegreeToRadian(i);
    CosTable360[i] = static_cast<double>(std::cos(r));
    SinTable360[i] = static_cast<double>(std::sin(r));
    TanTable360[i] = static_cast<double>(std::tan(r));
  }
  GlobalCornerFPoints.assign(4, TFPoint{0, 0});
  ApplicationFullFileName = ExecutableFileName();
}

void M2dGVariableShutdown() {
  std::free(GlobalFPoints.data);
  GlobalFPoints = TOpenArray<TFPoint>();
  // Swapping with an empty temporary releases the storage, which clear() may keep.
  TDynFPoints().swap(GlobalCornerFPoints);
  TDynIntegers().swap(GlobalIntegers);
  ApplicationFullFileName.clear();
  ExternalProgressMainCaption.clear();
  ExternalProgressSubCaption.clear();
}
