#include "Script/QuivexScriptDataAnalyse.h"

#include <exception>
#include <ostream>
#include <sstream>

#include "Script/ProfileAnalysisText.h"
#include "Script/QuivexScriptEvaluation.h"
#include "Script/SimulationEntry.h"
#include "Base/FileSaving.h"

void dataAnalyse(const QuivexScriptCommandDataAnalyse& command, const std::vector<SimulationEntry>& entries,
                 const IntensityExportResolver& resolve, QuivexUIMessageInterface* ui, std::ostream& warnings) {
  if (entries.empty()) return;
  const std::string path = evaluateTaggedString(command.path, entries.front());
  const std::unique_ptr<DisplaySettings> settings = intensityExportSettings(command.type);
  // An error in the middle of the table still leaves the rows before it in the
  // file: it is caught here, the file is committed, and then it is passed on.
  std::exception_ptr failure;
  // Said once the file is written, for the rows it holds.
  std::ostringstream notes;
  saveFileContents(path, std::ios::out, [&](std::ostream& out) {
    writeProfileAnalysisHeader(out);
    try {
      for (const SimulationEntry& entry : entries) {
        const IntensityExportSimulation simulation = resolve(entry);
        if (!simulation.scans) continue;
        const std::unique_ptr<Intensity2DGraph> graph = buildIntensityProfile(*settings, *simulation.scans, ui);
        const IntensityProfileAnalysis analysis = analyseIntensityExportProfile(*graph, *simulation.scans);
        writeProfileAnalysisRow(out, simulation.fileName, analysis);
        notes << pointsLeftOutNote("DATA_ANALYSE", *graph, simulation, "the analysis in \"" + path + "\"");
      }
    } catch (...) {
      failure = std::current_exception();
    }
  });
  // The file's failure, thrown above, comes first: the table was opened before any
  // analysis ran.
  warnings << notes.str() << std::flush;
  if (failure) std::rethrow_exception(failure);
}
