#pragma once
// What every test of a binary assumes of its process beyond the modules (the toolkit's application),
// made once by the test main before the first test runs, so that no order of the tests decides it. Each
// binary links one definition: common/NoApplication.cpp, gui/GuiApplication.cpp or app/AppApplication.cpp;
// tests/common/check-one-application.sh fails any other test source that makes an application.
// aProgram names the process (argv[0]); the application lives to the end of the process, as widgets of a
// failed test may still refer to it.
void SetUpTestBinary(const char* aProgram);
