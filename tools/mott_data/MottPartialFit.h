#pragma once
// Fit of the model-1 angle coefficients of one element to its published Mott angular
// distributions: least squares on the logarithm of the angle quantiles.

#include <vector>

#include "CzyzewskiTable.h"
#include "PartialFitModel.h"

// The angles the fit must reproduce: quantiles of the tabulated distributions at the
// probabilities 0.05, 0.10 .. 0.95, at every tabulated energy below 30 keV (the model
// is not used from 30 keV on).
struct PartialFitTarget {
  std::vector<double> energies_keV;
  std::vector<double> probabilities;
  std::vector<std::vector<double>> angles;  // [energy][probability], radians
};
PartialFitTarget partialFitTarget(const CzyzewskiTable& table);

// How far the model's angles lie from the target's: relative error |theta/theta_ref - 1|,
// root mean square and largest over every energy and probability of the target.
struct PartialFitError {
  double rms = 0.0;
  double max = 0.0;
  double maxEnergy_keV = 0.0;
  double maxProbability = 0.0;
};
// `fromEnergy_keV` leaves out the lower energies.
PartialFitError partialFitError(const PartialFitCoefficients& c, const PartialFitTarget& target,
                                double fromEnergy_keV = 0.0);

// Fits m and beta energy by energy, fits the two energy laws to those values (both are
// linear in their coefficients), then refines the eight coefficients together on all
// quantiles at once. The refinement also starts from each of `starts` (coefficients of
// other elements: the laws are alike from one element to the next) and keeps the best
// result, since a single start can stall in a poor local minimum.
PartialFitCoefficients fitPartialCoefficients(const PartialFitTarget& target,
                                              const std::vector<PartialFitCoefficients>& starts = {});
