// The test main: a sandboxed environment, then the modules start in the program's order.
#include <gtest/gtest.h>

#include <memory>

#include "common/TestEnv.h"
#include "platform/Modules.h"
#include "utility/FoundationModules.h"

namespace {
TTestSandbox* gSandbox = nullptr;
}

const TTestSandbox& TestSandbox() { return *gSandbox; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  auto sandbox = std::make_unique<TTestSandbox>();
  gSandbox = sandbox.get();
  RegisterFoundationModules();
  StartupModules();
  const int rc = RUN_ALL_TESTS();
  ShutdownModules();
  gSandbox = nullptr;
  return rc;
}
