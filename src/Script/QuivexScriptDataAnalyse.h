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
// once. The header and each analysed row go to the file; when an analysis fails
// (code 12 for a profile of fewer than three values) the rows written so far are
// kept and the error is passed on. A file that cannot be written raises code 3
// with the path and leaves the old content intact. Scan points that hold no result
// are left out of the analysis, and a line on warnings says how many.
void dataAnalyse(const QuivexScriptCommandDataAnalyse& command, const std::vector<SimulationEntry>& entries,
                 const IntensityExportResolver& resolve, QuivexUIMessageInterface* ui,
                 std::ostream& warnings = std::cerr);
