#pragma once
// The results text export: a simulation's sample, scan-point results and kept
// trajectories with their collisions as tab-separated text, item by item as the
// masks of a TextExportOptions select.

#include <iosfwd>
#include <vector>

#include "Options/TextExportOptions.h"
#include "Base/quivex_error.h"

class ElementData;
class OptionsRuntime;
class quivex_sample;
class simulation_;
struct electron_trajectory;
struct trajectory_collision;

// The whole export. Scan points are visited in id order, each held in memory while
// its block is written; a point whose mutex is busy (a paused worker sleeps holding
// it) is written as it stands, without refreshing its dark-field counts. The
// runtime options give the trajectory-keeping mode only. Stream errors are left to
// the caller.
quivex_error exportResultsAsText(simulation_& simulation, const TextExportOptions& options, std::ostream& out,
                                 const OptionsRuntime& runtime);

// The three tables of the sample.
quivex_error writeSampleInfoText(std::ostream& out, const quivex_sample& sample, const TextExportOptions& options);
quivex_error writeRegionsInfoText(std::ostream& out, const quivex_sample& sample, const TextExportOptions& options);
quivex_error writeElementsInfoText(std::ostream& out, quivex_sample& sample, const TextExportOptions& options);

// The element records of every region in region-id order, each stamped with its
// region's name and id; a record already listed is not listed again. The sample
// keeps owning them.
std::vector<ElementData*> collectSampleElements(quivex_sample& sample);

// All kept trajectories of one scan point; a trajectory that writes nothing still
// counts in the numbering.
quivex_error exportTrajectoryAsText(std::ostream& out, const TextExportOptions& options,
                                    const std::vector<electron_trajectory*>& trajectories);
// One trajectory's header and collisions; nothing unless some collision is written.
quivex_error writeTrajectoryText(std::ostream& out, const TextExportOptions& options,
                                 const electron_trajectory& trajectory);
quivex_error writeCollisionsText(std::ostream& out, const TextExportOptions& options,
                                 const electron_trajectory& trajectory);
quivex_error writeCollisionLine(std::ostream& out, const TextExportOptions& options,
                                const trajectory_collision& collision, const double direction[3]);
