#pragma once
// The application object: an error that escapes any handler is shown in a message box and the
// program goes on.
#include <QApplication>

class TMainApplication : public QApplication {
  Q_OBJECT

 public:
  TMainApplication(int& argc, char** argv);
  bool notify(QObject* aReceiver, QEvent* aEvent) override;
};
