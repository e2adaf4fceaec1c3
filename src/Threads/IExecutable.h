#pragma once
// A unit of work that runs on a thread item. It receives one type-erased parameter and
// returns the thread's exit code; it stops cooperatively by polling its item.

#include <boost/any.hpp>

class IExecutable {
 public:
  virtual ~IExecutable() = default;
  virtual int execute(boost::any param) = 0;
};
