#pragma once
// An owning pointer whose copies are deep: copying clones the pointee through a
// per-type manager, destruction deletes it.

#include <utility>

// Default manager: operation non-zero returns a heap copy, 0 deletes. Types with
// their own clone-or-destroy function specialise this.
template <typename T>
struct CloneManager {
  static T* manage(const T* object, int operation) {
    if (operation) return object ? new T(*object) : nullptr;
    delete object;
    return nullptr;
  }
};

template <typename T, typename Manager = CloneManager<T>>
class ClonePtr {
 public:
  ClonePtr() = default;
  explicit ClonePtr(T* owned) : ptr_(owned) {}
  ClonePtr(const ClonePtr& other) : ptr_(other.ptr_ ? Manager::manage(other.ptr_, 1) : nullptr) {}
  ClonePtr(ClonePtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ~ClonePtr() { destroy(ptr_); }

  // Clone first, then drop the old object, so self-assignment keeps it.
  ClonePtr& operator=(const ClonePtr& other) {
    ClonePtr copy(other);
    swap(copy);
    return *this;
  }
  ClonePtr& operator=(ClonePtr&& other) noexcept {
    ClonePtr taken(std::move(other));
    swap(taken);
    return *this;
  }

  // Takes ownership of object, deleting the previous one.
  void reset(T* object = nullptr) {
    T* old = std::exchange(ptr_, object);
    if (old != object) destroy(old);
  }
  T* release() { return std::exchange(ptr_, nullptr); }
  void swap(ClonePtr& other) noexcept { std::swap(ptr_, other.ptr_); }

  T* get() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  static void destroy(T* object) {
    if (object) Manager::manage(object, 0);
  }
  T* ptr_ = nullptr;
};
