#include "Results/EnergyMatrixCalculator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Options/OptionsDistributions.h"
#include "Results/EnergyMatrix.h"
#include "Results/electron_trajectory.h"

namespace {

// Rays, slabs, step floors and pushes across curved boundaries.
constexpr double kPush = 1e-8;
// Two crossings closer than this along the segment are one point (a ring and a
// layer boundary met at an edge); far below the push, far above rounding.
constexpr double kSamePoint = 1e-9;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool positiveFinite(double v) { return std::isfinite(v) && v > 0; }

// Index of a coordinate measured from the lower bound; the conversion truncates, so
// a point on a boundary belongs to the larger index.
int cellIndex(double offset, double inverseSize) { return static_cast<int>(offset * inverseSize); }

// Truncation of a value that may be huge or not finite: out-of-range values map to
// an index outside every grid rather than to an undefined conversion.
int safeIndex(double value) {
  if (!(value > -1e9 && value < 1e9)) return -1;
  return static_cast<int>(value);
}

// Truncation of any value: those beyond the int64_t range, and NaN, give its
// minimum (as the processor's own conversion does), never an undefined conversion.
int64_t truncateAny(double value) {
#if defined(__SSE2__) && defined(__x86_64__)
  return _mm_cvttsd_si64(_mm_set_sd(value));
#else
  if (!(value >= -0x1p63 && value < 0x1p63)) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
#endif
}

// The square root of a sum of squares (never below 0): the same bits as std::sqrt,
// without its check for a negative argument.
double rootOfSquares(double value) {
#if defined(__SSE2__)
  return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(value), _mm_set_sd(value)));
#else
  return std::sqrt(value);
#endif
}

// The truncation of t clamped to -1..n (NaN to -1): it keeps the order of the
// values as the truncation does.
int clampedIndex(double t, int n) {
  if (!(t >= 0)) return -1;
  if (t >= n) return n;
  return static_cast<int>(t);
}

