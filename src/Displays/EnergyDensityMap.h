#pragma once
// What the energy-density display shows of an energy matrix: a flat map (side view,
// x against depth, or top view, x against y; summed over the hidden axis or cut at one
// plane) with its coloured mesh, or the surface of equal energy in 3-D. Cylindric and
// spheric matrices give profiles drawn as a band or as rings.

#include <cstdint>
#include <string>

#include "Displays/PointGridMesher.h"
#include "Options/Matrix2D.h"

class EnergyMatrix;
class OptionsEnergyByPosition;

class EnergyDensityMap {
 public:
  // Rebuilds everything from scratch for the options' mode; no matrix leaves it empty.
  // A flat map that is all zero gets the maximum 1e-8, so every height is 0. For the
  // whole scan's matrix the caller holds the simulation's mutex: workers add to it.
  void update(const EnergyMatrix* matrix, const OptionsEnergyByPosition& options);
  void clear();
  // "Energy Distribution", then one line per map column holding every row's value.
  std::string clipboardText() const;

  Matrix2D map;
  // Of the map in the flat modes, of the matrix in 3-D.
  double maximum = 0.0;
  TriangleList flatTriangles;
  TriangleList isoSurface;
  // Why no mesh was made: its triangles, counted before any is made, would take more
  // than a display draws or a small share of the memory left. Empty otherwise.
  std::string refusal;
};

// The most triangles an energy-density mesh may have: more take seconds at every paint.
// One takes about kEnergyMeshTriangleBytes.
constexpr uint64_t kMostEnergyMeshTriangles = 2000000;
constexpr uint64_t kEnergyMeshTriangleBytes = 240;

// Fills the map with the side ("Flat XZ") or top ("Flat XY") projection and returns its
// largest value. Plane indices beyond the matrix take its last plane.
double projectEnergyMatrix(const EnergyMatrix& matrix, const OptionsEnergyByPosition& options, Matrix2D& map);
// The map as a surface in the unit square, heights map / maximum: a grid for Cartesian
// matrices, a vertical band for a cylinder's depth profile, rings around the centre for
// a radial profile.
void buildFlatEnergyMesh(const EnergyMatrix& matrix, const OptionsEnergyByPosition& options, const Matrix2D& map,
                         double maximum, TriangleList& triangles);
// The flat map's width over its height as the matrix measures it: x against depth or
// y for a Cartesian matrix, the diameter against the depth for a cylinder's profile, 1
// for rings and for sizes that cannot be drawn.
double flatMapAspect(const EnergyMatrix& matrix, int projection);
// The part of the unit square's plane a view of aspect viewAspect shows (left, right,
// bottom, top) so that the unit square, drawn mapAspect times as wide as high, fills
// the view's height or width and stands in its middle.
struct FlatMapWindow {
  double left = 0, right = 1, bottom = 0, top = 1;
};
FlatMapWindow flatMapWindow(double viewAspect, double mapAspect);
// The matrix's text table (an empty file without a matrix). Throws fileNotWritten's
// error, with the system's reason, when the file cannot be written, and {5,
// simulationFileRefusal} for a file that holds a simulation; the old file is then kept.
void exportEnergyMatrixText(const std::string& path, const EnergyMatrix* matrix);
