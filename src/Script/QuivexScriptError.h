#pragma once
// The script error: a failure of the script itself (a tag without a value, an
// unreadable import file, an object that cannot be ranged). The parse driver
// reports it and skips the rest of the script.

#include <stdexcept>
#include <string>

class QuivexScriptError : public std::runtime_error {
 public:
  explicit QuivexScriptError(const std::string& message) : std::runtime_error(message) {}
};
