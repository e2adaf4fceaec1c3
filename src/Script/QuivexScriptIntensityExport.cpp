#include "Script/QuivexScriptIntensityExport.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "Platform/ReplaceFile.h"
#include "Simulation/IntensityScanSource.h"
#include "Script/ProfileAnalysisText.h"
#include "Script/QuivexScriptEvaluation.h"
#include "Script/QuivexScriptRunChecks.h"
#include "Script/SimulationEntry.h"
#include "Base/FileSaving.h"

void saveExportFile(const std::string& command, const std::string& path, std::ios::openmode mode,
                    const std::function<void(std::ostream&)>& writer) {
  const Platform::FileChangeLock lock(path);
  refuseExportOverSimulation(command, path);
  saveFileContents(path, mode, writer);
}

void appendProfileAnalysisBlock(const std::string& path, const std::string& simName,
                                const IntensityProfileAnalysis& record) {
  const auto writeBlock = [&](std::ostream& out) { writeProfileAnalysisBlock(out, simName, record); };
  // Another console appending to the file waits until this block is in, from before
  // the file is first looked at; so does a SIM's save.
  const Platform::FileChangeLock lock(path);
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) throw fileNotWritten(path, EISDIR);
  refuseExportOverSimulation("EXPORT INTENSITY", path);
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

namespace {

// What one entry's export writes, made before any file of the command is written.
struct MadeExport {
  std::string path;
  // The table, followed by its analysis block when asked for.
  std::string table;
  std::string simName;
  IntensityProfileAnalysis analysis;
  std::string note;
};

}  // namespace

void exportIntensity(const QuivexScriptCommandExport& command, const std::vector<SimulationEntry>& entries,
                     const IntensityExportResolver& resolve, QuivexUIMessageInterface* ui, std::ostream& warnings) {
  // Every entry's table and analysis is made before the first file is touched: a
  // command that fails (a profile too short to analyse) changes no file.
  std::vector<MadeExport> made;
  for (const SimulationEntry& entry : entries) {
    const std::string path = evaluateTaggedString(command.path, entry);
    const std::unique_ptr<DisplaySettings> settings = intensityExportSettings(command.type);
    const IntensityExportSimulation simulation = resolve(entry);
    if (!simulation.scans) continue;
    const std::unique_ptr<Intensity2DGraph> graph = buildIntensityProfile(*settings, *simulation.scans, ui);
    IntensityProfileAnalysis analysis;
    if (command.dataAnalyse) analysis = analyseIntensityExportProfile(*graph, *simulation.scans);
    if (command.tiff && !command.dataAnalyse) continue;
    MadeExport entryExport{path, std::string(), simulation.fileName, analysis, std::string()};
    if (!command.tiff) {
      graph->toText(entryExport.table);
      if (command.dataAnalyse) {
        std::ostringstream block;
        writeProfileAnalysisBlock(block, simulation.fileName, analysis);
        entryExport.table += block.str();
      }
    }
    // Said beside the file, not in it: the table keeps its layout for the programs
    // that read it.
    entryExport.note = pointsLeftOutNote("EXPORT INTENSITY", *graph, simulation, "\"" + path + "\"");
    made.push_back(std::move(entryExport));
  }
  for (const MadeExport& entryExport : made) {
    // The table and its block are written in one save: an export that fails leaves
    // the file as it was. Without the table the block alone is appended.
    if (!command.tiff)
      saveExportFile("EXPORT INTENSITY", entryExport.path, std::ios::out | std::ios::trunc,
                     [&](std::ostream& out) { out << entryExport.table; });
    else
      appendProfileAnalysisBlock(entryExport.path, entryExport.simName, entryExport.analysis);
    warnings << entryExport.note << std::flush;
  }
}
