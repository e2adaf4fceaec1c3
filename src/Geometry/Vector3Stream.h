#pragma once
// A vector as three little-endian doubles in a binary block.

#include <iosfwd>

#include "Geometry/Vector3.h"
#include "Base/StreamUtils.h"

inline void writeVector(std::ostream& out, const Vector3& v) {
  writeDouble(out, v.x);
  writeDouble(out, v.y);
  writeDouble(out, v.z);
}

inline void readVector(std::istream& in, Vector3& v) {
  readDouble(in, v.x);
  readDouble(in, v.y);
  readDouble(in, v.z);
}
