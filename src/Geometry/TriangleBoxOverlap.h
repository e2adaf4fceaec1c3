#pragma once
// Separating-axis test of a triangle against an axis-aligned box, used to sort
// triangles into oct-tree cells. Every comparison is strict, so touching overlaps.

#include "Geometry/Vector3.h"

// Triangle (c0, c1, c2) against the box of the given centre and half sizes.
bool triangleBoxOverlap(const Vector3& centre, const Vector3& halfSize, const Vector3& c0, const Vector3& c1,
                        const Vector3& c2);

// The plane through point (relative to the box centre) with the given normal against
// the box of half sizes halfSize centred on the origin.
bool planeBoxOverlap(const Vector3& normal, const Vector3& point, const Vector3& halfSize);
