#pragma once
// Spreads the energy an electron loses along a straight segment over the cells of
// an energy matrix, in proportion to the length of the segment inside each cell.

#include <cstdint>

class EnergyMatrix;

class EnergyMatrixCalculator {
 public:
  // Copies the matrix's geometry; the matrix is not owned and must outlive this.
  explicit EnergyMatrixCalculator(EnergyMatrix& matrix);
  EnergyMatrixCalculator(const EnergyMatrixCalculator&) = delete;
  EnergyMatrixCalculator& operator=(const EnergyMatrixCalculator&) = delete;
  virtual ~EnergyMatrixCalculator() = default;

  // Adds rate (keV per nm) times the length inside to every cell the segment from
  // start to end (nm) crosses; the parts outside the grid are dropped. Nothing is
  // deposited on a grid without cells or with unusable cell sizes, nor for a
  // segment of zero length or with a non-finite rate or point.
  void deposit(const double start[3], const double end[3], double rate);

 protected:
  struct Vec3 {
    double x[3];
    double& operator[](int a) { return x[a]; }
    double operator[](int a) const { return x[a]; }
  };

  bool usableGeometry() const;
  bool usable() const;
  bool clipSlab(Vec3& a, Vec3& b, const Vec3& u, int axis, double lo, double hi) const;
  bool clipCircle(Vec3& a, Vec3& b, const Vec3& u) const;
  bool clipSphere(Vec3& a, Vec3& b, const Vec3& u) const;
  // Where a segment lies in a Cartesian grid: both ends in one cell (its energy is
  // added there), both inside (to be walked as it is), or to be clipped first.
  enum { kClip, kWalk, kBooked };
  int cartesianInside(const Vec3& a, const Vec3& b, double energy);
  void walkCartesian(const Vec3& a, const Vec3& u, double length, double rate);
  void walkCylindric(const Vec3& a, const Vec3& u, double length, double rate);
  void walkSpheric(const Vec3& a, const Vec3& u, double length, double rate);
  void addToCell(int i, int j, int k, double energy);

  EnergyMatrix* matrix;
  double dx = 0.0, dy = 0.0, dz = 0.0, dr = 0.0;
  double inverseDx = 0.0, inverseDy = 0.0, inverseDz = 0.0, inverseDr = 0.0;
  // Coordinates at most this far from 0 are the only ones that can vanish beside the
  // Cartesian grid's lower faces (0 for a face at 0).
  double nearZeroX = 0.0, nearZeroY = 0.0, nearZeroZ = 0.0;
  double xmax = 0.0, xmin = 0.0, ymax = 0.0, ymin = 0.0, zmax = 0.0, zmin = 0.0;
  double radius = 0.0;
  double centre[3] = {0.0, 0.0, 0.0};
  double size[3] = {0.0, 0.0, 0.0};
  int32_t radialDivisions = 0;
  int32_t nx = 0, ny = 0, nz = 0;
  int32_t layout = 0;
  bool geometryUsable = false;
};
