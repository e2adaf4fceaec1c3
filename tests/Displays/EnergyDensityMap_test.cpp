/*
 * Tests for projectEnergyMatrix, EnergyDensityMap, the clipboard and export helpers, and the
 * flat-map framing functions. matrix() builds an EnergyMatrix whose cells are set by a callback.
 * projectEnergyMatrix reduces the matrix to a Matrix2D side (XZ) or top (XY) view, either summed
 * over the hidden axis or cut at one plane, and returns the map's largest value.
 * EnergyDensityMap::update runs that projection and then builds either flat triangles or, in
 * ProjectionSum mode, an iso-surface. Each update replaces the previous mesh, and a null matrix
 * clears it.
 */
#include "Displays/EnergyDensityMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Base/quivex_error.h"
#include "Options/OptionsDistributions.h"
#include "Options/OptionsEnergyByPosition.h"
#include "Results/EnergyMatrix.h"
#include "support/FileSizeLimit.h"
#include "support/FolderEntries.h"
#include "support/TempDir.h"

namespace {

// Each side is 100 and the radius is 50, so the aspect tests see a square box or a cylinder.
// zero() runs after the dimensions are set and before the loop writes through voxels.at.
EnergyMatrix matrix(int layout, int nx, int ny, int nz, const std::function<double(int, int, int)>& value) {
  EnergyMatrix m;
  m.layout = layout;
  m.nx = nx;
  m.ny = ny;
  m.nz = nz;
  m.size[0] = m.size[1] = m.size[2] = 100;
  m.radius = 50;
  m.zero();
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k) m.voxels.at(i, j, k) = value(i, j, k);
  return m;
}

// The visible fraction is fixed at 0.5 here; only the too-large-mesh test changes it.
OptionsEnergyByPosition options(int32_t projection, bool sum, bool normalise = false) {
  OptionsEnergyByPosition o;
  o.projection = projection;
  o.sumOverProjectedAxes = sum;
  o.normalizeByVolume = normalise;
  o.visibleEnergyFraction = 0.5;
  return o;
}

// Cell (x, y, z) holds 100 x + 10 y + z.
double digits(int x, int y, int z) { return 100 * x + 10 * y + z; }

TEST(EnergyProjection, CartesianSideAndTopViews) {
  const EnergyMatrix m = matrix(GridCartesian, 10, 10, 10, digits);
  // The summed side view adds ten y planes, so each cell is 10·(100x + z) + (0 + … + 9). The
  // returned maximum is at x = z = 9: 10·909 + 450 = 9540.
  Matrix2D map;
  // Side view summed over y: ten cells, y = 0 ... 9.
  EXPECT_DOUBLE_EQ(projectEnergyMatrix(m, options(ProjectionFlatXZ, true), map), 10 * 909 + 450);
  ASSERT_TRUE(map.hasShape(10, 10));
  for (int x = 0; x < 10; ++x)
    for (int z = 0; z < 10; ++z) EXPECT_DOUBLE_EQ(map.values[x][z], 10 * (100 * x + z) + 450) << x << "," << z;

  // Cutting at y = 3 reads cell (2, 3, 7) directly: 200 + 30 + 7 = 237.
  OptionsEnergyByPosition cut = options(ProjectionFlatXZ, false);
  cut.yPlaneIndex = 3;
  projectEnergyMatrix(m, cut, map);
  EXPECT_DOUBLE_EQ(map.values[2][7], 237);
  // A plane index past the end is clamped to y = 9, giving 297.
  cut.yPlaneIndex = 99;  // beyond the matrix: its last plane
  projectEnergyMatrix(m, cut, map);
  EXPECT_DOUBLE_EQ(map.values[2][7], 297);

  // The top view at z = 4 puts (x, y) = (5, 6) at 500 + 60 + 4 = 564. Summed over z, the cell is
  // 10·(100x + 10y) + 45, which peaks at x = y = 9.
  OptionsEnergyByPosition top = options(ProjectionFlatXY, false);
  top.zPlaneIndex = 4;
  projectEnergyMatrix(m, top, map);
  ASSERT_TRUE(map.hasShape(10, 10));
  EXPECT_DOUBLE_EQ(map.values[5][6], 564);
  EXPECT_DOUBLE_EQ(projectEnergyMatrix(m, options(ProjectionFlatXY, true), map), 10 * 990 + 45);
  EXPECT_DOUBLE_EQ(map.values[5][6], 10 * 560 + 45);
}

