#include "Simulation/SwapManagerThread.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "Platform/Log.h"
#include "Simulation/LoggedExceptions.h"
#include "Simulation/ThreadableItem.h"
#include "Base/Utilities.h"

namespace {

// Serves every request of a queue; the waiter, if the serve function has not already
// let it go, is set afterwards whatever happened, so no producer blocks for ever.
template <class T, class Serve>
void serveAll(RequestQueue<T>& queue, const char* what, Serve serve) {
  T* request = nullptr;
  EventFlag* waiter = nullptr;
  while (queue.pop(request, waiter)) {
    runLoggingExceptions(what, [&] { serve(request, waiter); });
    if (waiter) waiter->set();
  }
}

constexpr int kPrefetchesPerAnchor = 5;

}  // namespace

SwapManagerThread::SwapManagerThread(SwapManager* manager, const std::string& swapFolder)
    : swapFolder_(swapFolder), manager_(manager) {
  ownItem_ = new ThreadableItem(this, false);
  ownItem_->start(0, -1);
}

SwapManagerThread::~SwapManagerThread() {
  ownItem_->stop(false);
  manager_->wakeFlag.set();
  delete ownItem_;  // waits for the service loop to end

  std::lock_guard<std::mutex> lock(folderMutex_);
  if (ownsFolder_ && !swapFolder_.empty()) {
    std::error_code error;
    std::filesystem::remove_all(swapFolder_, error);
    if (error) QUIVEX_LOG(1, "Cannot delete the swap folder " + swapFolder_ + ": " + error.message());
  }
}

int SwapManagerThread::execute(boost::any /*param*/) {
  SwapManager& m = *manager_;
  while (!ownItem_->isStopRequested()) {
    {
      // Held across the three so that none of these requests arrives in between.
      std::lock_guard<std::recursive_mutex> lock(m.mutex);
      serveAll(m.releaseQueue, "Swap release", [this](SwappableItemStructAny* item, EventFlag*&) { serveRelease(item); });
      serveAll(m.removeItemQueue, "Swap remove", [this](SwappableItemStructAny* item, EventFlag*& waiter) {
        serveRemoveItem(item, waiter);
      });
      serveAll(m.unregisterGroupQueue, "Swap unregister",
               [this](SwappableItemGroupAny* group, EventFlag*&) { serveUnregisterGroup(group); });
    }
    serveAll(m.registerGroupQueue, "Swap register",
             [this](SwappableItemGroupAny* group, EventFlag*&) { serveRegisterGroup(group); });
    serveAll(m.addItemQueue, "Swap add", [this](SwappableItemStructAny* item, EventFlag*&) { serveAddItem(item); });
    serveAll(m.swapInQueue, "Swap in",
             [this](SwappableItemStructAny* item, EventFlag*& waiter) { serveSwapIn(item, waiter); });
    runLoggingExceptions("Swap prefetch", [this] { prefetch(); });
    runLoggingExceptions("Swap free room", [this] { keepFreeRoom(); });
    m.wakeFlag.wait();
  }
  // Nobody serves the queues any more: let every waiting producer go.
  m.releaseQueue.close();
  m.removeItemQueue.close();
  m.unregisterGroupQueue.close();
  m.registerGroupQueue.close();
  m.addItemQueue.close();
  m.swapInQueue.close();
  return 0;
}

void SwapManagerThread::setSwapFolder(const std::string& folder, bool ownsFolder) {
  std::lock_guard<std::mutex> lock(folderMutex_);
  swapFolder_ = folder;
  ownsFolder_ = ownsFolder;
}

std::string SwapManagerThread::getSwapFolder() {
  std::lock_guard<std::mutex> lock(folderMutex_);
  return swapFolder_;
}

std::string SwapManagerThread::swapFilePath(const SwappableItemStructAny& item) {
  return joinPath(getSwapFolder(), "temp_" + std::to_string(item.getGroupId()) + "_" + std::to_string(item.getItemId()) + ".tmp");
}

void SwapManagerThread::setBudget(int64_t bytes) { budget_.store(bytes); }

int64_t SwapManagerThread::getBudget() const { return budget_.load(); }

int64_t SwapManagerThread::getUsedBytes() const { return usedBytes_.load(); }

