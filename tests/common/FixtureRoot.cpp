#include "common/FixtureRoot.h"

// The path is compiled into this one file only: a definition on every test file would make each of
// them miss the compiler cache in a clone at another path.
std::string FixtureRoot() { return RV_FIXTURE_DIR; }
