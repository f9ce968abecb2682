/*
 * Turns a format string and a list of tagged arguments into text. Both Format overloads build a
 * short-lived TFormatter, whose Run copies literal text and parses each specifier, then has
 * Convert render one argument and pads the result to the width. A single argument cursor is shared
 * by indexes, '*' values and converted arguments, so the order of parsing decides which argument
 * each one gets. Floating-point values are printed by snprintf with a '.' and then edited as text
 * for ties, sign, exponent and separators. A malformed specifier or a wrong argument raises
 * EConvertError and no partial text is returned.
 */
#include "platform/Format.h"

#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/CLocale.h"
#include "platform/Errors.h"

namespace {

// Widths and precisions beyond this are a broken format (translation files are edited by hand).
constexpr int64_t kMaxWidth = 100000;

const TFormatSettings kFileSettings{'.', ','};

[[noreturn]] void RaiseFormatError(const std::string& aFormat) {
  throw EConvertError("Format '" + aFormat + "' invalid or incompatible with argument");
}

// Calls snprintf twice, first to measure and then to write, so long precisions need no fixed
// buffer. aSpec must take an int precision and then a long double. The extra byte holds the
// terminator and is cut off again.
std::string PrintLong(const char* aSpec, int aPrecision, long double aValue) {
  TCNumericScope scope;
  const int n = snprintf(nullptr, 0, aSpec, aPrecision, aValue);
  std::string r(static_cast<std::size_t>(n) + 1, '\0');
  snprintf(r.data(), r.size(), aSpec, aPrecision, aValue);
  r.resize(static_cast<std::size_t>(n));
  return r;
}

// Adds one unit in the last place of a digit string like "-12.99" -> "-13.00".
void IncrementLastDigit(std::string& s) {
  // The carry runs from right to left past the '.', turning nines into zeros until a smaller digit
  // absorbs it. "-9.99" becomes "-0.00" here and gets its new 1 after the sign: "-10.00".
  std::size_t i = s.size();
  while (i > 0) {
    --i;
    if (s[i] == '.') continue;
    if (s[i] == '-') break;
    if (s[i] != '9') {
      ++s[i];
      return;
    }
    s[i] = '0';
  }
  // All nines: a new leading digit after the sign.
  const std::size_t at = (!s.empty() && s[0] == '-') ? 1 : 0;
  s.insert(at, 1, '1');
}

// Fixed notation with aDecimals, halfway cases away from zero.
std::string FixedText(long double aValue, int aDecimals) {
  // A tie needs a value with at most aDecimals + 1 fractional binary digits; only then is the
  // expansion with one more decimal exact and can be rounded by hand. Everything else is no tie.
  const long double scaled = std::ldexp(aValue, aDecimals + 1);
  // 0.125 with 2 decimals scales to 0.125 * 8 = 1, a whole number, so the exact "0.125" is
  // printed, its 5 cut off and "0.12" raised to "0.13". 0.285 does not scale to a whole number, so
  // snprintf rounds it.
  if (std::trunc(scaled) != scaled) return PrintLong("%.*Lf", aDecimals, aValue);
  std::string s = PrintLong("%.*Lf", aDecimals + 1, aValue);
  const char last = s.back();
  s.pop_back();
  if (aDecimals == 0) s.pop_back();  // the '.'
  if (last >= '5') IncrementLastDigit(s);
  return s;
}

// "-0.00" after rounding keeps no sign.
void DropNegativeZero(std::string& s) {
  if (s.empty() || s[0] != '-') return;
  // One nonzero digit is enough to keep the sign: -0.004 with 2 decimals loses it, -0.01 does not.
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] >= '1' && s[i] <= '9') return;
  s.erase(0, 1);
}

std::string NonFiniteText(long double v) {
  // NaN must be tested first, because it compares false with 0 and would come out as "INF".
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

void ApplyDecimalSeparator(std::string& s, const TFormatSettings& aSettings) {
  if (aSettings.DecimalSeparator == '.') return;
  for (char& c : s)
    if (c == '.') c = aSettings.DecimalSeparator;
}

std::string FixedFormat(long double v, int aDecimals, bool aThousands, const TFormatSettings& aSettings) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  std::string s = FixedText(v, aDecimals);
  DropNegativeZero(s);
  std::size_t end = s.find('.');
  // Done before grouping, since the inserted separators move the decimal point away from this
  // index.
  if (end != std::string::npos) s[end] = aSettings.DecimalSeparator;
  if (aThousands && aSettings.ThousandSeparator != '\0') {
    const std::size_t begin = (s[0] == '-') ? 1 : 0;
    if (end == std::string::npos) end = s.size();
    // Works leftwards from the decimal point, so positions still to be visited stay valid:
    // "1234567.89" gets separators at 4 and then 1, giving "1,234,567.89". Counting from begin
    // prevents a separator directly after the sign.
    for (std::size_t at = end; at > begin + 3; at -= 3) s.insert(at - 3, 1, aSettings.ThousandSeparator);
  }
  return s;
}

