/*
 * Builds Gauss-Legendre rules by Newton iteration on P_n, mapping each root x in [-1, 1] to (1 -
 * x)/2 in [0, 1], and caches every rule under a mutex.
 */
#include "GaussLegendre.h"

#include <cmath>
#include <map>
#include <mutex>

#include "AtomicUnits.h"

namespace partial_wave {

const QuadratureRule& gaussLegendre(int n) {
  static std::mutex mutex;
  // std::map keeps element addresses stable across later inserts, so references handed out earlier
  // stay valid.
  static std::map<int, QuadratureRule> rules;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = rules.find(n);
  if (it != rules.end()) return it->second;
  QuadratureRule rule;
  rule.nodes.resize(n);
  rule.weights.resize(n);
  for (int i = 0; i < n; ++i) {
    // Newton iteration on P_n from the Chebyshev-like first guess.
    double x = std::cos(kPi * (i + 0.75) / (n + 0.5));
    double dp = 1.0;
    for (int iter = 0; iter < 100; ++iter) {
      double p0 = 1.0, p1 = x;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      // After the recurrence, p1 is P_n and p0 is P_{n-1}. Together they give P_n' for the Newton
      // step and for the weight.
      dp = n * (x * p1 - p0) / (x * x - 1.0);
      const double dx = p1 / dp;
      x -= dx;
      if (std::fabs(dx) < 1e-15) break;
    }
    rule.nodes[i] = 0.5 * (1.0 - x);
    rule.weights[i] = 1.0 / ((1.0 - x * x) * dp * dp);  // 2/((1-x^2)P'^2), halved for [0,1]
  }
  return rules.emplace(n, std::move(rule)).first->second;
}

}  // namespace partial_wave
