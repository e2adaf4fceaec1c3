#pragma once
// Tools that fuse a sample object with the substrate's surface (z = 0, material at
// z > 0): merge it onto the surface with a rounded fillet, cut it out of the
// substrate as a cavity with a fillet, or insert it split at the surface. Each
// replaces the object by mesh objects built from its own triangles and adds the
// outline where it meets the cutting plane to the substrate's contours, so that the
// substrate's surface is triangulated around it.
#include <vector>

#include "Dialogs/MergeRadiusValues.h"
#include "Geometry/CTriangle.h"
#include "Geometry/Vector3.h"
#include "Sample/quivex_sample.h"
#include "Base/quivex_error.h"

// One segment of the outline where an object's surface crosses the cutting plane.
struct SubstrateContourEdge {
  Vector3 P;
  Vector3 Q;
  Vector3 N;   // horizontal part of the cut triangle's normal, normalised
  Vector3 N1;  // normal at P, zero until the contour is closed
  Vector3 N2;  // normal at Q
};
using SubstrateContour = std::vector<SubstrateContourEdge>;

// Appends (a, b, c) with its unit normal, b and c swapped first when that normal
// points against reference.
void addOrientedTriangle(std::vector<CTriangle>& kept, const Vector3& a, const Vector3& b, const Vector3& c,
                         const Vector3& reference);

// Cuts every triangle with the plane z = h and replaces kept by the pieces on the
// kept side (z < h with keepBelow, else z > h). When contour is given, the cut's
// edges are appended to it and the contour is closed (end-point normals, duplicates
// removed). halfWidth sizes the cutting triangle (the substrate's x scale).
void splitTrianglesAtHeight(SubstrateContour* contour, const std::vector<CTriangle>& triangles,
                            std::vector<CTriangle>& kept, bool keepBelow, double h, double halfWidth);

// End-point normals where edges meet (normalised mean of the two edge normals) and
// removal of edges that repeat another one's end points.
void closeContour(SubstrateContour& contour);

// Appends the quarter-circle fillet of signed radius s (-r merge, +r cut) in
// divisions steps along every contour edge, then moves each edge to its foot.
void appendFillet(SubstrateContour& contour, std::vector<CTriangle>& mesh, unsigned divisions, double s);

// The tools; object must be one of sample's objects and is deleted by them. Errors
// (an object not in the sample, values checkMergeRadiusValues refuses) change
// nothing.
quivex_error mergeObjectWithSubstrate(quivex_sample& sample, const SampleObject* object, unsigned divisions,
                                      double radius);
quivex_error cutObjectOutOfSubstrate(quivex_sample& sample, const SampleObject* object, unsigned divisions,
                                     double radius);
quivex_error insertObjectInSubstrate(quivex_sample& sample, const SampleObject* object);
