#include "Simulation/ScanPointCopy.h"

#include "Simulation/scan_point.h"

scan_point* copyScanPoint(const scan_point& source, ScanPointOwner& newOwner, const quivex_sample& /*newSample*/) {
  return new scan_point(source.position[0], source.position[1], source.position[2], &newOwner);
}
