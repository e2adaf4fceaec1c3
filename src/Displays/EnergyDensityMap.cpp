/*
 * Turns an EnergyMatrix into what the energy-density display shows. Flat projections give a 2-D
 * map with its maximum and a mesh of it: a side view, a top view, or the shell profile of a
 * spheric matrix. The sum projection gives a surface of equal energy at a fraction of the largest
 * cell. Before any mesh is made, its triangle count is estimated and checked against a limit and
 * against available memory. When the check fails, a refusal text is kept instead of the mesh. The
 * map also gives the clipboard table, and helpers export the matrix as text and fit the flat map
 * to the view's shape.
 */
#include "Displays/EnergyDensityMap.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "Base/Constants.h"
#include "Base/SimulationFileRefusal.h"
#include "Base/Utilities.h"
#include "Displays/MarchingCubes.h"
#include "Options/OptionsDistributions.h"
#include "Options/OptionsEnergyByPosition.h"
#include "Platform/AvailableMemory.h"
#include "Results/EnergyMatrix.h"

namespace {

constexpr double kBallVolumeFactor = PhysicsConstants::kFourPi / 3;
// Each of the 48 sectors spans 7.5 degrees.
constexpr int kRingSectors = 48;
constexpr double kRingSectorAngle = PhysicsConstants::kTwoPi / kRingSectors;

// V0 / V(j): the central disc's volume over ring j's.
double ringScale(const EnergyMatrix& m, int j) {
  // The ring volume is pi times dz times dr squared times (2j+1), so the ratio is 1/(2j+1).
  // Example: ring 2 is scaled by 1/5. The fallback gives the same value when dr or dz is zero.
  const double dr = m.radius / m.ny, dz = m.size[2] / m.nz;
  const double ring =
      dz * PhysicsConstants::kPi * ((j + 1) * dr) * ((j + 1) * dr) - dz * PhysicsConstants::kPi * (j * dr) * (j * dr);
  const double disc = dz * PhysicsConstants::kPi * dr * dr;
  // A cylinder of no size still has the rings' proportions.
  return ring != 0.0 ? disc / ring : 1.0 / (2 * j + 1);
}

// S0 / S(j): the central ball's volume over shell j's.
double shellScale(const EnergyMatrix& m, int j) {
  // The shell volume over the ball volume is (j+1)^3 - j^3. Example: shell 1 is scaled by 1/7.
  const double dr = m.radius / m.nz;
  const double outer = (j + 1) * dr, inner = j * dr;
  const double shell = kBallVolumeFactor * outer * outer * outer - kBallVolumeFactor * inner * inner * inner;
  const double ball = kBallVolumeFactor * dr * dr * dr;
  return shell != 0.0 ? ball / shell : 1.0 / ((j + 1.0) * (j + 1.0) * (j + 1.0) - j * j * j);
}

// Example: index -3 becomes 0, and index 50 with 10 planes becomes 9. count must be at least 1,
// which holdsCells ensures before any call.
int clampPlane(int index, int count) { return std::clamp(index, 0, count - 1); }

bool holdsCells(const EnergyMatrix& m) {
  // The counts must be positive and the voxel storage must have exactly those dimensions before
  // any cell is read.
  return m.nx > 0 && m.ny > 0 && m.nz > 0 && m.voxels.consistent() && m.voxels.di == m.nx && m.voxels.dj == m.ny &&
         m.voxels.dk == m.nz;
}

// The profile of a spheric matrix: shell j, scaled to the central ball's volume.
void shellProfile(const EnergyMatrix& m, bool normalise, Matrix2D& map) {
  map = Matrix2D(1, m.nz, 0.0);
  for (int j = 0; j < m.nz; ++j) map.values[0][j] = m.voxels.at(0, 0, j) * (normalise ? shellScale(m, j) : 1.0);
}

void sideProjection(const EnergyMatrix& m, const OptionsEnergyByPosition& o, Matrix2D& map) {
  const bool sum = o.sumOverProjectedAxes != 0, normalise = o.normalizeByVolume != 0;
  const int plane = clampPlane(o.yPlaneIndex, m.ny);
  switch (m.layout) {
    case GridCartesian:
      // The Cartesian side map is indexed [x][z]: it holds the sum over y or one y plane, and is
      // never volume-normalised.
      map = Matrix2D(m.nx, m.nz, 0.0);
      for (int x = 0; x < m.nx; ++x)
        for (int z = 0; z < m.nz; ++z) {
          double value = 0.0;
          if (sum)
            for (int y = 0; y < m.ny; ++y) value += m.voxels.at(x, y, z);
          else
            value = m.voxels.at(x, plane, z);
          map.values[x][z] = value;
        }
      break;
    case GridCylindric:
      map = Matrix2D(1, m.nz, 0.0);
      for (int k = 0; k < m.nz; ++k) {
        double value = 0.0;
        // When summing, this runs over every ring; otherwise only over the clamped plane. Each
        // ring is scaled to the central disc when normalising.
        for (int j = sum ? 0 : plane; j <= (sum ? m.ny - 1 : plane); ++j)
          value += m.voxels.at(0, j, k) * (normalise ? ringScale(m, j) : 1.0);
        map.values[0][k] = value;
      }
      break;
    // Any other layout leaves the map as projectEnergyMatrix cleared it.
    default:
      break;
  }
}

void topProjection(const EnergyMatrix& m, const OptionsEnergyByPosition& o, Matrix2D& map) {
  const bool sum = o.sumOverProjectedAxes != 0, normalise = o.normalizeByVolume != 0;
  const int plane = clampPlane(o.zPlaneIndex, m.nz);
  // One cell's energy down the depth, or only the chosen z plane when not summing.
  auto depthSum = [&](int i, int j) {
    if (!sum) return m.voxels.at(i, j, plane);
    double value = 0.0;
    for (int z = 0; z < m.nz; ++z) value += m.voxels.at(i, j, z);
    return value;
  };
  switch (m.layout) {
    case GridCartesian:
      map = Matrix2D(m.nx, m.ny, 0.0);
      for (int x = 0; x < m.nx; ++x)
        for (int y = 0; y < m.ny; ++y) map.values[x][y] = depthSum(x, y);
      break;
    case GridCylindric:
      map = Matrix2D(1, m.ny, 0.0);
      // The depth sum of each ring is scaled afterwards, one factor for the whole column.
      for (int j = 0; j < m.ny; ++j) map.values[0][j] = depthSum(0, j) * (normalise ? ringScale(m, j) : 1.0);
      break;
    default:
      break;
  }
}

// Annuli between the profile's successive radii, inner edge at entry i and outer edge
// at entry i + 1: n entries give n - 1 annuli.
void ringMesh(const std::vector<double>& heights, TriangleList& triangles) {
  // Entry i lies at radius i * 0.5 / n around (0.5, 0.5), so the outer edge stays inside 0.5.
  // Inner vertices take heights[i] and outer vertices heights[i + 1]. Example: 4 entries give 3
  // annuli of 48 sectors and two triangles each, 288 triangles in all.
  const int n = static_cast<int>(heights.size());
  auto at = [](double r, double angle, double h) {
    return Vector3(0.5 + r * std::cos(angle), 0.5 + r * std::sin(angle), h);
  };
  for (int i = 0; i + 1 < n; ++i) {
    const double inner = i * 0.5 / n, outer = (i + 1) * 0.5 / n;
    const double hi = heights[i], ho = heights[i + 1];
    for (int s = 0; s < kRingSectors; ++s) {
      const double start = s * kRingSectorAngle, end = (s + 1) * kRingSectorAngle;
      triangles.push_back(std::make_unique<CTriangle>(at(outer, end, ho), at(outer, start, ho), at(inner, start, hi)));
      triangles.push_back(std::make_unique<CTriangle>(at(outer, end, ho), at(inner, end, hi), at(inner, start, hi)));
    }
  }
}

}  // namespace

