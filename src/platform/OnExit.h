#pragma once
// Runs an action when the scope ends, also when an error passes.
#include <exception>
#include <utility>

template <class F>
class TOnExit {
 public:
  explicit TOnExit(F aAction) : FAction(std::move(aAction)) {}
  ~TOnExit() {
    try {
      FAction();
    } catch (const std::exception&) {
      // Cleaning up must not turn one error into two.
    }
  }
  TOnExit(const TOnExit&) = delete;
  TOnExit& operator=(const TOnExit&) = delete;

 private:
  F FAction;
};