// Doubles as unsigned integers in the order of their values (NaN aside), and back.
uint64_t orderedKey(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

double fromOrderedKey(uint64_t key) {
  const uint64_t bits = (key >> 63) != 0 ? key & ~(uint64_t{1} << 63) : ~key;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The least coordinate whose offset from lower, times inverse, reaches index: the
// first the truncation puts at index or beyond. The offset and the product only grow
// with the coordinate, so a bisection over the doubles finds it exactly: over a
// million of them around the face's estimate when they hold it, else over all.
// Needs a finite lower and a positive finite inverse.
double firstAtIndex(double lower, double inverse, int index) {
  const auto reaches = [&](uint64_t key) { return (fromOrderedKey(key) - lower) * inverse >= index; };
  uint64_t below = orderedKey(-kInfinity), at = orderedKey(kInfinity);
  const double estimate = lower + index / inverse;
  constexpr uint64_t kReach = uint64_t{1} << 20;
  if (std::isfinite(estimate)) {
    const uint64_t key = orderedKey(estimate);
    if (key - below > kReach && at - key > kReach && !reaches(key - kReach) && reaches(key + kReach)) {
      below = key - kReach;
      at = key + kReach;
    }
  }
  while (at - below > 1) {
    const uint64_t middle = below + (at - below) / 2;
    if (reaches(middle))
      at = middle;
    else
      below = middle;
  }
  return fromOrderedKey(at);
}

}  // namespace

EnergyMatrixCalculator::EnergyMatrixCalculator(EnergyMatrix& m) : matrix(&m) {
  radius = m.radius;
  for (int a = 0; a < 3; ++a) {
    centre[a] = m.centre[a];
    size[a] = m.size[a];
  }
  radialDivisions = m.radialDivisions;
  nx = m.nx;
  ny = m.ny;
  nz = m.nz;
  layout = m.layout;
  if (layout == GridCartesian) {
    dx = size[0] / nx;
    dy = size[1] / ny;
    dz = size[2] / nz;
    xmin = centre[0] - size[0] / 2;
    xmax = centre[0] + size[0] / 2;
    ymin = centre[1] - size[1] / 2;
    ymax = centre[1] + size[1] / 2;
    zmin = centre[2] - size[2] / 2;
    zmax = centre[2] + size[2] / 2;
    // lower + c == lower needs |c| at most half an ulp of lower, below |lower| 2^-52;
    // four times that leaves room for every rounding of the bound itself.
    nearZeroX = std::fabs(xmin) * 0x1p-50;
    nearZeroY = std::fabs(ymin) * 0x1p-50;
    nearZeroZ = std::fabs(zmin) * 0x1p-50;
  } else if (layout == GridCylindric) {
    dz = size[2] / nz;
    zmin = centre[2] - size[2] / 2;
    zmax = centre[2] + size[2] / 2;
    dr = radius / radialDivisions;
  } else if (layout == GridSpheric) {
    dr = radius / radialDivisions;
  }
  inverseDx = 1.0 / dx;
  inverseDy = 1.0 / dy;
  inverseDz = 1.0 / dz;
  inverseDr = 1.0 / dr;
  geometryUsable = usableGeometry();
  if (layout == GridCartesian) {
    finder = CellFinder{{xmin, ymin, zmin},
                        {xmax, ymax, zmax},
                        {inverseDx, inverseDy, inverseDz},
                        {nearZeroX, nearZeroY, nearZeroZ},
                        {},
                        {},
                        {},
                        {nx, ny, nz},
                        // Offsets as the voxels count them: (i ny + j) nz + k.
                        static_cast<ptrdiff_t>(ny) * nz,
                        nz,
                        {},
                        {},
                        {},
                        {},
                        {},
                        {nullptr, nullptr, nullptr},
                        {},
                        0.0};
    for (int k = 0; k < 3; ++k) {
      // The clipping pushes coordinates that vanish beside a lower face (at most
      // nearZero from 0) to 1e-8 of the same sign: only a face at 0 or farther out
      // than all of these keeps every such coordinate on its side, and has a far side.
      const double reach = 2 * std::max(kPush, finder.nearZero[k]);
      auto clear = [reach](double face) { return face == 0 || std::fabs(face) > reach; };
      const bool far = clear(finder.lower[k]) && clear(finder.upper[k]);
      // The clipping on the axes before this one moves an end along the segment, by
      // roundings of coordinates below the limit (far below 2^-40 of it) and pushes
      // of 1e-8 at most twice: the margin lies far beyond both.
      finder.limit[k] = 0x1p30 + 4 * (std::fabs(finder.lower[k]) + std::fabs(finder.upper[k]));
      const double margin = 4 * kPush + finder.limit[k] * 0x1p-40;
      finder.farBelow[k] = far ? finder.lower[k] - margin : -kInfinity;
      finder.farAbove[k] = far ? finder.upper[k] + margin : kInfinity;
    }
    finder.prepareFastPath();
    prepareCellBounds();
    // Far above every rounding of a coordinate, a length or a distance along a step
    // in the grid, and far below a cell of any sensible grid.
    double reach = 0;
    for (int k = 0; k < 3; ++k)
      reach = std::max(
          {reach, std::fabs(finder.lower[k]), std::fabs(finder.upper[k]), finder.upper[k] - finder.lower[k]});
    finder.crossingMargin = std::isfinite(reach) ? 4 * reach * 0x1p-30 : kInfinity;
  }
}

void EnergyMatrixCalculator::CellFinder::prepareFastPath() {
  for (int k = 0; k < 3; ++k) {
    const int n = count[k];
    // The offset of a coordinate and its truncation only grow with the coordinate:
    // an index i >= 1 means an offset above 0, so a coordinate above the lower face;
    // i + 1 at most the truncation of the upper face's offset means an offset below
    // the face's, so a coordinate below the upper face.
    const int last = std::min(n - 1, clampedIndex((upper[k] - lower[k]) * inverse[k], n) - 1);
    fastLast[k] = static_cast<uint64_t>(std::max(last, 0));
    // No coordinate near 0 to test: the set {0}, an index that never takes the fast path.
    zeroFirst[k] = 0;
    zeroSpan[k] = 0;
    if (nearZero[k] > 0) {
      const int first = clampedIndex((-nearZero[k] - lower[k]) * inverse[k], n);
      const int lastZero = clampedIndex((nearZero[k] - lower[k]) * inverse[k], n);
      zeroFirst[k] = static_cast<uint64_t>(static_cast<int64_t>(first));
      zeroSpan[k] = static_cast<uint64_t>(lastZero - first);
    }
    farFrom[2 * k] = -limit[k];
    farTo[2 * k] = farBelow[k];
    farFrom[2 * k + 1] = farAbove[k];
    farTo[2 * k + 1] = limit[k];
  }
}

void EnergyMatrixCalculator::prepareCellBounds() {
  for (int k = 0; k < 3; ++k) {
    const double lower = finder.lower[k], upper = finder.upper[k], inverse = finder.inverse[k];
    finder.aboveNearZero[k] = std::nextafter(finder.nearZero[k], kInfinity);
    const int n = finder.count[k];
    std::vector<double>& bounds = cellBounds[k];
    bounds.assign(2 * static_cast<size_t>(std::max(n, 0)), kInfinity);
    for (size_t i = 1; i < bounds.size(); i += 2) bounds[i] = -kInfinity;
    finder.bounds[k] = bounds.data();
    if (!geometryUsable || !std::isfinite(inverse) || !std::isfinite(upper)) continue;
    // Each range starts beyond the lower face and ends on the upper one at the
    // latest: points on a face or outside go to the clipping.
    const double firstInside = std::nextafter(lower, kInfinity);
    double first = firstAtIndex(lower, inverse, 0);
    for (int i = 0; i < n; ++i) {
      const double next = firstAtIndex(lower, inverse, i + 1);
      bounds[2 * static_cast<size_t>(i)] = std::max(first, firstInside);
      bounds[2 * static_cast<size_t>(i) + 1] = std::min(next, upper);
      first = next;
    }
  }
}

void EnergyMatrixCalculator::CellBox::clear() {
  for (int k = 0; k < 3; ++k) {
    low[k] = kInfinity;
    high[k] = -kInfinity;
  }
}

bool EnergyMatrixCalculator::usableGeometry() const {
  if (nx <= 0 || ny <= 0 || nz <= 0) return false;
  switch (layout) {
    case GridCartesian:
      return positiveFinite(dx) && positiveFinite(dy) && positiveFinite(dz) && std::isfinite(xmin + ymin + zmin);
    case GridCylindric:
      return nx == 1 && positiveFinite(dz) && positiveFinite(dr) && std::isfinite(zmin + centre[0] + centre[1]);
    case GridSpheric:
      return nx == 1 && ny == 1 && positiveFinite(dr) && std::isfinite(centre[0] + centre[1] + centre[2]);
    default:
      return false;
  }
}

bool EnergyMatrixCalculator::usable() const {
  // The geometry was copied at construction; only the cells may have been released
  // or replaced since.
  if (!geometryUsable) return false;
  const VoxelArray& v = matrix->voxels;
  return v.di == nx && v.dj == ny && v.dk == nz && v.consistent();
}

void EnergyMatrixCalculator::addToCell(int i, int j, int k, double energy) { matrix->voxels.at(i, j, k) += energy; }

bool EnergyMatrixCalculator::clipSlab(Vec3& a, Vec3& b, const Vec3& u, int axis, double lo, double hi) const {
  for (Vec3* p : {&a, &b}) {
    const double c = (*p)[axis];
    if (c != 0 && lo + c == lo) (*p)[axis] = std::copysign(kPush, c);
  }
  if (a[axis] < lo && b[axis] < lo) return false;
  if (a[axis] > hi && b[axis] > hi) return false;
  const Vec3 a0 = a, b0 = b;
  auto moveTo = [&](Vec3& p, const Vec3& from, const Vec3& to, double bound, double push) {
    const double t = (bound - from[axis]) / (to[axis] - from[axis]);
    for (int k = 0; k < 3; ++k) p[k] = from[k] + t * (to[k] - from[k]);
    p[axis] = bound;
    for (int k = 0; k < 3; ++k) p[k] += push * u[k];
  };
  // Below the lower bound: onto it exactly. Above the upper bound: onto it, then
  // back along the segment so that the point lies in the last cell.
  if (a0[axis] < lo) moveTo(a, a0, b0, lo, 0.0);
  if (a0[axis] > hi) moveTo(a, a0, b0, hi, kPush);
  if (b0[axis] < lo) moveTo(b, a0, b0, lo, 0.0);
  if (b0[axis] > hi) moveTo(b, a0, b0, hi, -kPush);
  return true;
}

// Roots t1 <= t2 of |p + t d - c|^2 = rho^2 over the first `dims` axes; false when
// the line does not cut the curve.
static bool crossings(const double p[3], const double d[3], const double c[3], int dims, double rho, double& t1,
                      double& t2) {
  double qa = 0, qb = 0, qc = 0;
  for (int k = 0; k < dims; ++k) {
    const double q = p[k] - c[k];
    qa += d[k] * d[k];
    qb += 2 * q * d[k];
    qc += q * q;
  }
  qc -= rho * rho;
  if (qa <= 0) return false;
  const double disc = qb * qb - 4 * qa * qc;
  if (!(disc > 0)) return false;
  const double root = std::sqrt(disc);
  t1 = (-qb - root) / (2 * qa);
  t2 = (-qb + root) / (2 * qa);
  return true;
}

static double squaredDistance(const double p[3], const double c[3], int dims) {
  double sum = 0;
  for (int k = 0; k < dims; ++k) sum += (p[k] - c[k]) * (p[k] - c[k]);
  return sum;
}

// Curved surfaces: a point on or outside goes to the crossing, then one push
// further inside along the segment. dims 2: the cylinder's circle, 3: the sphere.
static bool clipCurved(double a[3], double b[3], const double u[3], const double c[3], int dims, double rho) {
  const bool aOutside = squaredDistance(a, c, dims) >= rho * rho;
  const bool bOutside = squaredDistance(b, c, dims) >= rho * rho;
  if (!aOutside && !bOutside) return true;
  const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  double t1 = 0, t2 = 0;
  if (!crossings(a, d, c, dims, rho, t1, t2)) return false;
  // The part of the segment inside; an end on the surface may put its crossing a
  // rounding error beyond the segment, hence the clamps.
  const double enter = aOutside ? std::max(t1, 0.0) : 0.0;
  const double leave = bOutside ? std::min(t2, 1.0) : 1.0;
  if (!(leave > enter)) return false;
  const double a0[3] = {a[0], a[1], a[2]};
  if (aOutside)
    for (int k = 0; k < 3; ++k) a[k] = a0[k] + enter * d[k] + kPush * u[k];
  if (bOutside)
    for (int k = 0; k < 3; ++k) b[k] = a0[k] + leave * d[k] - kPush * u[k];
  return true;
}

bool EnergyMatrixCalculator::clipCircle(Vec3& a, Vec3& b, const Vec3& u) const {
  return clipCurved(a.x, b.x, u.x, centre, 2, radius);
}

bool EnergyMatrixCalculator::clipSphere(Vec3& a, Vec3& b, const Vec3& u) const {
  return clipCurved(a.x, b.x, u.x, centre, 3, radius);
}

inline EnergyMatrixCalculator::Place EnergyMatrixCalculator::CellFinder::locate(const Vec3& p) const {
  int index[3];
  for (int k = 0; k < 3; ++k) {
    // Ends outside, on a face, or so close to 0 that the clipping would push them,
    // are left to the clipping.
    if (!(p[k] > lower[k] && p[k] < upper[k])) return Place{kOutside, beyond(p)};
    // Only a coordinate far below the lower face's own size can vanish beside it: the
    // exact test runs for those alone.
    if (std::fabs(p[k]) <= nearZero[k] && p[k] != 0 && lower[k] + p[k] == lower[k]) return Place{kOutside, 0};
    index[k] = cellIndex(p[k] - lower[k], inverse[k]);
  }
  if (index[0] >= count[0] || index[1] >= count[1] || index[2] >= count[2]) return Place{kNoCell, 0};
  return Place{index[0] * strideI + index[1] * strideJ + index[2], 0};
}

inline EnergyMatrixCalculator::Place EnergyMatrixCalculator::CellFinder::find(const Vec3& p, CellBox& box) const {
  ptrdiff_t index[3];
  for (int k = 0; k < 3; ++k) {
    // The same truncation as locate()'s; an index off the fast range (a coordinate
    // outside, not finite, or near a face) or a coordinate near 0 leaves the point
    // to locate(). The truncation keeps the order of the coordinates: one near 0
    // lies in the cells of -nearZero..nearZero.
    index[k] = truncateAny((p[k] - lower[k]) * inverse[k]);
    const uint64_t i = static_cast<uint64_t>(index[k]);
    if (i - 1 >= fastLast[k]) return locate(p, box);
    box.index[k] = index[k];
    box.low[k] = bounds[k][2 * i];
    box.high[k] = bounds[k][2 * i + 1];
    if (i - zeroFirst[k] <= zeroSpan[k]) {
      if (std::fabs(p[k]) <= nearZero[k]) return locate(p, box);
      // Beside the coordinates near 0, which take locate()'s exact test: the box
      // keeps to the point's side of them.
      if (p[k] < 0)
        box.high[k] = std::min(box.high[k], -nearZero[k]);
      else
        box.low[k] = std::max(box.low[k], aboveNearZero[k]);
    }
  }
  return Place{index[0] * strideI + index[1] * strideJ + index[2], 0};
}

EnergyMatrixCalculator::Place EnergyMatrixCalculator::CellFinder::locate(const Vec3& p, CellBox& box) const {
  const Place place = locate(p);
  box.clear();
  if (place.cell < 0) return place;
  for (int k = 0; k < 3; ++k) box.index[k] = cellIndex(p[k] - lower[k], inverse[k]);
  for (int k = 0; k < 3; ++k) {
    // Rare points: those in the cells along the faces take their cell's range, those
    // near 0 no box at all.
    if (std::fabs(p[k]) <= nearZero[k]) {
      box.clear();
      return place;
    }
    const auto i = static_cast<size_t>(box.index[k]);
    box.low[k] = bounds[k][2 * i];
    box.high[k] = bounds[k][2 * i + 1];
    if (p[k] < 0)
      box.high[k] = std::min(box.high[k], -nearZero[k]);
    else
      box.low[k] = std::max(box.low[k], aboveNearZero[k]);
  }
  return place;
}

unsigned EnergyMatrixCalculator::CellFinder::beyond(const Vec3& p) const {
  unsigned bits = 0;
  for (int k = 0; k < 3; ++k) {
    if (p[k] < farBelow[k] && p[k] > -limit[k]) bits |= 1u << (2 * k);
    if (p[k] > farAbove[k] && p[k] < limit[k]) bits |= 2u << (2 * k);
  }
  return bits;
}

void EnergyMatrixCalculator::deposit(const double start[3], const double end[3], double rate) {
  if (!std::isfinite(rate) || rate == 0 || !usable()) return;
  Vec3 a{{start[0], start[1], start[2]}};
  Vec3 b{{end[0], end[1], end[2]}};
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(a[k]) || !std::isfinite(b[k])) return;
  const double fullLength = std::sqrt(squaredDistance(a.x, b.x, 3));
  if (!(fullLength > 0)) return;
  // Most steps of a trajectory lie inside the grid, most of them in one cell: all of
  // it goes there, or the walk starts at once, without clipping. A step booked in one
  // cell needs no direction.
  int inside = kClip;
  if (layout == GridCartesian) {
    inside = cartesianInside(a, b, fullLength * rate);
    if (inside == kBooked || inside == kDropped) return;
  }
  depositClassified(a, b, fullLength, rate, inside);
}

