#pragma once
// Runs work whose failure must not escape a background thread: anything it throws is
// written to the log at level 1 and reported as false.

#include <exception>
#include <string>

#include "Platform/Log.h"
#include "Base/quivex_error.h"

template <class F>
bool runLoggingExceptions(const std::string& what, F&& f) {
  try {
    f();
    return true;
  } catch (const quivex_error& e) {
    QUIVEX_LOG(1, what + " failed: " + getErrorMessage(e));
  } catch (const std::exception& e) {
    QUIVEX_LOG(1, what + " failed: " + e.what());
  } catch (...) {
    QUIVEX_LOG(1, what + " failed: unknown exception");
  }
  return false;
}
