#include "Results/EnergyMatrixCalculator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "Options/OptionsDistributions.h"
#include "Results/EnergyMatrix.h"
#include "Results/electron_trajectory.h"

namespace {

using Cell = std::tuple<int, int, int>;

OptionsDistributions cartesianBox() {
  OptionsDistributions d;
  d.energyGridLayout = GridCartesian;
  for (int a = 0; a < 3; ++a) {
    d.cartesianDivisions[a] = 10;
    d.cartesianSize[a] = 10.0;
    d.gridCentre[a] = 0.0;
  }
  return d;
}

// Unequal cells (x 0.5, y 0.4, z 0.5 nm), the box from (-1.45, -1.2, -1.25) to
// (2.05, 0.8, 3.25).
OptionsDistributions offCentreBox() {
  OptionsDistributions d;
  d.energyGridLayout = GridCartesian;
  const int divisions[3] = {7, 5, 9};
  const double sizes[3] = {3.5, 2.0, 4.5}, centre[3] = {0.3, -0.2, 1.0};
  for (int a = 0; a < 3; ++a) {
    d.cartesianDivisions[a] = divisions[a];
    d.cartesianSize[a] = sizes[a];
    d.gridCentre[a] = centre[a];
  }
  return d;
}

OptionsDistributions sphere() {
  OptionsDistributions d;
  d.energyGridLayout = GridSpheric;
  d.sphericDivisions = 5;
  d.sphericSize = 5.0;
  return d;
}

OptionsDistributions cylinder() {
  OptionsDistributions d;
  d.energyGridLayout = GridCylindric;
  d.cylindricRadiusDivisions = 5;
  d.cylindricRadiusSize = 5.0;
  d.cylindricDepthDivisions = 10;
  d.cylindricDepthSize = 10.0;
  return d;
}

struct WalkCase {
  std::string name;
  std::vector<double> from, to;
  std::map<Cell, double> expected;  // every other cell stays 0
};

// Deposits one segment at rate 1 and compares every cell to the expected ones, each
// within the tolerance, their total to rounding.
void checkWalk(const OptionsDistributions& options, const WalkCase& c, double tolerance = 1e-12) {
  SCOPED_TRACE(c.name);
  EnergyMatrix matrix(options, 0, 0, 0);
  EnergyMatrixCalculator calculator(matrix);
  calculator.deposit(c.from.data(), c.to.data(), 1.0);
  double total = 0, expectedTotal = 0;
  for (const auto& cell : c.expected) expectedTotal += cell.second;
  for (int i = 0; i < matrix.nx; ++i)
    for (int j = 0; j < matrix.ny; ++j)
      for (int k = 0; k < matrix.nz; ++k) {
        const auto found = c.expected.find(Cell{i, j, k});
        const double want = found == c.expected.end() ? 0.0 : found->second;
        EXPECT_NEAR(matrix.voxels.at(i, j, k), want, tolerance) << "cell " << i << "," << j << "," << k;
        total += matrix.voxels.at(i, j, k);
      }
  EXPECT_NEAR(total, expectedTotal, 1e-12);
}

double sumOf(const EnergyMatrix& m) {
  double sum = 0;
  for (double v : m.voxels.values) sum += v;
  return sum;
}

TEST(EnergyMatrixCalculator, CartesianWalks) {
  const double h = std::sqrt(2.0) / 2;
  std::map<Cell, double> crossing;
  for (int i = 0; i < 9; ++i) crossing[{i, 5, 5}] = 1.0;
  crossing[{9, 5, 5}] = 1.0 - 1e-8;  // a clipped upper end moves 1e-8 back into the last cell
  const std::vector<WalkCase> cases = {
      {"along z", {0.5, 0.5, 0.5}, {0.5, 0.5, 3.5}, {{{5, 5, 5}, 0.5}, {{5, 5, 6}, 1}, {{5, 5, 7}, 1}, {{5, 5, 8}, 0.5}}},
      // An edge crossing moves both indices: nothing in the two cells beside it.
      {"through an edge", {0.5, 0.5, 0.5}, {1.5, 1.5, 0.5}, {{{5, 5, 5}, h}, {{6, 6, 5}, h}}},
      {"through the whole box", {-20, 0.5, 0.5}, {20, 0.5, 0.5}, crossing},
      // 1e-10 to the boundary is walked as 1e-8.
      {"sliver below the floor", {0.5, 0.5, 0.9999999999}, {0.5, 0.5, 1.5},
       {{{5, 5, 5}, 1e-8}, {{5, 5, 6}, 0.5000000001 - 1e-8}}},
      {"outside the box", {-20, 0.5, 0.5}, {-6, 0.5, 0.5}, {}},
      {"within one cell", {0.25, 0.25, 0.25}, {0.75, 0.5, 0.25}, {{{5, 5, 5}, std::hypot(0.5, 0.25)}}},
      // Coordinates lost beside the grid's lower bound are pushed to 1e-8: both ends
      // land on one point, in no cell.
      {"two ends pushed onto one point", {-1e-14, 0.5, 0.5}, {-1e-15, 0.5, 0.5}, {}},
      // A start on a boundary moving to smaller indices leaves that cell with nothing.
      {"from a boundary downwards", {0.5, 0.5, 2.0}, {0.5, 0.5, 0.5}, {{{5, 5, 6}, 1}, {{5, 5, 5}, 0.5}}},
      {"end on a boundary", {0.5, 0.5, 0.5}, {0.5, 0.5, 2.0}, {{{5, 5, 5}, 0.5}, {{5, 5, 6}, 1}}},
  };
  for (const WalkCase& c : cases) checkWalk(cartesianBox(), c);
}

TEST(EnergyMatrixCalculator, SphericWalks) {
  const double chord = 2 * std::sqrt(0.76);
  const std::vector<WalkCase> cases = {
      {"outwards", {0.5, 0, 0}, {3.5, 0, 0},
       {{{0, 0, 0}, 0.5 + 1e-8}, {{0, 0, 1}, 1}, {{0, 0, 2}, 1}, {{0, 0, 3}, 0.5 - 1e-8}}},
      // The whole chord less 2e-8: the two ends are pushed inside.
      {"through the ball", {-4.5, 0, 0}, {4.5, 0, 0},
       {{{0, 0, 0}, 2}, {{0, 0, 1}, 2}, {{0, 0, 2}, 2}, {{0, 0, 3}, 2}, {{0, 0, 4}, 1}}},
      // Starts and ends in shell 2 but dips into shell 1.
      {"dip into the inner shell", {1.8, -1, 0}, {1.8, 1, 0}, {{{0, 0, 1}, chord}, {{0, 0, 2}, 2 - chord}}},
      {"clipped both ends", {-20, 0, 0}, {20, 0, 0},
       {{{0, 0, 0}, 2}, {{0, 0, 1}, 2}, {{0, 0, 2}, 2}, {{0, 0, 3}, 2}, {{0, 0, 4}, 2 - 2e-8}}},
      {"missing the ball", {6, 0, 0}, {7, 0, 0}, {}},
  };
  for (const WalkCase& c : cases) checkWalk(sphere(), c);

  // From a shell boundary inwards: at most the 1e-8 stays in the outer shell.
  EnergyMatrix matrix(sphere(), 0, 0, 0);
  EnergyMatrixCalculator calculator(matrix);
  const double from[3] = {3, 0, 0}, to[3] = {1, 0, 0};
  calculator.deposit(from, to, 1.0);
  EXPECT_NEAR(matrix.voxels.at(0, 0, 3), 0.0, 1.1e-8);
  EXPECT_NEAR(matrix.voxels.at(0, 0, 2), 1.0, 1.1e-8);
  EXPECT_NEAR(matrix.voxels.at(0, 0, 1), 1.0, 1.1e-8);
  EXPECT_NEAR(sumOf(matrix), 2.0, 1e-12);
}

TEST(EnergyMatrixCalculator, CylindricWalks) {
  const double h = std::sqrt(2.0) / 2;
  const std::vector<WalkCase> cases = {
      {"along the axis", {0.5, 0, 0.5}, {0.5, 0, 3.5},
       {{{0, 0, 5}, 0.5}, {{0, 0, 6}, 1}, {{0, 0, 7}, 1}, {{0, 0, 8}, 0.5}}},
      // Ring and layer boundaries meet at (1, 0, 1): both indices move there.
      {"ring and layer at one point", {0.5, 0, 0.5}, {1.5, 0, 1.5}, {{{0, 0, 5}, h}, {{0, 1, 6}, h}}},
      {"outside the radius", {6, 0, 0.5}, {7, 0, 0.5}, {}},
      {"outwards across rings", {0.5, 0, 0.5}, {2.5, 0, 0.5},
       {{{0, 0, 5}, 0.5 + 1e-8}, {{0, 1, 5}, 1}, {{0, 2, 5}, 0.5 - 1e-8}}},
      {"across the whole cylinder", {-20, 0, 0.5}, {20, 0, 0.5},
       {{{0, 4, 5}, 2 - 2e-8}, {{0, 3, 5}, 2}, {{0, 2, 5}, 2}, {{0, 1, 5}, 2}, {{0, 0, 5}, 2}}},
      {"below the layers", {0.5, 0, -9}, {0.5, 0, -6}, {}},
  };
  for (const WalkCase& c : cases) checkWalk(cylinder(), c);
}

// The sum over the cells is the energy lost inside the grid: rate times the length
// of the segment inside, less the pushes at clipped curved or upper ends.
TEST(EnergyMatrixCalculator, ConservesEnergyOverRandomSegments) {
  std::mt19937 engine(20261213);
  std::uniform_real_distribution<double> inside(-4.999, 4.999);
  for (const OptionsDistributions& options : {cartesianBox(), sphere(), cylinder()}) {
    SCOPED_TRACE(options.energyGridLayout);
    EnergyMatrix matrix(options, 0, 0, 0);
    EnergyMatrixCalculator calculator(matrix);
    double expected = 0;
    int used = 0;
    while (used < 400) {
      double a[3], b[3];
      for (int k = 0; k < 3; ++k) {
        a[k] = inside(engine);
        b[k] = inside(engine);
      }
      if (options.energyGridLayout == GridSpheric && (std::hypot(a[0], a[1], a[2]) >= 4.999 ||
                                                      std::hypot(b[0], b[1], b[2]) >= 4.999))
        continue;
      if (options.energyGridLayout == GridCylindric &&
          (std::hypot(a[0], a[1]) >= 4.999 || std::hypot(b[0], b[1]) >= 4.999))
        continue;
      const double rate = 0.5 + used % 3;
      calculator.deposit(a, b, rate);
      expected += rate * std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
      ++used;
    }
    EXPECT_NEAR(sumOf(matrix), expected, 1e-9 * expected);
    for (double v : matrix.voxels.values) EXPECT_GE(v, 0.0);
  }
}

// Length of the part of a -> b inside the grid volume, from the parameter interval
// the segment spends inside each bounding surface.
double insideLength(int layout, const double a[3], const double b[3]) {
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  double t0 = 0, t1 = 1;
  auto slab = [&](int k, double lo, double hi) {
    if (d[k] == 0) {
      if (a[k] < lo || a[k] >= hi) t1 = -1;  // the upper face belongs to the cell beyond
      return;
    }
    double u0 = (lo - a[k]) / d[k], u1 = (hi - a[k]) / d[k];
    if (u0 > u1) std::swap(u0, u1);
    t0 = std::max(t0, u0);
    t1 = std::min(t1, u1);
  };
  auto round = [&](int dims, double radius) {
    double qa = 0, qb = 0, qc = -radius * radius;
    for (int k = 0; k < dims; ++k) {
      qa += d[k] * d[k];
      qb += 2 * a[k] * d[k];
      qc += a[k] * a[k];
    }
    if (qa == 0) {
      if (qc >= 0) t1 = -1;
      return;
    }
    const double disc = qb * qb - 4 * qa * qc;
    if (disc <= 0) {
      t1 = -1;
      return;
    }
    t0 = std::max(t0, (-qb - std::sqrt(disc)) / (2 * qa));
    t1 = std::min(t1, (-qb + std::sqrt(disc)) / (2 * qa));
  };
  if (layout == GridCartesian) {
    for (int k = 0; k < 3; ++k) slab(k, -5, 5);
  } else if (layout == GridCylindric) {
    slab(2, -5, 5);
    round(2, 5);
  } else {
    round(3, 5);
  }
  return t1 > t0 ? (t1 - t0) * std::hypot(d[0], d[1], d[2]) : 0.0;
}

// Segments from anywhere around the grid: each deposits its inside length, and never
// a negative amount in any cell. The exact pushes are checked above; the margin here
// allows for lines that graze a curved surface, whose chord is ill-conditioned.
TEST(EnergyMatrixCalculator, RandomSegmentsAroundTheGridDepositTheirInsideLength) {
  std::mt19937 engine(7);
  std::uniform_real_distribution<double> around(-8, 8);
  for (const OptionsDistributions& options : {cartesianBox(), sphere(), cylinder()}) {
    SCOPED_TRACE(options.energyGridLayout);
    EnergyMatrix matrix(options, 0, 0, 0);
    EnergyMatrixCalculator calculator(matrix);
    double before = 0;
    for (int n = 0; n < 3000; ++n) {
      double a[3], b[3];
      for (int k = 0; k < 3; ++k) {
        a[k] = around(engine);
        b[k] = around(engine);
      }
      if (n % 7 == 0) b[n % 3] = a[n % 3];  // some segments parallel to a face or the axis
      if (n % 2 == 1)  // ends on cell boundaries, edges and corners
        for (int k = 0; k < 3; ++k) {
          a[k] = std::round(a[k] * 2) / 2;
          b[k] = std::round(b[k] * 2) / 2;
        }
      calculator.deposit(a, b, 1.0);
      const double after = sumOf(matrix);
      ASSERT_NEAR(after - before, insideLength(options.energyGridLayout, a, b), 2e-6) << "segment " << n << " (" << a[0] << "," << a[1] << "," << a[2] << ") -> (" << b[0] << "," << b[1] << "," << b[2] << ")";
      before = after;
    }
    for (double v : matrix.voxels.values) EXPECT_GE(v, 0.0);
  }
}

TEST(EnergyMatrixCalculator, PartlyOutsideSegmentsDepositOnlyTheInsidePart) {
  // Box [-5, 5]^3: a segment from inside through the top face keeps the part
  // below z = 5, less the 1e-8 of the clipped end.
  EnergyMatrix matrix(cartesianBox(), 0, 0, 0);
  EnergyMatrixCalculator calculator(matrix);
  const double a[3] = {0.3, -0.2, 1.0}, b[3] = {1.3, 0.8, 9.0};
  calculator.deposit(a, b, 2.0);
  const double t = (5.0 - 1.0) / 8.0;
  const double insideLength = t * std::hypot(1.0, 1.0, 8.0);
  EXPECT_NEAR(sumOf(matrix), 2.0 * (insideLength - 1e-8), 1e-12);
}

// Cases where rounding once put the start outside the grid and lost the segment.
TEST(EnergyMatrixCalculator, RoundingAtTheGridSurfaceKeepsTheSegment) {
  // An off-centre box whose upper x face the segment starts on, moving inward.
  OptionsDistributions box;
  box.energyGridLayout = GridCartesian;
  const double centre[3] = {-88.504959252453347, 14.582139441762498, 79.634594132938474};
  const double size[3] = {84.24628046912521, 36.89427406909352, 66.865837332828264};
  const int divisions[3] = {10, 5, 15};
  for (int k = 0; k < 3; ++k) {
    box.gridCentre[k] = centre[k];
    box.cartesianSize[k] = size[k];
    box.cartesianDivisions[k] = divisions[k];
  }
  EnergyMatrix boxMatrix(box, 0, 0, 0);
  EnergyMatrixCalculator boxCalculator(boxMatrix);
  const double a[3] = {-46.381819017890749, 7.2032846279437948, 79.634594132938474};
  const double b[3] = {-105.35421534627838, 14.582139441762498, 57.345981688662391};
  boxCalculator.deposit(a, b, 1.0);
  EXPECT_NEAR(sumOf(boxMatrix), 63.4741937465, 1e-6);

  // A cylinder segment that ends exactly on the curved surface: everything below
  // the top, less the two pushes.
  EnergyMatrix cylinderMatrix(cylinder(), 0, 0, 0);
  EnergyMatrixCalculator cylinderCalculator(cylinderMatrix);
  const double c[3] = {-4, 0, 6.5}, d[3] = {-5, 0, -3.5};
  cylinderCalculator.deposit(c, d, 1.0);
  EXPECT_NEAR(sumOf(cylinderMatrix), 0.85 * std::hypot(1.0, 10.0) - 2e-8, 1e-9);
}

TEST(EnergyMatrixCalculator, UnusableGridsAndSegmentsDepositNothing) {
  auto noCells = cartesianBox();
  noCells.cartesianDivisions[1] = 0;
  auto zeroSize = cartesianBox();
  zeroSize.cartesianSize[2] = 0.0;
  auto zeroRadius = sphere();
  zeroRadius.sphericSize = 0.0;
  auto negative = cylinder();
  negative.cylindricDepthDivisions = -3;
  auto infiniteSize = cartesianBox();
  infiniteSize.cartesianSize[0] = std::numeric_limits<double>::infinity();
  const double a[3] = {0.5, 0.5, 0.5}, b[3] = {1.5, 1.5, 1.5};
  for (const OptionsDistributions& options : {noCells, zeroSize, zeroRadius, negative, infiniteSize}) {
    EnergyMatrix matrix(options, 0, 0, 0);
    EnergyMatrixCalculator calculator(matrix);
    calculator.deposit(a, b, 1.0);
    EXPECT_EQ(sumOf(matrix), 0.0);
  }

  EnergyMatrix matrix(cartesianBox(), 0, 0, 0);
  EnergyMatrixCalculator calculator(matrix);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double bad[3] = {nan, 0.5, 0.5};
  calculator.deposit(a, a, 1.0);    // zero length
  calculator.deposit(bad, b, 1.0);  // not a point
  calculator.deposit(a, b, nan);    // not a rate
  EXPECT_EQ(sumOf(matrix), 0.0);

  // Released cells are not written through a calculator made before.
  matrix.releaseVoxels();
  calculator.deposit(a, b, 1.0);
  EXPECT_TRUE(matrix.voxels.values.empty());
}

TEST(EnergyMatrixCalculator, GridFollowsTheScanPointWhenRelative) {
  auto options = cartesianBox();
  options.gridRelativeToScanPoint = 1;
  options.gridCentre[2] = 5.0;  // the box spans z 0..10 below the point
  EnergyMatrix matrix(options, 100, 0, 0);
  EnergyMatrixCalculator calculator(matrix);
  const double a[3] = {100.5, 0.5, 0.2}, b[3] = {100.5, 0.5, 0.8};
  calculator.deposit(a, b, 1.0);
  EXPECT_DOUBLE_EQ(matrix.voxels.at(5, 5, 0), 0.6);
  EXPECT_DOUBLE_EQ(sumOf(matrix), 0.6);
}

}  // namespace

