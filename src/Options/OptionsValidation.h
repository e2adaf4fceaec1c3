#pragma once
// The values a run can use. The groups store whatever a file or a script gave
// them (stored files must keep opening); a run checks them first, so a value no
// run can use is an error message naming the field, the value and what is
// allowed, instead of a crash, a run that never ends or a plausible-looking but
// meaningless result. The script's SET and RANGE check the values they write
// against the same table.

#include <string>
#include <vector>

#include "Base/ValueRange.h"
#include "Base/quivex_error.h"

class OptionsRuntime;
class simulation_options;

// The highest beam energy (keV) that the elastic data the program builds covers.
constexpr double kHighestBeamEnergy = 500.0;

// The largest length (nm, 1 m) a run accepts for a position, a radius, a spacing or
// a size. No sample an electron beam can scan is larger, and the sample's oct-tree
// spans 20 times its largest coordinate: a beam or a scan point beyond this lies
// nowhere in it. It also keeps the squares and sums the trajectories compute far from
// overflow (a beam radius of 1e200 nm made the beam's sampling loop for ever).
constexpr double kLargestLength = 1e9;

// The most bins a distribution histogram may have. A scan point keeps up to two graphs
// of a histogram, 8 bytes a bin, in memory or in its swap file: 100 000 bins are 1.6 MB a
// histogram and point (8 MB for all five), already more than a screen shows or a run's
// electrons fill. Beyond this a large scan runs out of memory.
constexpr double kMostHistogramDivisions = 100000;

// The most cells of the energy matrix (x*y*z Cartesian, rings*layers cylindric, shells
// spheric). A cell is 8 bytes and every point being computed holds two matrices
// (deposited and diffused energy) beside the run's two totals: 10^7 cells are 80 MB a
// matrix, about 5 GB with 32 threads at work. A single count is bounded the same way.
constexpr double kMostEnergyGridCells = 1e7;

// The range of one option field on its own. Relations between fields (minimum
// energies below the beam energy, detector angles and filter bounds in order)
// are checked by checkOptionsUsable only, since a script may set the fields in
// any order.
struct OptionLimit {
  const char* name;  // the field's name in the options group
  ValueRange range;
};

// The limit of the field found at `field` inside `options` (the caller names the
// field through its own accessor on those options); null for a field any value of
// which a run can use.
const OptionLimit* findOptionLimit(const simulation_options& options, const void* field);

// "Invalid option beamEnergy: -20 keV (allowed above 0 up to 500 keV)".
std::string invalidOptionText(const OptionLimit& limit, double value);

// Code 7 with the message of the first value a run cannot use: a field outside
// its range (a model code outside its enumeration, a count below 1 or beyond its
// memory bound, a negative size, a value that is not a finite number...), two fields
// out of order, or an energy matrix of more than kMostEnergyGridCells cells.
// Code 0 otherwise.
quivex_error checkOptionsUsable(const simulation_options& options);

// A value a run cannot use: the field (a grid of too many cells: its counts, the
// first first), the value and what is allowed, with the field's option name as the
// subject ("option maxAngle"), so that a dialog can name it by its own label.
struct OptionRefusal {
  std::vector<const void*> fields;  // empty when nothing is refused
  std::string subject;
  double value = 0.0;
  ValueRange range;
  bool holdsDouble = false;  // the first field is a double (not a count, a code or a float)

  bool refused() const { return !fields.empty(); }
  // "Invalid option maxAngle: 2 rad (allowed 0 to 1.570796327 rad)".
  std::string text() const { return invalidValueText(subject, value, range); }
};

// The first of `fields` (addresses inside options, as findOptionLimit takes them)
// whose value a run cannot use by checkOptionsUsable's rules: what a dialog refuses
// of the fields it edits. A relation between two fields is the later field's
// (maxAngle below minAngle is maxAngle's, its range narrowed by minAngle), or the
// field's that is checked when the other is not (a beam energy not above the minimum
// energies is the beam energy's, its range narrowed by them).
OptionRefusal findOptionRefusal(const simulation_options& options, const std::vector<const void*>& fields);
// The same as its first field and its message in text; null, text empty, when a run
// can use every one of them.
const void* findUnusableOption(const simulation_options& options, const std::vector<const void*>& fields,
                               std::string& text);

// Code 7 naming the position when a scan point lies outside what a run can use: every
// coordinate finite and within kLargestLength of the origin. `where` says which point
// ("scan point 3"); code 0 otherwise.
quivex_error checkScanPosition(double x, double y, double z, const std::string& where);

// The same for the simulator's runtime options (threads, points per thread,
// displayed trajectories).
quivex_error checkRuntimeUsable(const OptionsRuntime& runtime);
// The first runtime field a run cannot use, as findOptionRefusal gives an option.
OptionRefusal findRuntimeRefusal(const OptionsRuntime& runtime);
// The limit of a runtime field, as findOptionLimit gives an option's.
const OptionLimit* findRuntimeLimit(const OptionsRuntime& runtime, const void* field);
