#pragma once
// The annular dark-field detector of transmitted electrons.

#include <cstdint>

#include "Options/OptionsGroup.h"

class OptionsADFSet : public OptionsGroup {
 public:
  OptionsADFSet() { reset(); }

  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  void reset() override;

  int32_t enabled = 0;
  int32_t keepAngles = 0;
  int32_t maxKeptAngles = 0;  // 0: no limit
  double maxAngle = 0.0;      // radians; the dialog, not the group, keeps min <= max <= pi/2
  double minAngle = 0.0;
  double quantumEfficiency = 0.0;
};
