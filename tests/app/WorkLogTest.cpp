// The long work's log: a line per step with its time, in the file RV_STAGE_LOG names, and nothing
// without it.
#include "app/WorkLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/TestEnv.h"

namespace {

// A file that cannot be opened gives an empty vector, so the size assertions fail before any line
// is indexed.
std::vector<std::string> Lines(const std::string& aFile) {
  std::ifstream in(aFile);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(WorkLog, WritesEachStepWithItsTimeWhereTheEnvironmentSays) {
  const std::string dir = MakeTempDir("worklog");
  const std::string first = dir + "/first.log", second = dir + "/second.log";
  setenv("RV_STAGE_LOG", first.c_str(), 1);
  LogWork("stage", "Writing relief.stl");
  LogWork("frame", "7");
  // A path remembered from the first call would put the next line in first.log, making three lines
  // there and none in second.log.
  setenv("RV_STAGE_LOG", second.c_str(), 1);
  LogWork("end", "Save relief.stl");
  unsetenv("RV_STAGE_LOG");
  // With the variable unset this must go nowhere; written to either file, it would break that
  // file's line count.
  LogWork("frame", "8");

  const std::vector<std::string> lines = Lines(first);
  ASSERT_EQ(lines.size(), 2u);
  std::istringstream a(lines[0]), b(lines[1]);
  double ta = 0, tb = 0;
  std::string what, text;
  a >> ta >> what;
  // Extraction stops at the space after the word, so the rest of the line keeps it in front.
  std::getline(a, text);
  EXPECT_EQ(what, "stage");
  EXPECT_EQ(text, " Writing relief.stl");
  b >> tb >> what;
  EXPECT_EQ(what, "frame");
  EXPECT_GT(ta, 1e9) << "not the wall clock's seconds";
  // Equality is allowed because two quick calls can carry the same printed time.
  EXPECT_GE(tb, ta);
  const std::vector<std::string> moved = Lines(second);
  ASSERT_EQ(moved.size(), 1u) << "the log did not follow the environment";
  EXPECT_NE(moved[0].find(" end Save relief.stl"), std::string::npos);
}

}  // namespace
