/*
 * Maps an error code to the text a user is shown, adding the error's detail when one is given, and
 * turns standard exceptions into user-facing text. For most codes a fixed sentence stands alone
 * without a detail and is followed by the detail when there is one. File-version and tag-not-found
 * errors show the detail alone in place of their fixed sentence. Some codes ignore the detail
 * entirely.
 */
#include "Base/quivex_error.h"

#include <new>

std::string getErrorMessage(const quivex_error& error) {
  // The prefix differs from the plain text only by a newline or punctuation: ErrorFileWrite with
  // detail "x" gives "Error when trying to write to a file.\nx".
  const auto withDetail = [&](const char* plain, const char* prefix) {
    return error.detail.empty() ? std::string(plain) : std::string(prefix) + error.detail;
  };
  switch (error.code) {
    case ErrorNone: return "Module returned successfuly.";
    case ErrorGeneric: return withDetail("Generic failure.", "Generic failure\n");
    case ErrorMemoryAllocation:
      return withDetail("Memory allocation failed: there is not enough memory on your system.",
                        "Memory allocation failed: there is not enough memory on your system.\n");
    case ErrorFileOpen:
      return withDetail("Impossible to open the requested file.", "Impossible to open the requested file.\n");
    case ErrorFileRead:
      return withDetail("Error when trying to read from a file.", "Error when trying to read from a file.\n");
    case ErrorFileWrite:
      return withDetail("Error when trying to write to a file.", "Error when trying to write to a file.\n");
    // This code, the two validity-check codes and ErrorTemporaryDirectoryInUse return fixed text
    // whatever the detail holds.
    case ErrorNoFileName: return "Impossible to open file : no filename specified.";
    case ErrorValidityCheckFailed: return "Error in the validity check; the simulation cannot continue.";
    case ErrorValidityCheckConcerns:
      return "There were concerns with the validity check, \t\t\t\t   but the simulation can continue.";
    case ErrorFileVersion:
      // The fixed text speaks of one module only; a detail says which file and why.
      return error.detail.empty() ? std::string("File version not supported for sample module.") : error.detail;
    case ErrorInvalidStream: return withDetail("The stream is invalid.", "The stream is invalid.\n");
    case ErrorTagNotFound:
      return error.detail.empty() ? std::string("The simulation file seemed valid, but a tag was not found!")
                                  : error.detail;
    case ErrorExecutableNotFound:
      return withDetail("Quivex executable not found.", "Quivex executable not found.\n");
    case ErrorIndexOutOfRange:
      // Unlike the others, the detail follows on the same line after a colon.
      return withDetail("An index is outside the range of the data.", "An index is outside the range of the data: ");
    case ErrorTemporaryDirectoryInUse:
      return "The temporary folder is not empty: another running program may be using it, or an earlier run "
             "left files there.";
    // An unknown code still yields a message, naming its number.
    default:
      return "There is no error message handling this error type :" + std::to_string(error.code) + ".";
  }
}

std::string describeException(const std::exception& error) {
  // The library's own texts ("std::bad_alloc") mean nothing to a user.
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "there is not enough memory";
  // Any other exception shows its own what() text unchanged.
  return error.what();
}
