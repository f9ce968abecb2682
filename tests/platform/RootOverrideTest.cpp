// The refusal tests' helper that lowers root's override of file modes: lowered while it lasts, and
// given back at the end of its scope, so that the tests after it run as they started.
#include "common/RootOverride.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "common/TestEnv.h"

namespace {

bool CanWriteIn(const std::string& aDir) {
  const std::string name = aDir + "/probe.txt";
  const bool made = static_cast<bool>(std::ofstream(name) << "x");
  std::remove(name.c_str());
  return made;
}

TEST(WithoutRootOverride, LowersItForItsScopeAndGivesItBack) {
  const bool heldBefore = TWithoutRootOverride::ModesHold();
  const std::string shut = MakeTempDir("override") + "/shut";
  ASSERT_EQ(mkdir(shut.c_str(), 0555), 0);
  const bool writesBefore = CanWriteIn(shut);
  EXPECT_EQ(writesBefore, !heldBefore) << "only an override writes into a read-only folder";
  {
    TWithoutRootOverride modes;
    EXPECT_TRUE(TWithoutRootOverride::ModesHold());
    EXPECT_FALSE(CanWriteIn(shut));
  }
  EXPECT_EQ(TWithoutRootOverride::ModesHold(), heldBefore);
  EXPECT_EQ(CanWriteIn(shut), writesBefore);
  chmod(shut.c_str(), 0755);
}

}  // namespace
