#pragma once
// Reads and writes the simulation files: ".qvx" (simulations with their results),
// ".sim" (without results), ".cop" (one options block) and ".sam" (one sample).
// The frame (extension tag, header, version, simulation count, records) is written
// and read here; each block is read and written by the class it stores.
//
// Every failure is thrown as quivex_error. Saving never harms the file it replaces:
// the new content goes to a temporary file renamed over the target only when every
// write succeeded. A failed read changes nothing of the caller's list or objects.
// One object serves one call at a time and keeps nothing from one call to the next.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Simulation/ScanPosition.h"
#include "Base/SimulationFileHeader.h"
#include "Base/quivex_error.h"

class Region_Info;
class SimulationFactory;
class quivex_sample;
class scan_point;
class simulation_;
class simulation_options;

class quivex_simulator_rw {
 public:
  // The factory creates and deletes the simulations read and the temporary ones
  // ".cop" and ".sam" files are built around; it must outlive this object.
  explicit quivex_simulator_rw(SimulationFactory& factory);

  // Throws {3, ...} naming the extension and the path unless the extension is one
  // save accepts ("qvx", "sim", "cop", "sam", with or without the dot; exact case).
  // Callers may check before running anything.
  static void checkSaveExtension(const std::string& extension, const std::string& path);

  // Writes a file of the kind the extension names. ".qvx" refuses a simulation that
  // is paused or running (error 1); ".cop" and ".sam" take exactly one simulation
  // (error 1 otherwise). After a ".qvx" or ".sim" save every simulation's file name
  // is the path. Nothing is touched when a check or a write fails (error 3 for a
  // write). The simulation's own save (Save, Save As, SIM) replaces whatever file is
  // at path; with replacesOnly, a file that holds a simulation file's header is
  // replaced only when it is a file of that kind, any other refused
  // (Base/SimulationFileRefusal, error 5) under the save's lock.
  void save(const std::vector<simulation_*>& simulations, const std::string& path, const std::string& extension,
            std::optional<SimulationFileKind> replacesOnly = std::nullopt);

  // Reads a ".qvx" or ".sim" file and appends its simulations (owned by the caller)
  // to list, only when the whole file was read. An "ext=" tag in the file names its
  // kind; extension (the path's own) is used only without one. A simulation read
  // with results is finished when every scan point is done; otherwise it reads as
  // stopped (SimulationStopRequested), its done count the points that are.
  void open(const std::string& path, const std::string& extension, std::vector<simulation_*>& list);

  // A file of one simulation record holding only the sample (options); no "ext=" tag.
  // Neither replaces a simulation file of another kind than its own (error 5,
  // Base/SimulationFileRefusal): a sample file replaces a sample file, whatever either
  // is named, never a simulation's results, settings or options.
  void saveSampleFile(const std::string& path, const quivex_sample& sample);
  void saveOptionsFile(const std::string& path, const simulation_options& options);
  // The first simulation's sample (options) of any simulation file that holds one.
  // The output changes only when the read succeeds; a file without a simulation is
  // error 4.
  void loadSampleFile(const std::string& path, quivex_sample& sample);
  void loadOptionsFile(const std::string& path, simulation_options& options);

  // The layers below the entry points; they use the flags the entry point set.
  void writeSimulations(std::ostream& out, const std::vector<simulation_*>& simulations);
  void writeSimulation(std::ostream& out, simulation_& simulation);
  // Appends what it read to list; on a throw, what it created is deleted and list is
  // as it was.
  void read(std::istream& in, std::vector<simulation_*>& list);
  void readSimulations(std::istream& in, std::vector<simulation_*>& list, int32_t version);
  void readSimulation(std::istream& in, std::vector<simulation_*>& list, int32_t version);

  static void writeScanPointPositions(std::ostream& out, const ScanPositions& positions);
  // Appends to positions. Throws {10, ...} for a count the stream cannot hold.
  static void readScanPointPositions(std::istream& in, ScanPositions& positions);

  // One "*SCANPTRUNTIME%" block into point, read against the options and sample of
  // the simulation being loaded; vacuum is the record trajectories outside every
  // region point at. Sets the point's hasResults.
  static void readScanPoint(std::istream& in, scan_point& point, const simulation_options& options,
                            const quivex_sample& sample, const Region_Info* vacuum);
  // The 3010205 content ("*SCANPTCONTENT%", trajectories only), after the version.
  static quivex_error readScanPointContentLegacy(std::istream& in, scan_point& point, const quivex_sample& sample,
                                                 const simulation_options& options, const Region_Info* vacuum);
  // Every other block version, after the version; failures are thrown.
  static void readScanPointResults(std::istream& in, scan_point& point, const simulation_options& options,
                                   const quivex_sample& sample, const Region_Info* vacuum, int32_t version);

  // Opens a binary file; error 6 for an empty path, 3 when it cannot be opened (for
  // input also when the path is not a regular file; the detail names it).
  static void openInputFile(std::ifstream& in, const std::string& path);
  // True when path is a regular file the program can read whose first 1024 bytes hold a
  // simulation file's header, as those of every file a save of this class writes do.
  static bool holdsSimulationHeader(const std::string& path);
  // The same for what in reads from where it stands.
  static bool holdsSimulationHeader(std::istream& in);

 private:
  void setFlags(bool sample, bool options, bool positions, bool results);
  void writeBody(std::ostream& out, const std::vector<simulation_*>& simulations, const char* extensionTag);
  // replacesOnly as for save.
  void saveFile(const std::string& path, const std::function<void(std::ostream&)>& writer,
                std::optional<SimulationFileKind> replacesOnly = std::nullopt);
  void writeOneRecordFile(std::ostream& out, const quivex_sample* sample, const simulation_options* options);
  void loadFirst(const std::string& path, const std::function<void(simulation_&)>& take);
  // read, with the file's name in the detail of every failure: "The file "x.sim" is
  // damaged (options block: ...)." (error 10, a missing tag included), "... is not a
  // simulation file (it is empty)." (error 9), "... cannot be loaded. ..." (error 2).
  void readNamingFile(std::istream& in, std::vector<simulation_*>& list);
  void deleteAll(std::vector<simulation_*>& simulations);

  SimulationFactory& factory_;
  bool sampleFlag_ = false;
  bool optionsFlag_ = false;
  bool positionsFlag_ = false;
  bool resultsFlag_ = false;
  std::string path_;
};
