// The test main: a sandboxed environment, then the modules of the linked libraries start in the
// program's order. One copy is built per library layer (RV_TEST_LAYER_*).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/TestEnv.h"
#include "math2d/FoundationModules.h"
#include "platform/Modules.h"
#if defined(RV_TEST_LAYER_RASTER) || defined(RV_TEST_LAYER_SCENE)
#include "rasterfx/RasterModules.h"
#endif
#if defined(RV_TEST_LAYER_SCENE)
#include "modelio/SceneModules.h"
#endif

namespace {
TTestSandbox* gSandbox = nullptr;

// A shuffled run that fails ends with the seeds of its failing orders, the last lines ctest shows. With
// --gtest_repeat each order has a seed of its own (the one after the previous order's).
class TShuffleSeedReport : public testing::EmptyTestEventListener {
  void OnTestIterationEnd(const testing::UnitTest& aTests, int /*aIteration*/) override {
    if (GTEST_FLAG_GET(shuffle) && aTests.Failed()) FFailedSeeds.push_back(aTests.random_seed());
  }
  // After the result printer's iteration summary, which comes after this listener's iteration end.
  void OnTestProgramEnd(const testing::UnitTest& /*aTests*/) override {
    for (int seed : FFailedSeeds)
      std::printf("This order failed; run it again with --gtest_shuffle --gtest_random_seed=%d\n", seed);
    std::fflush(stdout);
  }
  std::vector<int> FFailedSeeds;
};
}  // namespace

const TTestSandbox& TestSandbox() { return *gSandbox; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new TShuffleSeedReport);
  auto sandbox = std::make_unique<TTestSandbox>();
  gSandbox = sandbox.get();
  RegisterFoundationModules();
#if defined(RV_TEST_LAYER_RASTER) || defined(RV_TEST_LAYER_SCENE)
  RegisterRasterModules();
#endif
#if defined(RV_TEST_LAYER_SCENE)
  RegisterSceneModules();
  // Every draw from the painter's buffers first checks that no model changed unannounced.
  setenv("RV_CHECK_MODEL_BUFFERS", "1", 0);
#endif
  StartupModules();
  const int rc = RUN_ALL_TESTS();
  ShutdownModules();
  gSandbox = nullptr;
  return rc;
}
