#pragma once
// The one thread that serves the swap manager's queues and keeps the swappable contents
// of all groups within a memory budget, writing the least recently used contents to
// files in its swap folder and reading them back on demand. Its bookkeeping (groups,
// recency, anchor) is touched only by that thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <boost/any.hpp>

#include "Threads/IExecutable.h"
#include "Simulation/SwapManager.h"

class ThreadableItem;

class SwapManagerThread : public IExecutable {
 public:
  // The most the contents may hold in memory, when memory is plentiful.
  static constexpr int64_t kDefaultBudget = 1000000000;
  // How often the budget is brought in line with the memory left.
  static constexpr int64_t kBudgetRefreshMilliseconds = 200;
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
  // How the names of a group's swap files begin: "temp_" + group id + "_".
  static std::string swapFilePrefix(int32_t groupId);

  // The budget follows the memory left (budgetFor the room and the used bytes, looked
  // at again every kBudgetRefreshMilliseconds while requests come, and whenever the
  // used bytes grew by a tenth of the budget) until setBudget fixes it.
  void setBudget(int64_t bytes);
  int64_t getBudget() const;
  // Half of what the contents in memory and the room left could take together, at
  // most kDefaultBudget (kDefaultBudget when the room is unknown): the other half is
  // left to the run's own work, its threads and the allocator's slack.
  static int64_t budgetFor(std::optional<uint64_t> room, int64_t usedBytes);
  // Where the budget reads the room left (Platform::availableMemoryBytes and what the
  // allocator holds free, unless a test sets another); the thread reads it again on
  // its next pass.
  void setMemoryRoomSource(std::function<std::optional<uint64_t>()> source);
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
  // Counts the changes that may let a write succeed where it failed before (a new swap
  // folder, a failure cleared): groups then look again at items they could not write.
  uint64_t writeConditionsVersion() const { return writeConditions_.load(); }
  // Makes the swap disk look full once the swap files written from now on add up to
  // more than bytes (negative: the real disk only).
  void limitDiskRoomForTesting(int64_t bytes);
  // Called on this thread before each item is removed (a test holds a removal there, or
  // slows it down); none by default.
  void setRemovalHookForTesting(std::function<void()> hook);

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
  void followMemory();
  SwappableItemGroupAny* groupOf(const SwappableItemStructAny* item);
  void moveToBack(SwappableItemGroupAny* group);
  void addUsedBytes(int64_t delta) { usedBytes_.store(usedBytes_.load() + delta); }
  // Stops swapping, saying why (error: the system's errno, 0 when the file could not be
  // created for no reason it gave) and what the file needed.
  void failWriting(const std::string& path, int error, int64_t needed);
  void closeQueues();

  ThreadableItem* ownItem_ = nullptr;
  std::map<int32_t, SwappableItemGroupAny*> groups_;
  std::list<SwappableItemGroupAny*> recency_;  // front: least recently used
  std::mutex folderMutex_;
  std::string swapFolder_;
  bool ownsFolder_ = false;
  std::atomic<int64_t> usedBytes_{0};  // written by this thread only
  std::atomic<int64_t> budget_{kDefaultBudget};
  std::mutex budgetMutex_;  // the fixed flag and the room source, and a change of budget
  bool budgetFixed_ = false;
  std::function<std::optional<uint64_t>()> memoryRoom_;
  std::atomic<bool> lookAtRoomNow_{true};
  // This thread only: when the room was last looked at, the used bytes then, and the
  // budget the log last gave.
  int64_t roomLookedAt_ = 0;
  int64_t usedWhenLooked_ = 0;
  int64_t budgetLogged_ = kDefaultBudget;
  mutable std::mutex failureMutex_;
  std::string writeFailure_;
  std::atomic<bool> writeFailed_{false};
  std::atomic<uint64_t> writeConditions_{0};
  std::atomic<int64_t> testDiskRoom_{-1};
  std::mutex removalHookMutex_;
  std::function<void()> removalHook_;
  int64_t testDiskUsed_ = 0;  // this thread only
  int32_t lastGroupId_ = -1;
  SwapManager* manager_;
  int32_t prefetchCount_ = 0;
  SwappableItemStructAny* prefetchAnchor_ = nullptr;
};