// Returns the largest map value. It is 0 when the matrix holds no cells, when all values are zero
// or negative, or for the sum projection, which leaves the map empty.
double projectEnergyMatrix(const EnergyMatrix& matrix, const OptionsEnergyByPosition& options, Matrix2D& map) {
  map.clear();
  if (!holdsCells(matrix)) return 0.0;
  // A ball's profile is the same seen from the side or from the top.
  if (matrix.layout == GridSpheric &&
      (options.projection == ProjectionFlatXZ || options.projection == ProjectionFlatXY))
    shellProfile(matrix, options.normalizeByVolume != 0, map);
  else if (options.projection == ProjectionFlatXZ)
    sideProjection(matrix, options, map);
  else if (options.projection == ProjectionFlatXY)
    topProjection(matrix, options, map);
  double maximum = 0.0;
  for (const std::vector<double>& row : map.values)
    for (double value : row) maximum = std::max(maximum, value);
  return maximum;
}

// maximum must not be zero, since every height is divided by it; update raises a zero maximum to
// 1e-8 first.
void buildFlatEnergyMesh(const EnergyMatrix& matrix, const OptionsEnergyByPosition& options, const Matrix2D& map,
                         double maximum, TriangleList& triangles) {
  if (map.rows == 0 || map.columns == 0) return;
  if (matrix.layout == GridCartesian) {
    std::vector<GridPoint> points;
    for (int i = 0; i < map.rows; ++i)
      for (int j = 0; j < map.columns; ++j)
        points.push_back({double(i) / map.rows, 1.0 - double(j) / map.columns, map.values[i][j] / maximum});
    triangulatePointGrid(points, triangles);
    return;
  }
  // The other layouts give a one-row profile.
  std::vector<double> heights;
  for (double value : map.values[0]) heights.push_back(value / maximum);
  if (matrix.layout == GridCylindric && options.projection == ProjectionFlatXZ) {
    // The band is as wide as the rings it shows: all of them, or those out to the plane.
    const int rings = matrix.ny;
    // Example: 10 rings, not summing, plane 3: 4 rings are shown, w = 0.2, and the band runs from
    // 0.3 to 0.7. Summing gives w = 0.5, the full width.
    const int shown = options.sumOverProjectedAxes ? rings : clampPlane(options.yPlaneIndex, rings) + 1;
    const double w = shown * 0.5 / rings;
    std::vector<GridPoint> points;
    for (int k = 0; k < map.columns; ++k) {
      const double v = 1.0 - double(k) / map.columns;
      points.push_back({0.5 - w, v, heights[k]});
      points.push_back({0.5 + w, v, heights[k]});
    }
    triangulatePointGrid(points, triangles);
  } else {
    // A cylindric top view and a spheric profile are drawn as rings around the centre.
    ringMesh(heights, triangles);
  }
}

