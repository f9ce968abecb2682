// The test main: a sandboxed environment, then the modules of the linked libraries start in the
// program's order, then the binary's own set-up (common/TestBinary.h). One copy is built per library layer
// (RV_TEST_LAYER_*).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/TestBinary.h"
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

// A shuffled run that fails ends with the binary, the seeds of its failing orders and the command that
// replays each, the last lines ctest shows (scripts/test repeats them at the end of its log). With
// --gtest_repeat each order has a seed of its own (the one after the previous order's).
class TShuffleSeedReport : public testing::EmptyTestEventListener {
 public:
  explicit TShuffleSeedReport(std::string aBinary) : FBinary(std::move(aBinary)) {}

 private:
  void OnTestIterationEnd(const testing::UnitTest& aTests, int /*aIteration*/) override {
    if (GTEST_FLAG_GET(shuffle) && aTests.Failed()) FFailedSeeds.push_back(aTests.random_seed());
  }
  // After the result printer's iteration summary, which comes after this listener's iteration end.
  void OnTestProgramEnd(const testing::UnitTest& /*aTests*/) override {
    for (int seed : FFailedSeeds)
      std::printf("%s: the order of seed %d failed; replay it: ONLY='^%s$' scripts/test-orders %d\n", FBinary.c_str(),
                  seed, FBinary.c_str(), seed);
    std::fflush(stdout);
  }
  std::string FBinary;
  std::vector<int> FFailedSeeds;
};
}  // namespace

const TTestSandbox& TestSandbox() { return *gSandbox; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(
      new TShuffleSeedReport(std::filesystem::path(argv[0]).filename().string()));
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
  // A listing makes no application: it runs where no display is (test discovery, the window cases).
  if (!GTEST_FLAG_GET(list_tests)) SetUpTestBinary(argv[0]);
  const int rc = RUN_ALL_TESTS();
  ShutdownModules();
  gSandbox = nullptr;
  return rc;
}