// Segments on an off-centre grid of unequal cells (x 0.5, y 0.4, z 0.5 nm; the box
// from (-1.45, -1.2, -1.25) to (2.05, 0.8, 3.25)), each with the cells the walk of
// a segment at a time (clipping every segment, each crossing found afresh from the
// cell's faces) filled and their contents; the walk must book the same energy in
// the same cells up to rounding.
TEST(EnergyMatrixCalculator, CartesianSegmentsKeepTheCellsOfTheStepwiseWalk) {
  const OptionsDistributions d = offCentreBox();
  const std::vector<WalkCase> segments = {
      {"a diagonal through the inside", {-1.3, -1.1, -1.1}, {1.9, 0.7, 3.1}, {{{0, 0, 0}, 0.46487752269937854}, {{0, 0, 1}, 0.14527422584355562}, {{1, 0, 1}, 0.31960329685582312}, {{1, 1, 1}, 0.19923322401401905}, {{1, 1, 2}, 0.35280883419149245}, {{2, 1, 2}, 0.3113019125219052}, {{2, 1, 3}, 0.37632942313759249}, {{2, 2, 3}, 0.18401401940183665}, {{3, 2, 3}, 0.10376730417396869}, {{3, 2, 4}, 0.66411074671339776}, {{3, 2, 5}, 0.10376730417396841}, {{4, 2, 5}, 0.18401401940183784}, {{4, 3, 5}, 0.37632942313759132}, {{4, 3, 6}, 0.31130191252190487}, {{5, 3, 6}, 0.35280883419149317}, {{5, 3, 7}, 0.19923322401401999}, {{5, 4, 7}, 0.31960329685582151}, {{6, 4, 7}, 0.14527422584355634}, {{6, 4, 8}, 0.46487752269937843}}},
      {"the same backwards", {1.9, 0.7, 3.1}, {-1.3, -1.1, -1.1}, {{{0, 0, 0}, 0.46487752269937843}, {{0, 0, 1}, 0.14527422584355693}, {{1, 0, 1}, 0.31960329685582189}, {{1, 1, 1}, 0.19923322401401897}, {{1, 1, 2}, 0.35280883419149317}, {{2, 1, 2}, 0.31130191252190448}, {{2, 1, 3}, 0.37632942313759249}, {{2, 2, 3}, 0.18401401940183718}, {{3, 2, 3}, 0.10376730417396803}, {{3, 2, 4}, 0.66411074671339776}, {{3, 2, 5}, 0.10376730417396869}, {{4, 2, 5}, 0.18401401940183779}, {{4, 3, 5}, 0.37632942313759143}, {{4, 3, 6}, 0.31130191252190548}, {{5, 3, 6}, 0.35280883419149245}, {{5, 3, 7}, 0.1992332240140198}, {{5, 4, 7}, 0.31960329685582206}, {{6, 4, 7}, 0.14527422584355562}, {{6, 4, 8}, 0.46487752269937854}}},
      {"along a face between two rows of cells", {-1.3, -0.4, 0.2}, {1.8, -0.4, 0.2}, {{{0, 1, 2}, 0.35000000000000009}, {{1, 1, 2}, 0.5}, {{2, 1, 2}, 0.5}, {{3, 1, 2}, 0.5}, {{4, 1, 2}, 0.5}, {{5, 1, 2}, 0.5}, {{6, 1, 2}, 0.25}}},
      {"along an edge of four cells", {-0.45, -0.4, -1.0}, {-0.45, -0.4, 3.0}, {{{2, 1, 0}, 0.25}, {{2, 1, 1}, 0.5}, {{2, 1, 2}, 0.5}, {{2, 1, 3}, 0.5}, {{2, 1, 4}, 0.5}, {{2, 1, 5}, 0.5}, {{2, 1, 6}, 0.5}, {{2, 1, 7}, 0.5}, {{2, 1, 8}, 0.25}}},
      {"in and out through the box", {-3.0, -3.0, -3.0}, {4.0, 2.0, 5.0}, {{{1, 0, 2}, 0.050345743390589261}, {{2, 0, 2}, 0.49296873736618219}, {{2, 0, 3}, 0.34612698581029855}, {{3, 0, 3}, 0.0503457433905884}, {{3, 1, 3}, 0.33773602857853363}, {{3, 1, 4}, 0.45101395120735865}, {{4, 1, 4}, 0.15103723017176598}, {{4, 2, 4}, 0.13215757640029585}, {{4, 2, 5}, 0.55590091660441854}, {{5, 2, 5}, 0.17830784117500217}, {{5, 2, 6}, 0.073420875777942068}, {{5, 3, 6}, 0.58736700622353633}, {{6, 3, 6}, 0.073420875777941805}, {{6, 3, 7}, 0.27899932795618015}, {{6, 4, 7}, 0.45520942982324092}, {{6, 4, 8}, 0.031466079619117515}}},
      {"from inside out through a side", {0.1, 0.1, 0.1}, {5.0, -4.0, 2.0}, {{{3, 2, 2}, 0.36365505510291851}, {{3, 2, 3}, 0.085915143870653368}, {{3, 3, 2}, 0.16257520110483367}, {{4, 1, 3}, 0.47943095019690851}, {{4, 2, 3}, 0.20073060544576432}, {{5, 0, 3}, 0.50929170142024505}, {{5, 1, 3}, 0.17086985422242765}, {{6, 0, 3}, 0.14100910299909097}}},
      {"on the lower x face", {-1.45, 0.0, 0.0}, {-1.45, 0.5, 2.0}, {{{0, 3, 2}, 0.25769410160110379}, {{0, 3, 3}, 0.51538820320220757}, {{0, 3, 4}, 0.51538820320220768}, {{0, 3, 5}, 0.36077174224154585}, {{0, 4, 5}, 0.15461646096066151}, {{0, 4, 6}, 0.25769410160110384}}},
      {"on the upper x face, which is outside", {2.05, -1.0, 0.0}, {2.05, 0.5, 2.0}, {}},
      {"through corners of cells: the stepwise walk passes each corner by 1e-8 through a cell beside it", {-0.95, -0.8, -0.25}, {1.05, 0.8, 1.75}, {{{1, 0, 2}, 1e-08}, {{1, 1, 2}, 0.81240383046359599}, {{2, 1, 3}, 1e-08}, {{2, 2, 3}, 0.81240383046359588}, {{3, 2, 4}, 1e-08}, {{3, 3, 4}, 0.81240383046359588}, {{4, 3, 5}, 1e-08}, {{4, 4, 5}, 0.8124038304635961}}},
      {"outside", {5.0, 5.0, 5.0}, {6.0, 7.0, 8.0}, {}},
      {"nearly along x, through the box", {-2.0, 0.1, 0.3}, {3.0, 0.1, 0.3000001}, {{{0, 3, 3}, 0.50000000000000011}, {{1, 3, 3}, 0.50000000000000011}, {{2, 3, 3}, 0.50000000000000011}, {{3, 3, 3}, 0.50000000000000011}, {{4, 3, 3}, 0.50000000000000011}, {{5, 3, 3}, 0.50000000000000011}, {{6, 3, 3}, 0.49999999000000006}}},
      {"a sliver from a corner of cells", {0.3, -0.2, 1.0}, {0.3, -0.2, 1.0 + 1e-7}, {{{3, 2, 4}, 1.0000000005838672e-07}}},
  };
  // Rounding, and the 1e-8 by which a walk may pass a corner through a cell beside it.
  for (const WalkCase& c : segments) checkWalk(d, c, 2e-8);
}

