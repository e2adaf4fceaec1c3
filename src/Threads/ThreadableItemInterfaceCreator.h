#pragma once
// A factory of thread items, so that code starting work need not know which kind of
// item (and which manager) it gets.

#include <boost/any.hpp>

#include "Threads/IExecutable.h"
#include "Threads/ThreadableItemInterface.h"

class ThreadableItemInterfaceCreator {
 public:
  virtual ~ThreadableItemInterfaceCreator() = default;
  // The caller owns the result.
  virtual ThreadableItemInterface* create(IExecutable* executable) = 0;
};

// Item is constructed from (executable, argument); the simulator gives its
// ThreadManager* as the argument of ThreadableItemManaged items.
template <class Item>
class ThreadableItemInterfaceCreator_impl : public ThreadableItemInterfaceCreator {
 public:
  explicit ThreadableItemInterfaceCreator_impl(const boost::any& argument) : argument_(argument) {}

  ThreadableItemInterface* create(IExecutable* executable) override {
    return new Item(executable, argument_.empty() ? boost::any(0) : argument_);
  }

 private:
  boost::any argument_;
};
