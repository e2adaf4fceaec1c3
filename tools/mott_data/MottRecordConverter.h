#pragma once
// Turns one element's published Mott table into the records of its cross-section file.

#include <iosfwd>
#include <vector>

#include "AngularDistribution.h"
#include "CzyzewskiTable.h"
#include "Models/CrossSections/CrossSectionInfo.h"

// The records hold enough pairs that the engine's linear interpolation of the angle in
// the cumulative probability stays within this relative error of the distribution's own
// quantiles, except in the first millionth of probability next to 0 degrees.
constexpr double kMottRecordTolerance = 2e-4;
constexpr double kMottRecordMinimumStep = 1e-6;

// The angular distribution of one energy block, angles in radians, DCS in nm^2/sr.
AngularDistribution czyzewskiDistribution(const CzyzewskiBlock& block);

// One record: energy in keV, the published total cross section in nm^2 (the tabulated
// angles cannot resolve the forward peak above a few keV, so the integral of the DCS
// falls short of it), the mean free path in nm as the record's third value, and the
// inverse cumulative distribution of the polar angle, from (0, a tiny positive angle) to
// (1, pi).
CrossSectionInfo czyzewskiRecord(const CzyzewskiBlock& block);

// Writes the records of every energy, ascending, as one element file.
void writeMottElementFile(const CzyzewskiTable& table, std::ostream& out);
