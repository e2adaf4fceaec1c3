#pragma once
// A region of the sample: a composition plus its id and the object surfaces that
// enclose it, with the region record of the sample block.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "Base/ClonePtr.h"
#include "SampleObjects/ObjectIdTable.h"
#include "Models/Region_Composition.h"
#include "Base/quivex_error.h"

class Region_Info : public Region_Composition {
 public:
  // Version written before the region record's tag.
  static constexpr int32_t kRecordVersion = 30300004;

  Region_Info() = default;

  // Writes the version, then the record. Sides whose object is not in the table
  // are left out (the side count says how many follow).
  void write(std::ostream& out, const ObjectIdTable& objects) const;
  // Reads one record whose version the caller has read. Throws {11} for a missing
  // tag, {4} for an object id not in the table, {10} for a record cut short or a
  // count that cannot fit in the bytes left.
  void read_3131(std::istream& in, const ObjectIdTable& objects, int32_t version);

  // The region's line of the results text export: a tab and a value per set bit.
  quivex_error describe(std::ostream& out, uint32_t flags) const;

  std::string getName() const { return name; }

  // Clone-or-destroy function of the region holders: copy true gives a heap copy
  // (elements deep-copied, sides and id kept), false deletes the source.
  static Region_Info* clone(const Region_Info* source, bool copy);

  std::vector<ObjectSide> objectSides;
  int32_t regionId = 0;
};

template <>
struct CloneManager<Region_Info> {
  static Region_Info* manage(const Region_Info* object, int operation) {
    return Region_Info::clone(object, operation != 0);
  }
};

// Name of a generated region: the object's name + " Inside" (side 1) or " Outside".
std::string makeRegionName(const std::string& objectName, int32_t side);
