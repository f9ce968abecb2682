#include "platform/Modules.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ModuleOrder, NamesAreUnique) {
  auto order = ModuleOrder();
  std::sort(order.begin(), order.end());
  EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
}

TEST(ModuleOrder, TypesFirstRegistryAfterFoundationServices) {
  const auto& order = ModuleOrder();
  auto pos = [&](const char* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  EXPECT_EQ(pos("M2dTypeDefine"), 0);
  EXPECT_LT(pos("StringManage"), pos("DevtoolProjectManage"));
  EXPECT_LT(pos("M2dQuery"), pos("DevtoolProjectManage"));
}
