/*
 * Tests fitPolynomial, which replaces the values of an inclusive stretch [start, end] with a
 * least-squares polynomial of degree 0 to 3, evaluated at abscissas that count 0, 1, 2, ... from
 * start. The cases check exact recovery of polynomials of the fit's own degree, the least-squares
 * property of lower degrees, the restarting abscissa, range errors with code 12, singular systems
 * that return false, ill-conditioned data, NaN spreading and degree checks. Each test builds its
 * own vectors, so no state is shared between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "Script/PolynomialFit.h"
#include "Base/quivex_error.h"

namespace {

// Samples f at x = 0, 1, ..., count - 1, the same abscissas the fit uses for a stretch that starts
// at index 0, so fitted values can be compared with the samples index by index.
std::vector<double> sampled(std::size_t count, const std::function<double(double)>& f) {
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = f(static_cast<double>(i));
  return values;
}

}  // namespace

TEST(PolynomialFit, RecoversPolynomialsOfItsOwnDegree) {
  // Every case has at least degree + 1 points, enough to fix the polynomial, so the fit must give
  // back the samples. The tolerance grows with degree and count, and is zero for a single
  // constant.
  const struct {
    int degree;
    std::size_t count;
    std::function<double(double)> f;
    double tolerance;
  } cases[] = {
      {0, 1, [](double) { return 4.25; }, 0},
      {0, 7, [](double) { return -3.5; }, 1e-12},
      {1, 2, [](double x) { return 2 - 3 * x; }, 1e-12},
      {1, 9, [](double x) { return 0.5 + 0.25 * x; }, 1e-12},
      {2, 3, [](double x) { return 1 + x - x * x; }, 1e-11},
      {2, 12, [](double x) { return 7 - 2 * x + 0.5 * x * x; }, 1e-10},
      {3, 4, [](double x) { return 1 - x + 2 * x * x - 0.5 * x * x * x; }, 1e-10},
      {3, 25, [](double x) { return -5 + 0.3 * x - 0.02 * x * x + 0.001 * x * x * x; }, 1e-9},
  };
  for (const auto& c : cases) {
    std::vector<double> values = sampled(c.count, c.f);
    const std::vector<double> exact = values;
    // End is inclusive, so a whole vector of count values is the stretch 0 to count - 1.
    ASSERT_TRUE(fitPolynomial(values, 0, c.count - 1, c.degree)) << c.degree << " " << c.count;
    for (std::size_t i = 0; i < c.count; ++i)
      EXPECT_NEAR(values[i], exact[i], c.tolerance) << "degree " << c.degree << " count " << c.count << " at " << i;
  }
}

TEST(PolynomialFit, LowerDegreesGiveTheLeastSquaresFit) {
  // Degree 0: the mean.
  std::vector<double> values = {9, 1, 3, 7, 5, 100};
  // The stretch 0..4 holds {9, 1, 3, 7, 5}, whose mean is 25 / 5 = 5. Index 5, holding 100, lies
  // outside the stretch and must stay as it was.
  ASSERT_TRUE(fitPolynomial(values, 0, 4, 0));
  for (std::size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(values[i], 5.0);
  EXPECT_EQ(values[5], 100.0);

  // Degree 1: the regression line of y on x = 0..m-1, from its closed form.
  std::mt19937 generator(7);
  std::normal_distribution<double> noise(0.0, 0.3);
  std::vector<double> noisy = sampled(20, [&](double x) { return 2.0 + 0.5 * x + noise(generator); });
  // Sums over x = 0..19 feed the closed form: slope = (n·Σxy − Σx·Σy) / (n·Σxx − (Σx)²), and
  // intercept = (Σy − slope·Σx) / n.
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < noisy.size(); ++i) {
    sx += i;
    sy += noisy[i];
    sxx += double(i) * i;
    sxy += i * noisy[i];
  }
  const double n = noisy.size();
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double intercept = (sy - slope * sx) / n;
  ASSERT_TRUE(fitPolynomial(noisy, 0, noisy.size() - 1, 1));
  for (std::size_t i = 0; i < noisy.size(); ++i) EXPECT_NEAR(noisy[i], intercept + slope * i, 1e-10);

  // Degree 2 over a cubic: residuals are orthogonal to 1, x and x^2.
  std::vector<double> cubic = sampled(10, [](double x) { return x * x * x; });
  const std::vector<double> original = cubic;
  ASSERT_TRUE(fitPolynomial(cubic, 0, 9, 2));
  // Least-squares residuals are orthogonal to every basis function of the fit. The dot product of
  // the residual with x^power must vanish for powers 0, 1 and 2. The loose 1e-7 tolerance allows
  // for values up to 9³ = 729.
  for (int power = 0; power <= 2; ++power) {
    double dot = 0;
    for (std::size_t i = 0; i < 10; ++i) dot += (original[i] - cubic[i]) * std::pow(double(i), power);
    EXPECT_NEAR(dot, 0.0, 1e-7) << power;
  }
}

TEST(PolynomialFit, TheAbscissaRestartsAtEveryStretch) {
  const std::vector<double> stretch = {3, 1, 4, 1, 5};
  std::vector<double> atStart = stretch;
  ASSERT_TRUE(fitPolynomial(atStart, 0, 4, 2));

  // The same five values placed at indices 10..14 must give exactly the fit made at 0..4. This
  // shows the abscissa does not depend on where the stretch starts. The -1 fill outside the
  // stretch must stay untouched.
  std::vector<double> placed(20, -1.0);
  std::copy(stretch.begin(), stretch.end(), placed.begin() + 10);
  ASSERT_TRUE(fitPolynomial(placed, 10, 14, 2));
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(placed[10 + i], atStart[i]) << i;
  for (std::size_t i = 0; i < 20; ++i) {
    if (i < 10 || i > 14) {
      EXPECT_EQ(placed[i], -1.0) << i;
    }
  }
}

TEST(PolynomialFit, AStretchPastTheEndRaisesCode12AndChangesNothing) {
  // {3, 5} ends one past the last index, {5, 5} starts past it, and the last two have huge ends,
  // SIZE_MAX being the largest size_t.
  for (const auto& range : {std::pair<std::size_t, std::size_t>{3, 5}, {5, 5}, {0, 1000000000000}, {2, SIZE_MAX}}) {
    std::vector<double> values = {1, 2, 4, 8, 16};
    const std::vector<double> before = values;
    try {
      fitPolynomial(values, range.first, range.second, 1);
      ADD_FAILURE() << range.first << ".." << range.second << " did not raise";
    } catch (const quivex_error& error) {
      EXPECT_EQ(error.code, ErrorIndexOutOfRange);
    }
    EXPECT_EQ(values, before);
  }
}

// Each case has fewer points than degree + 1, or no points at all when start > end. The fit
// reports this by returning false, not by throwing.
TEST(PolynomialFit, ASingularSystemReturnsFalseAndWritesNothing) {
  const struct {
    std::size_t start, end;
    int degree;
  } cases[] = {
      {0, 1, 3},  // two points cannot fix a cubic
      {2, 3, 2},
      {4, 4, 1},  // one point, a line
      {3, 2, 0},  // an empty stretch
  };
  for (const auto& c : cases) {
    std::vector<double> values = {1, 2, 4, 8, 16};
    const std::vector<double> before = values;
    EXPECT_FALSE(fitPolynomial(values, c.start, c.end, c.degree)) << c.start << ".." << c.end << " degree " << c.degree;
    EXPECT_EQ(values, before);
  }
}

TEST(PolynomialFit, IllConditionedLongStretchesStayAccurate) {
  // A cubic over 400 points: the normal matrix spans about 20 orders of
  // magnitude, and the explicit inverse still reproduces the values closely.
  auto cubic = [](double x) { return 10 + 0.5 * x - 1e-3 * x * x + 2e-6 * x * x * x; };
  std::vector<double> values = sampled(400, cubic);
  ASSERT_TRUE(fitPolynomial(values, 0, 399, 3));
  for (std::size_t i = 0; i < values.size(); i += 37) EXPECT_NEAR(values[i], cubic(double(i)), 1e-6) << i;

  // Values far from the origin, nearly constant: the fit keeps them.
  std::vector<double> offset = sampled(30, [](double x) { return 1e9 + x * 1e-3; });
  const std::vector<double> exact = offset;
  ASSERT_TRUE(fitPolynomial(offset, 0, 29, 3));
  for (std::size_t i = 0; i < offset.size(); ++i) EXPECT_NEAR(offset[i], exact[i], 1e-4) << i;
}

TEST(PolynomialFit, NonFiniteValuesSpreadWithoutFailing) {
  // One NaN enters every sum of the stretch, so all four fitted values come out NaN, and the fit
  // still returns true.
  std::vector<double> values = {1, 2, NAN, 4};
  EXPECT_TRUE(fitPolynomial(values, 0, 3, 1));
  for (double v : values) EXPECT_TRUE(std::isnan(v));
}

TEST(PolynomialFit, DegreesOutsideZeroToThreeAreRejected) {
  std::vector<double> values = {1, 2, 3, 4, 5, 6};
  // Degree -1 and degree 4 both throw, and the values are left as they were.
  EXPECT_THROW(fitPolynomial(values, 0, 5, -1), std::invalid_argument);
  EXPECT_THROW(fitPolynomial(values, 0, 5, 4), std::invalid_argument);
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}