TEST(EnergyProjection, CylinderProfilesScaleRingsToTheCentralDisc) {
  // One cell per ring; ring j spans radii j to j+1, so its area is (2j + 1) times the central
  // disc's.
  const EnergyMatrix rings = matrix(GridCylindric, 1, 4, 1, [](int, int, int) { return 1.0; });
  Matrix2D map;
  // With normalising on, ring j's 1 becomes 1/(2j + 1), and the returned maximum is the central
  // disc's 1. With normalising off the rings stay at 1.
  EXPECT_NEAR(projectEnergyMatrix(rings, options(ProjectionFlatXY, true, true), map), 1.0, 1e-12);
  ASSERT_TRUE(map.hasShape(1, 4));
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(map.values[0][j], 1.0 / (2 * j + 1), 1e-12) << j;
  projectEnergyMatrix(rings, options(ProjectionFlatXY, true, false), map);
  EXPECT_EQ(map.values[0], (std::vector<double>{1, 1, 1, 1}));

  // Depth profile: 3 depths; the sum over rings, or one ring alone.
  const EnergyMatrix depths = matrix(GridCylindric, 1, 4, 3, [](int, int j, int k) { return 1.0 + j + 10 * k; });
  // Summing 1 + j + 10k over the rings j = 0…3 gives 10 + 40k at each depth: 10, 50, 90.
  projectEnergyMatrix(depths, options(ProjectionFlatXZ, true), map);
  ASSERT_TRUE(map.hasShape(1, 3));
  EXPECT_EQ(map.values[0], (std::vector<double>{10, 50, 90}));
  // Ring 2 alone at depth 1 holds 1 + 2 + 10 = 13, divided by its area factor 2·2 + 1 = 5.
  OptionsEnergyByPosition ring = options(ProjectionFlatXZ, false, true);
  ring.yPlaneIndex = 2;
  projectEnergyMatrix(depths, ring, map);
  EXPECT_NEAR(map.values[0][1], 13.0 / 5, 1e-12);
}

TEST(EnergyProjection, BallProfileScalesShellsToTheCentralBall) {
  // Shell k spans radii k to k+1, so its volume is (k+1)³ − k³ = 1, 7, 19 times the central
  // ball's. Both views give the same radial profile.
  const EnergyMatrix ball = matrix(GridSpheric, 1, 1, 3, [](int, int, int) { return 1.0; });
  for (int32_t view : {ProjectionFlatXZ, ProjectionFlatXY}) {
    Matrix2D map;
    projectEnergyMatrix(ball, options(view, false, true), map);
    ASSERT_TRUE(map.hasShape(1, 3));
    EXPECT_NEAR(map.values[0][0], 1.0, 1e-12);
    EXPECT_NEAR(map.values[0][1], 1.0 / 7, 1e-12);
    EXPECT_NEAR(map.values[0][2], 1.0 / 19, 1e-12);
  }
}

TEST(EnergyDensityMap, FlatMeshShapes) {
  struct Case {
    std::string name;
    EnergyMatrix m;
    OptionsEnergyByPosition o;
    size_t triangles;
  };
  const auto one = [](int, int, int) { return 1.0; };
  // The triangle counts are fixed per shape. The rings cases give 3·48·2 = 288. Every vertex must
  // lie in the unit square, and no iso-surface is made in a flat view.
  const std::vector<Case> cases = {
      {"Cartesian 3 x 3 map", matrix(GridCartesian, 3, 2, 3, one), options(ProjectionFlatXZ, true), 32},
      {"cylinder depth band: 2 x 5 points", matrix(GridCylindric, 1, 4, 5, one), options(ProjectionFlatXZ, true),
       2 * 2 + 3 * 4 + 2 * 2 + 3 * 4},
      {"cylinder rings: 3 annuli of 48 sectors", matrix(GridCylindric, 1, 4, 2, one), options(ProjectionFlatXY, true),
       288},
      {"ball rings", matrix(GridSpheric, 1, 1, 4, one), options(ProjectionFlatXZ, false), 288},
  };
  for (const Case& c : cases) {
    EnergyDensityMap view;
    view.update(&c.m, c.o);
    EXPECT_EQ(view.flatTriangles.size(), c.triangles) << c.name;
    EXPECT_TRUE(view.isoSurface.empty()) << c.name;
    for (const auto& t : view.flatTriangles)
      for (const Vector3& p : {t->p0, t->p1, t->p2}) {
        EXPECT_GE(p.x, 0.0) << c.name;
        EXPECT_LE(p.x, 1.0) << c.name;
        EXPECT_GE(p.y, 0.0) << c.name;
        EXPECT_LE(p.y, 1.0) << c.name;
      }
  }
}