namespace {

// Each step of a trajectory deposited on its own, equal points skipped.
void depositStepByStep(EnergyMatrixCalculator& calculator, const electron_trajectory& trajectory) {
  const auto& points = trajectory.collisions;
  for (size_t n = 1; n < points.size(); ++n) {
    const trajectory_collision& a = *points[n - 1];
    const trajectory_collision& b = *points[n];
    if (a.x == b.x && a.y == b.y && a.z == b.z) continue;
    const double start[3] = {a.x, a.y, a.z}, end[3] = {b.x, b.y, b.z};
    calculator.deposit(start, end, (a.energy - b.energy) / a.segmentLength);
  }
}

// A point of a trajectory under test.
trajectory_collision* pointAt(double x, double y, double z, double energy, double segmentLength) {
  auto* point = new trajectory_collision();
  point->x = x;
  point->y = y;
  point->z = z;
  point->energy = energy;
  point->segmentLength = segmentLength;
  return point;
}

// The trajectory booked in one go into whole and step by step into stepwise; its
// points are then freed for the next.
void bookBothWays(EnergyMatrixCalculator& whole, EnergyMatrixCalculator& stepwise, electron_trajectory& trajectory) {
  depositStepByStep(stepwise, trajectory);
  whole.depositTrajectory(trajectory);
  trajectory.clearCollisions();
}

void expectSameBits(const EnergyMatrix& whole, const EnergyMatrix& stepwise) {
  ASSERT_EQ(whole.voxels.values.size(), stepwise.voxels.values.size());
  EXPECT_GT(sumOf(whole), 0.0);
  for (size_t i = 0; i < whole.voxels.values.size(); ++i)
    ASSERT_EQ(std::memcmp(&whole.voxels.values[i], &stepwise.voxels.values[i], sizeof(double)), 0)
        << "cell " << i << ": " << whole.voxels.values[i] << " against " << stepwise.voxels.values[i];
}

}  // namespace

