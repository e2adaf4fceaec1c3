#pragma once
// The trajectory display's "Export Data" without its windows: the selection is read
// from the settings folder, edited by the caller's dialog, kept for next time, and
// the results text export written, all only after the dialog's OK.

#include <functional>
#include <string>

#include "Options/TextExportOptions.h"

class OptionsRuntime;
class simulation_;

// Edits the masks in place; true for OK, false for Cancel.
using TextExportOptionsEditor = std::function<bool(TextExportOptions&)>;

// Starts from the default masks read over by "textExportOptions.ini" of
// settingsFolder (empty: the settings folders, read from either) and runs editOptions
// on them. Cancel changes no file and returns false. OK writes the masks back to the
// options file (with an empty settingsFolder, where it will be found next time, a
// failure reported once: Platform::reportSettingsWriteFailure) and the
// export to path through a temporary beside it, so the file at path is created or
// replaced only by a complete export; returns true. When the export cannot be
// written, the old file stays as it was and quivex_error {3, path} is thrown; a file
// that holds a simulation, judged as the export is written, is refused with {5,
// simulationFileRefusal} (Base/SimulationFileRefusal) and stays as it was.
bool exportResultsTextFile(const std::string& settingsFolder, const TextExportOptionsEditor& editOptions,
                           simulation_& simulation, const std::string& path, const OptionsRuntime& runtime);