inline bool EnergyMatrixCalculator::crossToNeighbour(const Vec3& a, const Vec3& b, double length, double rate,
                                                     ptrdiff_t from, const CellBox& fromBox, ptrdiff_t to,
                                                     const CellBox& toBox) {
  // The end well inside its cell: then whatever the rounding, the walk finds the
  // end in that cell, and every face it does not cross (on an axis the step keeps,
  // or beyond one it crossed) beyond the end. Those faces take no part in its
  // decisions: they lie at infinity here.
  const double margin = finder.crossingMargin;
  for (int k = 0; k < 3; ++k)
    if (!(b[k] >= toBox.low[k] + margin && b[k] < toBox.high[k] - margin)) return false;
  const double lower[3] = {xmin, ymin, zmin};
  const double cell[3] = {dx, dy, dz};
  const ptrdiff_t stride[3] = {finder.strideI, finder.strideJ, 1};
  const double inverseLength = 1.0 / length;
  double next[3];
  ptrdiff_t offsetStep[3];
  int crossings = 0;
  for (int k = 0; k < 3; ++k) {
    const int64_t change = toBox.index[k] - fromBox.index[k];
    next[k] = kInfinity;
    offsetStep[k] = 0;
    if (change == 0) continue;
    if (change != 1 && change != -1) return false;
    // walkCartesian()'s arithmetic, from direction()'s cosine.
    const double u = (b[k] - a[k]) * inverseLength;
    const int face = static_cast<int>(fromBox.index[k]) + (u > 0 ? 1 : 0);
    next[k] = (lower[k] + face * cell[k] - a[k]) * (1.0 / u);
    offsetStep[k] = change * stride[k];
    ++crossings;
  }
  // walkCartesian()'s loop and decisions; across one face, its two steps written out.
  double* const cells = matrix->voxels.values.data();
  if (crossings == 1) {
    const double nearest = std::max(0.0, std::min(next[0], std::min(next[1], next[2])) - 0.0);
    double move = nearest;
    if (move > 0 && move < kPush) move = std::min(kPush, length);
    if (move > 0) cells[from] += rate * move;
    const double rest = length - (0.0 + move);
    if (rest > 0) cells[to] += rate * rest;
    return true;
  }
  ptrdiff_t offset = from;
  double walked = 0;
  // Each turn crosses a face at least, and no face is crossed twice.
  for (int turn = 0; turn <= crossings; ++turn) {
    const double rest = length - walked;
    const double nearestFace = std::min(next[0], std::min(next[1], next[2]));
    if (nearestFace - walked >= rest) {
      if (rest > 0) cells[offset] += rate * rest;
      return true;
    }
    const double nearest = std::max(0.0, nearestFace - walked);
    double move = nearest;
    if (move > 0 && move < kPush) move = std::min(kPush, rest);
    if (move > 0) cells[offset] += rate * move;
    for (int k = 0; k < 3; ++k)
      if (std::max(0.0, next[k] - walked) == nearest) {
        offset += offsetStep[k];
        next[k] = kInfinity;
      }
    walked += move;
  }
  return true;
}

