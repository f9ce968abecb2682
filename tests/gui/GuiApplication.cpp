// The widgets' binaries: a plain application, on the platform the test's environment names (offscreen
// when none is named, so that a bare run needs no display).
#include <QApplication>

#include "common/TestBinary.h"

void SetUpTestBinary(const char* aProgram) {
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(aProgram), nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);
}
