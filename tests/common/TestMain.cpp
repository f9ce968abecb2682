// The test main: a sandboxed environment, then the modules of the linked libraries start in the
// program's order. One copy is built per library layer (RV_TEST_LAYER_*).
#include <gtest/gtest.h>

#include <memory>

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
}

const TTestSandbox& TestSandbox() { return *gSandbox; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  auto sandbox = std::make_unique<TTestSandbox>();
  gSandbox = sandbox.get();
  RegisterFoundationModules();
#if defined(RV_TEST_LAYER_RASTER) || defined(RV_TEST_LAYER_SCENE)
  RegisterRasterModules();
#endif
#if defined(RV_TEST_LAYER_SCENE)
  RegisterSceneModules();
#endif
  StartupModules();
  const int rc = RUN_ALL_TESTS();
  ShutdownModules();
  gSandbox = nullptr;
  return rc;
}