void EnergyMatrixCalculator::depositTrajectory(const electron_trajectory& trajectory) {
  const auto& points = trajectory.collisions;
  if (points.size() < 2) return;
  if (layout != GridCartesian || !usable()) {
    for (size_t n = 1; n < points.size(); ++n) {
      const trajectory_collision& p = *points[n - 1];
      const trajectory_collision& q = *points[n];
      const double start[3] = {p.x, p.y, p.z};
      const double end[3] = {q.x, q.y, q.z};
      deposit(start, end, (p.energy - q.energy) / p.segmentLength);
    }
    return;
  }
  // The cells were checked above for the whole path.
  const CellFinder cellsOf = finder;
  double* const cells = matrix->voxels.values.data();
  const trajectory_collision* const* const list = points.data();
  const size_t count = points.size();
  {
    // Prefetch the cells of the path all at once: a step into a cell not in cache
    // would otherwise wait for it alone. Most steps stay in their cell, so every
    // third point finds nearly all of them.
    const uint64_t total = matrix->voxels.values.size();
    for (size_t n = 1; n < count; n += 3) {
      const trajectory_collision& q = *list[n];
      const auto i = static_cast<uint64_t>(truncateAny((q.x - cellsOf.lower[0]) * cellsOf.inverse[0]));
      const auto j = static_cast<uint64_t>(truncateAny((q.y - cellsOf.lower[1]) * cellsOf.inverse[1]));
      const auto k = static_cast<uint64_t>(truncateAny((q.z - cellsOf.lower[2]) * cellsOf.inverse[2]));
      // Unsigned, so that the indices of a point outside wrap instead of overflowing.
      const uint64_t offset =
          i * static_cast<uint64_t>(cellsOf.strideI) + j * static_cast<uint64_t>(cellsOf.strideJ) + k;
      if (offset < total) __builtin_prefetch(cells + offset, 1);
    }
  }
  const trajectory_collision* p = list[0];
  Vec3 a{{p->x, p->y, p->z}};
  // The boxes of the step's start and end, which swap places at each step.
  CellBox boxes[2];
  CellBox* box = &boxes[0];
  CellBox* endBox = &boxes[1];
  Place start = cellsOf.find(a, *box);
  // A step with both ends in one cell (so both finite) books all of it there.
  const auto bookInCell = [cells](ptrdiff_t cell, const Vec3& from, const Vec3& to, double rate) {
    // The squared distance as squaredDistance() sums it, from 0: adding the first
    // square to 0 changes no bit of it.
    const double dx0 = from[0] - to[0], dx1 = from[1] - to[1], dx2 = from[2] - to[2];
    const double length = rootOfSquares(dx0 * dx0 + dx1 * dx1 + dx2 * dx2);
    if (length > 0) cells[cell] += length * rate;
  };
  for (size_t n = 1; n < count; ++n) {
    const trajectory_collision* q = list[n];
    Vec3 b{{q->x, q->y, q->z}};
    if (box->contains(b)) {
      const double rate = (p->energy - q->energy) / p->segmentLength;
      if (std::isfinite(rate)) bookInCell(start.cell, a, b, rate);
      p = q;
      a = b;
      continue;
    }
    if (start.beyond != 0) {
      // A run of points far beyond one face: one test of each against that face drops
      // its steps. The step that leaves the run needs its start's every face.
      const int bit = __builtin_ctz(start.beyond);
      const double trajectory_collision::*coordinate =
          bit < 2 ? &trajectory_collision::x : (bit < 4 ? &trajectory_collision::y : &trajectory_collision::z);
      const double from = cellsOf.farFrom[bit], to = cellsOf.farTo[bit];
      size_t next = n;
      while (next < count && list[next]->*coordinate > from && list[next]->*coordinate < to) ++next;
      if (next == count) return;
      if (next > n) {
        n = next;
        p = list[n - 1];
        a = Vec3{{p->x, p->y, p->z}};
        q = list[n];
        b = Vec3{{q->x, q->y, q->z}};
      }
      const Vec3 runLast = a;
      start.beyond = cellsOf.beyond(runLast);
    }
    // Copies for the calls below: the points themselves can stay in registers.
    const Vec3 from = a, to = b;
    const Place end = cellsOf.find(to, *endBox);
    // What deposit() does with the step, in the same order where it matters: a step
    // far beyond a face is dropped at once; both ends in one cell book the whole step
    // there; both inside start the walk at once.
    if (!(start.beyond & end.beyond)) {
      const double rate = (p->energy - q->energy) / p->segmentLength;
      // A step that loses nothing (in vacuum, as the electron comes in or leaves) is
      // dropped as deposit() drops it, instead of walking its zeros across the grid.
      if (std::isfinite(rate) && rate != 0) {
        if (start.cell >= 0 && start.cell == end.cell) {
          bookInCell(start.cell, from, to, rate);
        } else if (start.cell != kOutside && end.cell != kOutside) {
          const double length = rootOfSquares(squaredDistance(from.x, to.x, 3));
          const bool crossed = start.cell >= 0 && end.cell >= 0 && length > 0 &&
                               crossToNeighbour(from, to, length, rate, start.cell, *box, end.cell, *endBox);
          if (!crossed && length > 0) walkCartesian(from, direction(from, to, length), length, rate, start.cell);
        } else {
          depositClippedStep(from, to, rate);
        }
      }
    }
    p = q;
    a = b;
    start = end;
    std::swap(box, endBox);
  }
}

