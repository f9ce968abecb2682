// The EBCDIC and EIA converters (EBCDIC checked against glibc's own IBM037 table), the memory figures
// and web files read from a loopback server.
#include <gtest/gtest.h>
#include <iconv.h>

#include <memory>
#include <set>
#include <string>

#include "common/LoopbackHttpServer.h"
#include "platform/Errors.h"
#include "platform/StringList.h"
#include "utility/CrsFileManage.h"

namespace {

// Each byte value goes through iconv on its own, so a wrong table entry is reported with its code
// instead of shifting those after it.
TEST(CrsFileManageCodePage, EbcdicTableIsIbm037ButForItsExceptions) {
  // These codes must give 0 in the table whatever iconv makes of them. A change to the table's
  // exceptions has to be made here too.
  const std::set<int> zeroed = {0x04, 0x06, 0x08, 0x09, 0x0A, 0x10, 0x14, 0x15, 0x17, 0x1A, 0x1B, 0x20,
                                0x21, 0x22, 0x23, 0x24, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x30, 0x31, 0x33,
                                0x34, 0x35, 0x36, 0x38, 0x39, 0x3A, 0x3B, 0x3E, 0x41, 0x7B, 0xCA, 0xFF};
  iconv_t cd = iconv_open("ISO-8859-1", "IBM037");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  const auto& table = EbcdicToAsciiTable();
  for (int code = 0; code < 256; ++code) {
    // iconv moves both pointers and counts down both lengths, so they are set up afresh for each
    // code.
    char in = static_cast<char>(code), out = 0;
    char* pin = &in;
    char* pout = &out;
    size_t inLeft = 1, outLeft = 1;
    ASSERT_NE(iconv(cd, &pin, &inLeft, &pout, &outLeft), static_cast<size_t>(-1)) << code;
    // Code 0x07 is tested first and must give 0x10, then the zeroed codes, then iconv's own
    // answer. The cast to uint8_t keeps results from 0x80 up from turning negative where char is
    // signed.
    const int expected = code == 0x07 ? 0x10 : zeroed.count(code) ? 0 : static_cast<uint8_t>(out);
    EXPECT_EQ(table[code], expected) << "code " << code;
  }
  iconv_close(cd);
}

TEST(CrsFileManageCodePage, StringsConvertInPlace) {
  std::u16string s = u"\u00C8\u00C5\u00D3\u00D3\u00D6";
  CrsFileManager->String_EBCDIC_CP037_To_Ascii(s);
  EXPECT_EQ(s, u"HELLO");
  // 0x7B is one of the zeroed codes, 0x40 is the space and 0xF0 the digit 0. The expected text
  // starts with a zero, so its length of 3 must be given or it would end up empty.
  s = u"\u007B\u0040\u00F0";
  CrsFileManager->String_EBCDIC_CP500_To_Ascii(s);
  EXPECT_EQ(s, std::u16string(u"\0 0", 3));
  s = u"\u0020\u0061\u006D\u00FF";
  CrsFileManager->String_EIA_CP037_To_Ascii(s);
  EXPECT_EQ(s, std::u16string(u"0A@\0", 4));
  // 0x0100 lies just past the 256 codes of the table. The exception comes at the second character,
  // when the first is already 'A' and the third still holds 0xC1.
  s = u"\u00C1\u0100\u00C1";
  EXPECT_THROW(CrsFileManager->String_EBCDIC_CP037_To_Ascii(s), ERangeError);
  EXPECT_EQ(s, u"A\u0100\u00C1");  // converted up to the bad character
  s = u"\u00C1";
  CrsFileManager->String_Ascii_To_Ascii(s);
  EXPECT_EQ(s, u"\u00C1");
}

TEST(CrsFileManageCodePage, EiaTableHasItsFortySixCodes) {
  const auto& t = EiaToAsciiTable();
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](uint16_t c) { return c != 0; }), 46);
  const std::string digits = "0123456789";
  // The codes stand in digit order and have an odd number of set bits: 3 would be 0x03 with two
  // bits, so 0x10 is added and it becomes 0x13.
  const int codes[] = {0x20, 0x01, 0x02, 0x13, 0x04, 0x15, 0x16, 0x07, 0x08, 0x19};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t[codes[i]], digits[i]);
}

struct TRangeCase {
  const char* Name;
  int32_t Start, End;
  int32_t First, Last;  // converted range
};

class CharBufferRangeTest : public testing::TestWithParam<TRangeCase> {};

TEST_P(CharBufferRangeTest, ConvertsTheClippedRange) {
  auto buf = std::make_unique<TConstChars>();
  buf->fill(0x61);  // 'A' in EIA
  CrsFileManager->CharBuffer_EIA_CP037_To_Ascii(*buf, GetParam().Start, GetParam().End);
  for (int32_t i = 0; i < 8192; ++i) {
    const bool inside = i >= GetParam().First && i <= GetParam().Last;
    ASSERT_EQ((*buf)[i], inside ? u'A' : 0x61) << i;
  }
}

