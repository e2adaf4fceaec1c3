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
  // Another console appending to the file waits until this block is in, from before
  // the file is first looked at.
  const Platform::FileChangeLock lock(path);
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) throw fileNotWritten(path, EISDIR);
  if (exists && !S_ISREG(info.st_mode)) {
    // A device or a pipe cannot be replaced: append in place.
    errno = 0;
    std::ofstream out(path, std::ios::out | std::ios::app);
    if (!out.is_open()) throw fileNotWritten(path, errno);
    writeProfileAnalysisBlock(out, simName, record);
    out.close();
    if (out.fail()) throw fileNotWritten(path, errno);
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
    writeProfileAnalysisBlock(out, simName, record);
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
    if (!command.tiff) graph->writeFile(path, '\n');
    if (command.dataAnalyse) appendProfileAnalysisBlock(path, simulation.fileName, analysis);
    // Said beside the file, not in it: the table keeps its layout for the programs
    // that read it.
    if (!command.tiff || command.dataAnalyse)
      warnings << pointsLeftOutNote("EXPORT INTENSITY", *graph, simulation, "\"" + path + "\"") << std::flush;
  }
}