void EnergyMatrixCalculator::depositClippedStep(Vec3 a, Vec3 b, double rate) {
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(a[k]) || !std::isfinite(b[k])) return;
  const double fullLength = std::sqrt(squaredDistance(a.x, b.x, 3));
  if (!(fullLength > 0)) return;
  depositClassified(a, b, fullLength, rate, kClip);
}

EnergyMatrixCalculator::Vec3 EnergyMatrixCalculator::direction(const Vec3& a, const Vec3& b, double length) {
  const double inverseLength = 1.0 / length;
  return Vec3{{(b[0] - a[0]) * inverseLength, (b[1] - a[1]) * inverseLength, (b[2] - a[2]) * inverseLength}};
}

void EnergyMatrixCalculator::depositClassified(Vec3& a, Vec3& b, double fullLength, double rate, int inside) {
  const Vec3 u = direction(a, b, fullLength);
  if (layout == GridCartesian) {
    if (inside == kWalk) {
      walkCartesian(a, u, fullLength, rate);
      return;
    }
  }

  bool kept = false;
  if (layout == GridCartesian)
    kept = clipSlab(a, b, u, 0, xmin, xmax) && clipSlab(a, b, u, 1, ymin, ymax) && clipSlab(a, b, u, 2, zmin, zmax);
  else if (layout == GridCylindric)
    kept = clipSlab(a, b, u, 2, zmin, zmax) && clipCircle(a, b, u);
  else
    kept = clipSphere(a, b, u);
  if (!kept) return;
  // The pushes of the clipping can pass each other on a segment that only grazes
  // the grid: nothing is left inside then.
  double length = 0;
  for (int k = 0; k < 3; ++k) length += (b[k] - a[k]) * u[k];
  if (!(length > 0)) return;

  if (layout == GridCartesian)
    walkCartesian(a, u, length, rate);
  else if (layout == GridCylindric)
    walkCylindric(a, u, length, rate);
  else
    walkSpheric(a, u, length, rate);
}

