#pragma once
// Analytical screening function of a neutral atom: phi(r) = sum A_i exp(-alpha_i r),
// r in bohr, phi(0) = 1. A pure Coulomb field is A = (1, 0, 0), alpha = (0, 0, 0).

#include <string>
#include <vector>

namespace partial_wave {

struct ScreeningFunction {
  double A[3] = {1.0, 0.0, 0.0};
  double alpha[3] = {0.0, 0.0, 0.0};  // 1/bohr

  double phi(double r) const;
  // 1 - phi(r), accurate near r = 0 where phi is close to 1.
  double oneMinusPhi(double r) const;
  // (1 - phi(r))/r, finite at r = 0: sum A_i alpha_i.
  double oneMinusPhiOverR(double r) const;
  // sum A_i alpha_i^2 exp(-alpha_i r): the electron density is Z/(4 pi r) times this.
  double densityKernel(double r) const;
};

// Reads the "DHFS" rows of a screening-parameter table (CSV, header
// model,Z,A1,A2,A3,alpha1_per_bohr,alpha2_per_bohr,alpha3_per_bohr). Returns the rows
// indexed by Z - 1 for Z = 1.. the largest Z in the file; throws std::runtime_error on a
// missing file, a malformed row or a gap in Z.
std::vector<ScreeningFunction> readDhfsScreening(const std::string& path);

}  // namespace partial_wave
