// Every folder the program keeps in the user's config home follows one reading of $XDG_CONFIG_HOME: a
// relative value is ignored (~/.config instead), so that one user never gets two folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "common/TestEnv.h"
#include "platform/FreeDesktop.h"
#include "platform/KeyStore.h"
#include "platform/SysUtils.h"
#include "utility/CrsFileManage.h"
#include "utility/DevtoolProjectManage.h"
#include "utility/WinFileManage.h"
#include "utility/XdgEnvFixture.h"

namespace {

struct TConsumer {
  const char* Name;
  // A callable, not a stored path: the table is built during static initialisation, while the
  // managers and the environment must be read when the test runs.
  std::function<std::string()> Folder;
  // Appended after the config home and a slash, and compared as text, so a non-empty value needs
  // its own trailing slash.
  const char* Below;  // what the folder is below the config home
};

const TConsumer kConsumers[] = {
    {"FreeDesktop", [] { return IncludeTrailingPathDelimiter(XdgConfigHome()); }, ""},
    {"KeyStore", [] { return ExtractFilePath(KeyStoreFileName(HKEY_CURRENT_USER)); }, "Skelvarin_Tech/registry/"},
    {"WinFileManage", [] { return WinFileManager->UserAppRoot(); }, "ReliefViewer/"},
    {"CrsFileManage", [] { return CrsFileManager->UserDir(); }, ""},
    {"CrsFileManageRoot", [] { return CrsFileManager->DefaultRoot(); }, "Skelvarin/"},
    {"DevtoolProjectManage", [] { return DevtoolProjectManager->UserAppRoot(); }, "ReliefViewer/"},
};

// Values the base-folder rules ignore.
struct TConfigValue {
  const char* Name;
  const char* Value;
};

const TConfigValue kIgnoredValues[] = {{"Relative", "rel-config"}, {"DotRelative", "./rel-config"}, {"Empty", ""}};

// Takes the parameter through WithParamInterface because XdgEnvTest already derives from
// testing::Test; TestWithParam would add a second such base.
class XdgConfigConsumers : public XdgEnvTest, public testing::WithParamInterface<std::tuple<TConsumer, TConfigValue>> {
 protected:
  // Moves into an empty folder, so that a relative value wrongly resolved against the current
  // folder leaves something there to find. The old folder is remembered before the change.
  void SetUp() override {
    XdgEnvTest::SetUp();
    FCwd = MakeTempDir("cwd");
    FOldCwd = std::filesystem::current_path();
    std::filesystem::current_path(FCwd);
  }
  void TearDown() override {
    std::filesystem::current_path(FOldCwd);
    XdgEnvTest::TearDown();
  }
  std::string FCwd;
  std::filesystem::path FOldCwd;
};

TEST_P(XdgConfigConsumers, IgnoreARelativeValue) {
  const auto& [consumer, value] = GetParam();
  // Set after the fixture's own value; TearDown undoes the changes newest first, so the original
  // value is what remains.
  Set("XDG_CONFIG_HOME", value.Value);
  EXPECT_EQ(consumer.Folder(), Home + "/.config/" + consumer.Below);
  // Nothing was made under the current folder.
  EXPECT_TRUE(std::filesystem::is_empty(FCwd)) << "a folder was made under " << FCwd;
}

// Six consumers times three values give 18 tests, with names such as KeyStore_Relative.
INSTANTIATE_TEST_SUITE_P(Consumers, XdgConfigConsumers,
                         testing::Combine(testing::ValuesIn(kConsumers), testing::ValuesIn(kIgnoredValues)),
                         [](const testing::TestParamInfo<std::tuple<TConsumer, TConfigValue>>& i) {
                           return std::string(std::get<0>(i.param).Name) + "_" + std::get<1>(i.param).Name;
                         });

class XdgConfigAbsolute : public XdgEnvTest, public testing::WithParamInterface<TConsumer> {};

// The folder differs from the fixture's Home/.config, so a consumer that ignores the variable or
// keeps an earlier value fails. WinFileManage, for one, must return config + "/ReliefViewer/".
TEST_P(XdgConfigAbsolute, ConsumersTakeTheValue) {
  const std::string config = MakeTempDir("config");
  Set("XDG_CONFIG_HOME", config);
  EXPECT_EQ(GetParam().Folder(), config + "/" + GetParam().Below);
}

INSTANTIATE_TEST_SUITE_P(Consumers, XdgConfigAbsolute, testing::ValuesIn(kConsumers),
                         [](const testing::TestParamInfo<TConsumer>& i) { return std::string(i.param.Name); });

}  // namespace