// d.ddddE+ddd with aDigits significant digits.
std::string ExponentFormat(long double v, int aDigits, const TFormatSettings& aSettings) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  // One significant digit stands before the point, hence aDigits - 1 decimals.
  std::string s = PrintLong("%.*LE", aDigits - 1, v);
  const std::size_t e = s.find('E');
  const int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits = std::to_string(std::abs(exponent));
  // snprintf writes at least two exponent digits, but this format wants at least three: "1.5E+00"
  // becomes "1.5E+000".
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  s = s.substr(0, e + 1) + (exponent < 0 ? "-" : "+") + digits;
  ApplyDecimalSeparator(s, aSettings);
  return s;
}

std::string UnsignedText(uint64_t v, unsigned aBase) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string r;
  // The body runs once even for zero, which gives "0" and not an empty string.
  do {
    r.insert(r.begin(), kDigits[v % aBase]);
    v /= aBase;
  } while (v != 0);
  return r;
}

// Expects digits without a sign; callers add the '-' afterwards, so -42 with precision 5 gives
// "-00042". A precision of -1 (none given) changes nothing.
void PadDigits(std::string& aDigits, int64_t aPrecision) {
  if (aPrecision > 0 && static_cast<int64_t>(aDigits.size()) < aPrecision)
    aDigits.insert(0, static_cast<std::size_t>(aPrecision) - aDigits.size(), '0');
}

// Keeps references to the format and settings and a bare pointer to the arguments, so it must not
// outlive the call that supplied them. FNext is not reset, so one object serves one Run.
class TFormatter {
 public:
  TFormatter(const std::string& aFormat, std::initializer_list<TVarRec> aArgs, const TFormatSettings& aSettings)
      : FFormat(aFormat), FArgs(aArgs.begin()), FCount(aArgs.size()), FSettings(aSettings) {}

  std::string Run() {
    std::string out;
    out.reserve(FFormat.size() + 16);
    std::size_t i = 0;
    const std::size_t n = FFormat.size();
    while (i < n) {
      const char c = FFormat[i++];
      if (c != '%') {
        out += c;
        continue;
      }
      if (i >= n) Fail();
      if (FFormat[i] == '%') {
        out += '%';
        ++i;
        continue;
      }
      // [index ":"] ["-"] [width] ["." prec] type
      std::optional<int64_t> number = ReadNumber(i);
      // A number is an index only if ':' follows; otherwise it is kept as the width. The index is
      // not range-checked here: NextArg does that when the argument is fetched.
      if (number && i < n && FFormat[i] == ':') {
        if (*number < 0) Fail();
        FNext = static_cast<std::size_t>(*number);
        ++i;
        number.reset();
      }
      bool left = false;
      if (!number && i < n && FFormat[i] == '-') {
        left = true;
        ++i;
      }
      if (!number) number = ReadNumber(i);
      int64_t width = -1;
      if (number) {
        left = left || *number < 0;  // a negative width from '*' justifies left
        width = *number < 0 ? -*number : *number;
      }
      int64_t precision = -1;
      if (i < n && FFormat[i] == '.') {
        ++i;
        const std::optional<int64_t> p = ReadNumber(i);
        precision = p ? std::max<int64_t>(*p, 0) : 0;  // "%.f" = no decimals
      }
      if (width > kMaxWidth || precision > kMaxWidth) Fail();
      if (i >= n) Fail();
      const char type = static_cast<char>(FFormat[i] | 0x20);  // types are case-insensitive
      ++i;
      // Any '*' values have been taken by now, so the converted argument follows them: "%*.*f"
      // with 8, 2, 3.14159 gives "    3.14".
      std::string text = Convert(type, precision);
      if (width > static_cast<int64_t>(text.size())) {
        const std::size_t pad = static_cast<std::size_t>(width) - text.size();
        if (left)
          text.append(pad, ' ');
        else
          text.insert(0, pad, ' ');
      }
      out += text;
    }
    return out;
  }

 private:
  [[noreturn]] void Fail() const { RaiseFormatError(FFormat); }

  const TVarRec& NextArg() {
    if (FNext >= FCount) Fail();
    return FArgs[FNext++];
  }

  // Digits, or '*' from the arguments (which may be negative); none when absent.
  std::optional<int64_t> ReadNumber(std::size_t& i) {
    if (i < FFormat.size() && FFormat[i] == '*') {
      ++i;
      const TVarRec& a = NextArg();
      // Only signed integers are accepted for '*'; an unsigned argument fails.
      if (a.Kind != TVarRec::vkInteger || a.Int > kMaxWidth || a.Int < -kMaxWidth) Fail();
      return a.Int;
    }
    std::optional<int64_t> v;
    while (i < FFormat.size() && FFormat[i] >= '0' && FFormat[i] <= '9') {
      v = v.value_or(0) * 10 + (FFormat[i++] - '0');
      // Checking after each digit also keeps the multiplication from overflowing on a long run of
      // digits.
      if (*v > kMaxWidth) Fail();
    }
    return v;
  }

