#include "Threads/ThreadableItemManaged.h"

#include "Threads/ThreadManager.h"

namespace {

ThreadManager* managerFrom(const boost::any& manager) {
  // An any holding int 0 is what a factory without a manager hands out.
  if (const int* value = boost::any_cast<int>(&manager))
    if (*value == 0) return nullptr;
  return boost::any_cast<ThreadManager*>(manager);
}

}  // namespace

ThreadableItemManaged::ThreadableItemManaged(IExecutable* executable, const boost::any& manager)
    : ThreadableItem(executable, false), manager_(managerFrom(manager)) {}

ThreadableItemManaged::~ThreadableItemManaged() {
  if (manager_) manager_->removeItem(this);
  // The thread may still be inside run, which belongs to this class: wait for it here,
  // not only in the base destructor, when this part of the object is already gone.
  stop(true);
}

bool ThreadableItemManaged::isRunning() { return ThreadableItem::isRunning(); }

bool ThreadableItemManaged::isRunningLocked() const {
  return ThreadableItem::isRunningLocked() || (managedFlags_ & FlagStarting) != 0;
}

bool ThreadableItemManaged::isWaiting() { return (getManagedFlags() & FlagQueued) != 0; }

int ThreadableItemManaged::start(const boost::any& param, int priority) {
  if (!manager_) return startNow(param, priority);
  manager_->enqueue(this, param);
  return 0;
}

int ThreadableItemManaged::startNow(const boost::any& param, int priority) {
  const int result = ThreadableItem::start(param, priority);
  if (result != 0) {
    // Nothing will run: leave no flag that would make removeItem wait for ever.
    changeManagedFlags(0, FlagQueued | FlagStarting);
    if (manager_) manager_->onItemEnd(this);
  }
  return result;
}

int ThreadableItemManaged::run(const boost::any& param) {
  changeManagedFlags(0, FlagStarting);
  int result = 0;
  try {
    result = executable()->execute(param);
  } catch (...) {
    if (manager_) manager_->onItemEnd(this);
    throw;
  }
  if (manager_) manager_->onItemEnd(this);
  return result;
}

int32_t ThreadableItemManaged::getManagedFlags() {
  int32_t flags = 0;
  changeUnderStatusMutex([&] { flags = managedFlags_; });
  return flags;
}

void ThreadableItemManaged::changeManagedFlags(int32_t set, int32_t clear) {
  changeUnderStatusMutex([&] { managedFlags_ = (managedFlags_ | set) & ~clear; });
}
