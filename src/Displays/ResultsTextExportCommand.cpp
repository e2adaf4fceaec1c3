#include "Displays/ResultsTextExportCommand.h"

#include <ostream>

#include "Displays/ResultsTextExport.h"
#include "Displays/TextExportOptionsFile.h"
#include "Platform/ReplaceFile.h"
#include "Platform/SettingsFolders.h"
#include "Base/FileSaving.h"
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

  bool written = false, refused = false;
  std::string failure;
  try {
    written = Platform::replaceFileContents(
        path, std::ios::out,
        [&](std::ostream& out) {
          // A refused record must not leave a partial export in place of the old file.
          refused = exportResultsAsText(simulation, options, out, runtime).code != ErrorNone;
          if (refused) out.setstate(std::ios::failbit);
        },
        failure);
  } catch (const quivex_error&) {
    refused = true;  // a scan point that could not be read back
  }
  if (refused) throw quivex_error(ErrorFileOpen, path);
  // The system said why: a full disk, a file-size limit, a missing folder.
  if (!written) throw fileNotWritten(path, failure);
  return true;
}
