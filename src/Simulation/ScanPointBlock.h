#pragma once
// The runtime block of one scan point in a simulation file ("*SCANPTRUNTIME%"),
// and the region-deposit record it shares with the older forms.

#include <cstdint>
#include <iosfwd>

#include "Results/scan_point_results.h"
#include "Base/quivex_error.h"

class Region_Info;
class quivex_sample;
class scan_point;
class simulation_options;

// The whole block, tag included, from a point held in memory.
void writeScanPointBlock(std::ostream& out, const scan_point& point);

// The block after its tag and version, into the point: options and sample are
// those of the simulation being loaded, vacuum the record trajectory points outside
// every region refer to. Throws {9, ...} for the legacy 3010205 form (read by the
// older-form reader), a trajectory record's own error code, and {10, ...} for a
// damaged or truncated block. The caller sets hasResults.
void readScanPointBlock(std::istream& in, int32_t version, scan_point& point, const simulation_options& options,
                        const quivex_sample& sample, const Region_Info* vacuum);

// One trajectory record appended to the point's kept trajectories. A record that
// cannot be read is not kept: its error is returned (or its exception passed on).
quivex_error readKeptTrajectory(std::istream& in, scan_point& point, const quivex_sample& sample,
                                const Region_Info* vacuum);

// One deposit record: int32 version, energy, region id, and the energy per electron
// from record version 30105022 on (0 before). Throws {10, ...} when cut short.
void readRegionDeposit(std::istream& in, RegionDeposit& deposit);
void writeRegionDeposit(std::ostream& out, const RegionDeposit& deposit);
