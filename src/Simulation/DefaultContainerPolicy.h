#pragma once
// How a simulation keeps its scan points in the 64-bit console builds: a plain vector
// of owned objects, always in memory. There is no swap manager, so locks and iterators
// post nothing and no file is ever written. The interface is SwapContainerPolicy's.

#include <cstddef>
#include <iterator>
#include <vector>

class SwapManager;

template <class T>
class DefaultContainerPolicy {
 public:
  static constexpr bool kSwapsItems = false;
  using Item = T*;

  // Nothing to hold in memory: a lock is the object's handle.
  class Lock {
   public:
    Lock() = default;
    explicit Lock(T* object) : object_(object) {}
    void reset() { object_ = nullptr; }
    bool empty() const { return object_ == nullptr; }
    explicit operator bool() const { return object_ != nullptr; }
    T* item() const { return object_; }
    SwapManager** swapManagerReference() const { return nullptr; }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }

   private:
    T* object_ = nullptr;
  };

  class Iterator {
   public:
    using Position = typename std::vector<T*>::const_iterator;

    Iterator(Position current, Position end) : current_(current), end_(end) {}
    Iterator& operator++() {
      ++current_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before(*this);
      ++current_;
      return before;
    }
    Lock operator*() const { return Lock(item()); }
    T* operator->() const { return *current_; }
    T* item() const { return current_ == end_ ? nullptr : *current_; }
    bool atEnd() const { return current_ == end_; }

    friend bool operator==(const Iterator& a, const Iterator& b) { return a.current_ == b.current_; }
    friend bool operator!=(const Iterator& a, const Iterator& b) { return !(a == b); }

   private:
    Position current_;
    Position end_;
  };

  DefaultContainerPolicy() = default;
  ~DefaultContainerPolicy() { clear(); }
  DefaultContainerPolicy(const DefaultContainerPolicy&) = delete;
  DefaultContainerPolicy& operator=(const DefaultContainerPolicy&) = delete;

  Item add(T* object) {
    objects_.push_back(object);
    return object;
  }
  // Takes every object; when it throws (no memory), none was added and all are deleted.
  void addAll(const std::vector<T*>& objects) {
    try {
      objects_.insert(objects_.end(), objects.begin(), objects.end());
    } catch (...) {
      for (T* object : objects) delete object;
      throw;
    }
  }
  // First added first, as the swapping policy removes them.
  void clear() {
    for (T* object : objects_) delete object;
    objects_.clear();
  }
  std::size_t size() const { return objects_.size(); }
  bool empty() const { return objects_.empty(); }

  Iterator begin() const { return Iterator(objects_.begin(), objects_.end()); }
  Iterator end() const { return Iterator(objects_.end(), objects_.end()); }
  Iterator lockedBegin() const { return begin(); }
  Iterator lockedEnd() const { return end(); }

  Lock lock(Item item) const { return Lock(item); }
  static T* object(Item item) { return item; }
  SwapManager** swapManagerReference() const { return nullptr; }

 private:
  std::vector<T*> objects_;
};
