#include "Script/QuivexScriptDataAnalyse.h"

#include <ostream>
#include <sstream>

#include "Script/ProfileAnalysisText.h"
#include "Script/QuivexScriptEvaluation.h"
#include "Script/QuivexScriptIntensityExport.h"
#include "Script/SimulationEntry.h"

void dataAnalyse(const QuivexScriptCommandDataAnalyse& command, const std::vector<SimulationEntry>& entries,
                 const IntensityExportResolver& resolve, QuivexUIMessageInterface* ui, std::ostream& warnings) {
  if (entries.empty()) return;
  const std::string path = evaluateTaggedString(command.path, entries.front());
  const std::unique_ptr<DisplaySettings> settings = intensityExportSettings(command.type);
  // Every row is made before the file is touched: an analysis that fails leaves the
  // file as it was. A row is a line, the profiles are built one at a time.
  std::ostringstream table;
  writeProfileAnalysisHeader(table);
  // Said once the file is written, for the rows it holds.
  std::ostringstream notes;
  for (const SimulationEntry& entry : entries) {
    const IntensityExportSimulation simulation = resolve(entry);
    if (!simulation.scans) continue;
    const std::unique_ptr<Intensity2DGraph> graph = buildIntensityProfile(*settings, *simulation.scans, ui);
    const IntensityProfileAnalysis analysis = analyseIntensityExportProfile(*graph, *simulation.scans);
    writeProfileAnalysisRow(table, simulation.fileName, analysis);
    notes << pointsLeftOutNote("DATA_ANALYSE", *graph, simulation, "the analysis in \"" + path + "\"");
  }
  const std::string text = table.str();
  saveExportFile("DATA_ANALYSE", path, std::ios::out, [&](std::ostream& out) { out << text; });
  warnings << notes.str() << std::flush;
}
