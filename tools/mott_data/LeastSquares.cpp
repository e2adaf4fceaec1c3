/*
 * Dense solvers for small fits. solveLinearSystem does Gaussian elimination on copies of its
 * arguments, and linearLeastSquares builds the normal equations and hands them to it.
 * levenbergMarquardt calls it for each damped step. sumOfSquares turns any non-finite residual
 * into an infinite cost, so residual functions can reject a parameter vector and such trials never
 * count as improvements.
 */
#include "LeastSquares.h"

#include <algorithm>
#include <cmath>
#include <limits>

double sumOfSquares(const std::vector<double>& residuals) {
  double s = 0.0;
  for (double r : residuals) {
    // Stops at the first NaN or infinity, so one bad residual makes the whole trial lose every
    // comparison with a finite cost.
    if (!std::isfinite(r)) return std::numeric_limits<double>::infinity();
    s += r * r;
  }
  return s;
}

bool solveLinearSystem(std::vector<std::vector<double>> m, std::vector<double> v, std::vector<double>& x) {
  const size_t n = v.size();
  for (size_t col = 0; col < n; ++col) {
    size_t pivot = col;
    for (size_t row = col + 1; row < n; ++row)
      if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
    // The negated test also reports a NaN pivot as singular; after partial pivoting, a zero here
    // means the whole remaining column is zero.
    if (!(std::fabs(m[pivot][col]) > 0.0)) return false;
    std::swap(m[pivot], m[col]);
    std::swap(v[pivot], v[col]);
    for (size_t row = col + 1; row < n; ++row) {
      const double f = m[row][col] / m[col][col];
      for (size_t k = col; k < n; ++k) m[row][k] -= f * m[col][k];
      v[row] -= f * v[col];
    }
  }
  x.assign(n, 0.0);
  for (size_t i = n; i-- > 0;) {
    double s = v[i];
    for (size_t k = i + 1; k < n; ++k) s -= m[i][k] * x[k];
    x[i] = s / m[i][i];
  }
  return true;
}

std::vector<double> linearLeastSquares(const std::vector<std::vector<double>>& rows,
                                       const std::vector<double>& b) {
  const size_t n = rows.empty() ? 0 : rows[0].size();
  std::vector<std::vector<double>> ata(n, std::vector<double>(n, 0.0));
  std::vector<double> atb(n, 0.0);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t i = 0; i < n; ++i) {
      atb[i] += rows[r][i] * b[r];
      for (size_t j = 0; j < n; ++j) ata[i][j] += rows[r][i] * rows[r][j];
    }
  std::vector<double> x;
  // A singular normal matrix, such as one with two identical basis columns, gives all-zero
  // coefficients instead of a failure.
  if (!solveLinearSystem(ata, atb, x)) x.assign(n, 0.0);
  return x;
}

double levenbergMarquardt(const ResidualFunction& f, std::vector<double>& params, int maxIterations) {
  const size_t n = params.size();
  std::vector<double> r;
  f(params, r);
  double cost = sumOfSquares(r);
  // A non-finite starting cost returns at once and leaves params untouched.
  if (!std::isfinite(cost)) return cost;
  double lambda = 1e-3;
  std::vector<double> rPlus, rMinus, trial, rTrial;
  for (int iter = 0; iter < maxIterations; ++iter) {
    std::vector<std::vector<double>> jac(n);  // one column per parameter
    for (size_t j = 0; j < n; ++j) {
      // Relative central-difference step: params[j] = -5 gives h = 5e-6, and any value below 1 in
      // magnitude gets h = 1e-6.
      const double h = 1e-6 * std::max(1.0, std::fabs(params[j]));
      trial = params;
      trial[j] += h;
      f(trial, rPlus);
      trial[j] -= 2 * h;
      f(trial, rMinus);
      jac[j].resize(r.size());
      for (size_t k = 0; k < r.size(); ++k) jac[j][k] = (rPlus[k] - rMinus[k]) / (2 * h);
    }
    std::vector<std::vector<double>> jtj(n, std::vector<double>(n, 0.0));
    std::vector<double> jtr(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
      // Non-finite derivatives come from perturbed points whose residuals were rejected, and they
      // are dropped so they cannot poison the sums. jtr holds -J^T r, so the solved step points
      // downhill.
      for (size_t k = 0; k < r.size(); ++k) jtr[i] -= (std::isfinite(jac[i][k]) ? jac[i][k] : 0.0) * r[k];
      for (size_t j = 0; j < n; ++j)
        for (size_t k = 0; k < r.size(); ++k)
          if (std::isfinite(jac[i][k]) && std::isfinite(jac[j][k])) jtj[i][j] += jac[i][k] * jac[j][k];
    }
    bool improved = false;
    while (lambda < 1e12) {
      auto a = jtj;
      // Marquardt scaling damps each parameter in proportion to its diagonal entry, with a floor
      // of 1e-12 so a zero column still gets a nonzero pivot.
      for (size_t i = 0; i < n; ++i) a[i][i] += lambda * std::max(jtj[i][i], 1e-12);
      std::vector<double> step;
      if (solveLinearSystem(a, jtr, step)) {
        trial = params;
        for (size_t i = 0; i < n; ++i) trial[i] += step[i];
        f(trial, rTrial);
        const double c = sumOfSquares(rTrial);
        if (c < cost) {
          // A relative decrease below 1e-12 still accepts the step but ends the outer loop.
          const bool converged = cost - c < 1e-12 * cost;
          params = trial;
          r = rTrial;
          cost = c;
          lambda = std::max(lambda * 0.3, 1e-12);
          improved = !converged;
          break;
        }
      }
      // Reached after a rejected or unsolvable step; lambda carries over between iterations, and
      // once it passes 1e12 with no gain the fit stops.
      lambda *= 10.0;
    }
    if (!improved) break;
  }
  return cost;
}
