/*
 * Fits the eight model-1 coefficients of one element to the quantile angles of its tabulated
 * distributions. partialFitTarget builds the target; fitPartialCoefficients first fits one shape
 * per energy, then fits the two energy laws linearly, then refines all eight coefficients with
 * Levenberg-Marquardt. partialFitError measures the result. Residuals are log ratios of model
 * angle to target angle, and shapes that give no valid angle yield NaN, which the solver treats as
 * infinite cost.
 */
#include "MottPartialFit.h"

#include <cmath>
#include <limits>

#include "LeastSquares.h"
#include "MottRecordConverter.h"

PartialFitTarget partialFitTarget(const CzyzewskiTable& table) {
  PartialFitTarget t;
  // The 19 probabilities 0.05 .. 0.95 in steps of 0.05.
  for (int k = 1; k <= 19; ++k) t.probabilities.push_back(0.05 * k);
  for (const CzyzewskiBlock& block : table.blocks) {
    // The 30 keV block is left out; the factor 1e-3 turns eV into keV.
    if (block.energy_eV >= 30000.0) continue;
    const AngularDistribution d = czyzewskiDistribution(block);
    t.energies_keV.push_back(1e-3 * block.energy_eV);
    std::vector<double> row;
    for (double p : t.probabilities) row.push_back(d.quantile(p));
    t.angles.push_back(row);
  }
  return t;
}

namespace {

// Log-ratio residuals of one shape against one energy's quantiles.
void shapeResiduals(const PartialFitShape& s, const PartialFitTarget& t, size_t e,
                    std::vector<double>& out) {
  for (size_t k = 0; k < t.probabilities.size(); ++k) {
    const double theta = partialFitAngle(s, t.probabilities[k]);
    // Log ratios make the error relative and symmetric: twice the target angle gives ln 2 = 0.693,
    // and half gives -0.693. A zero angle, or beta at or below 0.05, yields NaN and so rejects the
    // parameters.
    out.push_back(theta > 0.0 && s.beta > 0.05 ? std::log(theta / t.angles[e][k])
                                               : std::numeric_limits<double>::quiet_NaN());
  }
}

PartialFitCoefficients fromVector(const std::vector<double>& p) {
  PartialFitCoefficients c;
  for (int i = 0; i < 4; ++i) {
    // Layout of the parameter vector: p[0..3] hold M0..M3 and p[4..7] hold B0..B3.
    c.m[i] = p[i];
    c.beta[i] = p[4 + i];
  }
  return c;
}

std::vector<double> mBasis(double e) {
  const double l = std::log10(e);
  // Same terms as the exponent of m in partialFitShape, so log10 m is linear in M0..M3. exp(l) is
  // e raised to log10 E, not E itself.
  return {1.0, l, l * l, 1.0 / std::exp(l)};
}
std::vector<double> betaBasis(double e) {
  const double lnE = std::log(e);
  // Same terms as beta in partialFitShape, but without its cap at 1.
  return {1.0, std::sqrt(e) * lnE, lnE / e, 1.0 / e};
}

}  // namespace

PartialFitError partialFitError(const PartialFitCoefficients& c, const PartialFitTarget& t,
                                double fromEnergy_keV) {
  PartialFitError err;
  double sum = 0.0;
  size_t n = 0;
  for (size_t e = 0; e < t.energies_keV.size(); ++e) {
    if (t.energies_keV[e] < fromEnergy_keV) continue;
    const PartialFitShape s = partialFitShape(c, t.energies_keV[e]);
    for (size_t k = 0; k < t.probabilities.size(); ++k) {
      const double rel = std::fabs(partialFitAngle(s, t.probabilities[k]) / t.angles[e][k] - 1.0);
      sum += rel * rel;
      ++n;
      // The negated test also records a NaN error as the maximum.
      if (!(rel <= err.max)) {
        err.max = rel;
        err.maxEnergy_keV = t.energies_keV[e];
        err.maxProbability = t.probabilities[k];
      }
    }
  }
  err.rms = n ? std::sqrt(sum / n) : 0.0;
  return err;
}

PartialFitCoefficients fitPartialCoefficients(const PartialFitTarget& t,
                                              const std::vector<PartialFitCoefficients>& starts) {
  // 1. One (log10 m, beta) per energy, from the best point of a coarse grid.
  std::vector<double> logM, beta;
  for (size_t e = 0; e < t.energies_keV.size(); ++e) {
    const ResidualFunction f = [&](const std::vector<double>& p, std::vector<double>& r) {
      r.clear();
      // beta is capped at 1 inside the residuals, so every value above 1 gives the same shape.
      shapeResiduals(PartialFitShape{std::pow(10.0, p[0]), std::min(p[1], 1.0)}, t, e, r);
    };
    std::vector<double> best;
    double bestCost = std::numeric_limits<double>::infinity();
    // Grid of 9 x 8 = 72 points. The bound 1.001 keeps b = 1.0 despite rounding that builds up
    // over the 0.1 steps.
    for (double lm = -7.0; lm <= 1.0; lm += 1.0)
      for (double b = 0.3; b <= 1.001; b += 0.1) {
        std::vector<double> p = {lm, b}, r;
        f(p, r);
        const double c = sumOfSquares(r);
        if (c < bestCost) {
          bestCost = c;
          best = p;
        }
      }
    levenbergMarquardt(f, best);
    logM.push_back(best[0]);
    // Stored capped, matching the beta the shape actually used.
    beta.push_back(std::min(best[1], 1.0));
  }

  // 2. The energy laws through those values.
  std::vector<std::vector<double>> mRows, bRows;
  for (double e : t.energies_keV) {
    mRows.push_back(mBasis(e));
    bRows.push_back(betaBasis(e));
  }
  const std::vector<double> mc = linearLeastSquares(mRows, logM);
  const std::vector<double> bc = linearLeastSquares(bRows, beta);

  // 3. All eight together on every quantile.
  const ResidualFunction all = [&](const std::vector<double>& p, std::vector<double>& r) {
    r.clear();
    const PartialFitCoefficients c = fromVector(p);
    for (size_t e = 0; e < t.energies_keV.size(); ++e) shapeResiduals(partialFitShape(c, t.energies_keV[e]), t, e, r);
  };
  std::vector<std::vector<double>> candidates = {{mc[0], mc[1], mc[2], mc[3], bc[0], bc[1], bc[2], bc[3]},
                                                 {mc[0], mc[1], mc[2], mc[3], 0.8, 0.0, 0.0, 0.0}};
  for (const PartialFitCoefficients& c : starts)
    candidates.push_back({c.m[0], c.m[1], c.m[2], c.m[3], c.beta[0], c.beta[1], c.beta[2], c.beta[3]});
  std::vector<double> best;
  double bestCost = std::numeric_limits<double>::infinity();
  for (std::vector<double>& p : candidates) {
    // Each candidate gets 1000 iterations; the lowest final cost wins, and a tie keeps the earlier
    // candidate.
    const double cost = levenbergMarquardt(all, p, 1000);
    if (cost < bestCost) {
      bestCost = cost;
      best = p;
    }
  }
  return fromVector(best);
}