int EnergyMatrixCalculator::classifyCartesian(Place start, Place end, double energy) {
  if (start.beyond & end.beyond) return kDropped;
  if (start.cell == kOutside || end.cell == kOutside) return kClip;
  if (start.cell != end.cell || start.cell == kNoCell) return kWalk;
  matrix->voxels.values[static_cast<size_t>(start.cell)] += energy;
  return kBooked;
}

int EnergyMatrixCalculator::cartesianInside(const Vec3& a, const Vec3& b, double energy) {
  return classifyCartesian(finder.locate(a), finder.locate(b), energy);
}

void EnergyMatrixCalculator::walkCartesian(const Vec3& start, const Vec3& u, double length, double rate,
                                           ptrdiff_t startCell) {
  // Local copies: the writes to the cells below could otherwise alias all of these.
  const Vec3 a = start;
  const double lower[3] = {xmin, ymin, zmin};
  const double cell[3] = {dx, dy, dz};
  const int count[3] = {nx, ny, nz};
  const ptrdiff_t stride[3] = {finder.strideI, finder.strideJ, 1};
  // Per axis: the cell, the index of the face ahead, the step (+1, -1 or 0) and what
  // it moves in the voxels, the cell of the end.
  int index[3], face[3], step[3], last[3];
  ptrdiff_t offsetStep[3];
  // Distance along the segment from its start to the next face crossed on each axis,
  // and the inverse of the direction cosine that turns a face's offset into one.
  double next[3], inverseU[3];
  for (int k = 0; k < 3; ++k) {
    index[k] = cellIndex(a[k] - lower[k], finder.inverse[k]);
    last[k] = safeIndex((a[k] + length * u[k] - lower[k]) * finder.inverse[k]);
    step[k] = u[k] > 0 ? 1 : (u[k] < 0 ? -1 : 0);
    // A start on the upper face moving inward leaves the cell beyond at once, with
    // nothing deposited there, whatever rounding says of the distance to the face.
    if (index[k] == count[k] && step[k] < 0) index[k] = count[k] - 1;
    inverseU[k] = step[k] == 0 ? 0.0 : 1.0 / u[k];
    face[k] = index[k] + (step[k] > 0 ? 1 : 0);
    offsetStep[k] = step[k] * stride[k];
    // The face ahead is measured afresh from the start at every crossing so that no
    // error piles up along a long walk.
    next[k] = step[k] == 0 ? kInfinity : (lower[k] + face[k] * cell[k] - a[k]) * inverseU[k];
  }
  auto valid = [&] {
    return static_cast<unsigned>(index[0]) < static_cast<unsigned>(count[0]) &&
           static_cast<unsigned>(index[1]) < static_cast<unsigned>(count[1]) &&
           static_cast<unsigned>(index[2]) < static_cast<unsigned>(count[2]);
  };
  // The cell's offset in the voxels follows the indices; it is read only while they
  // are valid, which every crossing checks. A start whose cell was found already lies
  // inside the grid, in that cell.
  ptrdiff_t offset = startCell;
  bool inside = true;
  if (startCell < 0) {
    offset = index[0] * stride[0] + index[1] * stride[1] + index[2];
    inside = valid();
  }
  double* const cells = matrix->voxels.values.data();
  double walked = 0;
  // Every boundary is crossed at most once per axis; the bound only protects
  // against a walk that rounding would keep going.
  const int maxSteps = nx + ny + nz + 8;
  for (int n = 0; n <= maxSteps; ++n) {
    const double rest = length - walked;
    const double nearestFace = std::min(next[0], std::min(next[1], next[2]));
    if ((index[0] == last[0] && index[1] == last[1] && index[2] == last[2]) || nearestFace - walked >= rest) {
      if (rest > 0 && inside) cells[offset] += rate * rest;
      return;
    }
    // A face a rounding error behind (passed by a push) is crossed at once.
    const double nearest = std::max(0.0, nearestFace - walked);
    double move = nearest;
    if (move > 0 && move < kPush) move = std::min(kPush, rest);
    if (move > 0) {
      if (!inside) return;
      cells[offset] += rate * move;
    }
    // An axis without a step never crosses: its face lies at infinity, beyond the rest.
    for (int k = 0; k < 3; ++k)
      if (std::max(0.0, next[k] - walked) == nearest) {
        index[k] += step[k];
        face[k] += step[k];
        offset += offsetStep[k];
        next[k] = (lower[k] + face[k] * cell[k] - a[k]) * inverseU[k];
      }
    walked += move;
    inside = valid();
    if (!inside) return;
  }
}