bool SwapManagerThread::writeItemToFile(SwappableItemGroupAny& group, SwappableItemStructAny& item) {
  if (getSwapFolder().empty() || writeFailed_.load()) return false;  // swapping is off, or the disk refused
  const std::string path = swapFilePath(item);
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    failWriting(path, errno != 0 ? std::strerror(errno) : "cannot create it", item.memoryEstimate());
    return false;
  }
  bool written = false;
  const bool threw = !runLoggingExceptions("Writing the swap file " + path, [&] { written = group.swapOutItem(out, &item); });
  // An item with nothing to write leaves an empty file, which the next attempt overwrites.
  if (!threw && !written) return false;
  errno = 0;
  out.flush();
  const int64_t size = out.good() ? static_cast<int64_t>(out.tellp()) : -1;
  out.close();
  const int savedErrno = errno;
  const int64_t room = testDiskRoom_.load();
  const bool full = room >= 0 && size >= 0 && testDiskUsed_ + size > room;
  if (threw || out.fail() || full) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (full || out.fail()) {
      const int code = full || savedErrno == 0 ? ENOSPC : savedErrno;
      failWriting(path, std::strerror(code), size > 0 ? size : item.memoryEstimate());
    } else {
      // The item could not give its contents; the disk is not at fault.
      QUIVEX_LOG(1, "The swap file " + path + " could not be written; the contents stay in memory");
    }
    return false;
  }
  testDiskUsed_ += size;
  const int64_t before = item.memoryEstimate();
  group.commitSwapOut(&item);
  addUsedBytes(item.memoryEstimate() - before);
  return true;
}

void SwapManagerThread::failWriting(const std::string& path, const std::string& reason, int64_t needed) {
  std::string text = "the swap file " + path + " could not be written (" + reason + "); it needed about " +
                     std::to_string(needed) + " bytes";
  std::error_code error;
  const std::filesystem::space_info space = std::filesystem::space(getSwapFolder(), error);
  if (!error) text += ", " + std::to_string(space.available) + " bytes are free in " + getSwapFolder();
  QUIVEX_LOG(1, "Swapping stopped: " + text);
  std::lock_guard<std::mutex> lock(failureMutex_);
  if (writeFailure_.empty()) writeFailure_ = text;
  writeFailed_.store(true);
}

std::string SwapManagerThread::writeFailure() const {
  std::lock_guard<std::mutex> lock(failureMutex_);
  return writeFailure_;
}

void SwapManagerThread::clearWriteFailure() {
  std::lock_guard<std::mutex> lock(failureMutex_);
  writeFailure_.clear();
  writeFailed_.store(false);
}

void SwapManagerThread::limitDiskRoomForTesting(int64_t bytes) { testDiskRoom_.store(bytes); }

bool SwapManagerThread::readItemFromFile(SwappableItemGroupAny& group, SwappableItemStructAny& item) {
  const std::string path = swapFilePath(item);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    QUIVEX_LOG(1, "Cannot open the swap file " + path);
    item.setSwapInError(ErrorFileOpen);
    return false;
  }
  const int64_t before = item.memoryEstimate();
  int32_t code = ErrorNone;  // kept for the holder waiting on this item
  const bool read = runLoggingExceptions("Reading the swap file " + path, [&] {
    try {
      group.swapInItem(in, &item);
    } catch (const quivex_error& error) {
      code = error.code;
      throw;
    } catch (const std::bad_alloc&) {
      code = ErrorMemoryAllocation;
      throw;
    } catch (...) {
      code = ErrorFileRead;
      throw;
    }
  });
  addUsedBytes(item.memoryEstimate() - before);
  if (!read || in.fail() || !item.isInMemory()) {
    QUIVEX_LOG(1, "The swap file " + path + " could not be read back; it is kept");
    item.setSwapInError(code != ErrorNone ? code : ErrorInvalidStream);
    return false;
  }
  item.setSwapInError(ErrorNone);
  in.close();
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) QUIVEX_LOG(1, "Cannot delete the swap file " + path + ": " + error.message());
  return true;
}

void SwapManagerThread::swapOut(int64_t bytes) {
  // Walking every item of every group on each release, for writes that are no longer
  // tried, would take minutes on a large scan.
  if (writeFailed_.load()) return;
  const int64_t start = getUsedBytes();
  // The groups may reorder the list while writing; walk a copy, once.
  const std::vector<SwappableItemGroupAny*> groups(recency_.begin(), recency_.end());
  for (SwappableItemGroupAny* group : groups) {
    const int64_t freed = start - getUsedBytes();
    if (freed >= bytes) break;
    group->swapOutAll(bytes - freed);
  }
}

void SwapManagerThread::swapOutExcess() {
  const int64_t used = getUsedBytes();
  const int64_t budget = getBudget();
  if (used >= budget) swapOut(used - budget);
}

