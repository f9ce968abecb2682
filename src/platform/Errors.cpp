#include "platform/Errors.h"

namespace {
std::string AssertionText(const std::string& aMsg, const std::string& aModule, int aLine) {
  return aMsg + " (" + aModule + ", line " + std::to_string(aLine) + ")";
}
}  // namespace

EAssertionFailed::EAssertionFailed(const std::string& aMsg, const std::string& aModule, int aLine)
    : ERvError(AssertionText(aMsg, aModule, aLine)), Message(aMsg), Module(aModule), Line(aLine) {}
