#pragma once
// Interpolation in the tabulated elastic databases: bracketing by binary search,
// the inverse cumulative angle distribution of one record, and interpolation
// between the records of the two energies around E.

#include <cstddef>
#include <vector>

class CrossSectionDatabaseElement;
class CrossSectionInfo;

// Indices lo and lo + 1 of the entries around value in an ascending table of at
// least two entries: lo + 1 is the first entry strictly greater than value;
// below the first entry the first two are used and from the last entry on the
// last two, so values outside the table are extrapolated straight.
std::size_t bracketLow(const std::vector<double>& table, double value);

// Angle (y) of the record at cumulative probability r, linear in x.
double tableInterpolate(const CrossSectionInfo& record, double r);

enum class EnergyScale { Linear, LogLog };

// f_lo + (E - E_lo)(f_hi - f_lo)/(E_hi - E_lo), or the same in ln f against ln E.
// A log-log call meeting a value that is not positive interpolates linearly
// instead, so that a zero tabulated angle never yields the log of zero.
double interpolateEnergy(double energy, double energyLow, double energyHigh, double valueLow, double valueHigh,
                         EnergyScale scale);

// The total cross section of the element at E, interpolated between the records
// of the bracketing energies.
double energyInterpolateTotal(const CrossSectionDatabaseElement& element, double energy, EnergyScale scale);

// The angle at cumulative probability r: each bracketing record's inverse
// distribution at r, interpolated between the two energies.
double energyInterpolateAngle(const CrossSectionDatabaseElement& element, double energy, double r, EnergyScale scale);

