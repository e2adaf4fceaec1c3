#pragma once
// The one thread that serves the swap manager's queues and keeps the swappable contents
// of all groups within a memory budget, writing the least recently used contents to
// files in its swap folder and reading them back on demand. Its bookkeeping (groups,
// recency, anchor) is touched only by that thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include <boost/any.hpp>

#include "Threads/IExecutable.h"
#include "Simulation/SwapManager.h"

class ThreadableItem;

class SwapManagerThread : public IExecutable {
 public:
  static constexpr int64_t kDefaultBudget = 1000000000;
  // Bytes before the contents in a swap file: a magic, the contents' length and their
  // CRC-32, by which a file cut short or altered is told from a whole one.
  static constexpr std::size_t kRecordHeaderBytes = 20;

  // Starts the thread at once. The folder is not this thread's to delete until
  // setSwapFolder says so. When the system refuses the thread, the queues are closed at
  // once (so that no request ever waits for it) and isServing answers false.
  SwapManagerThread(SwapManager* manager, const std::string& swapFolder);
  // Ends the thread (requests still queued are dropped and their producers let go),
  // then deletes the swap folder if it is this thread's own.
  ~SwapManagerThread() override;
  SwapManagerThread(const SwapManagerThread&) = delete;
  SwapManagerThread& operator=(const SwapManagerThread&) = delete;

  int execute(boost::any param) override;
  // False when the thread could not be started: items then stay in memory and nothing
  // is ever swapped.
  bool isServing() const { return !manager_->isNeverServed(); }

  // An empty folder turns swapping off: contents then stay in memory. With ownsFolder
  // the folder and everything in it is deleted with this thread.
  void setSwapFolder(const std::string& folder, bool ownsFolder);
  std::string getSwapFolder();
  // "temp_" + group id + "_" + item id + ".tmp" in the swap folder.
  std::string swapFilePath(const SwappableItemStructAny& item);

  void setBudget(int64_t bytes);
  int64_t getBudget() const;
  // The memory estimates of all registered items.
  int64_t getUsedBytes() const;

  // For groups, on this thread only. Writing frees the contents only once the file is
  // complete; reading deletes the file only once the contents are back, and parses
  // nothing of a file whose length or checksum does not match its header. Both log
  // failures at level 1 and answer false, leaving the item as it was. After one write
  // has failed, no other is tried (see writeFailure).
  bool writeItemToFile(SwappableItemGroupAny& group, SwappableItemStructAny& item);
  bool readItemFromFile(SwappableItemGroupAny& group, SwappableItemStructAny& item);
  // Asks groups, least recently used first, to write contents until bytes are freed.
  void swapOut(int64_t bytes);

  // Empty until a swap file could not be written; then what failed, where and how much
  // room it needed. Contents can then no longer leave memory, so the runs that rely on
  // swapping must stop: writes are not tried again (retrying on a full disk would keep
  // this thread, and every worker waiting for it, busy for ever) until clearWriteFailure.
  std::string writeFailure() const;
  void clearWriteFailure();
  // Makes the swap disk look full once the swap files written from now on add up to
  // more than bytes (negative: the real disk only).
  void limitDiskRoomForTesting(int64_t bytes);

 private:
  void serveReleases();
  void serveRelease(SwappableItemStructAny* item);
  void serveRemoveItem(SwappableItemStructAny* item, EventFlag*& waiter);
  void serveUnregisterGroup(SwappableItemGroupAny* group);
  void serveRegisterGroup(SwappableItemGroupAny* group);
  void serveAddItem(SwappableItemStructAny* item);
  void serveSwapIn(SwappableItemStructAny* item, EventFlag*& waiter);
  void prefetch();
  void keepFreeRoom();
  void swapOutExcess();
  SwappableItemGroupAny* groupOf(const SwappableItemStructAny* item);
  void moveToBack(SwappableItemGroupAny* group);
  void addUsedBytes(int64_t delta) { usedBytes_.store(usedBytes_.load() + delta); }
  void failWriting(const std::string& path, const std::string& reason, int64_t needed);
  void closeQueues();

  ThreadableItem* ownItem_ = nullptr;
  std::map<int32_t, SwappableItemGroupAny*> groups_;
  std::list<SwappableItemGroupAny*> recency_;  // front: least recently used
  std::mutex folderMutex_;
  std::string swapFolder_;
  bool ownsFolder_ = false;
  std::atomic<int64_t> usedBytes_{0};  // written by this thread only
  std::atomic<int64_t> budget_{kDefaultBudget};
  mutable std::mutex failureMutex_;
  std::string writeFailure_;
  std::atomic<bool> writeFailed_{false};
  std::atomic<int64_t> testDiskRoom_{-1};
  int64_t testDiskUsed_ = 0;  // this thread only
  int32_t lastGroupId_ = -1;
  SwapManager* manager_;
  int32_t prefetchCount_ = 0;
  SwappableItemStructAny* prefetchAnchor_ = nullptr;
};
