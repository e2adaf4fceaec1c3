#pragma once
// Gauss-Legendre quadrature rules on [0, 1].

#include <vector>

namespace partial_wave {

struct QuadratureRule {
  std::vector<double> nodes;    // in (0, 1)
  std::vector<double> weights;  // sum to 1
};

// The n-point rule, computed once per n and kept (thread-safe; callers in hot loops
// keep the reference).
const QuadratureRule& gaussLegendre(int n);

}  // namespace partial_wave
