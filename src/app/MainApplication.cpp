/*
 * Names the program for Qt and stops exceptions at event delivery: a failing handler is reported,
 * its event counts as not handled, and the loop goes on.
 */
#include "app/MainApplication.h"

#include <cstdio>
#include <exception>

#include "platform/Errors.h"
#include "platform/UiServices.h"

TMainApplication::TMainApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("ReliefViewer");
}

bool TMainApplication::notify(QObject* aReceiver, QEvent* aEvent) {
  try {
    return QApplication::notify(aReceiver, aEvent);
  } catch (const std::exception& e) {
    UiServices().ShowMessage(ErrorMessage(e));
  } catch (...) {
    std::fputs("An unknown error reached the event loop.\n", stderr);
  }
  return false;
}
