#pragma once
// The engine's messages as the GUI thread carries them out: the same operations as
// QuivexUIMessageInterface, called only on that thread.

#include <string>

#include "Threads/SimulationStatus.h"
#include "Base/quivex_error.h"

class QuivexUIMessageInternalInterface {
 public:
  virtual ~QuivexUIMessageInternalInterface() = default;
  virtual void updateStatusBar(const SimulationStatus& status) = 0;
  virtual bool askUserYesNo(const std::string& text, const std::string& caption) = 0;
  virtual int report_error(const quivex_error& error) = 0;
  virtual void tellUser(const std::string& text, const std::string& caption) = 0;
  virtual void passMsg(int flags) = 0;
};
