#pragma once
// The run-time errors of the system, one hierarchy with one root. Ordinary failures are reported by
// result values; these are raised only for broken bounds, overflow, failed assertions and the
// platform classes' own errors (conversion, I/O, lists, streams).
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

class ERvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An index or a converted value outside its range (also NaN or infinity rounded to an integer).
class ERangeError : public ERvError {
 public:
  ERangeError() : ERvError("Range check error") {}
  explicit ERangeError(const std::string& aMsg) : ERvError(aMsg) {}
};

// Integer arithmetic that overflowed.
class EIntOverflow : public ERvError {
 public:
  EIntOverflow() : ERvError("Integer overflow") {}
  explicit EIntOverflow(const std::string& aMsg) : ERvError(aMsg) {}
};

// A failed assertion, with its message, source module and line.
class EAssertionFailed : public ERvError {
 public:
  EAssertionFailed(const std::string& aMsg, const std::string& aModule, int aLine);
  const std::string Message;
  const std::string Module;
  const int Line;
};

// A text that is not a valid number ("'%s' is not a valid integer value").
class EConvertError : public ERvError {
 public:
  using ERvError::ERvError;
};

// What a file operation was doing when it failed, so that a window can word the failure itself
// from this and the error code, not from the English text.
enum class TFileOp : uint8_t { None, Create, Open, Read, Write, Rename };

// File input and output failed; ErrorCode is the errno where the system gave one, else 0.
class EInOutError : public ERvError {
 public:
  EInOutError(const std::string& aMsg, int aErrorCode = 0, TFileOp aOp = TFileOp::None)
      : ERvError(aMsg), ErrorCode(aErrorCode), Op(aOp) {}
  const int ErrorCode;
  const TFileOp Op;
};

// A list index out of bounds, or a duplicate where duplicates are refused.
class EListError : public ERvError {
 public:
  using ERvError::ERvError;
};

// A stream could not be opened, read or written; ErrorCode and Op as EInOutError's, where known.
class EStreamError : public ERvError {
 public:
  using ERvError::ERvError;
  EStreamError(const std::string& aMsg, int aErrorCode, TFileOp aOp) : ERvError(aMsg), ErrorCode(aErrorCode), Op(aOp) {}
  const int ErrorCode = 0;
  const TFileOp Op = TFileOp::None;
};

// The key store could not read or write a value ("Invalid data type for 'x'", a missing value).
class ERegistryError : public ERvError {
 public:
  using ERvError::ERvError;
};

// An abstract operation was called.
class EAbstractError : public ERvError {
 public:
  EAbstractError() : ERvError("Abstract Error") {}
};

// A picture file or stream that cannot be read (corrupt, truncated or unsupported).
class EInvalidGraphic : public ERvError {
 public:
  using ERvError::ERvError;
};

// An operation a picture cannot carry out ("Scan line index out of range", a format it cannot take).
class EInvalidGraphicOperation : public ERvError {
 public:
  using ERvError::ERvError;
};

// A picture whose sides the format cannot hold ("Picture too large for JPEG"); MaxSide is the format's.
class EPictureTooLarge : public EInvalidGraphicOperation {
 public:
  EPictureTooLarge(const std::string& aMsg, int aMaxSide) : EInvalidGraphicOperation(aMsg), MaxSide(aMaxSide) {}
  const int MaxSide;
};

// Raises EAssertionFailed with the calling module and line when aCondition is false.
#define RvAssert(aCondition, aMessage)                                         \
  do {                                                                         \
    if (!(aCondition)) throw EAssertionFailed((aMessage), __FILE__, __LINE__); \
  } while (0)

// What a user is told of a failed command. Our own errors keep their text (it is written for users);
// a process out of memory (std::bad_alloc, std::length_error) says so; any other exception says the
// command stopped on an unexpected error, its own text in a clause after that. ErrorReason is the clause
// for "... not Opened: %s"-style messages, ErrorMessage a sentence of its own for a message box; the
// Current... forms take the exception being handled (call them inside a catch block).
std::string ErrorReason(const std::exception& e);
std::string ErrorMessage(const std::exception& e);
std::string CurrentErrorReason();
std::string CurrentErrorMessage();

// The operation and errno a file error carries (EInOutError, EStreamError); Op None and Code 0 for any
// other exception or one raised without them.
struct TFileFailure {
  TFileOp Op = TFileOp::None;
  int Code = 0;
};
TFileFailure FileFailureOf(const std::exception& e);
