#pragma once
// One item whose bulky contents the swap manager may write to a file and read back.
// The bookkeeping fields (lock count, ids, memory size) are read and written only on the
// swap-manager thread. The in-memory bit and the error of the last failed read-back are
// written there too but are atomic or locked: a holder checks them after its swap-in
// request, while the swap thread may be reading the same item back for a prefetch.
//
// Writing is done in two steps, so that nothing is freed before its file is known to be
// complete: save writes the contents and keeps them; discardSaved frees them once the
// swap file has been written, flushed and closed without error.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>

#include "Base/quivex_error.h"

class SwappableItemStructAny {
 public:
  static constexpr int32_t FlagInMemory = 0x1;

  SwappableItemStructAny(int32_t itemId, int32_t groupId) : itemId_(itemId), groupId_(groupId) {}
  virtual ~SwappableItemStructAny() = default;
  SwappableItemStructAny(const SwappableItemStructAny&) = delete;
  SwappableItemStructAny& operator=(const SwappableItemStructAny&) = delete;

  // The memory size with a 10 % safety margin, truncated.
  virtual int64_t memoryEstimate() const { return static_cast<int64_t>(static_cast<double>(memorySize_) * 1.1); }
  // Recomputes the memory size from the contents; returns it.
  virtual int64_t updateMemorySize() = 0;
  // In memory, held by nobody, and the contents can be written now.
  virtual bool canSwapOut() = 0;
  // Writes the contents to the stream without freeing them. False when the item turns
  // out to have nothing it can write now (then nothing was written); other failures
  // throw quivex_error.
  virtual bool save(std::ostream& out) = 0;
  // Frees the contents written by the last save, updates the memory size and clears
  // the in-memory bit.
  virtual void discardSaved() = 0;
  // Reads the contents back, updates the memory size and sets the in-memory bit; throws
  // quivex_error (and keeps the bit clear) when the stream is damaged or short.
  virtual int load(std::istream& in) = 0;

  // Acquire: contents read back before the bit was set are visible to whoever sees it.
  bool isInMemory() const { return (flags_.load(std::memory_order_acquire) & FlagInMemory) != 0; }
  int32_t getFlags() const { return flags_.load(std::memory_order_acquire); }
  // The error of the last attempt to read the contents back, naming the swap file and
  // what was wrong with it (code 0 after a successful one): the reason a lock gives
  // when the contents could not come back.
  quivex_error getSwapInError() const {
    std::lock_guard<std::mutex> lock(swapInErrorMutex_);
    return swapInError_;
  }
  void setSwapInError(const quivex_error& error) {
    std::lock_guard<std::mutex> lock(swapInErrorMutex_);
    swapInError_ = error;
  }
  int32_t getLockCount() const { return lockCount_; }
  void addLock() { ++lockCount_; }
  // Returns the count left; never goes below 0.
  int32_t removeLock() { return lockCount_ > 0 ? --lockCount_ : 0; }
  int32_t getItemId() const { return itemId_; }
  int32_t getGroupId() const { return groupId_; }
  void setGroupId(int32_t id) { groupId_ = id; }
  int64_t getMemorySize() const { return memorySize_; }

 protected:
  void setMemorySize(int64_t bytes) { memorySize_ = bytes; }
  void setInMemory(bool inMemory) {
    if (inMemory)
      flags_.fetch_or(FlagInMemory, std::memory_order_release);
    else
      flags_.fetch_and(~FlagInMemory, std::memory_order_release);
  }

 private:
  int64_t memorySize_ = 0;
  std::atomic<int32_t> flags_{FlagInMemory};
  mutable std::mutex swapInErrorMutex_;
  quivex_error swapInError_;
  int32_t lockCount_ = 0;
  int32_t itemId_;
  int32_t groupId_;
};
