// The conversion half of the text service: byte buffers and texts, hex listings, fixed-point numbers
// written without their point, code pages through iconv and the Chinese character mapping through
// OpenCC. Texts are UTF-8 throughout; the "ANSI" code page is Windows-1252.
#include <errno.h>
#include <iconv.h>
#include <opencc.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/Errors.h"
#include "platform/SysUtils.h"
#include "utility/StringManage.h"

namespace {

const char* Utf16Name() { return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE"; }

// iconv's name for a Windows code page number; 0 stands for the ANSI code page.
std::string CodePageName(int32_t aCodePage) {
  if (aCodePage < 0) throw ERangeError();
  switch (aCodePage) {
    case 0:
    case 1252: return "WINDOWS-1252";
    case 65001: return "UTF-8";
    case 37: return "IBM037";
    case 500: return "IBM500";
    default: return "CP" + std::to_string(aCodePage);
  }
}

// Bytes to step over at an input unit iconv cannot convert.
using TSkipProc = size_t (*)(const char* aIn, size_t aLeft);
size_t SkipByte(const char*, size_t) { return 1; }
size_t SkipUtf16Unit(const char* aIn, size_t aLeft) {
  uint16_t unit;
  std::memcpy(&unit, aIn, 2);
  return (unit >= 0xD800 && unit <= 0xDBFF && aLeft >= 4) ? 4 : 2;
}

// aIn from code aFrom to code aTo; an input unit that cannot be converted (or is cut off at the end)
// appends aBad (already in aTo) and is stepped over. False when iconv does not know either code.
bool Convert(const char* aTo, const char* aFrom, std::string_view aIn, std::string& aOut, std::string_view aBad,
             TSkipProc aSkip) {
  aOut.clear();
  iconv_t cd = iconv_open(aTo, aFrom);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(aIn.data());
  size_t inLeft = aIn.size();
  char buf[4096];
  while (inLeft > 0) {
    char* out = buf;
    size_t outLeft = sizeof buf;
    const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    aOut.append(buf, out);
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    aOut.append(aBad);
    const size_t skip = errno == EINVAL ? inLeft : std::min(inLeft, aSkip(in, inLeft));
    in += skip;
    inLeft -= skip;
  }
  char* out = buf;
  size_t outLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &out, &outLeft);
  aOut.append(buf, out);
  iconv_close(cd);
  return true;
}

std::u16string BytesToUtf16(const std::string& aBytes) {
  std::u16string r(aBytes.size() / 2, u'\0');
  std::memcpy(r.data(), aBytes.data(), r.size() * 2);
  return r;
}

std::string_view Utf16Bytes(const std::u16string& aText) {
  return {reinterpret_cast<const char*>(aText.data()), aText.size() * 2};
}

const std::string kReplacementUtf16 = [] {
  const char16_t c = u'\uFFFD';
  return std::string(reinterpret_cast<const char*>(&c), 2);
}();

std::u16string Utf8ToUtf16(const std::string& aText) {
  std::string out;
  Convert(Utf16Name(), "UTF-8", aText, out, kReplacementUtf16, SkipByte);
  return BytesToUtf16(out);
}

// The text mapped with one OpenCC configuration; unchanged when OpenCC cannot load it.
std::string MapChinese(const char* aConfig, const std::string& aText) {
  struct TCloser {
    void operator()(void* h) const { opencc_close(static_cast<opencc_t>(h)); }
  };
  static std::unique_ptr<void, TCloser> s2t, t2s;
  std::unique_ptr<void, TCloser>& slot = std::strcmp(aConfig, "s2t.json") == 0 ? s2t : t2s;
  if (!slot) {
    opencc_t h = opencc_open(aConfig);
    if (h == reinterpret_cast<opencc_t>(-1)) return aText;
    slot.reset(h);
  }
  char* mapped = opencc_convert_utf8(static_cast<opencc_t>(slot.get()), aText.data(), aText.size());
  if (!mapped) return aText;
  std::string r = mapped;
  opencc_convert_utf8_free(mapped);
  return r;
}

// The text limited to what aCodePage holds: a round trip through it.
std::string ThroughCodePage(TStringManager& sm, const std::string& aText, int32_t aCodePage) {
  return sm.Utf8Encode(sm.UnicodeEncode(sm.UnicodeDecode(Utf8ToUtf16(aText), aCodePage), aCodePage));
}

// v / 10^N correctly rounded: powers of ten up to 1e22 are exact doubles.
double ScaleByPowerOfTen(int32_t aValue, int32_t aN) {
  if (aN >= 0 && aN <= 22) return aValue / std::pow(10.0, aN);
  if (aN < 0 && aN >= -22) return aValue * std::pow(10.0, -aN);
  return static_cast<double>(aValue / std::pow(10.0L, static_cast<long double>(aN)));
}

}  // namespace

void TStringManager::ByteArrayToByteValueString(TOpenArray<const uint8_t> byteAry, std::string& str) {
  str.clear();
  for (uint8_t b : byteAry) str += std::to_string(b) + ',';
}

