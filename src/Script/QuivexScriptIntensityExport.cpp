#include "Script/QuivexScriptIntensityExport.h"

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
  saveFileContents(path, mode, [&](std::ostream& out) {
    // Looked at by the writer, in the file its save holds locked: a simulation another
    // program saved there meanwhile is refused.
    exportedFileUnlessSimulation(command, path);
    writer(out);
  });
}

namespace {

// Writes what the file at path holds (nothing when it is new), then the blocks: the
// file is rewritten whole, so a failed write leaves it as it was. A device, a pipe or
// standard output is not replaced: the blocks alone go in as they are. Read from the
// file the save holds locked, so that another console's block appended meanwhile is
// kept, and a simulation a SIM saved meanwhile is refused.
void writeWithBlocksAppended(std::ostream& out, const std::string& path,
                             const std::function<void(std::ostream&)>& writeBlocks) {
  exportedFileUnlessSimulation("EXPORT INTENSITY", path, &out);
  writeBlocks(out);
}

std::ios::openmode appendMode(const std::string& path) {
  return Platform::savedInPlace(path) ? std::ios::out | std::ios::app : std::ios::out | std::ios::binary;
}

// Saves every file or none, naming the file that failed.
void saveAllOrNothing(const std::vector<Platform::FileToSave>& files) {
  std::string failure;
  std::size_t failed = 0;
  if (!Platform::replaceFilesContents(files, failure, failed)) throw fileNotWritten(files[failed].path, failure);
}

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
  // Every file is written, or none: a table written and the next one failing would
  // leave the command half done. Blocks appended to one file go in together, in order,
  // however each entry's name leads to it (a link, another spelling of its folder); a
  // second (hard) name is another file, which the save gives its own blocks. Tables were
  // refused before the run where two lead to one file.
  std::vector<std::string> paths;
  if (command.tiff)
    for (const MadeExport& entryExport : made) paths.push_back(entryExport.path);
  const std::vector<std::size_t> fileOf = Platform::filesNamed(paths);
  std::vector<Platform::FileToSave> files;
  for (std::size_t i = 0; i < made.size(); ++i) {
    const MadeExport& entryExport = made[i];
    if (!command.tiff) {
      files.push_back({entryExport.path, std::ios::out | std::ios::trunc, [&entryExport](std::ostream& out) {
                         exportedFileUnlessSimulation("EXPORT INTENSITY", entryExport.path);
                         out << entryExport.table;
                       }});
      continue;
    }
    if (fileOf[i] != i) continue;
    const std::string& path = entryExport.path;
    files.push_back({path, appendMode(path), [&made, &fileOf, &path, i](std::ostream& out) {
                       writeWithBlocksAppended(out, path, [&](std::ostream& blocks) {
                         for (std::size_t k = i; k < made.size(); ++k)
                           if (fileOf[k] == i) writeProfileAnalysisBlock(blocks, made[k].simName, made[k].analysis);
                       });
                     }});
  }
  saveAllOrNothing(files);
  for (const MadeExport& entryExport : made) warnings << entryExport.note << std::flush;
}
