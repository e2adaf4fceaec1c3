#pragma once
// The values of the merge options dialog ("Merge Options"), which the merge and cut
// tools take: the radius of the rounded zone joining an object to the substrate and
// the number of steps of that fillet.
#include <string>

// Most fillet steps accepted: each step adds two triangles per contour edge, so a
// huge count would only exhaust memory.
constexpr unsigned kMaxFilletDivisions = 1000;

struct MergeRadiusValues {
  double radius = 2.0;     // nm, "Radius of Blending Zone:"
  unsigned divisions = 8;  // "Number of Divisions:"
};

// Empty when the tools can use the values; otherwise the message the dialog shows
// before it lets OK through.
std::string checkMergeRadiusValues(const MergeRadiusValues& values);
