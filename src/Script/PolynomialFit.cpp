#include "Script/PolynomialFit.h"

// The library's self-checks run only in debug builds and would make an
// ill-conditioned fit fail there and succeed in a release build; the fit must
// give the same profile in every build.
#define BOOST_UBLAS_NDEBUG 1
#include <boost/numeric/ublas/exception.hpp>
#include <boost/numeric/ublas/lu.hpp>
#include <boost/numeric/ublas/matrix.hpp>

#include <stdexcept>

#include "Base/quivex_error.h"

namespace ublas = boost::numeric::ublas;

namespace {

double valueAt(const std::vector<double>& values, std::size_t index) {
  if (index >= values.size())
    throw profileTooShort(values.size(), static_cast<long long>(index));
  return values[index];
}

// The inverse through LU with partial pivoting and substitution on the permuted
// identity; false on a zero pivot.
bool invert(const ublas::matrix<double>& matrix, ublas::matrix<double>& inverse) {
  ublas::matrix<double> lu(matrix);
  ublas::permutation_matrix<std::size_t> pivots(lu.size1());
  if (ublas::lu_factorize(lu, pivots) != 0) return false;
  inverse = ublas::identity_matrix<double>(lu.size1());
  ublas::lu_substitute(lu, pivots, inverse);
  return true;
}

}  // namespace

bool fitPolynomial(std::vector<double>& values, std::size_t start, std::size_t end, int degree) {
  if (degree < 0 || degree > 3) throw std::invalid_argument("polynomial degree must lie in 0..3");
  const std::size_t n = static_cast<std::size_t>(degree) + 1;
  // Checked before the matrices are sized, so a stretch far past the end cannot
  // ask for a huge allocation.
  if (end >= start) valueAt(values, end);
  const std::size_t m = end >= start ? end - start + 1 : 0;

  // Read everything before writing anything, so a bad index leaves the profile as it was.
  ublas::matrix<double> x(m, n);
  ublas::matrix<double> y(m, 1);
  for (std::size_t k = 0; k < m; ++k) {
    const double abscissa = static_cast<double>(k);
    double power = 1.0;
    x(k, 0) = 1.0;
    for (std::size_t j = 1; j < n; ++j) {
      power *= abscissa;
      x(k, j) = power;
    }
    y(k, 0) = valueAt(values, start + k);
  }

  // Through the explicit inverse of the normal matrix, not a direct solve: the
  // rounding of the smoothed profile follows from this order.
  ublas::matrix<double> coefficients;
  try {
    const ublas::matrix<double> xt = ublas::trans(x);
    const ublas::matrix<double> normal = ublas::prod(xt, x);
    ublas::matrix<double> inverse;
    if (!invert(normal, inverse)) return false;
    const ublas::matrix<double> projection = ublas::prod(inverse, xt);
    coefficients = ublas::prod(projection, y);
  } catch (const ublas::internal_logic&) {
    return false;
  } catch (const ublas::singular&) {
    return false;
  }

  for (std::size_t i = start; i <= end; ++i) {
    const double abscissa = static_cast<double>(i - start);
    double power = 1.0;
    double value = coefficients(0, 0);
    for (std::size_t j = 1; j < n; ++j) {
      power *= abscissa;
      value += coefficients(j, 0) * power;
    }
    values[i] = value;
  }
  return true;
}