TEST(EnergyDensityMap, CartesianMeshSpansRowsOverColumnsWithYUp) {
  // The map has 2 rows (x) by 4 columns (z), with a single peak of 4 at x = 1, z = 0.
  const EnergyMatrix m = matrix(GridCartesian, 2, 1, 4, [](int x, int, int z) { return x == 1 && z == 0 ? 4.0 : 1.0; });
  EnergyDensityMap view;
  view.update(&m, options(ProjectionFlatXZ, true));
  EXPECT_EQ(view.maximum, 4.0);
  double xMax = 0, yMin = 1;
  bool peak = false;
  for (const auto& t : view.flatTriangles)
    for (const Vector3& p : {t->p0, t->p1, t->p2}) {
      xMax = std::max(xMax, p.x);
      yMin = std::min(yMin, p.y);
      // Heights are divided by the maximum, so the peak reaches z = 1. Row x = 1 of 2 sits at 0.5,
      // and z = 0 is drawn at the top, y = 1.
      peak = peak || (p == Vector3(0.5, 1.0, 1.0));  // x = 1 of 2 rows, z = 0 at the top
    }
  EXPECT_EQ(xMax, 0.5);   // (rows - 1) / rows
  EXPECT_EQ(yMin, 0.25);  // 1 - 3 / 4
  EXPECT_TRUE(peak);
}

TEST(EnergyDensityMap, BandWidthFollowsTheRingsShown) {
  const EnergyMatrix m = matrix(GridCylindric, 1, 4, 2, [](int, int, int) { return 1.0; });
  struct Case {
    bool sum;
    int plane;
    double halfWidth;
  };
  // The band's half-width is (rings shown)/(2·4). Summing shows all four rings: 0.5. Ring 0 alone
  // gives 1/8. Ring 1 gives 2/8. Plane 99 is clamped to ring 3, giving 4/8.
  for (const Case c : {Case{true, 0, 0.5}, Case{false, 0, 0.125}, Case{false, 1, 0.25}, Case{false, 99, 0.5}}) {
    OptionsEnergyByPosition o = options(ProjectionFlatXZ, c.sum);
    o.yPlaneIndex = c.plane;
    EnergyDensityMap view;
    view.update(&m, o);
    double xMin = 1;
    for (const auto& t : view.flatTriangles) xMin = std::min({xMin, t->p0.x, t->p1.x, t->p2.x});
    EXPECT_DOUBLE_EQ(xMin, 0.5 - c.halfWidth) << c.sum << " " << c.plane;
  }
}

TEST(EnergyDensityMap, AllZeroMapHasATinyMaximumAndFlatHeights) {
  // An all-zero matrix still gets a maximum of 1e-8, so the height division has a non-zero
  // divisor; every vertex stays at height 0.
  const EnergyMatrix m = matrix(GridCartesian, 10, 10, 10, [](int, int, int) { return 0.0; });
  EnergyDensityMap view;
  view.update(&m, options(ProjectionFlatXZ, true));
  EXPECT_EQ(view.maximum, 1e-8);
  ASSERT_FALSE(view.flatTriangles.empty());
  for (const auto& t : view.flatTriangles) EXPECT_EQ(t->p0.z, 0.0);
}

