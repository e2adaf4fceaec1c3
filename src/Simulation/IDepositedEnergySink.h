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
  // The running total addDepositedEnergy adds the region's losses to, for a caller
  // that adds them there itself, in the same order (the transport, along its steps in
  // one region); valid while the record's regions stay as they are. Null where the
  // caller is to call addDepositedEnergy instead, as by default.
  virtual double* regionTotal(int32_t /*regionId*/) { return nullptr; }
};
