#pragma once
// Every file the programs write but a simulation's own save (SIM's, the GUI's Save and
// Save As) refuses a file that holds a simulation: the console's exports, and the GUI's
// exports of data and pictures, its sample, options and theme files. A file holds one
// when its first bytes are a simulation file's header (Base/SimulationFileHeader); a
// file the process may not read is refused too, since it cannot be told apart from one.
//
// The refusal is judged as the file is written, by the save's writer, on the file the
// save holds locked (Platform::openOldFileOfSave), which a simulation's save locks too:
// a simulation another program saved there since the file was chosen is refused, not
// replaced. A caller may also judge the file by its name before the work of a save
// (after its file dialog); the save judges it again.

#include <functional>
#include <ios>
#include <iosfwd>
#include <optional>
#include <string>

#include "Base/SimulationFileHeader.h"

// 'cannot write "<path>": it is a simulation file (its first bytes are a simulation
// file's header)'
std::string simulationFileRefusal(const std::string& path);
// 'cannot write "<path>": it cannot be read (<the system's reason>), so it may be a
// simulation file'
std::string unreadableFileRefusal(const std::string& path, int errorNumber);

// Why the file at path may not be written over: one of the two texts above, or empty
// when it may (no file there yet, or one whose first bytes hold no simulation file's
// header). Called from a save's writer, it judges the file that save holds locked and
// then, when contents is given, copies into it what that file holds (nothing for a new
// file); called elsewhere, or for a file the save writes in place (a device, a pipe,
// standard output), it judges the file path names now, as a regular file only. own:
// the kind of simulation file the caller itself writes, whose files it replaces as
// any other (a sample file over a sample file), the kind judged by what the file
// holds, whatever its name (simulationFileKind). Throws fileNotWritten when the old
// file cannot be read through.
std::string simulationFileRefusalOf(const std::string& path, std::optional<SimulationFileKind> own = std::nullopt,
                                    std::ostream* contents = nullptr);

// Throws quivex_error {ErrorFileWrite, the refusal} when simulationFileRefusalOf gives
// one: "Error when trying to write to a file." and, on the next line, the refusal.
void refuseSimulationFile(const std::string& path, std::optional<SimulationFileKind> own = std::nullopt);

// writer, first refusing its file (refuseSimulationFile) in the save it writes for:
// for Platform::replaceFileContents, which passes the refusal on as the writer's
// exception, the old file as it was.
std::function<void(std::ostream&)> unlessSimulationFile(const std::string& path,
                                                        std::function<void(std::ostream&)> writer,
                                                        std::optional<SimulationFileKind> own = std::nullopt);

// saveFileContents (Base/FileSaving) of a file a user exports into: a simulation file
// is refused from the save's writer, before anything is written.
void saveExportedFile(const std::string& path, std::ios::openmode mode,
                      const std::function<void(std::ostream&)>& writer);

// Saves a settings file of the program's own (a defaults file, the export choices,
// "DoNotAsk.ini", the region library) at path, a name the program picked itself
// (Platform::replacePickedFileContents): false, failure saying why, when it cannot be
// saved or another user put what is at the name where others may write. A simulation
// file there is refused as every other writer refuses it, in the user's own folders
// too: the refusal is thrown as refuseSimulationFile throws it, the file left as it
// was. A writer's exception passes through.
bool saveSettingsFile(const std::string& path, std::ios::openmode mode, const std::function<void(std::ostream&)>& writer,
                      std::string& failure);
// saveSettingsFile, its refusal of a simulation file included, as why the file was not
// saved: empty when it was.
std::string settingsFileFailure(const std::string& path, std::ios::openmode mode,
                                const std::function<void(std::ostream&)>& writer);
