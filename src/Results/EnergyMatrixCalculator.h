#pragma once
// Spreads the energy an electron loses along a straight segment over the cells of
// an energy matrix, in proportion to the length of the segment inside each cell.

#include <cstddef>
#include <cstdint>
#include <vector>

class EnergyMatrix;
struct electron_trajectory;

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
  // segment of zero length or with a non-finite rate or point; nor for a zero rate,
  // whose zeros would change no cell (no cell ever holds -0).
  void deposit(const double start[3], const double end[3], double rate);

  // The energy an electron lost along its path, step by step: the loss between two
  // points spread over the straight step between them at the loss over the first
  // point's segment length, exactly as deposit() of each step in turn. In a Cartesian
  // grid the cell of each point is found once for the two steps that share it, and a
  // step that stays in one cell costs a few comparisons.
  void depositTrajectory(const electron_trajectory& trajectory);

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
  // added there), both inside (to be walked as it is), to be clipped first, or so
  // far beyond one face that the clipping would drop it.
  enum { kClip, kWalk, kBooked, kDropped };
  int cartesianInside(const Vec3& a, const Vec3& b, double energy);
  // Where a point lies in a Cartesian grid: the offset of its cell in the voxels, or
  // kNoCell (inside, but rounding puts it past the last cell of an axis) or kOutside
  // (the clipping has to see it: outside, on a face, not finite, or a coordinate that
  // vanishes beside a lower face); for a point outside, one bit per face (two per
  // axis) it lies far beyond. A segment whose two ends share such a bit lies wholly
  // beyond that face, so far that the clipping would drop it whatever its rounding
  // and pushes.
  struct Place {
    ptrdiff_t cell;
    unsigned beyond;
  };
  static constexpr ptrdiff_t kNoCell = -1, kOutside = -2;
  // The coordinates around a point in a cell that find() puts in that same cell:
  // low <= p < high on every axis. A step whose end lies within its start's box stays
  // in the start's cell, found without a truncation. Empty (low above high) around a
  // point outside the cells.
  struct CellBox {
    double low[3], high[3];
    // The cell's indices, when there is a cell.
    int64_t index[3];
    bool contains(const Vec3& p) const {
      return p[0] >= low[0] && p[0] < high[0] && p[1] >= low[1] && p[1] < high[1] && p[2] >= low[2] &&
             p[2] < high[2];
    }
    void clear();
  };
  // The Cartesian geometry as the cell search reads it, copied together so that a
  // loop keeps it in registers while it writes to the cells.
  struct CellFinder {
    double lower[3], upper[3], inverse[3], nearZero[3];
    // Beyond these, and within -limit..limit, a coordinate lies far outside a face.
    double farBelow[3], farAbove[3], limit[3];
    int count[3];
    ptrdiff_t strideI, strideJ;
    // Per axis, the indices a truncation gives only to coordinates strictly inside
    // the faces: 1..fastLast; and those of coordinates within nearZero of 0:
    // zeroFirst..zeroFirst + zeroSpan.
    uint64_t fastLast[3], zeroFirst[3], zeroSpan[3];
    // Per bit of beyond(): the open range of the axis's coordinate that sets it.
    double farFrom[6], farTo[6];
    // Per axis and cell index i: the coordinates the truncation puts at index i, from
    // bounds[2 i] up to, not including, bounds[2 i + 1], within the faces. Empty
    // ranges when the cells cannot be bounded so (an inverse size that is not finite).
    const double* bounds[3];
    // The least coordinate above nearZero.
    double aboveNearZero[3];
    // How far inside its cell the end of a step must lie for crossToNeighbour().
    double crossingMargin;
    Place locate(const Vec3& p) const;
    // As locate(), with the usual point found by three truncations alone; box is set
    // to the box of the point's cell.
    Place find(const Vec3& p, CellBox& box) const;
    Place locate(const Vec3& p, CellBox& box) const;
    unsigned beyond(const Vec3& p) const;
    void prepareFastPath();
  };
  void prepareCellBounds();
  int classifyCartesian(Place start, Place end, double energy);
  // The rest of a deposit once its length is known and its ends are classified.
  void depositClassified(Vec3& a, Vec3& b, double length, double rate, int inside);
  // The unit vector from a to b, length apart.
  static Vec3 direction(const Vec3& a, const Vec3& b, double length);
  // A step of a path in a Cartesian grid with an end outside, not far beyond a face.
  void depositClippedStep(Vec3 a, Vec3 b, double rate);
  // The walk of a segment with its start inside or on a face of the grid; startCell
  // is the start's cell when it was found already (as locate() finds it), else kNoCell.
  void walkCartesian(const Vec3& start, const Vec3& u, double length, double rate, ptrdiff_t startCell = kNoCell);
  // A step from the cell at offset from to a cell beside it, across a face, an edge
  // or a corner, its end well inside: the deposits of walkCartesian() for it, bit for
  // bit, and true. False, with nothing deposited, for any other step.
  bool crossToNeighbour(const Vec3& a, const Vec3& b, double length, double rate, ptrdiff_t from,
                        const CellBox& fromBox, ptrdiff_t to, const CellBox& toBox);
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
  CellFinder finder{};
  // What finder.bounds points to.
  std::vector<double> cellBounds[3];
};
