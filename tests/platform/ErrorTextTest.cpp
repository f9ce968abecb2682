// What a user reads of a failed command: memory running out said plainly, our own errors as written,
// anything else as an unexpected error with its text in a clause, never alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace {

// Reason is the bare clause and Message the whole text shown. For memory and foreign errors
// Message is "The command was not carried out: " plus Reason plus a full stop; for the program's
// own error types both are the same text.
struct TErrorCase {
  const char* Name;
  // Has to throw: a Raise that returns runs into FAIL.
  std::function<void()> Raise;
  const char* Reason;
  const char* Message;
};

class ErrorText : public testing::TestWithParam<TErrorCase> {};

// The forms without an argument are asked inside the handlers, while the exception is still the
// current one; after the handler ends there would be nothing for them to look at.
TEST_P(ErrorText, SaysWhatStoppedTheCommand) {
  const TErrorCase& c = GetParam();
  try {
    c.Raise();
    FAIL() << "nothing raised";
  } catch (const std::exception& e) {
    EXPECT_EQ(ErrorReason(e), c.Reason);
    EXPECT_EQ(ErrorMessage(e), c.Message);
    EXPECT_EQ(CurrentErrorReason(), c.Reason);
    EXPECT_EQ(CurrentErrorMessage(), c.Message);
  } catch (...) {
    // A thrown int offers no std::exception to pass on, so just the argument-free forms can be
    // checked here.
    EXPECT_EQ(CurrentErrorReason(), c.Reason);
    EXPECT_EQ(CurrentErrorMessage(), c.Message);
  }
}

// SIZE_MAX / 4 doubles exceed the vector's max_size, so reserve throws std::length_error, not
// std::bad_alloc, and still has to read as lack of memory. std::out_of_range shares its base
// std::logic_error but must stay an unexpected error, so testing for that base would be too wide.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorText,
    testing::Values(
        TErrorCase{"BadAlloc", [] { throw std::bad_alloc(); }, "there is not enough memory for it",
                   "The command was not carried out: there is not enough memory for it."},
        TErrorCase{"VectorTooLong", [] { std::vector<double>().reserve(SIZE_MAX / 4); },
                   "there is not enough memory for it",
                   "The command was not carried out: there is not enough memory for it."},
        TErrorCase{"ArrayNew", [] { throw std::bad_array_new_length(); }, "there is not enough memory for it",
                   "The command was not carried out: there is not enough memory for it."},
        TErrorCase{"OwnError", [] { throw ERangeError("the face index 7 lies outside its array"); },
                   "the face index 7 lies outside its array", "the face index 7 lies outside its array"},
        TErrorCase{"OwnIoError", [] { throw EInOutError("Cannot open x.stl: Permission denied", 13); },
                   "Cannot open x.stl: Permission denied", "Cannot open x.stl: Permission denied"},
        TErrorCase{"Other", [] { throw std::out_of_range("vector::_M_range_check"); },
                   "it stopped on an unexpected error (vector::_M_range_check)",
                   "The command was not carried out: it stopped on an unexpected error (vector::_M_range_check)."},
        TErrorCase{"OtherWithoutText", [] { throw std::runtime_error(""); }, "it stopped on an unexpected error",
                   "The command was not carried out: it stopped on an unexpected error."},
        TErrorCase{"NotAnException", [] { throw 42; }, "it stopped on an unexpected error",
                   "The command was not carried out: it stopped on an unexpected error."}),
    [](const testing::TestParamInfo<TErrorCase>& i) { return std::string(i.param.Name); });

}  // namespace
