#include "platform/Modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace {

std::vector<std::string> gLog;

template <char N>
void Up() {
  gLog.push_back(std::string("up ") + N);
}
template <char N>
void Down() {
  gLog.push_back(std::string("down ") + N);
}

TEST(ModuleList, StartsInListOrderOnceAndStopsInReverse) {
  gLog.clear();
  TModuleList list({"A", "B", "C", "D"});
  // Registered out of order; "C" is not registered at all and "B" has no start-up of its own.
  list.Register("D", Up<'D'>, Down<'D'>);
  list.Register("A", Up<'A'>, Down<'A'>);
  list.Register("B", nullptr, Down<'B'>);
  list.Startup();
  list.Startup();  // entered again: nothing runs twice
  EXPECT_TRUE(list.Started("B"));
  EXPECT_FALSE(list.Started("C"));
  list.Shutdown();
  EXPECT_FALSE(list.Started("A"));
  const std::vector<std::string> expected = {"up A", "up D", "down D", "down B", "down A"};
  EXPECT_EQ(gLog, expected);
}

TEST(ModuleList, LaterRegistrationStartsAfterThoseAlreadyRunning) {
  gLog.clear();
  TModuleList list({"A", "B", "C"});
  list.Register("C", Up<'C'>, Down<'C'>);
  list.Startup();
  list.Register("A", Up<'A'>, Down<'A'>);
  list.Startup();
  list.Shutdown();
  // Shutdown follows the order in which the modules actually started.
  const std::vector<std::string> expected = {"up C", "up A", "down A", "down C"};
  EXPECT_EQ(gLog, expected);
}

TEST(ModuleList, UnknownNameIsRefused) {
  TModuleList list({"A"});
  EXPECT_THROW(list.Register("Z", nullptr, nullptr), EAssertionFailed);
}

TEST(ModuleOrder, NamesAreUnique) {
  auto order = ModuleOrder();
  std::sort(order.begin(), order.end());
  EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
}

TEST(ModuleOrder, TypesFirstRegistryAfterFoundationServices) {
  const auto& order = ModuleOrder();
  auto pos = [&](const char* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  EXPECT_EQ(pos("M2dTypeDefine"), 0);
  EXPECT_EQ(pos("M2dGVariable"), 1);
  for (const char* before : {"StringManage", "M2dUnitSwitch", "M2dManage", "M2dQuery", "RastManage"})
    EXPECT_LT(pos(before), pos("DevtoolProjectManage")) << before;
  EXPECT_LT(pos("DevtoolProjectManage"), pos("CrsFileManage"));
}

TEST(ModuleOrder, TheTestMainStartedTheFoundation) {
  EXPECT_TRUE(ModuleStarted("M2dGVariable"));
  EXPECT_TRUE(ModuleStarted("DevtoolProjectManage"));
}

}  // namespace