void EnergyMatrixCalculator::walkCylindric(const Vec3& a, const Vec3& u, double length, double rate) {
  // The clipping found the start inside by its squared distance; a square root
  // rounded up to the radius must not put it in a ring beyond the last.
  int ring = std::min(cellIndex(std::sqrt(squaredDistance(a.x, centre, 2)), inverseDr), ny - 1);
  int layer = cellIndex(a[2] - zmin, inverseDz);
  const int layerStep = u[2] > 0 ? 1 : (u[2] < 0 ? -1 : 0);
  if (layer == nz && layerStep < 0) layer = nz - 1;  // as in the Cartesian walk
  auto valid = [&] { return ring >= 0 && ring < ny && layer >= 0 && layer < nz; };
  double walked = 0;
  const int maxSteps = 2 * ny + nz + 8;
  for (int n = 0; n <= maxSteps; ++n) {
    const double rest = length - walked;
    const double p[3] = {a[0] + walked * u[0], a[1] + walked * u[1], a[2] + walked * u[2]};

    double layerDistance = kInfinity;
    if (layerStep != 0) {
      const double boundary = zmin + (layer + (layerStep > 0 ? 1 : 0)) * dz;
      layerDistance = std::max(0.0, (boundary - p[2]) / u[2]);
    }
    // The inner circle when the segment meets it before its end, else the outer one.
    double ringDistance = kInfinity;
    int ringStep = 0;
    double t1 = 0, t2 = 0;
    if (ring > 0 && crossings(p, u.x, centre, 2, ring * dr, t1, t2) && t1 > -kSamePoint && t1 < rest &&
        (t1 >= 0 || t2 > 0)) {
      ringDistance = std::max(0.0, t1);
      ringStep = -1;
    } else if (crossings(p, u.x, centre, 2, (ring + 1) * dr, t1, t2) && t2 >= 0 && t2 < rest) {
      ringDistance = t2;
      ringStep = 1;
    }

    if (std::min(layerDistance, ringDistance) >= rest) {
      if (rest > 0 && valid()) addToCell(0, ring, layer, rate * rest);
      return;
    }
    double move;
    bool moveRing = false, moveLayer = false;
    if (ringStep != 0 && std::fabs(ringDistance - layerDistance) <= kSamePoint) {
      move = layerDistance;  // an edge: both boundaries at one point
      moveRing = moveLayer = true;
    } else if (ringDistance < layerDistance) {
      move = ringDistance + kPush;
      moveRing = true;
    } else {
      move = layerDistance;
      if (move > 0 && move < kPush) move = kPush;
      moveLayer = true;
    }
    move = std::min(move, rest);
    if (move > 0) {
      if (!valid()) return;
      addToCell(0, ring, layer, rate * move);
    }
    if (moveRing) ring += ringStep;
    if (moveLayer) layer += layerStep;
    walked += move;
    if (!valid()) return;
  }
}

