#pragma once
// Memory freed in blocks between others that live on, as a closed simulation's
// trajectories leave it: the allocator holds it free for reuse and cannot give it back
// to the system. The blocks that live on are freed with the object.

#include <cstddef>
#include <cstdlib>
#include <vector>

class FreedBlocks {
 public:
  // Blocks of 4 KB: larger than glibc keeps in a thread's own cache, which its
  // statistics count as in use, so that every block freed is counted free.
  explicit FreedBlocks(std::size_t bytes) : blocks_(2 * bytes / kBlock) {
    for (void*& block : blocks_) block = std::malloc(kBlock);
    for (std::size_t i = 0; i < blocks_.size(); i += 2) {
      std::free(blocks_[i]);
      blocks_[i] = nullptr;
    }
  }
  ~FreedBlocks() {
    for (void* block : blocks_) std::free(block);
  }
  FreedBlocks(const FreedBlocks&) = delete;
  FreedBlocks& operator=(const FreedBlocks&) = delete;

 private:
  static constexpr std::size_t kBlock = 4096;
  std::vector<void*> blocks_;
};
