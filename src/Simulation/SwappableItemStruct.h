#pragma once
// One object (a scan point) whose bulky contents the swap manager may write to a file
// and read back, with the bookkeeping the swap-manager thread keeps for it. The item
// owns its object and deletes it with itself.
//
// The object type provides the swap hooks:
//   int64_t memorySize() const             bytes it holds now
//   bool canSwapOutResults()               nobody uses it and it holds something to write
//   void writeSwapData(std::ostream&)      writes the contents, frees nothing; throws
//                                          quivex_error 15 when there is nothing to write
//   int64_t releaseSwapData()              frees what was written; returns memorySize()
//   int64_t swapInResults(std::istream&)   reads the contents back; returns memorySize();
//                                          throws quivex_error on a short or damaged stream

#include <cstdint>
#include <istream>
#include <ostream>

#include "Simulation/SwappableItemStructAny.h"
#include "Base/quivex_error.h"

template <class T>
class SwappableItemStruct : public SwappableItemStructAny {
 public:
  // Takes ownership of object; the item starts in memory and held by nobody.
  SwappableItemStruct(T* object, int32_t itemId, int32_t groupId)
      : SwappableItemStructAny(itemId, groupId), object_(object) {
    setMemorySize(object_->memorySize());
  }
  ~SwappableItemStruct() override { delete object_; }

  int64_t updateMemorySize() override {
    setMemorySize(object_->memorySize());
    return getMemorySize();
  }

  bool canSwapOut() override { return isInMemory() && getLockCount() == 0 && object_->canSwapOutResults(); }

  // An object that turns out to have nothing to write (code 15) is left as it is; any
  // other failure is the caller's to report.
  bool save(std::ostream& out) override {
    try {
      object_->writeSwapData(out);
    } catch (const quivex_error& error) {
      if (error.code == ErrorNothingToSwapOut) return false;
      throw;
    }
    return true;
  }

  void discardSaved() override {
    setMemorySize(object_->releaseSwapData());
    setInMemory(false);
  }

  int load(std::istream& in) override {
    const int64_t size = object_->swapInResults(in);
    // A reader that stopped short without saying so must not pass for a whole one.
    if (in.fail()) throw quivex_error(ErrorInvalidStream, "swap file ended early");
    setMemorySize(size);
    setInMemory(true);
    return 0;
  }

  // The object itself. Its swapped contents may be read only while the item is locked.
  T* get() const { return object_; }

 private:
  T* object_;
};
