/*
 * Converts floating-point values to integers and does integer arithmetic, throwing where a result
 * does not fit. Each conversion tests for a finite value, rounds, checks the range and only then
 * casts, because casting an out-of-range value is undefined behaviour.
 */
#include "platform/Rounding.h"

#include <cmath>
#include <cstddef>

#include "platform/Errors.h"

int32_t RoundToInt32(long double aValue) {
  if (!std::isfinite(aValue)) throw ERangeError();
  // nearbyint uses the current rounding mode, which the process leaves at nearest-even.
  const long double r = std::nearbyintl(aValue);
  // The rounded value is tested: 2147483647.4 passes as 2147483647, while 2147483647.5 goes to the
  // even 2147483648 and throws.
  if (r < -2147483648.0L || r > 2147483647.0L) throw ERangeError();
  return static_cast<int32_t>(r);
}

int32_t RoundToInt32(double aValue) { return RoundToInt32(static_cast<long double>(aValue)); }

int32_t TruncToInt32(double aValue) {
  if (!std::isfinite(aValue)) throw ERangeError();
  const double t = std::trunc(aValue);
  if (t < -2147483648.0 || t > 2147483647.0) throw ERangeError();
  return static_cast<int32_t>(t);
}

int64_t RoundToInt64(double aValue) {
  if (!std::isfinite(aValue)) throw ERangeError();
  const double r = std::nearbyint(aValue);
  // The upper test is >= because int64's maximum has no exact double; the nearest is 2^63, already
  // too large.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) throw ERangeError();
  return static_cast<int64_t>(r);
}

int32_t CheckedAdd(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

int32_t CheckedSub(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

int32_t CheckedMul(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}

std::size_t CheckedSizeMul(std::size_t a, std::size_t b) {
  std::size_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}
