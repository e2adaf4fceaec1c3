#pragma once
// The code of the quivex_error a call throws; 0 when it throws none.

#include "Base/quivex_error.h"

template <typename F>
int errorCode(F&& f) {
  try {
    f();
  } catch (const quivex_error& e) {
    return e.code;
  }
  return 0;
}
