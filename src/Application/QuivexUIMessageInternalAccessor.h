#pragma once
// Carries the engine's messages out on the GUI thread for one frame: title and status
// panes, questions and messages through the dialog opener, view refreshes through
// the frame's signal.

#include "Application/QuivexUIMessageInternalInterface.h"

class QuivexMainFrame;

class QuivexUIMessageInternalAccessor : public QuivexUIMessageInternalInterface {
 public:
  explicit QuivexUIMessageInternalAccessor(QuivexMainFrame* frame) : frame_(frame) {}

  void updateStatusBar(const SimulationStatus& status) override;
  bool askUserYesNo(const std::string& text, const std::string& caption) override;
  // Code 17 asks the temporary-folder question (32 or 33); any other record is shown
  // with its message and answered 0.
  int report_error(const quivex_error& error) override;
  void tellUser(const std::string& text, const std::string& caption) override;
  void passMsg(int flags) override;

 private:
  QuivexMainFrame* frame_;
};
