#pragma once
// A group of swappable items (the scan points of one simulation) as the swap-manager
// thread sees it. Every operation runs on that thread only. Byte counts are 64-bit.

#include <cstdint>
#include <iosfwd>

class SwappableItemStructAny;

class SwappableItemGroupAny {
 public:
  virtual ~SwappableItemGroupAny() = default;
  // Reads the item's contents back from the stream and accounts for them.
  virtual void swapInItem(std::istream& in, SwappableItemStructAny* item) = 0;
  // Writes the item's contents to the stream, keeping them; false when the item had
  // nothing it could write.
  virtual bool swapOutItem(std::ostream& out, SwappableItemStructAny* item) = 0;
  // Frees what swapOutItem wrote, once its file is complete; returns the change of the
  // group's used bytes.
  virtual int64_t commitSwapOut(SwappableItemStructAny* item) = 0;
  // Writes items to their swap files, least recently used first, until the group's used
  // bytes have dropped by more than bytes (nothing when bytes < 0).
  virtual void swapOutAll(int64_t bytes) = 0;
  // The item's last holder let it go: it may be written out again.
  virtual void letGo(SwappableItemStructAny* item) = 0;
  // Reads back the item k + 1 places after the anchor in id order, if it is swapped out.
  virtual void swapInFromFile(SwappableItemStructAny* anchor, int k) = 0;
  virtual int64_t addItem(SwappableItemStructAny* item) = 0;
  // Deletes the item.
  virtual void removeItem(SwappableItemStructAny* item) = 0;
  // Writes one item to its swap file; false when none can be written.
  virtual bool swapOutUntilUnderLimit() = 0;
  virtual int getId() const = 0;
  virtual void setIdOnItems(int id) = 0;
  virtual int64_t getUsedBytes() const = 0;
  virtual void setUsedBytes(int64_t bytes) = 0;
};
