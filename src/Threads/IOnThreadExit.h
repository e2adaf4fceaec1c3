#pragma once
// Registration of a callback run on an item's own thread once its run has ended.

#include <functional>

class IOnThreadExit {
 public:
  virtual ~IOnThreadExit() = default;
  virtual void setOnExit(std::function<void()> callback) = 0;
};
