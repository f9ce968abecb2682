#pragma once
// Where the committed fixtures lie (tests/fixtures of the source tree), by absolute path: tests run in
// a sandbox folder, and __FILE__ is relative under the compiler cache's base folder.
#include <string>

std::string FixtureRoot();