void TStringManager::ByteArrayToHexString(TOpenArray<const uint8_t> byteAry, std::string& str, int32_t byteAryLength) {
  if (byteAryLength > byteAry.Length()) throw ERangeError();
  const int32_t n = byteAryLength > 0 ? byteAryLength : byteAry.Length();
  str.clear();
  char pair[3];
  for (int32_t i = 0; i < n; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", byteAry[i]);
    str += pair;
  }
}

void TStringManager::ByteArrayToString(TOpenArray<const uint8_t> byteAry, std::string& str) {
  const std::string_view in(reinterpret_cast<const char*>(byteAry.data), byteAry.Length());
  Convert("UTF-8", "UTF-8", in, str, "\xEF\xBF\xBD", SkipByte);
}

void TStringManager::ByteArrayToString_IncludeNonVisibleChar(TOpenArray<const uint8_t> byteAry, std::string& str) {
  str.clear();
  for (uint8_t b : byteAry) {
    if (b == 0 || b == 10 || b == 13 || (b >= 0x80 && b <= 0x9F)) {
      str += '?';
    } else if (b < 0x80) {
      str += static_cast<char>(b);
    } else {
      str += static_cast<char>(0xC0 | (b >> 6));
      str += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
}

void TStringManager::StringToByteArray(const std::string& str, TOpenArray<uint8_t> byteAry) {
  if (byteAry.Length() <= 0) return;
  std::memset(byteAry.data, 0, byteAry.Length());
  std::memcpy(byteAry.data, str.data(), std::min<size_t>(str.size(), byteAry.Length()));
}

void TStringManager::StringToAnsiCharArray(const std::string& str, TOpenArray<char> AnsiCharAry) {
  StringToByteArray(str, TOpenArray<uint8_t>(reinterpret_cast<uint8_t*>(AnsiCharAry.data), AnsiCharAry.high));
}

void TStringManager::AnsiCharArrayToString(TOpenArray<const char> ansiCharAry, std::string& str) {
  const char* end = static_cast<const char*>(std::memchr(ansiCharAry.data, 0, ansiCharAry.Length()));
  const int32_t n = end ? static_cast<int32_t>(end - ansiCharAry.data) : ansiCharAry.Length();
  ByteArrayToString(TOpenArray<const uint8_t>(reinterpret_cast<const uint8_t*>(ansiCharAry.data), n - 1), str);
}

void TStringManager::StringToDecimal_Decimal(const std::string& sVal, int32_t, int32_t, double& fVal) {
  fVal = StrToFloat(sVal);
}

void TStringManager::StringToDecimal_LeadZeroOmitted(const std::string& sVal, int32_t M, int32_t N, double& fVal) {
  if (sVal.find('.') != std::string::npos) return StringToDecimal_Decimal(sVal, M, N, fVal);
  int32_t v;
  if (TryStrToInt(sVal, v)) fVal = ScaleByPowerOfTen(v, N);
}

void TStringManager::StringToDecimal_TailZeroOmitted(const std::string& sVal, int32_t M, int32_t N, double& fVal) {
  int32_t v;
  if (sVal.empty() || !TryStrToInt(sVal, v)) return;
  const bool signed_ = sVal[0] == '+' || sVal[0] == '-';
  // Putting the zeros back multiplies by ten per zero; stop at the first step that leaves 32 bits
  // instead of building a text of M + N characters.
  int64_t digits = static_cast<int64_t>(sVal.size()) - (signed_ ? 1 : 0);
  int64_t w = v;
  for (; digits < static_cast<int64_t>(M) + N; ++digits) {
    w *= 10;
    if (w > INT32_MAX || w < INT32_MIN) return;
    if (w == 0) break;
  }
  fVal = ScaleByPowerOfTen(static_cast<int32_t>(w), N);
}

std::u16string TStringManager::UnicodeEncode(const std::string& Str, int32_t CodePage) {
  const std::string name = CodePageName(CodePage);
  const std::string_view in(Str.c_str());
  std::string out;
  if (!Convert(Utf16Name(), name.c_str(), in, out, kReplacementUtf16, SkipByte)) return {};
  return BytesToUtf16(out);
}

std::string TStringManager::UnicodeDecode(const std::u16string& Str, int32_t CodePage) {
  const std::string name = CodePageName(CodePage);
  std::string out;
  if (!Convert(name.c_str(), Utf16Name(), Utf16Bytes(Str), out, "?", SkipUtf16Unit)) return {};
  return out;
}

std::string TStringManager::Gb2Big5(const std::string& Str) {
  return ThroughCodePage(*this, MapChinese("s2t.json", Str), 950);
}

std::string TStringManager::Big52Gb(const std::string& Str) {
  return ThroughCodePage(*this, MapChinese("t2s.json", Str), 936);
}

std::string TStringManager::Utf8Encode(const std::u16string& WS) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", Utf16Name());
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  const std::string_view in = Utf16Bytes(WS);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  out.resize(in.size() * 2 + 4);  // at most three bytes per UTF-16 unit
  char* dst = out.data();
  size_t room = out.size();
  const bool ok = iconv(cd, &src, &left, &dst, &room) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!ok) return {};
  out.resize(out.size() - room);
  return out;
}
