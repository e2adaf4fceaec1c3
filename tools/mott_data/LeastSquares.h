#pragma once
// Small dense least-squares solvers for the data fits of the tools.

#include <functional>
#include <vector>

// Residuals of a parameter vector; the function fills `residuals` (always the same size).
using ResidualFunction = std::function<void(const std::vector<double>& params, std::vector<double>& residuals)>;

// Sum of squared residuals; +infinity when a residual is not finite.
double sumOfSquares(const std::vector<double>& residuals);

// Levenberg-Marquardt with a central-difference Jacobian and Marquardt's diagonal
// scaling. Improves `params` in place and returns the final sum of squares.
double levenbergMarquardt(const ResidualFunction& f, std::vector<double>& params, int maxIterations = 300);

// Linear least squares: the coefficients c minimising |A c - b|, A given by rows.
// Solved through the normal equations with partial pivoting (the bases here have at
// most four columns).
std::vector<double> linearLeastSquares(const std::vector<std::vector<double>>& rows,
                                       const std::vector<double>& b);

// Solves the square system M x = v in place by Gaussian elimination with partial
// pivoting; returns false when M is singular.
bool solveLinearSystem(std::vector<std::vector<double>> m, std::vector<double> v, std::vector<double>& x);
