/*
 * Pins the life cycle that the service template gives a shared instance: the first Create builds
 * it and runs four start steps, a further one only raises a count, and the release that brings the
 * count to zero runs the closing steps and destroys the object. A dummy service appends step names
 * to one global list, which the fixture empties before each test, so order and number can both be
 * compared. The count is a single byte, and two tests drive it over its limit.
 */
#include "utility/ServiceTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gSteps;

class TDummyService;
// Declared ahead of the class because the template takes the address of this pointer as an
// argument.
TDummyService* DummyService = nullptr;

class TDummyService : public TService<TDummyService, &DummyService> {
  RV_SERVICE(TDummyService, DummyService)
 public:
  static constexpr const char* UnitName = "DummyManage";
  int Value = 0;

 private:
  TDummyService() = default;
  ~TDummyService() { gSteps.push_back("Destroy"); }
  void CreateObjects() { gSteps.push_back("CreateObjects"); }
  // This definition hides the template's version, so that one is called by its qualified name
  // before the step is recorded.
  void RegisterUnitName() {
    TService::RegisterUnitName();
    gSteps.push_back("RegisterUnitName");
  }
  void LoadIniSettings() { gSteps.push_back("LoadIniSettings"); }
  void InitialDefaults() { gSteps.push_back("InitialDefaults"); }
  void SaveIniSettings() { gSteps.push_back("SaveIniSettings"); }
  void ReleaseObjects() { gSteps.push_back("ReleaseObjects"); }
};

class ServiceTemplate : public testing::Test {
 protected:
  void SetUp() override { gSteps.clear(); }
  // Releases holders until the pointer is null, so a test may end with some left. The count must
  // not be 0 while the instance exists, because FreeInstance would then throw.
  void TearDown() override {
    while (DummyService) DummyService->FreeInstance();
  }
};

TEST_F(ServiceTemplate, OneHolderRunsStepsInOrder) {
  TDummyService* s = TDummyService::Create();
  EXPECT_EQ(s, DummyService);
  EXPECT_EQ(TDummyService::RefCount(), 1);
  EXPECT_EQ(s->UnitFileName(), "DummyManage");
  s->Free();
  // From here on s points to a destroyed object, so only the global pointer and the static count
  // are read.
  EXPECT_EQ(DummyService, nullptr);
  EXPECT_EQ(TDummyService::RefCount(), 0);
  const std::vector<std::string> expected = {"CreateObjects",   "RegisterUnitName", "LoadIniSettings",
                                             "InitialDefaults", "SaveIniSettings",  "ReleaseObjects",
                                             "Destroy"};
  EXPECT_EQ(gSteps, expected);
}

TEST_F(ServiceTemplate, SecondHolderSharesInstanceWithoutRebuilding) {
  TDummyService* a = TDummyService::Create();
  a->Value = 42;
  TDummyService* b = TDummyService::Create();
  EXPECT_EQ(a, b);
  EXPECT_EQ(TDummyService::RefCount(), 2);
  EXPECT_EQ(b->Value, 42);
  EXPECT_EQ(gSteps.size(), 4u);  // the steps ran once
  b->Free();
  EXPECT_EQ(DummyService, a);
  EXPECT_EQ(TDummyService::RefCount(), 1);
  EXPECT_EQ(gSteps.size(), 4u);  // nothing released while a holder remains
  a->Free();
  EXPECT_EQ(DummyService, nullptr);
  EXPECT_EQ(gSteps.back(), "Destroy");
}

TEST_F(ServiceTemplate, TwoHundredFiftySixthHolderOverflows) {
  // NewInstance counts a holder without running the start steps. After 255 calls the byte is at
  // its maximum, and the next one wraps it to 0 and throws.
  for (int i = 0; i < 255; ++i) TDummyService::NewInstance();
  EXPECT_EQ(TDummyService::RefCount(), 255);
  EXPECT_THROW(TDummyService::NewInstance(), EIntOverflow);
  EXPECT_EQ(TDummyService::RefCount(), 0);  // the byte wrapped
  // Restore a countable state for the tear-down.
  TDummyService::NewInstance();
}

TEST_F(ServiceTemplate, ReleaseAtZeroOverflows) {
  // The overflow on the 256th holder leaves the count at 0 with the instance still there: a release
  // then has no holder to count off and must not free it.
  for (int i = 0; i < 255; ++i) TDummyService::NewInstance();
  EXPECT_THROW(TDummyService::NewInstance(), EIntOverflow);
  ASSERT_NE(DummyService, nullptr);
  EXPECT_THROW(DummyService->FreeInstance(), EIntOverflow);
  EXPECT_EQ(TDummyService::RefCount(), 0);
  EXPECT_NE(DummyService, nullptr);
  EXPECT_TRUE(gSteps.empty());   // nothing was destroyed
  TDummyService::NewInstance();  // countable again for the tear-down
}

TEST_F(ServiceTemplate, CreateAfterLastReleaseBuildsAFreshInstance) {
  TDummyService* a = TDummyService::Create();
  a->Value = 42;
  a->Free();
  TDummyService* b = TDummyService::Create();
  // The value 0 in place of 42 proves a new object. Comparing addresses would not, as the
  // allocator may reuse the memory.
  EXPECT_EQ(b->Value, 0);
  EXPECT_EQ(TDummyService::RefCount(), 1);
  EXPECT_EQ(std::count(gSteps.begin(), gSteps.end(), "CreateObjects"), 2);
  b->Free();
}

}  // namespace
