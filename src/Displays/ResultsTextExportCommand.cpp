#include "Displays/ResultsTextExportCommand.h"

#include <ostream>

#include "Displays/ResultsTextExport.h"
#include "Displays/TextExportOptionsFile.h"
#include "Platform/ReplaceFile.h"
#include "Platform/SettingsFolders.h"
#include "Base/FileSaving.h"
#include "Base/SimulationFileRefusal.h"
#include "Base/Utilities.h"
#include "Base/quivex_error.h"

bool exportResultsTextFile(const std::string& settingsFolder, const TextExportOptionsEditor& editOptions,
                           simulation_& simulation, const std::string& path, const OptionsRuntime& runtime) {
  TextExportOptions options;
  readTextExportOptions(settingsFolder.empty() ? Platform::settingsFileToRead(kTextExportOptionsFileName)
                                               : joinPath(settingsFolder, kTextExportOptionsFileName),
                        options);
  if (!editOptions(options)) return false;
  // The selection is kept even when the export then fails: it is what the user chose.
  if (settingsFolder.empty()) {
    const std::string optionsPath = Platform::settingsFileToWrite(kTextExportOptionsFileName);
    if (const std::string failure = writeTextExportOptions(optionsPath, options); !failure.empty())
      Platform::reportSettingsWriteFailure(optionsPath, failure);
  } else {
    writeTextExportOptions(joinPath(settingsFolder, kTextExportOptionsFileName), options);
  }

  bool refused = false;
  std::string failure;
  // A simulation file, judged in the file the save holds locked, is refused through
  // the save as the writer's exception.
  const bool written = Platform::replaceFileContents(
      path, std::ios::out,
      unlessSimulationFile(path,
                           [&](std::ostream& out) {
                             try {
                               // A refused record must not leave a partial export in
                               // place of the old file.
                               refused = exportResultsAsText(simulation, options, out, runtime).code != ErrorNone;
                             } catch (const quivex_error&) {
                               refused = true;  // a scan point that could not be read back
                             }
                             if (refused) out.setstate(std::ios::failbit);
                           }),
      failure);
  if (refused) throw quivex_error(ErrorFileOpen, path);
  // The system said why: a full disk, a file-size limit, a missing folder.
  if (!written) throw fileNotWritten(path, failure);
  return true;
}