// A trajectory booked in one go leaves every cell with the same bits as its steps
// deposited one by one (equal points skipped), whatever the steps do: stay in a
// cell, cross faces, edges and corners, run along a face, leave and enter the grid,
// shrink to nothing, lose no energy, or carry an unusable rate or point.
TEST(EnergyMatrixCalculator, TrajectoriesDepositAsTheirStepsOneByOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 engine(39);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const OptionsDistributions& options : {offCentreBox(), cartesianBox(), sphere(), cylinder()}) {
    SCOPED_TRACE(options.energyGridLayout);
    EnergyMatrix whole(options, 0, 0, 0), stepwise(options, 0, 0, 0);
    EnergyMatrixCalculator wholeCalculator(whole), stepCalculator(stepwise);
    for (int t = 0; t < 300; ++t) {
      electron_trajectory trajectory;
      double p[3] = {-8 + 16 * unit(engine), -8 + 16 * unit(engine), -8 + 16 * unit(engine)};
      double energy = 20;
      const double scale = std::pow(10.0, -9 + 10 * unit(engine));
      for (int n = 0; n < 40; ++n) {
        trajectory.collisions.push_back(pointAt(p[0], p[1], p[2], energy, n % 31 == 30 ? 0.0 : 0.5 + unit(engine)));
        // Every seventh step loses nothing, as in vacuum.
        const double loss = 0.1 * unit(engine);
        energy -= n % 37 == 36 ? nan : (n % 7 == 6 ? 0.0 : loss);
        const double kind = unit(engine);
        const int axis = static_cast<int>(3 * unit(engine));
        if (kind < 0.05) continue;  // the same point again
        for (double& c : p) c += scale * (2 * unit(engine) - 1);
        if (kind < 0.2) p[axis] = std::round(p[axis] * 2) / 2;  // on a face of the box's cells
        else if (kind < 0.3) for (double& c : p) c = std::round(c * 2) / 2;  // on an edge or corner
        else if (kind < 0.33) p[axis] = unit(engine) < 0.5 ? 0.0 : 1e-300;
        else if (kind < 0.34) p[axis] = nan;
      }
      bookBothWays(wholeCalculator, stepCalculator, trajectory);
    }
    expectSameBits(whole, stepwise);
  }
}

