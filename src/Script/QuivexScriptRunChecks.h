#pragma once
// What the script's commands will fail on, found before a SIM runs anything: for the
// SIM itself and for the commands after it that work on the same entries (up to the
// next LOAD or RANGE, which change them). A result name that cannot hold results or
// cannot be saved, a simulation with no scan point to run, an export into a folder,
// over a file that holds a simulation or into any file its save cannot write (every
// entry's file), or of a simulation that holds no results (never run, or its results
// removed by SIM DELETE). Each command makes the same checks, with the same messages,
// when it comes.

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "Script/QuivexScriptCommand.h"
#include "Script/SimulationEntry.h"

// The files that hold the script's simulations: those it loaded and those its SIMs
// saved, each known whatever way its path is written (through a link, "./", "a/..");
// another (hard) name of one of them is apart: a save gives each name a file of its own.
class ScriptSimulationFiles {
 public:
  void addLoaded(const std::string& path);
  void addSaved(const std::string& path);
  // Which of them the file at path is ("the results file "r.qvx" of a SIM"); empty when
  // it is none of them.
  std::string holder(const std::string& path) const;

 private:
  // By the key of the file a save of the path writes (Platform::savedFileKey).
  std::map<std::string, std::string> holders_;
};

// What the commands will find in each entry when they come, followed from the
// entries as they are now through the effect of each command checked.
class ScriptRunOutlook {
 public:
  // files must outlive the outlook.
  ScriptRunOutlook(const std::vector<SimulationEntry>& entries, const ScriptSimulationFiles& files);

  // Each raises QuivexScriptError, or quivex_error for a result file that cannot be
  // saved, naming the command, the file and why; then follows the command's effect.
  void check(const QuivexScriptCommandSim& command);
  void check(const QuivexScriptCommandExport& command);
  void check(const QuivexScriptCommandDataAnalyse& command);

  // Checks the commands ahead in order, stopping at the first LOAD or RANGE, and at
  // the first whose path cannot be known now: a tag without value (said when its
  // command comes) or a ranged field that a SET before it changes.
  void checkAhead(QuivexScriptCommandsAhead ahead);

 private:
  struct Outlook {
    bool hasPositions = false;
    bool hasResults = false;
    std::string deletedResultsFile;
  };
  static bool writes(const QuivexScriptCommandExport& command);
  // The command's path per entry, as it will be when the command comes; false when
  // that cannot be known now.
  bool pathsAhead(const QuivexScriptTaggedString& path, std::vector<std::string>& paths) const;
  std::vector<std::string> pathPerEntry(const QuivexScriptTaggedString& path) const;
  void checkSim(const QuivexScriptCommandSim& command, const std::vector<std::string>& names);
  void checkExport(const QuivexScriptCommandExport& command, const std::vector<std::string>& paths);
  void checkDataAnalyse(const std::string& path);
  void refuseDeletedResults(const std::string& command) const;
  // Refuses an export of an entry that holds no result, also after SIM DELETE.
  void refuseResultless(const std::string& command) const;
  void refuseExportTarget(const std::string& command, const std::string& path) const;

  const std::vector<SimulationEntry>& entries_;
  const ScriptSimulationFiles& files_;
  // The results files of the SIMs checked so far.
  ScriptSimulationFiles filesAhead_;
  std::vector<Outlook> outlook_;
  bool fieldsSet_ = false;
};

// The extension of the last element of a path, dot included, whichever separator it
// uses ("run.v2/out" has none).
std::string scriptPathExtension(const std::string& path);

// Refuses (quivex_error) a result name that cannot be saved: no or an unknown
// extension, a missing or unwritable folder, a folder or something that is not a
// regular file, a temporary or a replace the system will refuse.
void checkSaveTarget(const std::string& name);

// Refuses (QuivexScriptError) an export over path when the file there now begins with
// a simulation file's header, or is a file the process may not write, or may not read
// (which could hold a simulation unseen).
void refuseExportOverSimulation(const std::string& command, const std::string& path);

// The same from the writer of the export's save, judged on the file the save holds
// locked (Platform::openOldFileOfSave), which another program's SIM may have saved since
// the command's checks; when contents is given, what that file holds (nothing for a new
// file) is copied into it, once the file is judged. A file written in place is judged
// by its name. The GUI's writers judge their files alike, in the same words
// (Base/SimulationFileRefusal).
void exportedFileUnlessSimulation(const std::string& command, const std::string& path,
                                  std::ostream* contents = nullptr);

// Refuses a command whose entries would write the same file (paths[i] for entry i,
// compared by Platform::filesNamed), each replacing the one before, so that only the
// last would remain; naming every spelling of it that the paths give.
void refuseSharedFile(const std::string& command, const std::vector<std::string>& paths);
