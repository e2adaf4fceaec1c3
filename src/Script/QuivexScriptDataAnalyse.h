#pragma once
// DATA_ANALYSE: one tab-separated table with the profile analysis of every
// simulation entry, one row each, in one file named for the first entry.

#include <iostream>
#include <vector>

#include "Script/IntensityExportProfile.h"
#include "Script/QuivexScriptCommand.h"

class QuivexUIMessageInterface;
class SimulationEntry;

// Without entries nothing is written. The path is evaluated for the first entry
// only (QuivexScriptError for a tag without value) and the settings are read
// once. The header and every analysed row are made first, then written in one save
// (saveExportFile):
// an analysis that fails (code 12 for a profile of fewer than three values) passes
// on its error and a file that cannot be written raises code 3 with the path, each
// leaving the old content intact. Scan points that hold no result
// are left out of the analysis, and a line on warnings says how many.
void dataAnalyse(const QuivexScriptCommandDataAnalyse& command, const std::vector<SimulationEntry>& entries,
                 const IntensityExportResolver& resolve, QuivexUIMessageInterface* ui,
                 std::ostream& warnings = std::cerr);
