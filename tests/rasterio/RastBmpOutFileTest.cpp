// The streaming BMP writer's file: writes, seeks back and extensions, with the position each leaves.
#include "rasterio/RastBmpOutFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/TestEnv.h"
#include "platform/SysUtils.h"

namespace {

struct TOutFileCase {
  const char* Name;
  // Steps apart by blanks: "w:<bytes>" writes them, "s:<n>" seeks to n, "x:<n>" extends to n bytes.
  const char* Steps;
  size_t Buffer;     // the writer's buffer: a small one sends the earlier bytes to the disk
  const char* File;  // what is written, a zero as '.'
  int64_t Position;
  friend void PrintTo(const TOutFileCase& c, std::ostream* os) { *os << c.Name; }
};

class RastBmpOutFile : public testing::TestWithParam<TOutFileCase> {};

// The bytes before Commit (read back) and after it (the file), and the position after the last step.
TEST_P(RastBmpOutFile, WritesWhereItsPositionIs) {
  const TOutFileCase& c = GetParam();
  const std::string fn = MakeTempDir() + "/out.bmp";
  std::string expected = c.File;
  for (char& ch : expected)
    if (ch == '.') ch = '\0';
  {
    TRastBmpOutFile f(fn, c.Buffer);
    std::istringstream steps(c.Steps);
    for (std::string step; steps >> step;) {
      const std::string arg = step.substr(2);
      if (step[0] == 'w')
        f.Write(arg.data(), int64_t(arg.size()));
      else if (step[0] == 's')
        f.Seek(std::stoll(arg));
      else
        f.ExtendTo(std::stoll(arg));
    }
    EXPECT_EQ(f.Position(), c.Position);
    ASSERT_EQ(f.Size(), int64_t(expected.size()));
    std::string back(expected.size(), '?');
    ASSERT_TRUE(f.Read(0, back.data(), int64_t(back.size())));
    EXPECT_EQ(back, expected);
    EXPECT_FALSE(f.Read(1, back.data(), int64_t(back.size())));  // one byte past the end
    f.Commit();
  }
  std::string file;
  ReadWholeFile(fn, file);
  EXPECT_EQ(file, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RastBmpOutFile,
    testing::Values(TOutFileCase{"AppendsAtTheEnd", "w:abc w:de", 64, "abcde", 5},
                    TOutFileCase{"OverwritesBeforeTheEndAndGoesOn", "w:abcdef s:1 w:XY w:Z", 64, "aXYZef", 4},
                    TOutFileCase{"WriteEndsPastASeekBack", "w:abcd s:2 w:XYZ w:!", 64, "abXYZ!", 6},
                    TOutFileCase{"WriteEndsPastASeekBackIntoBytesOnDisk", "w:abcdefgh w:ij s:7 w:XYZW w:!", 4,
                                 "abcdefgXYZW!", 12},
                    TOutFileCase{"SeekToTheEndAppends", "w:abc s:0 s:3 w:d", 64, "abcd", 4},
                    TOutFileCase{"ExtendsWithZerosToTheEnd", "w:ab s:1 x:5 w:c", 64, "ab...c", 6},
                    TOutFileCase{"ExtendingToLessLeavesThePosition", "w:abcd s:1 x:3 w:X", 64, "aXcd", 2}),
    [](const testing::TestParamInfo<TOutFileCase>& i) { return std::string(i.param.Name); });

}  // namespace