// A grid far from the origin whose faces round to 16 nm apart: the box spans 32 nm
// of x, not its 40, so a point on the rounded upper face lies outside although its
// offset is well within the 40 nm of cells; and points near 0 beside a grid across
// 0, which the clipping pushes off. The trajectory booked in one go keeps the bits
// of its steps one by one.
TEST(EnergyMatrixCalculator, TrajectoriesKeepTheirBitsOnRoundedFacesAndNearZero) {
  OptionsDistributions far = cartesianBox();
  far.gridCentre[0] = 1e17;
  far.cartesianSize[0] = 40.0;
  const double x[] = {1e17 - 32, 1e17 - 16, 1e17, 1e17 + 16, 1e17 + 32};
  const double nearZero[] = {0.0, -0.0, 1e-300, -1e-300, 1e-16, -1e-16, 0.3, -0.3};
  std::mt19937 engine(16);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const bool rounded : {true, false}) {
    SCOPED_TRACE(rounded ? "rounded faces" : "near zero");
    const OptionsDistributions options = rounded ? far : cartesianBox();
    EnergyMatrix whole(options, 0, 0, 0), stepwise(options, 0, 0, 0);
    EnergyMatrixCalculator wholeCalculator(whole), stepCalculator(stepwise);
    for (int t = 0; t < 200; ++t) {
      electron_trajectory trajectory;
      for (int n = 0; n < 20; ++n) {
        const auto pick = [&](const double* values, int count) { return values[static_cast<int>(count * unit(engine))]; };
        // One coordinate at a time, so that the draws keep their order.
        const double px = rounded ? pick(x, 5) : pick(nearZero, 8);
        const double py = rounded ? -4 + 8 * unit(engine) : pick(nearZero, 8);
        const double pz = -4 + 8 * unit(engine);
        trajectory.collisions.push_back(pointAt(px, py, pz, 20 - 0.1 * n, 1.0));
      }
      bookBothWays(wholeCalculator, stepCalculator, trajectory);
    }
    expectSameBits(whole, stepwise);
  }
}

