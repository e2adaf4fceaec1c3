#pragma once
// The surface of equal deposited energy in a Cartesian energy matrix, by marching
// cubes, as triangles in normalised grid coordinates (x = i / nx, ...).

#include <array>
#include <cstdint>

#include "Displays/PointGridMesher.h"
#include "Geometry/Vector3.h"

class EnergyMatrix;

// One cube of the grid. Corners 0 to 3 form the face at the higher z and 4 to 7 the
// face at the lower z, each face in the order (low x, low y), (high x, low y),
// (high x, high y), (low x, high y): the numbering the case tables are written for.
struct GridCell {
  std::array<Vector3, 8> position;
  std::array<double, 8> value{};
};

// End corners of each edge, first corner first (the interpolation runs from it).
inline constexpr int marchingCubesEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Bit e of entry c is set when edge e joins a corner below the level to one that is not.
extern const std::array<uint16_t, 256> marchingCubesEdgeTable;
// Up to five triangles per case as triples of edge numbers, ended and padded by -1.
extern const int8_t marchingCubesTriangleTable[256][16];

// Appends the surface at isoLevel over the first nx x ny x nz grid points (never more
// than the matrix holds) and returns the number of triangles appended. Cylindric and
// spheric matrices give none.
int buildIsoSurface(const EnergyMatrix& matrix, int nx, int ny, int nz, TriangleList& triangles, double isoLevel);

// How many triangles buildIsoSurface would append, counted from the cells' cases
// without making any.
uint64_t countIsoSurfaceTriangles(const EnergyMatrix& matrix, int nx, int ny, int nz, double isoLevel);

// Fills the first triangles of the buffer (vertices only) and returns how many, 0 to 5.
// A corner counts as below the level only when strictly below it.
int polygonise(const GridCell& cell, double isoLevel, std::array<CTriangle, 5>& triangles);

// Where the level crosses the edge from pa (value va) to pb (value vb). An end whose
// value is the level (within 1e-60) is returned itself, pa first.
Vector3 vertexInterp(double isoLevel, const Vector3& pa, const Vector3& pb, double va, double vb);
