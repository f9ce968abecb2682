// The program's binaries: the program's own application class, made as main makes it, so that an
// exception out of a handler is told as the program tells it in every test.
#include "app/MainApplication.h"
#include "common/TestBinary.h"

void SetUpTestBinary(const char* aProgram) {
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(aProgram), nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new TMainApplication(argc, argv);
}