// Reversed bounds are swapped, so 10 to 5 converts 5 to 10, and bounds past the buffer are cut to
// 0 and 8191. First 1 with Last 0 stands for an empty range, as no index is both at least 1 and at
// most 0.
INSTANTIATE_TEST_SUITE_P(Cases, CharBufferRangeTest,
                         testing::Values(TRangeCase{"Reversed", 10, 5, 5, 10},
                                         TRangeCase{"ClippedToBuffer", -3, 9000, 0, 8191},
                                         TRangeCase{"OutsideEntirely", 9000, 9100, 1, 0}),
                         [](const testing::TestParamInfo<TRangeCase>& i) { return std::string(i.param.Name); });

TEST(CrsFileManageCodePage, MemoryFromMeminfo) {
  const double total = CrsFileManager->TotalsystemMemoryMegaBytes();
  const double avail = CrsFileManager->AvailableSystemMemoryMegaBytes();
  EXPECT_GT(total, 64.0);
  EXPECT_GT(avail, 0.0);
  EXPECT_LE(avail, total);
}

class CrsFileManageWebTest : public testing::Test {
 protected:
  // One server serves the whole suite, so a test must not change its routes. "/missing" is
  // deliberately not among them.
  static void SetUpTestSuite() {
    FServer = std::make_unique<TLoopbackHttpServer>();
    FServer->Route("/file.txt", TLoopbackReply::Text(200, "one\r\ntwo\n\nlast"));
    FServer->Route("/empty", TLoopbackReply::Text(200, ""));
    FServer->Route("/secret", TLoopbackReply::Text(401, "who?"));
    FServer->Route("/oops", TLoopbackReply::Text(500, "broken"));
    FServer->Redirect("/moved", "/file.txt");
  }
  static void TearDownTestSuite() { FServer.reset(); }
  static inline std::unique_ptr<TLoopbackHttpServer> FServer;
};

TEST_F(CrsFileManageWebTest, ExistsByStatusCode) {
  EXPECT_TRUE(CrsFileManager->Exists_Web(FServer->Url("/file.txt")));
  // A 401 still counts as existing, since the server knows the address and only withholds it; the
  // unrouted address and the 500 do not.
  EXPECT_TRUE(CrsFileManager->Exists_Web(FServer->Url("/secret")));
  EXPECT_TRUE(CrsFileManager->Exists_Web(FServer->Url("/moved")));
  EXPECT_FALSE(CrsFileManager->Exists_Web(FServer->Url("/missing")));
  EXPECT_FALSE(CrsFileManager->Exists_Web(FServer->Url("/oops")));
  EXPECT_FALSE(CrsFileManager->Exists_Web("http://127.0.0.1:" + std::to_string(TLoopbackHttpServer::ClosedPort())));
  EXPECT_FALSE(CrsFileManager->Exists_Web("not a url"));
}

TEST_F(CrsFileManageWebTest, ReadsContent) {
  std::string text = "old";
  EXPECT_TRUE(CrsFileManager->Get_UrlFileContent(FServer->Url("/moved"), text));
  EXPECT_EQ(text, "one\r\ntwo\n\nlast");
  // An empty body is reported as a failure even with status 200, and the text of the call before
  // is cleared.
  EXPECT_FALSE(CrsFileManager->Get_UrlFileContent(FServer->Url("/empty"), text));
  EXPECT_EQ(text, "");
  // An error page is not the file.
  EXPECT_FALSE(CrsFileManager->Get_UrlFileContent(FServer->Url("/missing"), text));
  EXPECT_EQ(text, "");
}

TEST_F(CrsFileManageWebTest, LinesOnlyInAConsoleProgram) {
  TStringList lines;
  lines.Add("kept");
  SetConsoleProgram(false);
  EXPECT_FALSE(CrsFileManager->Get_UrlFileContent1(FServer->Url("/file.txt"), &lines));
  // The refused call leaves the list untouched, while the successful one below replaces "kept"
  // with the four lines of the file.
  EXPECT_EQ(lines.Count(), 1);
  SetConsoleProgram(true);
  EXPECT_TRUE(CrsFileManager->Get_UrlFileContent1(FServer->Url("/file.txt"), &lines));
  ASSERT_EQ(lines.Count(), 4);
  // Lines are cut at the line feed only, so the carriage return stays on "one" and the two line
  // feeds after "two" give an empty line.
  EXPECT_EQ(lines[0], "one\r");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "last");
  EXPECT_FALSE(CrsFileManager->Get_UrlFileContent1(FServer->Url("/file.txt"), nullptr));
}

}  // namespace
