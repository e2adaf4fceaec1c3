#include "Script/QuivexScriptIntensityExport.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <ostream>

#include "Platform/ReplaceFile.h"
#include "Simulation/IntensityScanSource.h"
#include "Script/ProfileAnalysisText.h"
#include "Script/QuivexScriptEvaluation.h"
#include "Script/SimulationEntry.h"
#include "Base/FileSaving.h"

void appendProfileAnalysisBlock(const std::string& path, const std::string& simName,
                                const IntensityProfileAnalysis& record) {
  const auto writeBlock = [&](std::ostream& out) { writeProfileAnalysisBlock(out, simName, record); };
  // Another console appending to the file waits until this block is in, from before
  // the file is first looked at.
  const Platform::FileChangeLock lock(path);
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) throw fileNotWritten(path, EISDIR);
  // A device, a pipe or standard output is not replaced: the block goes in as it is.
  if (Platform::savedInPlace(path)) {
    saveFileContents(path, std::ios::out | std::ios::app, writeBlock);
    return;
  }
  // A regular file is rewritten with its old content and the block, so a failed
  // write leaves it as it was.
  std::string previous;
  if (exists) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) throw fileNotWritten(path, errno);
    previous.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw fileNotWritten(path, errno);
  }
  saveFileContents(path, std::ios::out | std::ios::binary, [&](std::ostream& out) {
    out << previous;
    writeBlock(out);
  });
}

void exportIntensity(const QuivexScriptCommandExport& command, const std::vector<SimulationEntry>& entries,
                     const IntensityExportResolver& resolve, QuivexUIMessageInterface* ui, std::ostream& warnings) {
  for (const SimulationEntry& entry : entries) {
    const std::string path = evaluateTaggedString(command.path, entry);
    const std::unique_ptr<DisplaySettings> settings = intensityExportSettings(command.type);
    const IntensityExportSimulation simulation = resolve(entry);
    if (!simulation.scans) continue;
    const std::unique_ptr<Intensity2DGraph> graph = buildIntensityProfile(*settings, *simulation.scans, ui);
    IntensityProfileAnalysis analysis;
    if (command.dataAnalyse) analysis = analyseIntensityExportProfile(*graph, *simulation.scans);
    if (!command.tiff) {
      // The table and its block are made before the file is touched and written in one
      // save: an export that fails leaves the file as it was.
      std::string table;
      graph->toText(table);
      saveFileContents(path, std::ios::out | std::ios::trunc, [&](std::ostream& out) {
        out << table;
        if (command.dataAnalyse) writeProfileAnalysisBlock(out, simulation.fileName, analysis);
      });
    } else if (command.dataAnalyse) {
      appendProfileAnalysisBlock(path, simulation.fileName, analysis);
    }
    // Said beside the file, not in it: the table keeps its layout for the programs
    // that read it.
    if (!command.tiff || command.dataAnalyse)
      warnings << pointsLeftOutNote("EXPORT INTENSITY", *graph, simulation, "\"" + path + "\"") << std::flush;
  }
}
