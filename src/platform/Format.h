#pragma once
// Format(fmt, {args...}): text formatting with the original's rules, not printf's.
//
//   "%" [index ":"] ["-"] [width] ["." precision] type       ("%%" is a percent sign)
//   index, width and precision are digits or '*' (taken from the next argument, which must be an integer).
//   d  signed integer; precision = minimum digits, zero-filled after the sign
//   u  unsigned integer (a negative 32-bit value reads as its 32-bit pattern)
//   x  upper-case hex; precision = minimum digits; negative values as two's complement
//   s  string or character; precision = maximum characters
//   f  fixed, precision = decimals (default 2)
//   n  like f with thousand separators
//   m  like n (money amounts; no currency sign)
//   e  scientific, precision = significant digits (default 15): "1.00000000000000E+000"
//   g  shortest of fixed and scientific with precision significant digits (default 15), no trailing
//      zeros: "0.5", "1E20", "1.5E-7"
//   p  pointer, 16 upper-case hex digits
// Width pads with blanks on the left, or on the right with '-'. An index specifier makes the
// following specifiers continue from that argument.
// A wrong argument type, a missing argument or an unknown type raises EConvertError
// "Format '<fmt>' invalid or incompatible with argument"; integers are not accepted for float types.
//
// Decimal ties: f, n and m round a value that lies exactly halfway away from zero, on its exact binary
// value, as the original does (2.5 with "%.0f" gives "3", 0.125 with "%.2f" gives "0.13"; 0.285 is
// stored as 0.28499999... and gives "0.28"). e and g round the exact binary value to nearest.
// The plain Format always writes '.' and ','; the overload with TFormatSettings uses its separators
// (pass FormatSettings for numbers shown to a person).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/SysUtils.h"

class TVarRec {
 public:
  enum TKind : uint8_t { vkInteger, vkUnsigned, vkFloat, vkString, vkChar, vkPointer, vkBoolean };
  TVarRec(int aValue) : Kind(vkInteger), Bits32(true), Int(aValue) {}
  TVarRec(unsigned aValue) : Kind(vkUnsigned), Bits32(true), UInt(aValue) {}
  TVarRec(long aValue) : Kind(vkInteger), Int(aValue) {}
  TVarRec(unsigned long aValue) : Kind(vkUnsigned), UInt(aValue) {}
  TVarRec(long long aValue) : Kind(vkInteger), Int(aValue) {}
  TVarRec(unsigned long long aValue) : Kind(vkUnsigned), UInt(aValue) {}
  TVarRec(double aValue) : Kind(vkFloat), Float(aValue) {}
  TVarRec(float aValue) : Kind(vkFloat), Float(aValue) {}
  TVarRec(long double aValue) : Kind(vkFloat), Float(aValue) {}
  TVarRec(char aValue) : Kind(vkChar), Str(1, aValue) {}
  TVarRec(const char* aValue) : Kind(vkString), Str(aValue ? aValue : "") {}
  TVarRec(std::string_view aValue) : Kind(vkString), Str(aValue) {}
  TVarRec(const std::string& aValue) : Kind(vkString), Str(aValue) {}
  TVarRec(const void* aValue) : Kind(vkPointer), Ptr(aValue) {}
  TVarRec(bool aValue) : Kind(vkBoolean), Int(aValue) {}

  TKind Kind;
  bool Bits32 = false;  // a 32-bit integer (its pattern is used by %u and %x)
  int64_t Int = 0;
  uint64_t UInt = 0;
  long double Float = 0;
  std::string Str;
  const void* Ptr = nullptr;
};

std::string Format(const std::string& aFormat, std::initializer_list<TVarRec> aArgs);
std::string Format(const std::string& aFormat, std::initializer_list<TVarRec> aArgs, const TFormatSettings& aSettings);

// A number in the general format with aDigits significant digits: fixed or scientific ("1.5E20"), whichever
// the exponent asks for, without trailing zeros; "NAN", "INF" and "-INF" for the non-finite values.
std::string GeneralFloatText(long double aValue, int aDigits, const TFormatSettings& aSettings);
