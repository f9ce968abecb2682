// The text service's conversions: byte listings, buffers, fixed-point readers, code pages checked
// against the iconv program's own bytes, and the Chinese character mapping.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/TestEnv.h"
#include "platform/Errors.h"
#include "utility/StringManage.h"

namespace {

// TOpenArray takes the highest index rather than a count: three bytes give 2, and an empty vector
// gives -1, which is how the empty listing below is passed.
TOpenArray<const uint8_t> Bytes(const std::vector<uint8_t>& v) {
  return TOpenArray<const uint8_t>(v.data(), static_cast<int32_t>(v.size()) - 1);
}

// The bytes the iconv program makes of aText (UTF-8) in aCode.
std::string IconvProgram(const std::string& aText, const std::string& aCode) {
  const std::string in = MakeTempDir("iconv") + "/in.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before iconv opens it.
  std::ofstream(in, std::ios::binary) << aText;
  std::string out;
  // When the pipe cannot be opened the result stays empty, and CodePageTest stops on that with its
  // ASSERT.
  if (std::FILE* p = ::popen(("iconv -f UTF-8 -t " + aCode + " " + in).c_str(), "r")) {
    char buf[256];
    // Exactly n bytes are appended each round, so zero bytes in the output survive; the loop ends
    // when fread returns 0.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

TEST(StringManageConvert, ByteListings) {
  std::string s;
  const std::vector<uint8_t> three{1, 2, 3}, hex{10, 255};
  StringManager->ByteArrayToByteValueString(Bytes(three), s);
  EXPECT_EQ(s, "1,2,3,");
  // A count of 0 means the whole array, 1 takes just the first byte, and 3 exceeds the two bytes
  // held and raises.
  StringManager->ByteArrayToHexString(Bytes(hex), s, 0);
  EXPECT_EQ(s, "0AFF");
  StringManager->ByteArrayToHexString(Bytes(hex), s, 1);
  EXPECT_EQ(s, "0A");
  EXPECT_THROW(StringManager->ByteArrayToHexString(Bytes(hex), s, 3), ERangeError);
  StringManager->ByteArrayToHexString(Bytes({}), s, 0);
  EXPECT_EQ(s, "");
}

TEST(StringManageConvert, BytesToText) {
  std::string s;
  StringManager->ByteArrayToString(Bytes({'a', 0xC3, 0xA9, 0xFF}), s);
  EXPECT_EQ(s, "a\xC3\xA9\xEF\xBF\xBD");  // a broken byte becomes U+FFFD
  // Here each byte is a character of its own: 0xE9 becomes the two UTF-8 bytes of é, the controls
  // 0, 10, 13 and 0x85 become "?", and the tab is kept.
  StringManager->ByteArrayToString_IncludeNonVisibleChar(Bytes({'A', 0, 10, 13, 9, 0x85, 0xE9}), s);
  EXPECT_EQ(s, "A???\t?\xC3\xA9");
  const char ansi[] = {'A', 0, 'B'};
  // The high index 2 covers all three characters, yet the text ends at the zero, so "B" is
  // dropped.
  StringManager->AnsiCharArrayToString(TOpenArray<const char>(ansi, 2), s);
  EXPECT_EQ(s, "A");
}

TEST(StringManageConvert, TextIntoBuffersZeroesFirstAndNeverOverruns) {
  // The buffer starts as 0xEE so that any byte the call fails to clear shows up in the comparison.
  std::vector<uint8_t> buf(4, 0xEE);
  StringManager->StringToByteArray("ab", buf);
  EXPECT_EQ(buf, (std::vector<uint8_t>{'a', 'b', 0, 0}));
  StringManager->StringToByteArray("abcdef", buf);
  EXPECT_EQ(buf, (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
  StringManager->StringToByteArray("", buf);  // no range error for an empty text
  EXPECT_EQ(buf, (std::vector<uint8_t>(4, 0)));
  std::vector<char> chars(3, 'x');
  StringManager->StringToAnsiCharArray("\xC3\xA9", chars);
  // The length 3 is given explicitly because the expected text ends in a zero byte, which a plain
  // literal conversion would cut off.
  EXPECT_EQ(std::string(chars.data(), 3), std::string("\xC3\xA9\0", 3));
  std::vector<uint8_t> none;
  EXPECT_NO_THROW(StringManager->StringToByteArray("a", none));
}

struct TDecimalCase {
  const char* Name;
  int Form;  // 0 decimal, 1 lead zeros omitted, 2 tail zeros omitted
  const char* Text;
  int32_t M, N;
  double Expected;  // 99 stands for "unchanged"
};

class StringToDecimalTest : public testing::TestWithParam<TDecimalCase> {};

TEST_P(StringToDecimalTest, Reads) {
  const TDecimalCase& c = GetParam();
  // Readers that refuse a text leave this value alone, so rows for refused input expect 99 back.
  double v = 99;
  if (c.Form == 0) StringManager->StringToDecimal_Decimal(c.Text, c.M, c.N, v);
  if (c.Form == 1) StringManager->StringToDecimal_LeadZeroOmitted(c.Text, c.M, c.N, v);
  if (c.Form == 2) StringManager->StringToDecimal_TailZeroOmitted(c.Text, c.M, c.N, v);
  EXPECT_EQ(v, c.Expected);
}

// With leading zeros omitted the digits are divided by 10^N: "1234" with N=3 gives 1.234, and N=-2
// turns 12 into 1200. With tail zeros omitted the digits are first padded on the right to M+N
// places: "5" with 2 and 4 becomes 500000, then 50 after division by 10^4. "9" padded to 12 places
// is refused, while zero stays zero even for huge counts.
INSTANTIATE_TEST_SUITE_P(Cases, StringToDecimalTest,
                         testing::Values(TDecimalCase{"Decimal", 0, "2.5", 0, 0, 2.5},
                                         TDecimalCase{"LeadExactPowerOfTen", 1, "1234", 0, 3, 1.234},
                                         TDecimalCase{"LeadWithPoint", 1, "1.5", 0, 3, 1.5},
                                         TDecimalCase{"LeadNegativeN", 1, "12", 0, -2, 1200},
                                         TDecimalCase{"LeadInvalidUnchanged", 1, "12a", 0, 3, 99},
                                         TDecimalCase{"TailNegative", 2, "-12", 2, 4, -12},
                                         TDecimalCase{"TailOneDigit", 2, "5", 2, 4, 50},
                                         TDecimalCase{"TailFull", 2, "123456", 2, 4, 12.3456},
                                         TDecimalCase{"TailEmptyUnchanged", 2, "", 2, 4, 99},
                                         TDecimalCase{"TailOverflowUnchanged", 2, "9", 12, 0, 99},
                                         TDecimalCase{"TailHugeCountOfZero", 2, "0", 2000000000, 2000000000, 0}),
                         [](const testing::TestParamInfo<TDecimalCase>& i) { return std::string(i.param.Name); });

TEST(StringManageConvert, DecimalRejectsText) {
  double v = 0;
  // Unlike the two omitted-zero forms, which keep the old value, the plain decimal form raises on
  // bad text.
  EXPECT_THROW(StringManager->StringToDecimal_Decimal("x", 0, 0, v), EConvertError);
}

struct TCodePageCase {
  const char* Name;
  int32_t CodePage;
  const char* IconvName;
  const char* Text;  // UTF-8
};

class CodePageTest : public testing::TestWithParam<TCodePageCase> {};

TEST_P(CodePageTest, MatchesTheIconvProgramBothWays) {
  const TCodePageCase& c = GetParam();
  const std::string bytes = IconvProgram(c.Text, c.IconvName);
  // Empty output means iconv did not run or rejected the text, so there is nothing to compare
  // with.
  ASSERT_FALSE(bytes.empty());
  const std::u16string wide = StringManager->UnicodeEncode(bytes, c.CodePage);
  EXPECT_EQ(StringManager->Utf8Encode(wide), c.Text);
  EXPECT_EQ(StringManager->UnicodeDecode(wide, c.CodePage), bytes);
}

// Code page 0 is held to Windows-1252; the euro sign tells it from Latin-1, which lacks that
// character. The EBCDIC row covers a page whose letters and digits differ from ASCII.
INSTANTIATE_TEST_SUITE_P(Cases, CodePageTest,
                         testing::Values(TCodePageCase{"Gb936", 936, "CP936", "简体中文 abc"},
                                         TCodePageCase{"Big5_950", 950, "CP950", "繁體中文 abc"},
                                         TCodePageCase{"Ansi", 0, "WINDOWS-1252", "caf\xC3\xA9 \xE2\x82\xAC"},
                                         TCodePageCase{"Ebcdic037", 37, "IBM037", "HELLO 123"}),
                         [](const testing::TestParamInfo<TCodePageCase>& i) { return std::string(i.param.Name); });

TEST(StringManageConvert, CodePageEdges) {
  EXPECT_THROW(StringManager->UnicodeEncode("a", -1), ERangeError);
  // The explicit length puts the zero byte inside the string, and the conversion still stops
  // there.
  EXPECT_EQ(StringManager->UnicodeEncode(std::string("ab\0cd", 5), 936), u"ab");
  EXPECT_EQ(StringManager->UnicodeDecode(u"a\u4E2Db", 1252), "a?b");  // not in the code page
  EXPECT_EQ(StringManager->UnicodeEncode("a", 99999), u"");           // unknown code page
  EXPECT_EQ(StringManager->Utf8Encode(u""), "");
  EXPECT_EQ(StringManager->Utf8Encode(std::u16string(1, char16_t(0xD800))), "");  // lone surrogate
}

TEST(StringManageConvert, ChineseMapping) {
  EXPECT_EQ(StringManager->Gb2Big5("简体"), "簡體");
  EXPECT_EQ(StringManager->Big52Gb("簡體"), "简体");
  EXPECT_EQ(StringManager->Gb2Big5("abc"), "abc");
  // A character Big5 does not hold comes back as "?".
  EXPECT_EQ(StringManager->Gb2Big5("\xF0\x9F\x98\x80"), "?");
}

}  // namespace
