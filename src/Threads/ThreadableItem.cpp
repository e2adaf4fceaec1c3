/*
 * Runs an IExecutable on a std::thread that the item owns, and tracks it in a status word guarded
 * by statusMutex_. Every change goes through changeStatusBits, which notifies statusChanged_ so
 * that stop(true) and waitWhileRunning can block on it. start sets the running bit before the
 * thread exists. threadBody runs the work, then under controlMutex_ clears the word and takes out
 * the exit callback and auto-delete flag, after which the owner may delete the item. stop takes
 * the same mutex, so its check of the running bit and the thread's clearing of the word never
 * interleave.
 */
#include "Threads/ThreadableItem.h"

#include <atomic>
#include <string>
#include <system_error>

#include "Platform/Log.h"
#include "Threads/LoggedExceptions.h"

namespace {

// Shared by every item; while it is set, start throws the same error a refused std::thread would,
// so the failure path can be exercised.
std::atomic<bool> threadCreationFails{false};

}  // namespace

ThreadableItem::ThreadableItem(IExecutable* executable, const boost::any& autoDelete)
    : executable_(executable), param_(0), autoDelete_(boost::any_cast<bool>(autoDelete)) {}

ThreadableItem::~ThreadableItem() {
  stop(true);
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
}

void ThreadableItem::setOnExit(std::function<void()> callback) {
  std::lock_guard<std::recursive_mutex> control(controlMutex_);
  exitCallback_ = std::move(callback);
  hasExitCallback_ = true;
}

int ThreadableItem::stop(bool wait) {
  {
    std::lock_guard<std::recursive_mutex> control(controlMutex_);
    // The check runs under controlMutex_, so the thread cannot clear the word between this check
    // and setting the request bit.
    if (!isRunning()) return -1;
    changeStatusBits(StatusStopRequested, 0);
  }
  if (wait) {
    std::unique_lock<std::mutex> lock(statusMutex_);
    // A status of 0 comes only from the thread's final clearing or from a failed start, not from
    // the running bit being cleared alone.
    statusChanged_.wait(lock, [this] { return status_ == 0; });
  }
  return 0;
}

bool ThreadableItem::isStopRequested() {
  std::lock_guard<std::mutex> lock(statusMutex_);
  return (status_ & StatusStopRequested) != 0;
}

bool ThreadableItem::isRunning() {
  std::lock_guard<std::mutex> lock(statusMutex_);
  return isRunningLocked();
}

bool ThreadableItem::isRunningLocked() const { return (status_ & StatusRunning) != 0; }

bool ThreadableItem::isWaiting() { return false; }

int ThreadableItem::start(const boost::any& param, int /*priority*/) {
  // Two threads must never run one item.
  if (getStatus() & StatusRunning) {
    QUIVEX_LOG(1, "A thread item was started again while still running; the start is refused");
    return -1;
  }
  // The previous thread has cleared its status and is ending: wait for it so that no
  // joinable thread is ever dropped.
  if (thread_.joinable()) {
    // On the item's own thread, as when start is called from its exit callback, the old handle
    // cannot be joined, so it is detached.
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
  param_ = param;
  changeStatusBits(StatusRunning, 0);
  try {
    if (threadCreationFails.load()) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    // Under the control mutex: the thread takes it before it may delete the item (and
    // read thread_ in the destructor), so the handle is stored by then.
    std::lock_guard<std::recursive_mutex> control(controlMutex_);
    thread_ = std::thread(&ThreadableItem::threadBody, this);
  } catch (const std::system_error& e) {
    // Both bits are cleared, since a stop may have been requested after the running bit was set;
    // waiters on the status wake.
    changeStatusBits(0, StatusRunning | StatusStopRequested);
    QUIVEX_LOG(1, std::string("Cannot create a thread: ") + e.what());
    return -1;
  }
  return 0;
}

int ThreadableItem::run(const boost::any& param) { return executable_->execute(param); }

int32_t ThreadableItem::getStatus() {
  std::lock_guard<std::mutex> lock(statusMutex_);
  return status_;
}

void ThreadableItem::waitWhileRunning() {
  std::unique_lock<std::mutex> lock(statusMutex_);
  statusChanged_.wait(lock, [this] { return !isRunningLocked(); });
}

void ThreadableItem::setThreadCreationFailsForTesting(bool fails) { threadCreationFails.store(fails); }

void ThreadableItem::changeStatusBits(int32_t set, int32_t clear) {
  changeUnderStatusMutex([&] { status_ = (status_ | set) & ~clear; });
}

void ThreadableItem::threadBody() {
  changeStatusBits(StatusRunning, 0);
  const boost::any param = param_;
  runLoggingExceptions("Thread run", [&] { run(param); });
  changeStatusBits(StatusStopRequested, 0);

  bool autoDelete = false;
  std::function<void()> callback;
  {
    std::lock_guard<std::recursive_mutex> control(controlMutex_);
    changeStatusBits(0, StatusRunning);
    changeStatusBits(0, StatusStopRequested);
    // From here the owner may delete the item: take what the rest needs now.
    autoDelete = autoDelete_;
    if (hasExitCallback_) {
      callback = std::move(exitCallback_);
      exitCallback_ = nullptr;
      hasExitCallback_ = false;
    }
  }
  if (callback) runLoggingExceptions("Thread exit callback", callback);
  // The destructor then runs on this very thread, so it detaches the thread instead of joining it.
  if (autoDelete) delete this;
}
