#pragma once
// A fresh HOME with its own XDG data and config folders for one test; the environment the test
// found is put back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/TestEnv.h"

class XdgEnvTest : public testing::Test {
 protected:
  void SetUp() override {
    Home = MakeTempDir("home");
    DataHome = Home + "/.local/share";
    ConfigHome = Home + "/.config";
    Set("HOME", Home);
    Set("XDG_DATA_HOME", DataHome);
    Set("XDG_CONFIG_HOME", ConfigHome);
  }
  void TearDown() override {
    for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
    FSaved.clear();
  }
  void Set(const std::string& aName, const std::string& aValue) {
    const char* old = std::getenv(aName.c_str());
    FSaved.emplace_back(aName, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(aName.c_str(), aValue.c_str(), 1);
  }

  std::string Home, DataHome, ConfigHome;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};