SwappableItemGroupAny* SwapManagerThread::groupOf(const SwappableItemStructAny* item) {
  const auto it = groups_.find(item->getGroupId());
  return it == groups_.end() ? nullptr : it->second;
}

void SwapManagerThread::moveToBack(SwappableItemGroupAny* group) {
  recency_.remove(group);
  recency_.push_back(group);
}

void SwapManagerThread::serveRelease(SwappableItemStructAny* item) {
  if (item->removeLock() > 0) return;
  SwappableItemGroupAny* group = groupOf(item);
  if (!group) return;
  moveToBack(group);
  const int64_t before = item->memoryEstimate();
  item->updateMemorySize();
  const int64_t change = item->memoryEstimate() - before;
  addUsedBytes(change);
  group->setUsedBytes(group->getUsedBytes() + change);
  swapOutExcess();
}

void SwapManagerThread::serveRemoveItem(SwappableItemStructAny* item, EventFlag*& waiter) {
  if (item == prefetchAnchor_) prefetchAnchor_ = nullptr;
  SwappableItemGroupAny* group = groupOf(item);
  if (!group) {
    QUIVEX_LOG(1, "Swap remove: item " + std::to_string(item->getItemId()) + " belongs to no registered group");
    return;
  }
  if (!item->isInMemory() && !readItemFromFile(*group, *item)) {
    // The item is going away: its file must not stay behind.
    std::error_code ignored;
    std::filesystem::remove(swapFilePath(*item), ignored);
  }
  addUsedBytes(-item->memoryEstimate());
  group->removeItem(item);
  moveToBack(group);
  if (waiter) {
    waiter->set();
    waiter = nullptr;
  }
}

void SwapManagerThread::serveUnregisterGroup(SwappableItemGroupAny* group) {
  const auto it = groups_.find(group->getId());
  if (it != groups_.end() && it->second == group) groups_.erase(it);
  recency_.remove(group);
  if (prefetchAnchor_ && prefetchAnchor_->getGroupId() == group->getId()) prefetchAnchor_ = nullptr;
}

void SwapManagerThread::serveRegisterGroup(SwappableItemGroupAny* group) {
  addUsedBytes(group->getUsedBytes());
  ++lastGroupId_;
  groups_[lastGroupId_] = group;
  moveToBack(group);
  group->setIdOnItems(lastGroupId_);
}

void SwapManagerThread::serveAddItem(SwappableItemStructAny* item) {
  SwappableItemGroupAny* group = groupOf(item);
  if (!group) {
    QUIVEX_LOG(1, "Swap add: item " + std::to_string(item->getItemId()) + " belongs to no registered group");
    return;
  }
  group->addItem(item);
  addUsedBytes(item->memoryEstimate());
  moveToBack(group);
}

void SwapManagerThread::serveSwapIn(SwappableItemStructAny* item, EventFlag*& waiter) {
  item->addLock();
  const bool wasOut = !item->isInMemory();
  if (wasOut) {
    if (SwappableItemGroupAny* group = groupOf(item)) {
      readItemFromFile(*group, *item);
    } else {
      QUIVEX_LOG(1, "Swap in: item " + std::to_string(item->getItemId()) + " belongs to no registered group");
      item->setSwapInError(ErrorGeneric);
    }
  }
  if (waiter) {  // the producer goes on while room is made for what came back
    waiter->set();
    waiter = nullptr;
  }
  if (wasOut) swapOutExcess();
  prefetchAnchor_ = item;
  prefetchCount_ = 0;
}

void SwapManagerThread::prefetch() {
  while (prefetchAnchor_ && prefetchCount_ < kPrefetchesPerAnchor && !manager_->wakeFlag.isSet()) {
    SwappableItemGroupAny* group = groupOf(prefetchAnchor_);
    if (!group) {
      prefetchAnchor_ = nullptr;
      break;
    }
    group->swapInFromFile(prefetchAnchor_, prefetchCount_);
    swapOutExcess();
    ++prefetchCount_;
  }
}

void SwapManagerThread::keepFreeRoom() {
  if (writeFailed_.load()) return;  // as in swapOut
  const std::vector<SwappableItemGroupAny*> groups(recency_.begin(), recency_.end());
  auto group = groups.begin();
  while (group != groups.end() && !manager_->wakeFlag.isSet()) {
    const int64_t budget = getBudget();
    const int64_t used = getUsedBytes();
    if (budget - used >= budget / 10) break;
    // A group that frees nothing even though it wrote must not hold the loop for ever.
    if (!(*group)->swapOutUntilUnderLimit() || getUsedBytes() >= used) ++group;
  }
}