void EnergyMatrixCalculator::walkSpheric(const Vec3& a, const Vec3& u, double length, double rate) {
  int shell = std::min(cellIndex(std::sqrt(squaredDistance(a.x, centre, 3)), inverseDr), nz - 1);
  double walked = 0;
  const int maxSteps = 2 * nz + 8;
  for (int n = 0; n <= maxSteps; ++n) {
    if (shell < 0 || shell >= nz) return;
    const double rest = length - walked;
    const double p[3] = {a[0] + walked * u[0], a[1] + walked * u[1], a[2] + walked * u[2]};
    double distance = kInfinity;
    int shellStep = 0;
    double t1 = 0, t2 = 0;
    // Inward when the inner sphere lies ahead before the end (a start on it moving
    // inward counts, at distance 0), else outward.
    if (shell > 0 && crossings(p, u.x, centre, 3, shell * dr, t1, t2) && t1 > -kSamePoint && t1 < rest &&
        (t1 >= 0 || t2 > 0)) {
      distance = std::max(0.0, t1);
      shellStep = -1;
    } else if (crossings(p, u.x, centre, 3, (shell + 1) * dr, t1, t2) && t2 >= 0 && t2 < rest) {
      distance = t2;
      shellStep = 1;
    }
    if (shellStep == 0) {
      if (rest > 0) addToCell(0, 0, shell, rate * rest);
      return;
    }
    const double move = std::min(distance + kPush, rest);
    if (move > 0) addToCell(0, 0, shell, rate * move);
    shell += shellStep;
    walked += move;
  }
}
