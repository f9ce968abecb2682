/*
 * Tests TModuleList, which starts registered modules in list order and stops them in the reverse
 * of the order in which they started. The names given to the constructor fix places in advance,
 * and Register fills in the start and stop functions or adds a new name at the end or before an
 * anchor. The functions used here write to gLog, so one comparison shows both which ones ran and
 * in what order. The last tests check the real ModuleOrder and that the test program has already
 * started its modules.
 */
#include "platform/Modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/Errors.h"

namespace {

// The start and stop functions take no arguments, so they can report only through a global. Each
// test that compares it clears it first.
std::vector<std::string> gLog;

// The letter is a template parameter, so each letter gives a separate plain function that can be
// passed to Register.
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
  // A module without a start function still counts as started, so its stop function runs: the log
  // has "down B" without "up B".
  list.Register("B", nullptr, Down<'B'>);
  list.Startup();
  list.Startup();  // entered again: nothing runs twice
  EXPECT_TRUE(list.Started("B"));
  // A name that is only listed and never registered is passed over.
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
  // A stands before C in the list, but C is already running, so the second Startup starts A alone.
  list.Register("A", Up<'A'>, Down<'A'>);
  list.Startup();
  list.Shutdown();
  // Shutdown follows the order in which the modules actually started.
  const std::vector<std::string> expected = {"up C", "up A", "down A", "down C"};
  EXPECT_EQ(gLog, expected);
}

TEST(ModuleList, InsertBeforeARunningModuleKeepsShutdownInStartOrder) {
  gLog.clear();
  TModuleList list;
  list.Register("A", Up<'A'>, Down<'A'>);
  list.Register("C", Up<'C'>, Down<'C'>);
  list.Startup();
  // The last argument names the module to insert before. B gets its place before C in the list
  // although it starts after C.
  list.Register("B", Up<'B'>, Down<'B'>, "C");
  list.Startup();
  list.Shutdown();
  // Names gives the list order A, B, C, while the log below has the start order A, C, B.
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"A", "B", "C"}));
  const std::vector<std::string> expected = {"up A", "up C", "up B", "down B", "down C", "down A"};
  EXPECT_EQ(gLog, expected);
}

TEST(ModuleList, UnknownAnchorIsRefusedAndLeavesTheList) {
  TModuleList list({"A"});
  // The anchor must already be in the list. The error comes before Z is added, so the list stays
  // as it was.
  EXPECT_THROW(list.Register("Z", nullptr, nullptr, "Y"), EAssertionFailed);
  EXPECT_EQ(list.Names(), std::vector<std::string>{"A"});
}

// Each folder registers its names in order, at the end or before a module already in the list.
struct TPlacementCase {
  const char* Name;
  std::vector<std::pair<std::string, std::string>> Registrations;  // name, before
  std::vector<std::string> Expected;
};

class ModuleListPlacement : public testing::TestWithParam<TPlacementCase> {};

TEST_P(ModuleListPlacement, NamesEndInExpectedOrder) {
  TModuleList list;
  // An empty "before" appends the name at the end.
  for (const auto& [name, before] : GetParam().Registrations) list.Register(name, nullptr, nullptr, before);
  EXPECT_EQ(list.Names(), GetParam().Expected);
}

// A name goes directly in front of its anchor: with A, D in the list, B and then C before D give
// A, B, C, D. An inserted name can be an anchor itself, as B is for X. Registering a known name
// again adds no second entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleListPlacement,
    testing::Values(
        TPlacementCase{"AppendsInRegistrationOrder", {{"A", ""}, {"B", ""}, {"C", ""}}, {"A", "B", "C"}},
        TPlacementCase{
            "RunBeforeOneAnchorKeepsItsOrder", {{"A", ""}, {"D", ""}, {"B", "D"}, {"C", "D"}}, {"A", "B", "C", "D"}},
        TPlacementCase{"BeforeTheFirst", {{"B", ""}, {"A", "B"}}, {"A", "B"}},
        TPlacementCase{"BeforeAnInsertedName", {{"A", ""}, {"C", ""}, {"B", "C"}, {"X", "B"}}, {"A", "X", "B", "C"}},
        TPlacementCase{"KnownNameKeepsItsPlace", {{"A", ""}, {"B", ""}, {"A", "B"}, {"B", ""}}, {"A", "B"}}),
    [](const testing::TestParamInfo<TPlacementCase>& aInfo) { return std::string(aInfo.param.Name); });

TEST(ModuleOrder, NamesAreUnique) {
  // auto makes a copy, so sorting does not disturb the real order. Sorting brings equal names
  // together, which adjacent_find needs.
  auto order = ModuleOrder();
  std::sort(order.begin(), order.end());
  EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
}

TEST(ModuleOrder, TypesFirstRegistryAfterFoundationServices) {
  const auto& order = ModuleOrder();
  // A name that is not in the order gets the position order.size(), so a missing early name fails
  // its comparison below.
  auto pos = [&](const char* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  EXPECT_EQ(pos("M2dTypeDefine"), 0);
  EXPECT_EQ(pos("M2dGVariable"), 1);
  for (const char* before : {"StringManage", "M2dUnitSwitch", "M2dManage", "M2dQuery", "M2dQuadTreeManage"})
    EXPECT_LT(pos(before), pos("DevtoolProjectManage")) << before;
  EXPECT_LT(pos("DevtoolProjectManage"), pos("CrsFileManage"));
}

TEST(ModuleOrder, TheTestMainStartedTheFoundation) {
  // This holds only if the program's main has started the modules before the tests run.
  EXPECT_TRUE(ModuleStarted("M2dGVariable"));
  EXPECT_TRUE(ModuleStarted("DevtoolProjectManage"));
}

}  // namespace
