#include "Displays/ResultsTextExportCommand.h"

#include <ostream>

#include "Displays/ResultsTextExport.h"
#include "Displays/TextExportOptionsFile.h"
#include "Platform/ReplaceFile.h"
#include "Platform/SettingsFolders.h"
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
    if (!writeTextExportOptions(optionsPath, options)) Platform::reportSettingsWriteFailure(optionsPath);
  } else {
    writeTextExportOptions(joinPath(settingsFolder, kTextExportOptionsFileName), options);
  }

  bool written = false;
  try {
    written = Platform::replaceFileContents(path, std::ios::out, [&](std::ostream& out) {
      // A refused record must not leave a partial export in place of the old file.
      if (exportResultsAsText(simulation, options, out, runtime).code != ErrorNone) out.setstate(std::ios::failbit);
    });
  } catch (const quivex_error&) {
    written = false;  // a scan point that could not be read back
  }
  if (!written) throw quivex_error(ErrorFileOpen, path);
  return true;
}
