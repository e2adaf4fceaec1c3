#pragma once
// Sets, while it exists, the memory a sample's triangles and oct-tree may take in place
// of the system's figure, so that memory refusals are tested without taking the memory.

#include <cstdint>

#include "Sample/OctTree.h"

class MemoryCeiling {
 public:
  explicit MemoryCeiling(uint64_t bytes) { OctTree::setMemoryCeiling(bytes); }
  ~MemoryCeiling() { OctTree::setMemoryCeiling(0); }
  MemoryCeiling(const MemoryCeiling&) = delete;
  MemoryCeiling& operator=(const MemoryCeiling&) = delete;
};
