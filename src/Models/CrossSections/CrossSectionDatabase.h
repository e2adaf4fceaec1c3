#pragma once
// One tabulated cross-section database (Mott or ELSEPA): a slot per atomic number,
// filled on demand from the database's folder.

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

#include "Models/CrossSections/CrossSectionDatabaseElement.h"

class ElementData;

class CrossSectionDatabase {
 public:
  static constexpr int kSlots = 150;

  CrossSectionDatabase();
  ~CrossSectionDatabase();
  CrossSectionDatabase(const CrossSectionDatabase&) = delete;
  CrossSectionDatabase& operator=(const CrossSectionDatabase&) = delete;

  // The loaded element of atomic number z, or null (never loaded, failed, or z
  // outside 0..149). Safe to call from workers while another thread loads.
  // Inline: the transport asks it for every element at every step.
  const CrossSectionDatabaseElement* getElement(int z) const {
    if (z < 0 || z >= kSlots) return nullptr;
    return elements_[static_cast<std::size_t>(z)].load(std::memory_order_acquire);
  }
  bool holds(int z) const { return getElement(z) != nullptr; }

  // Loads the element of atomic number z from the database's folder. The slot is
  // published only once the element is complete; a failed load leaves it empty
  // and throws the loader's error ({19} missing, {18} damaged). Loads are to be
  // serialised by the caller.
  void loadElement(int z, const ElementData& element);

  const std::string& getFolder() const { return folder_; }
  void setFolder(const std::string& folder) { folder_ = folder; }

 private:
  std::array<std::atomic<CrossSectionDatabaseElement*>, kSlots> elements_;
  std::string folder_;
};