void EnergyDensityMap::clear() {
  map.clear();
  maximum = 0.0;
  flatTriangles.clear();
  isoSurface.clear();
  refusal.clear();
}

namespace {

// The triangles buildFlatEnergyMesh makes of the map at the most: two a grid point,
// or two a ring sector.
uint64_t flatMeshTriangles(const EnergyMatrix& matrix, const OptionsEnergyByPosition& options, const Matrix2D& map) {
  // An upper bound, counted from the map before any triangle is made. The ring estimate uses every
  // column, although ringMesh makes one annulus fewer.
  const uint64_t columns = static_cast<uint64_t>(std::max(map.columns, 0));
  if (matrix.layout == GridCartesian) return 2 * static_cast<uint64_t>(std::max(map.rows, 0)) * columns;
  if (matrix.layout == GridCylindric && options.projection == ProjectionFlatXZ) return 2 * columns;
  return 2 * static_cast<uint64_t>(kRingSectors) * columns;
}

// Why a mesh of that many triangles is not made; empty when it may be.
std::string meshRefusal(uint64_t triangles, const std::string& what, const char* remedy) {
  // When available memory is unknown it counts as unlimited, so only the triangle limit applies.
  // Otherwise the mesh must also fit in a quarter of it. Example: 8 GiB available allows about 2
  // GiB.
  const uint64_t available = Platform::availableMemoryBytes().value_or(UINT64_MAX);
  const double bytes = static_cast<double>(triangles) * kEnergyMeshTriangleBytes;
  if (triangles <= kMostEnergyMeshTriangles && bytes <= available / 4.0) return std::string();
  return "The " + what + " would have " + std::to_string(triangles) + " triangles, about " + memorySizeText(bytes) +
         " of memory (" + memorySizeText(static_cast<double>(available)) + " are available); at most " +
         std::to_string(kMostEnergyMeshTriangles) + " are drawn. " + remedy;
}

}  // namespace