  // No type accepts a vkBoolean argument, so passing a bool always fails.
  std::string Convert(char aType, int64_t aPrecision) {
    const TVarRec& a = NextArg();
    const bool isInt = a.Kind == TVarRec::vkInteger || a.Kind == TVarRec::vkUnsigned;
    switch (aType) {
      case 'd': {
        if (!isInt) Fail();
        if (a.Kind == TVarRec::vkUnsigned) {
          std::string s = UnsignedText(a.UInt, 10);
          PadDigits(s, aPrecision);
          return s;
        }
        // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude does
        // not fit the signed type.
        const uint64_t mag = a.Int < 0 ? 0 - static_cast<uint64_t>(a.Int) : static_cast<uint64_t>(a.Int);
        std::string s = UnsignedText(mag, 10);
        PadDigits(s, aPrecision);
        return a.Int < 0 ? "-" + s : s;
      }
      case 'u':
      case 'x': {
        if (!isInt) Fail();
        uint64_t v = a.Kind == TVarRec::vkUnsigned ? a.UInt : static_cast<uint64_t>(a.Int);
        // The cast widened a negative int to 64 bits; the mask restores its own pattern, so -1
        // prints as FFFFFFFF.
        if (a.Bits32) v &= 0xFFFFFFFFu;
        std::string s = UnsignedText(v, aType == 'u' ? 10 : 16);
        PadDigits(s, aPrecision);
        return s;
      }
      case 's': {
        if (a.Kind != TVarRec::vkString && a.Kind != TVarRec::vkChar) Fail();
        if (aPrecision >= 0 && static_cast<std::size_t>(aPrecision) < a.Str.size())
          return a.Str.substr(0, static_cast<std::size_t>(aPrecision));
        return a.Str;
      }
      case 'f':
      case 'n':
      case 'm':
        if (a.Kind != TVarRec::vkFloat) Fail();
        return FixedFormat(a.Float, aPrecision < 0 ? 2 : static_cast<int>(aPrecision), aType != 'f', FSettings);
      case 'e':
        if (a.Kind != TVarRec::vkFloat) Fail();
        return ExponentFormat(a.Float, aPrecision <= 0 ? 15 : static_cast<int>(std::min<int64_t>(aPrecision, 18)),
                              FSettings);
      case 'g':
        if (a.Kind != TVarRec::vkFloat) Fail();
        return GeneralFloatText(a.Float, aPrecision <= 0 ? 15 : static_cast<int>(std::min<int64_t>(aPrecision, 18)),
                                FSettings);
      case 'p': {
        if (a.Kind != TVarRec::vkPointer) Fail();
        std::string s = UnsignedText(reinterpret_cast<uintptr_t>(a.Ptr), 16);
        PadDigits(s, 16);
        return s;
      }
      default: Fail();
    }
  }

  const std::string& FFormat;
  const TVarRec* FArgs;
  std::size_t FCount;
  const TFormatSettings& FSettings;
  std::size_t FNext = 0;
};

}  // namespace

// aDigits must be at least 1. The exponent is read from the already rounded text, so 9.9999 with 3
// digits becomes "1.00e+01" and then "10". Negative zero also returns "0".
std::string GeneralFloatText(long double v, int aDigits, const TFormatSettings& aSettings) {
  if (!std::isfinite(v)) return NonFiniteText(v);
  if (v == 0) return "0";
  const std::string s = PrintLong("%.*Le", aDigits - 1, v);
  const std::size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (s[i] >= '0' && s[i] <= '9') digits += s[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string r = v < 0 ? "-" : "";
  // With 15 digits, 1E20 has exponent 20 and goes scientific, as does 0.00001 with exponent -5,
  // while 0.0001 stays fixed.
  if (exponent >= aDigits || exponent < -4) {
    r += digits[0];
    if (digits.size() > 1) r += "." + digits.substr(1);
    r += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    r += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    // Trailing zeros were stripped above, so whole numbers may need them back: 1200 has digits
    // "12" and intLen 4, and two zeros are appended.
    const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intLen)
      r += digits + std::string(intLen - digits.size(), '0');
    else
      r += digits.substr(0, intLen) + "." + digits.substr(intLen);
  }
  ApplyDecimalSeparator(r, aSettings);
  return r;
}

std::string Format(const std::string& aFormat, std::initializer_list<TVarRec> aArgs) {
  return TFormatter(aFormat, aArgs, kFileSettings).Run();
}

std::string Format(const std::string& aFormat, std::initializer_list<TVarRec> aArgs, const TFormatSettings& aSettings) {
  return TFormatter(aFormat, aArgs, aSettings).Run();
}
