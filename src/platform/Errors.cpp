// Tests: tests/platform/ErrorTextTest.cpp
#include "platform/Errors.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace {
std::string AssertionText(const std::string& aMsg, const std::string& aModule, int aLine) {
  return aMsg + " (" + aModule + ", line " + std::to_string(aLine) + ")";
}
}  // namespace

EAssertionFailed::EAssertionFailed(const std::string& aMsg, const std::string& aModule, int aLine)
    : ERvError(AssertionText(aMsg, aModule, aLine)), Message(aMsg), Module(aModule), Line(aLine) {}

std::string ErrorReason(const std::exception& e) {
  if (dynamic_cast<const ERvError*>(&e) != nullptr) return e.what();
  // Containers raise std::length_error when asked for more than max_size(), so it counts as a lack
  // of memory. The cast also matches classes derived from std::bad_alloc, such as
  // std::bad_array_new_length.
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr || dynamic_cast<const std::length_error*>(&e) != nullptr)
    return "there is not enough memory for it";
  const std::string what = e.what();
  return what.empty() ? "it stopped on an unexpected error" : "it stopped on an unexpected error (" + what + ")";
}

std::string ErrorMessage(const std::exception& e) {
  if (dynamic_cast<const ERvError*>(&e) != nullptr) return e.what();
  // ERvError has returned above, so ErrorReason supplies a clause here, as in "The command was not
  // carried out: there is not enough memory for it."
  return "The command was not carried out: " + ErrorReason(e) + ".";
}

std::string CurrentErrorReason() {
  try {
    // Rethrowing recovers the type of the exception being handled; with none in flight, this ends
    // in std::terminate.
    throw;
  } catch (const std::exception& e) {
    return ErrorReason(e);
  } catch (...) {
    return "it stopped on an unexpected error";
  }
}

std::string CurrentErrorMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    return ErrorMessage(e);
  } catch (...) {
    return "The command was not carried out: it stopped on an unexpected error.";
  }
}

TFileFailure FileFailureOf(const std::exception& e) {
  // The two classes are siblings with separate fields, so each needs its own cast.
  if (const auto* io = dynamic_cast<const EInOutError*>(&e)) return {io->Op, io->ErrorCode};
  if (const auto* stream = dynamic_cast<const EStreamError*>(&e)) return {stream->Op, stream->ErrorCode};
  return {};
}
