#pragma once
// The one error value of the engine: a code and a free detail text.

#include <cstdint>
#include <exception>
#include <string>

enum QuivexErrorCode : int32_t {
  ErrorNone = 0,
  ErrorGeneric = 1,
  ErrorMemoryAllocation = 2,
  ErrorFileOpen = 3,
  ErrorFileRead = 4,
  ErrorFileWrite = 5,
  ErrorNoFileName = 6,
  ErrorValidityCheckFailed = 7,
  ErrorValidityCheckConcerns = 8,
  ErrorFileVersion = 9,
  ErrorInvalidStream = 10,
  ErrorTagNotFound = 11,
  ErrorIndexOutOfRange = 12,
  ErrorExecutableNotFound = 13,
  ErrorNothingToSwapOut = 15,
  ErrorValueNeedsUpdate = 16,
  ErrorTemporaryDirectoryInUse = 17,
  ErrorCrossSectionFileMissing = 18,
  ErrorCrossSectionFile = 19,
};

struct quivex_error {
  int32_t code = ErrorNone;
  std::string detail;

  quivex_error() = default;
  quivex_error(int32_t code, std::string detail = std::string()) : code(code), detail(std::move(detail)) {}
};

// The text the user or the log sees for a record.
std::string getErrorMessage(const quivex_error& error);

// Why an exception says something failed, in words a user reads after "could not be
// done: ": "there is not enough memory" for a failed allocation, else its own text.
std::string describeException(const std::exception& error);
