#include "Models/CrossSections/CrossSectionDatabase.h"

#include <memory>

#include "Base/quivex_error.h"

CrossSectionDatabase::CrossSectionDatabase() {
  for (auto& slot : elements_) slot.store(nullptr, std::memory_order_relaxed);
}

CrossSectionDatabase::~CrossSectionDatabase() {
  for (auto& slot : elements_) delete slot.exchange(nullptr);
}

void CrossSectionDatabase::loadElement(int z, const ElementData& element) {
  if (z < 0 || z >= kSlots) throw quivex_error(19, "No database slot for atomic number " + std::to_string(z));
  if (holds(z)) return;  // a published element is never replaced while workers may read it
  auto loaded = std::make_unique<CrossSectionDatabaseElement>();
  loaded->loadElement(CrossSectionDatabaseElement::findFile(element, folder_));
  // Release ordering: a reader that sees the pointer sees the whole element.
  elements_[static_cast<size_t>(z)].store(loaded.release(), std::memory_order_release);
}
