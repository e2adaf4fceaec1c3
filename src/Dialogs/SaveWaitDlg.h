#pragma once
// The window shown while a save waits for another program to let its folder go: what
// it waits for, and the one way out, giving the save up.

#include <string>

struct SaveWaitDlg {
  static constexpr const char* kCaption = "Waiting to Save";
  static constexpr const char* kGiveUp = "Give Up";
  // The save's own report ("Waiting for process N to let go of the file ..."),
  // then what waiting on and giving up each leave.
  static std::string text(const std::string& reported);
};
