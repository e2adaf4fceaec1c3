#pragma once
// EXPORT INTENSITY: for each simulation entry, the table of one result value per
// scan point, optionally preceded by the profile analysis (the table then shows
// the smoothed profile) and followed by its results block.

#include <iostream>
#include <vector>

#include "Script/IntensityExportProfile.h"
#include "Script/QuivexScriptCommand.h"

class QuivexUIMessageInterface;
class SimulationEntry;

// Per entry, in list order: evaluates the path (QuivexScriptError for a tag without
// value), builds the profile, analyses it when command.dataAnalyse is set, writes
// the table, followed by the analysis block when command.dataAnalyse is set, in one
// save, unless command.tiff is set (the console writes no image): the block alone is
// then appended. A file that cannot be written raises quivex_error code 3 with the
// path, leaving its old content intact; a profile too short to analyse raises code
// 12 before its file is touched.
// Scan points that hold no result (a run stopped or failed before them) are left
// out of the table and the analysis, and a line on warnings says how many.
void exportIntensity(const QuivexScriptCommandExport& command, const std::vector<SimulationEntry>& entries,
                     const IntensityExportResolver& resolve, QuivexUIMessageInterface* ui,
                     std::ostream& warnings = std::cerr);

// Appends the analysis block at the end of the file (created when missing). The
// old content is kept through a failed write; code 3 with the path on failure.
void appendProfileAnalysisBlock(const std::string& path, const std::string& simName,
                                const IntensityProfileAnalysis& record);
