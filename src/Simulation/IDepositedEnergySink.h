#pragma once
// Where the transport books the energy an electron loses inside material: the
// calculation's per-region record, reached by region id.

#include <cstdint>

class IDepositedEnergySink {
 public:
  virtual ~IDepositedEnergySink() = default;
  // energy in keV lost in the region of this id; an id the record does not hold is
  // ignored by the implementation.
  virtual void addDepositedEnergy(int32_t regionId, double energy) = 0;
};
