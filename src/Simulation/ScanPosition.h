#pragma once
// A beam position of a simulation, x, y, z in nm.

#include <array>
#include <vector>

using ScanPosition = std::array<double, 3>;
using ScanPositions = std::vector<ScanPosition>;
