#pragma once
// Acts on a modal dialog from outside its own event loop: a timer polls the active modal widget and
// runs the action once, on the first tick at which that widget is a D (and, if given, ready).
#include <QApplication>
#include <QTimer>

#include <functional>
#include <utility>

template <class D>
class TModalDriver {
 public:
  TModalDriver(int aPeriodMs, std::function<void(D&)> aAct, std::function<bool(D&)> aReady = {})
      : FAct(std::move(aAct)), FReady(std::move(aReady)) {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
      if (dialog == nullptr || FSeen || (FReady && !FReady(*dialog))) return;
      FSeen = true;
      FAct(*dialog);
    });
    FTimer.start(aPeriodMs);
  }
  void Stop() { FTimer.stop(); }
  bool Seen() const { return FSeen; }

 private:
  std::function<void(D&)> FAct;
  std::function<bool(D&)> FReady;
  QTimer FTimer;
  bool FSeen = false;
};