void EnergyDensityMap::update(const EnergyMatrix* matrix, const OptionsEnergyByPosition& options) {
  clear();
  if (!matrix) return;
  if (options.projection == ProjectionFlatXZ || options.projection == ProjectionFlatXY) {
    maximum = projectEnergyMatrix(*matrix, options, map);
    // An all-zero map then draws at height 0 everywhere, with no division by zero.
    if (maximum == 0.0) maximum = 1e-8;
    refusal = meshRefusal(flatMeshTriangles(*matrix, options, map), "map", "Use fewer divisions of the energy grid.");
    // A refused mesh still leaves the map and maximum set, so the clipboard table stays available.
    if (refusal.empty()) buildFlatEnergyMesh(*matrix, options, map, maximum, flatTriangles);
  } else if (options.projection == ProjectionSum) {
    const std::vector<double>& cells = matrix->voxels.values;
    maximum = cells.empty() ? 0.0 : *std::max_element(cells.begin(), cells.end());
    // Example: a visible fraction of 0.1 and a largest cell of 50 put the surface at energy 5.
    const double level = options.visibleEnergyFraction * maximum;
    // Counted before any is made: a noisy matrix of ten million cells gives tens of
    // millions of triangles at a low level.
    refusal = meshRefusal(countIsoSurfaceTriangles(*matrix, matrix->nx, matrix->ny, matrix->nz, level),
                          "surface of equal energy", "Raise the visible energy.");
    if (refusal.empty()) buildIsoSurface(*matrix, matrix->nx, matrix->ny, matrix->nz, isoSurface, level);
  }
}

std::string EnergyDensityMap::clipboardText() const {
  std::ostringstream out;
  // The classic locale writes a decimal point whatever the user's locale.
  out.imbue(std::locale::classic());
  out << "Energy Distribution"
      << "\n";
  // The map is written transposed: one line per column, and each row's value followed by a tab.
  for (int c = 0; c < map.columns; ++c) {
    for (int r = 0; r < map.rows; ++r) out << map.values[r][c] << "\t";
    out << "\n";
  }
  return out.str();
}

void exportEnergyMatrixText(const std::string& path, const EnergyMatrix* matrix) {
  saveExportedFile(path, std::ios::out, [&](std::ostream& out) {
    // With no matrix, the callback writes nothing.
    if (matrix) matrix->writeText(out);
  });
}

// Width over depth, or over y for the top view, in the Cartesian layout. Diameter over height for
// a cylindric side view, and 1 otherwise. A zero size gives an infinite or undefined ratio, which
// falls back to 1.
double flatMapAspect(const EnergyMatrix& matrix, int projection) {
  double aspect = 1.0;
  if (matrix.layout == GridCartesian)
    aspect = matrix.size[0] / (projection == ProjectionFlatXY ? matrix.size[1] : matrix.size[2]);
  else if (matrix.layout == GridCylindric && projection == ProjectionFlatXZ)
    aspect = 2 * matrix.radius / matrix.size[2];
  return std::isfinite(aspect) && aspect > 0 ? aspect : 1.0;
}

// The map spans 0 to 1, and the longer side of the view is widened around it. Example: a view
// aspect of 2 with a map aspect of 1 gives left -0.5 and right 1.5. A view aspect of 0.5 gives
// bottom -0.5 and top 1.5, and the other bounds keep their defaults.
FlatMapWindow flatMapWindow(double viewAspect, double mapAspect) {
  FlatMapWindow window;
  if (viewAspect >= mapAspect) {
    const double half = viewAspect / mapAspect / 2;
    window.left = 0.5 - half;
    window.right = 0.5 + half;
  } else {
    const double half = mapAspect / viewAspect / 2;
    window.bottom = 0.5 - half;
    window.top = 0.5 + half;
  }
  return window;
}
