#pragma once
// X-ray detector settings: stored and carried, used by no computation.

#include <cstdint>

#include "Options/OptionsGroup.h"

class OptionsXRay : public OptionsGroup {
 public:
  OptionsXRay() { reset(); }

  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  void reset() override;

  double xrayValue = 0.0;
  int32_t xrayFlag = 0;
};
