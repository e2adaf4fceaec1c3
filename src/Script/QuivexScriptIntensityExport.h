#pragma once
// EXPORT INTENSITY: for each simulation entry, the table of one result value per
// scan point, optionally preceded by the profile analysis (the table then shows
// the smoothed profile) and followed by its results block.

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "Script/IntensityExportProfile.h"
#include "Script/QuivexScriptCommand.h"

class QuivexUIMessageInterface;
class SimulationEntry;

// Per entry, in list order: evaluates the path (QuivexScriptError for a tag without
// value), builds the profile and analyses it when command.dataAnalyse is set; once
// every entry's are made, writes each entry's table, followed by the analysis block
// when command.dataAnalyse is set, unless command.tiff is set (the console writes no
// image): the block alone is then appended to the file's old content (created when
// missing). Every file is saved or none (Platform::replaceFilesContents), under the
// locks of the files, which a simulation's save takes too, and one that holds a
// simulation by then is refused (exportedFileUnlessSimulation). A file that cannot be
// written raises quivex_error code 3 with the path, leaving every file's old content
// intact; a profile too short to analyse raises code 12 before any file is touched.
// Scan points that hold no result (a run stopped or failed before them) are left
// out of the table and the analysis, and a line on warnings says how many.
void exportIntensity(const QuivexScriptCommandExport& command, const std::vector<SimulationEntry>& entries,
                     const IntensityExportResolver& resolve, QuivexUIMessageInterface* ui,
                     std::ostream& warnings = std::cerr);

// Saves command's file (Base/FileSaving), refusing from the save's writer, under the
// file's lock that a simulation file's save takes too, one that holds a simulation by
// then (exportedFileUnlessSimulation): another program's SIM may have saved it since the
// command's checks.
void saveExportFile(const std::string& command, const std::string& path, std::ios::openmode mode,
                    const std::function<void(std::ostream&)>& writer);
