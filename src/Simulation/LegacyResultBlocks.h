#pragma once
// Result blocks of older simulation files, read only: the "*SCANPTRESULTS%" block
// of a scan point in its three forms (3010202, 3010309, 3010403) and the
// deposit-total form (20031202) of the simulation results.
//
// Every reader returns its code (10 unreadable or damaged stream, 11 missing tag,
// 9 unknown form); the simulation file reader decides what to do with it.

#include <iosfwd>

#include "Base/quivex_error.h"

class ADFDetector;
class OptionsADFSet;
class scan_point;
class scan_point_results;
class simulation_options;
class simulation_results;

// Tag and version, then the form the version names. An unknown version gives 9
// and leaves the results untouched.
quivex_error readLegacyScanPointResults(const scan_point& point, std::istream& in, scan_point_results& results,
                                        const simulation_options& options);

// The forms after their version. Each clears the results first; a missing
// sub-block tag ends the read with 11 and keeps what was read before it.
quivex_error readLegacyResults3010202(const scan_point& point, scan_point_results& results,
                                      const simulation_options& options, std::istream& in);
quivex_error readLegacyResults3010309(const scan_point& point, scan_point_results& results,
                                      const simulation_options& options, std::istream& in);
quivex_error readLegacyResults3010403(const scan_point& point, scan_point_results& results,
                                      const simulation_options& options, std::istream& in);

// Detector blocks of the 3010202 (A) and 3010403 (B) forms. Both reset the detector
// and size its histogram from the options first. Throw {10, ...} for a damaged
// block (count out of bounds, a form-B count that is not a finite int32, cut short).
void readLegacyADFBlockA(const OptionsADFSet& options, ADFDetector& detector, std::istream& in);
void readLegacyADFBlockB(const OptionsADFSet& options, ADFDetector& detector, std::istream& in);

// The "*DEPOSTOTAL%%%%" content of simulation results of version 20031202, after
// the version: the total energy matrix around the grid centre of the options when
// energy by position is on. No diffused matrix is made.
quivex_error readDepositTotal(std::istream& in, simulation_results& results, const simulation_options& options);
