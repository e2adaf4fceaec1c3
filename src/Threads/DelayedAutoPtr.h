#pragma once
// Deferred ownership: objects whose deletion (or release) is handed to the thread
// that ends a calculation, through that calculation's exit callback.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Threads/DiffusionGate.h"

class DelayedAutoPtrAny {
 public:
  virtual ~DelayedAutoPtrAny() = default;
  // Deletes or gives back what the holder points to.
  virtual void release() = 0;
  // A new holder with the same pointer; the caller owns it.
  virtual DelayedAutoPtrAny* clone() const = 0;
};

// Specialised for each kind of pointer held; a layer above adds its own kinds.
template <class T>
class DelayedAutoPtr;

// A taken gate: {gate, owns}. Releasing gives the gate back when owned.
struct DiffusionGateHold {
  DiffusionGate* gate = nullptr;
  bool owns = false;
};

// The watch of a gate's hold, withdrawn before the calculation it asks about is deleted.
struct DiffusionGateWatch {
  DiffusionGate* gate = nullptr;
  uint64_t hold = 0;
};

template <>
class DelayedAutoPtr<DiffusionGateWatch*> : public DelayedAutoPtrAny {
 public:
  explicit DelayedAutoPtr(DiffusionGateWatch* pointer) : pointer_(pointer) {}
  void release() override {
    if (!pointer_) return;
    if (pointer_->gate) pointer_->gate->unwatch(pointer_->hold);
    delete pointer_;
    pointer_ = nullptr;
  }
  DelayedAutoPtrAny* clone() const override { return new DelayedAutoPtr(pointer_); }

 private:
  DiffusionGateWatch* pointer_;
};

// Releases the gate when the hold owns it, then deletes the hold (nothing when null).
template <>
class DelayedAutoPtr<DiffusionGateHold*> : public DelayedAutoPtrAny {
 public:
  explicit DelayedAutoPtr(DiffusionGateHold* pointer) : pointer_(pointer) {}
  void release() override {
    if (!pointer_) return;
    if (pointer_->owns && pointer_->gate) pointer_->gate->release();
    delete pointer_;
    pointer_ = nullptr;
  }
  DelayedAutoPtrAny* clone() const override { return new DelayedAutoPtr(pointer_); }

 private:
  DiffusionGateHold* pointer_;
};

// A nullary function object that releases its holders in the order they were added.
// Copies share one list, so whichever copy is called first releases everything and
// every other copy then finds nothing: nothing is released twice.
class DelayedAutoPtrContainer {
 public:
  DelayedAutoPtrContainer() : shared_(std::make_shared<Shared>()) {}

  // Appends a clone of the holder.
  void add(const DelayedAutoPtrAny& holder) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->holders.emplace_back(holder.clone());
  }
  void operator()() const {
    std::vector<std::unique_ptr<DelayedAutoPtrAny>> taken;
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      taken.swap(shared_->holders);
    }
    for (auto& holder : taken) {
      holder->release();
      holder.reset();
    }
  }
  bool empty() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->holders.empty();
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::vector<std::unique_ptr<DelayedAutoPtrAny>> holders;
  };
  std::shared_ptr<Shared> shared_;
};
