#pragma once
#include <exception>

#include "Base/quivex_error.h"

template <class F>
void reportingErrors(SampleDialogHost& host, F&& handler) {
  try {
    handler();
  } catch (const quivex_error& error) {
    host.showMessage(getErrorMessage(error), "Error");
  } catch (const std::exception& error) {
    host.showMessage(error.what(), "Error");
  }
}
