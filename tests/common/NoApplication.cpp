// The set-up of a binary whose tests use no toolkit: nothing beyond the modules.
#include "common/TestBinary.h"

void SetUpTestBinary(const char* /*aProgram*/) {}