// Steps between the last doubles of neighbouring cells: each coordinate a face of the
// cells, or the double just below or above one, on grids whose faces fall between
// doubles (unequal cells off the origin, a grid far from it). A step booked in one
// go keeps the cells and bits of its deposit() wherever an end lies, however close
// to a face.
TEST(EnergyMatrixCalculator, TrajectoriesKeepTheirBitsAtTheLastDoublesOfEachCell) {
  OptionsDistributions far = offCentreBox();
  far.gridCentre[2] = 3e6;
  std::mt19937 engine(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const OptionsDistributions& options : {offCentreBox(), cartesianBox(), far}) {
    EnergyMatrix whole(options, 0, 0, 0), stepwise(options, 0, 0, 0);
    EnergyMatrixCalculator wholeCalculator(whole), stepCalculator(stepwise);
    // Per axis: every face, as near as it can be written, and the few doubles on
    // either side of it, among which the truncation changes the cell.
    std::vector<double> near[3];
    for (int a = 0; a < 3; ++a) {
      const int n = options.cartesianDivisions[a];
      const double size = options.cartesianSize[a], lower = options.gridCentre[a] - size / 2;
      for (int i = 0; i <= n; ++i) {
        double c = lower + i * (size / n);
        for (int ulp = 0; ulp < 4; ++ulp) c = std::nextafter(c, -1e300);
        for (int ulp = -4; ulp <= 4; ++ulp, c = std::nextafter(c, 1e300)) near[a].push_back(c);
      }
    }
    for (int t = 0; t < 200; ++t) {
      electron_trajectory trajectory;
      int at[3];
      for (int a = 0; a < 3; ++a) at[a] = static_cast<int>(near[a].size() * unit(engine));
      for (int n = 0; n < 30; ++n) {
        trajectory.collisions.push_back(pointAt(near[0][static_cast<size_t>(at[0])], near[1][static_cast<size_t>(at[1])],
                                                near[2][static_cast<size_t>(at[2])], 20 - 0.1 * n, 1.0));
        // Mostly to a double beside this one, now and then across a cell.
        const int axis = static_cast<int>(3 * unit(engine));
        const int move = unit(engine) < 0.8 ? (unit(engine) < 0.5 ? -1 : 1) : (unit(engine) < 0.5 ? -9 : 9);
        at[axis] = std::clamp(at[axis] + move, 0, static_cast<int>(near[axis].size()) - 1);
      }
      bookBothWays(wholeCalculator, stepCalculator, trajectory);
    }
    expectSameBits(whole, stepwise);
  }
}
