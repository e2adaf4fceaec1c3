#pragma once
// Least-squares smoothing of one stretch of an intensity profile by a polynomial
// of degree 0 to 3 in the position within the stretch (0, 1, 2, ...).

#include <cstddef>
#include <string>
#include <vector>

#include "Base/quivex_error.h"

// Error 12 for a profile too short for the point an analysis needs.
inline quivex_error profileTooShort(std::size_t size, long long index) {
  return quivex_error(ErrorIndexOutOfRange, "the intensity profile has " + std::to_string(size) +
                                                " point(s), too few to analyse (point " + std::to_string(index) +
                                                " needed)");
}

// Replaces values[start..end] (both included) by the fitted polynomial's values
// and returns true. Returns false, writing nothing, when the normal matrix is
// singular or the matrix library reports an internal inconsistency. An index
// past the profile raises quivex_error code 12 before anything is written; a
// degree outside 0..3 raises std::invalid_argument.
bool fitPolynomial(std::vector<double>& values, std::size_t start, std::size_t end, int degree);
