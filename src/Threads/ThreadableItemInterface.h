#pragma once
// What code that starts work holds of a thread item.

#include <boost/any.hpp>

#include "Threads/IOnThreadExit.h"

class ThreadableItemInterface : public IOnThreadExit {
 public:
  // 0 when the item was running (the stop is requested), -1 when it was not.
  virtual int stop(bool wait) = 0;
  virtual bool isStopRequested() = 0;
  virtual bool isRunning() = 0;
  virtual bool isWaiting() = 0;
  // 0 when the work was started or queued, -1 when no thread could be created.
  virtual int start(const boost::any& param, int priority) = 0;
  virtual int run(const boost::any& param) = 0;
};
