#pragma once
// The only way the engine reaches the user. Each front end implements it and hands it
// to the simulator. Calls arrive on engine threads as well as on the front end's own:
// updateStatusBar, passMsg and tellUser must return without waiting for the front end's
// user-interface thread (engine threads call the first two holding the launcher's
// mutex, which that thread may itself be waiting for); only report_error and
// askUserYesNo may block for an answer.

#include <string>

#include "Threads/SimulationStatus.h"
#include "Base/quivex_error.h"

// Flag values of passMsg.
enum PassMsgFlags : int {
  PassMsgStateChanged = 1,  // a simulation or one of its scan points changed state
  PassMsgRedraw = 2,        // redraw only (a diffused energy matrix was recalculated)
};

class QuivexUIMessageInterface {
 public:
  virtual ~QuivexUIMessageInterface() = default;
  virtual void updateStatusBar(const SimulationStatus& status) = 0;
  // True for yes. The engine itself never asks.
  virtual bool askUserYesNo(const std::string& text, const std::string& caption) = 0;
  // Reports an error record and returns the user's answer code.
  virtual int report_error(const quivex_error& error) = 0;
  virtual void tellUser(const std::string& text, const std::string& caption) = 0;
  virtual void passMsg(int flags) = 0;
};