TEST(EnergyDensityMap, ThreeDModeRebuildsOneSurface) {
  // The value falls with distance from the centre (3.5, 3.5, 3.5). The eight cells nearest it are
  // each √(3·0.25) away, which sets the maximum.
  const EnergyMatrix ball = matrix(GridCartesian, 8, 8, 8, [](int i, int j, int k) {
    return 10.0 - std::sqrt((i - 3.5) * (i - 3.5) + (j - 3.5) * (j - 3.5) + (k - 3.5) * (k - 3.5));
  });
  EnergyDensityMap view;
  view.update(&ball, options(ProjectionSum, true));
  const size_t once = view.isoSurface.size();
  ASSERT_GT(once, 0u);
  EXPECT_DOUBLE_EQ(view.maximum, 10.0 - std::sqrt(3 * 0.25));
  // A second update with the same input yields the same size, so the surface is rebuilt rather
  // than appended to. The 3-D mode leaves the flat mesh and the map empty.
  view.update(&ball, options(ProjectionSum, true));
  EXPECT_EQ(view.isoSurface.size(), once);
  EXPECT_TRUE(view.flatTriangles.empty());
  EXPECT_EQ(view.map.rows, 0);

  // A cylinder has no surface in 3-D; no matrix empties everything.
  const EnergyMatrix rings = matrix(GridCylindric, 1, 4, 4, [](int, int, int) { return 1.0; });
  // A cylindrical matrix gives no surface in ProjectionSum mode. A null matrix clears the flat
  // mesh and resets the maximum to 0.
  view.update(&rings, options(ProjectionSum, true));
  EXPECT_TRUE(view.isoSurface.empty());
  view.update(&ball, options(ProjectionFlatXY, true));
  view.update(nullptr, options(ProjectionFlatXY, true));
  EXPECT_TRUE(view.flatTriangles.empty());
  EXPECT_EQ(view.maximum, 0.0);
}

// A mesh of more triangles than a display draws is refused from its count, before
// any triangle is made, with the count, its memory and what to change.
TEST(EnergyDensityMap, AMeshTooLargeToDrawIsRefusedFromItsCount) {
  // Noise over 2.2 million cells: at a low level, several triangles a cell.
  const EnergyMatrix noise = matrix(GridCartesian, 130, 130, 130, [](int i, int j, int k) {
    // The integer mix taken modulo 97 gives values 0 to 96 with no smooth structure.
    return static_cast<double>((i * 7919 + j * 104729 + k * 31) % 97);
  });
  // A side view of 2000 x 1001 points.
  const EnergyMatrix wide = matrix(GridCartesian, 2000, 1, 1001, [](int i, int, int k) { return i + k; });
  struct Case {
    const EnergyMatrix* m;
    int32_t projection;
    double visible;
    const char* refusal;  // its start; empty: drawn
  };
  // At 0.5 visible energy the noise surface is refused; at 0.995 it is drawn. The side view needs
  // 2·2000·1001 = 4 004 000 triangles against the 2 000 000 limit, while the top view has only one
  // column of points.
  const Case cases[] = {
      {&noise, ProjectionSum, 0.5, "The surface of equal energy would have "},
      {&noise, ProjectionSum, 0.995, ""},
      {&wide, ProjectionFlatXZ, 0.5, "The map would have 4004000 triangles, about "},
      {&wide, ProjectionFlatXY, 0.5, ""},  // 2000 x 1 points
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.projection << " " << c.visible);
    OptionsEnergyByPosition o = options(c.projection, true);
    o.visibleEnergyFraction = c.visible;
    EnergyDensityMap view;
    view.update(c.m, o);
    // An empty expected prefix marks a case that must draw, with no refusal text.
    if (*c.refusal == 0) {
      EXPECT_EQ(view.refusal, "");
      if (c.projection == ProjectionSum) {
        EXPECT_FALSE(view.isoSurface.empty());
      }
      continue;
    }
    // rfind with position 0 checks that the refusal starts with the expected prefix. A refusal
    // must leave both meshes empty.
    EXPECT_EQ(view.refusal.rfind(c.refusal, 0), 0u) << view.refusal;
    EXPECT_NE(view.refusal.find("are available); at most 2000000 are drawn."), std::string::npos) << view.refusal;
    EXPECT_TRUE(view.isoSurface.empty());
    EXPECT_TRUE(view.flatTriangles.empty());
  }
}

TEST(EnergyDensityMap, ClipboardTextListsTheMapTransposed) {
  EnergyDensityMap view;
  // A view that was never updated copies only the heading.
  EXPECT_EQ(view.clipboardText(), "Energy Distribution\n");
  const EnergyMatrix m = matrix(GridCartesian, 2, 1, 3, digits);
  view.update(&m, options(ProjectionFlatXZ, true));
  ASSERT_TRUE(view.map.hasShape(2, 3));
  // The 2 × 3 map is written transposed: one line per z, listing the x values with a trailing tab
  // each. Cell (x, z) is 100x + z.
  EXPECT_EQ(view.clipboardText(), "Energy Distribution\n0\t100\t\n1\t101\t\n2\t102\t\n");
}

