/*
 * Evaluates the three-exponential screening function and its derived forms, and loads per-element
 * parameters from a CSV table. The derived forms avoid cancellation near r = 0: oneMinusPhi relies
 * on the A_i summing to 1, and oneMinusPhiOverR switches to a series there.
 */
#include "ScreeningFunction.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace partial_wave {

double ScreeningFunction::phi(double r) const {
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) sum += A[i] * std::exp(-alpha[i] * r);
  return sum;
}

double ScreeningFunction::oneMinusPhi(double r) const {
  // With sum A_i = 1, 1 - phi = -sum A_i expm1(-alpha_i r) keeps its digits at small r.
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) sum -= A[i] * std::expm1(-alpha[i] * r);
  return sum;
}

double ScreeningFunction::oneMinusPhiOverR(double r) const {
  const double maxAlpha = std::max({alpha[0], alpha[1], alpha[2]});
  // Below r alpha_max = 1e-8 it uses the series (1 - exp(-a r))/r = a - a^2 r/2. In the pure
  // Coulomb case every alpha is 0, so this branch is always taken and returns 0.
  if (r * maxAlpha > 1e-8) return oneMinusPhi(r) / r;
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) sum += A[i] * alpha[i] * (1.0 - 0.5 * alpha[i] * r);
  return sum;
}

double ScreeningFunction::densityKernel(double r) const {
  double sum = 0.0;
  for (int i = 0; i < 3; ++i) sum += A[i] * alpha[i] * alpha[i] * std::exp(-alpha[i] * r);
  return sum;
}

std::vector<ScreeningFunction> readDhfsScreening(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open screening table " + path);
  std::map<int, ScreeningFunction> rows;
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    // Strips the carriage return of CRLF files so that the last field parses.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string field;
    while (std::getline(s, field, ',')) fields.push_back(field);
    // getline drops a trailing empty field, so a row that ends in a comma has 7 fields and is
    // rejected.
    if (fields.size() != 8) throw std::runtime_error("malformed screening row: " + line);
    if (fields[0] != "DHFS") continue;
    ScreeningFunction f;
    int z = 0;
    try {
      z = std::stoi(fields[1]);
      for (int i = 0; i < 3; ++i) {
        f.A[i] = std::stod(fields[2 + i]);
        f.alpha[i] = std::stod(fields[5 + i]);
      }
    } catch (const std::exception&) {
      throw std::runtime_error("malformed screening row: " + line);
    }
    // Two-term rows carry A3 = 0 with a placeholder exponent; drop the placeholder.
    if (f.A[2] == 0.0) f.alpha[2] = 0.0;
    // The map sorts rows by Z, and a later row for the same Z replaces an earlier one.
    rows[z] = f;
  }
  std::vector<ScreeningFunction> out;
  for (const auto& [z, f] : rows) {
    // Z must run 1, 2, ... with no gap, so that out[Z - 1] holds Z.
    if (z != static_cast<int>(out.size()) + 1) throw std::runtime_error("gap in screening table at Z = " + std::to_string(z));
    out.push_back(f);
  }
  if (out.empty()) throw std::runtime_error("no DHFS rows in " + path);
  return out;
}

}  // namespace partial_wave
