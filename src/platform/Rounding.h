#pragma once
// Double -> 32-bit integer conversions with the system's rules.
#include <cstddef>
#include <cstdint>

// Rounds to nearest with ties to even; NaN, infinities and results outside int32 raise ERangeError.
int32_t RoundToInt32(double aValue);
// Same rounding for long double inputs (expressions evaluated in extended precision).
int32_t RoundToInt32(long double aValue);
// Truncates toward zero; NaN, infinities and results outside int32 raise ERangeError.
int32_t TruncToInt32(double aValue);
// Rounds to nearest, ties to even, into 64 bits; NaN, infinities and values outside int64 raise ERangeError.
int64_t RoundToInt64(double aValue);

// Checked integer arithmetic: overflow raises EIntOverflow.
int32_t CheckedAdd(int32_t a, int32_t b);
int32_t CheckedSub(int32_t a, int32_t b);
int32_t CheckedMul(int32_t a, int32_t b);
// width x height x bytes and other size products; overflow of size_t raises EIntOverflow.
std::size_t CheckedSizeMul(std::size_t a, std::size_t b);