TEST(EnergyDensityMap, ExportWritesTheMatrixTextOrAnEmptyFile) {
  TempDir dir;
  const EnergyMatrix m = matrix(GridSpheric, 1, 1, 2, [](int, int, int) { return 3.0; });
  std::ostringstream expected;
  m.writeText(expected);
  const std::string path = dir.file("energy.dat");
  // The export must match writeText byte for byte. A null matrix then truncates the same file to
  // zero bytes.
  exportEnergyMatrixText(path, &m);
  std::ifstream in(path);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), expected.str());

  exportEnergyMatrixText(path, nullptr);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

// A failed export names the file and the system's reason, and keeps the old file. Past
// the file-size limit the table's locale was put back on the file stream after its
// refused write, and the close then threw std::bad_cast.
TEST(EnergyDensityMap, AnExportThatCannotBeWrittenSaysWhyAndKeepsTheOldFile) {
  TempDir dir;
  const EnergyMatrix m = matrix(GridCartesian, 20, 20, 20, digits);  // tens of kilobytes of text
  const std::string old = dir.write("energy.dat", "an earlier export\n");
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{dir.file("no/energy.dat"), "No such file or directory"}, {old, "File too large"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      // The limit caps any file write at 4096 bytes, below the size of the 20³ table's text. It is
      // in scope for each export, so the missing directory fails first on opening.
      FileSizeLimit limit(4096);
      exportEnergyMatrixText(c.path, &m);
      ADD_FAILURE() << "no error";
    } catch (const quivex_error& e) {
      EXPECT_EQ(e.code, ErrorFileWrite);
      EXPECT_EQ(e.detail, "the file could not be written: \"" + c.path + "\" (" + c.reason + ")");
    }
  }
  // The earlier file is unchanged, and the folder still holds only it, so no partial or temporary
  // file remains.
  EXPECT_EQ(readWholeFile(old), "an earlier export\n");
  EXPECT_EQ(folderEntries(dir.path()).size(), 1u);
}

}  // namespace

// The flat map keeps the matrix's proportions and stands in the middle of the view,
// filling its height (wide views) or width (tall ones).
TEST(EnergyDensityMap, FlatMapFillsTheViewInItsMiddle) {
  struct Case {
    double view, map;
    FlatMapWindow window;
  };
  // The window keeps the map's aspect and widens whichever axis the view has spare. A view of 4/3
  // around a square map gives a width of 4/3 centred on 0.5: −1/6 to 7/6. A view of 0.5 gives a
  // height of 2: −0.5 to 1.5. A view of 3 around a map of 2 gives a width of 1.5: −0.25 to 1.25.
  const Case cases[] = {{4.0 / 3, 1, {-1.0 / 6, 7.0 / 6, 0, 1}},
                        {1, 1, {0, 1, 0, 1}},
                        {0.5, 1, {0, 1, -0.5, 1.5}},
                        {3, 2, {-0.25, 1.25, 0, 1}}};
  for (const Case& c : cases) {
    const FlatMapWindow w = flatMapWindow(c.view, c.map);
    EXPECT_NEAR(w.left, c.window.left, 1e-12);
    EXPECT_NEAR(w.right, c.window.right, 1e-12);
    EXPECT_NEAR(w.bottom, c.window.bottom, 1e-12);
    EXPECT_NEAR(w.top, c.window.top, 1e-12);
  }
  EnergyMatrix box;
  box.layout = GridCartesian;
  box.size[0] = 200, box.size[1] = 100, box.size[2] = 400;
  // The aspect is width over height: x over z (200/400) for the side view and x over y (200/100)
  // for the top view. A zero length falls back to 1.
  EXPECT_EQ(flatMapAspect(box, ProjectionFlatXZ), 0.5);
  EXPECT_EQ(flatMapAspect(box, ProjectionFlatXY), 2);
  box.size[2] = 0;
  EXPECT_EQ(flatMapAspect(box, ProjectionFlatXZ), 1);
  EnergyMatrix cylinder;
  cylinder.layout = GridCylindric;
  cylinder.radius = 50, cylinder.size[2] = 400;
  // A cylinder's side view is its diameter over its length, 100/400. Its top view is a disc of
  // aspect 1.
  EXPECT_EQ(flatMapAspect(cylinder, ProjectionFlatXZ), 0.25);
  EXPECT_EQ(flatMapAspect(cylinder, ProjectionFlatXY), 1);
}
