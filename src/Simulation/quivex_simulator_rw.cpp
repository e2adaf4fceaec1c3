#include "Simulation/quivex_simulator_rw.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>

#include "Options/simulation_options_rw.h"
#include "Platform/Log.h"
#include "Simulation/LegacyResultBlocks.h"
#include "Results/RuntimeStateBlock.h"
#include "Simulation/ScanPointBatch.h"
#include "Simulation/ScanPointBlock.h"
#include "Results/simulation_results.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "Base/FileSaving.h"
#include "Base/SimulationFileHeader.h"
#include "Base/SimulationFileRefusal.h"
#include "Base/StreamUtils.h"

namespace {

// Thresholds on the file version.
constexpr int32_t kFirstWithCount = 30107002;        // simulation count, bare positions
constexpr int32_t kFirstWithoutFileResults = 30103070;  // no file-wide results before the entries
constexpr int32_t kFirstWithoutEntryTags = 30104060;  // no "Sim"/"ScanPt" tags, no separate results
constexpr int64_t kPositionBytes = 24;
// Every count of records whose size the reader cannot know bounds them at 4 bytes.
constexpr int64_t kSmallestRecord = 4;

// Deletes the simulations it holds unless they were handed over.
class CreatedSimulations {
 public:
  explicit CreatedSimulations(SimulationFactory& factory) : factory_(factory) {}
  ~CreatedSimulations() { clear(); }
  CreatedSimulations(const CreatedSimulations&) = delete;
  CreatedSimulations& operator=(const CreatedSimulations&) = delete;

  simulation_* create() {
    simulations_.reserve(simulations_.size() + 1);
    simulation_* simulation = factory_.newSimulation();
    simulations_.push_back(simulation);
    return simulation;
  }
  void destroy(simulation_* simulation) {
    for (auto it = simulations_.begin(); it != simulations_.end(); ++it) {
      if (*it == simulation) {
        simulations_.erase(it);
        factory_.deleteSimulation(simulation);
        return;
      }
    }
  }
  void clear() {
    // Last created first: later entries never refer to earlier ones, but the
    // template is always first.
    while (!simulations_.empty()) {
      simulation_* simulation = simulations_.back();
      simulations_.pop_back();
      factory_.deleteSimulation(simulation);
    }
  }
  // Gives every simulation to the caller.
  std::vector<simulation_*> release() { return std::move(simulations_); }

 private:
  SimulationFactory& factory_;
  std::vector<simulation_*> simulations_;
};

void throwIfError(const quivex_error& error) {
  if (error.code != ErrorNone) throw error;
}

void requireGood(std::istream& in, const std::string& what) {
  if (!in) throw quivex_error(ErrorInvalidStream, "simulation file: truncated " + what);
}

// "The region count ..." goes on after "sample block: " in lower case; a name such as
// "DiffusedMatrix" keeps its capitals.
std::string continuing(std::string text) {
  const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  const std::size_t wordEnd = std::min(text.find(' '), text.size());
  if (wordEnd > 1 && upper(text[0]) && std::none_of(text.begin() + 1, text.begin() + wordEnd, upper))
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// A failure met while reading a part of a file, saying which part unless its detail
// names one already ("oct-tree block: ..."). A missing tag was looked for up to the
// end of the file: the file is damaged, like one cut short, and is reported so.
quivex_error inPart(const std::string& part, const quivex_error& error) {
  quivex_error named = error;
  if (error.code == ErrorTagNotFound) {
    // "Tag not found : <tag>", which some readers follow with where they were.
    std::string tag = error.detail;
    const std::string said = "Tag not found : ";
    if (tag.rfind(said, 0) == 0) tag.erase(0, said.size());
    tag = tag.substr(0, tag.find(' '));
    named.code = ErrorInvalidStream;
    named.detail = part + ": " + (tag.empty() ? "a tag is missing" : "no tag " + tag + " before the end of the file");
  } else if (error.code == ErrorInvalidStream || error.code == ErrorFileVersion) {
    if (error.detail.find(": ") != std::string::npos) return named;
    named.detail = error.detail.empty() ? part : part + ": " + continuing(error.detail);
  }
  return named;
}

// Scan points are counted from 1 for the user.
std::string scanPointPart(int32_t index) { return "scan point " + std::to_string(index + 1); }

// Runs read, saying in its failures which part of the file it was reading.
template <class Read>
void readPart(const std::string& part, Read&& read) {
  try {
    read();
  } catch (const quivex_error& error) {
    throw inPart(part, error);
  }
}

// A count of items named by noun ("simulation", "scan point").
int32_t readCount(std::istream& in, int64_t bytesEach, const std::string& noun) {
  const int32_t count = readInt32(in);
  requireGood(in, noun + " count");
  readPart("simulation file", [&] { checkCountFits(in, count, bytesEach, noun); });
  return count;
}

}  // namespace

quivex_simulator_rw::quivex_simulator_rw(SimulationFactory& factory) : factory_(factory) {}

void quivex_simulator_rw::setFlags(bool sample, bool options, bool positions, bool results) {
  sampleFlag_ = sample;
  optionsFlag_ = options;
  positionsFlag_ = positions;
  resultsFlag_ = results;
}

void quivex_simulator_rw::checkSaveExtension(const std::string& extension, const std::string& path) {
  if (!simulationFileKindOfExtension(extension))
    throw quivex_error(ErrorFileOpen, "cannot save a simulation file with the extension \"" + extension +
                                          "\" (expected qvx, sim, cop or sam)\nwith filename = \"" + path + "\"");
}

void quivex_simulator_rw::openInputFile(std::ifstream& in, const std::string& path) {
  if (path.empty()) throw quivex_error(ErrorNoFileName);
  // The system's reason follows the name: a file that is missing, behind a folder that
  // may not be searched, or named by a path too long are told apart.
  const auto refused = [&path](int error) {
    const std::string reason = error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string();
    return quivex_error(ErrorFileOpen, "\nIn File : " + path + reason);
  };
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw refused(errno);
  // A folder opens as a stream on Linux and then reads as empty.
  if (!S_ISREG(status.st_mode)) throw quivex_error(ErrorFileOpen, "\nIn File : " + path);
  errno = 0;
  in.open(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) throw refused(errno);
}

bool quivex_simulator_rw::holdsSimulationHeader(const std::string& path) {
  struct stat status {};
  // Only a regular file is opened: a named pipe would hold the reader until written.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  std::ifstream in(path, std::ios::in | std::ios::binary);
  return in.is_open() && holdsSimulationHeader(in);
}

bool quivex_simulator_rw::holdsSimulationHeader(std::istream& in) { return holdsSimulationFileHeader(in); }

// ---------------------------------------------------------------- writing

void quivex_simulator_rw::saveFile(const std::string& path, const std::function<void(std::ostream&)>& writer,
                                   std::optional<SimulationFileKind> replacesOnly) {
  if (path.empty()) throw quivex_error(ErrorNoFileName);
  // The save holds the file's lock, under which an export of another program checks
  // that its file holds no simulation before it replaces it: this save waits for that
  // replace, or that export sees this simulation. A save that may not replace a
  // simulation file of another kind judges the file under that lock too.
  saveFileContents(path, std::ios::out | std::ios::binary | std::ios::trunc,
                   replacesOnly ? unlessSimulationFile(path, writer, replacesOnly) : writer);
}

void quivex_simulator_rw::save(const std::vector<simulation_*>& simulations, const std::string& path,
                               const std::string& extension, std::optional<SimulationFileKind> replacesOnly) {
  if (path.empty()) throw quivex_error(ErrorNoFileName);
  checkSaveExtension(extension, path);
  const SimulationFileKind kind = simulationFileKindOfExtension(extension).value_or(SimulationFileKind::Results);
  path_ = path;

  switch (kind) {
    case SimulationFileKind::Results:
    case SimulationFileKind::Settings: {
      const bool results = kind == SimulationFileKind::Results;
      if (results) {
        // Results of a run in progress would mix half-written values, and a paused
        // run would load back as finished.
        for (simulation_* simulation : simulations) {
          const SimulationState state = simulation->getState();
          if (state == SimulationPaused || state == SimulationRunning)
            throw quivex_error(ErrorGeneric, "a simulation that is running or paused cannot be saved with its results");
        }
      }
      setFlags(true, true, true, results);
      const char* tag = simulationFileKindLetters(kind);
      saveFile(path, [&](std::ostream& out) { writeBody(out, simulations, tag); }, replacesOnly);
      for (simulation_* simulation : simulations) simulation->setFileName(path);
      break;
    }
    case SimulationFileKind::Options:
      if (simulations.size() > 1) throw quivex_error(ErrorGeneric, "more than one sim cannot be save as options file");
      if (simulations.empty()) throw quivex_error(ErrorGeneric, "no simulation to save as options file");
      saveFile(
          path,
          [&](std::ostream& out) {
            writeTag(out, kSimulationFileKindTag);
            out.write("cop", 3);
            writeOneRecordFile(out, nullptr, &simulations.front()->data().definedOptions());
          },
          replacesOnly);
      break;
    case SimulationFileKind::Sample:
      if (simulations.size() > 1) throw quivex_error(ErrorGeneric, "more than one sim cannot be save as sample file");
      if (simulations.empty()) throw quivex_error(ErrorGeneric, "no simulation to save as sample file");
      saveFile(
          path,
          [&](std::ostream& out) {
            writeTag(out, kSimulationFileKindTag);
            out.write("sam", 3);
            writeOneRecordFile(out, &simulations.front()->data().definedSample(), nullptr);
          },
          replacesOnly);
      break;
  }
}

void quivex_simulator_rw::writeBody(std::ostream& out, const std::vector<simulation_*>& simulations,
                                    const char* extensionTag) {
  writeTag(out, kSimulationFileKindTag);
  out.write(extensionTag, 3);
  writeSimulations(out, simulations);
}

void quivex_simulator_rw::saveSampleFile(const std::string& path, const quivex_sample& sample) {
  path_ = path;
  saveFile(path, [&](std::ostream& out) { writeOneRecordFile(out, &sample, nullptr); }, SimulationFileKind::Sample);
}

void quivex_simulator_rw::saveOptionsFile(const std::string& path, const simulation_options& options) {
  path_ = path;
  saveFile(path, [&](std::ostream& out) { writeOneRecordFile(out, nullptr, &options); }, SimulationFileKind::Options);
}

void quivex_simulator_rw::writeOneRecordFile(std::ostream& out, const quivex_sample* sample,
                                             const simulation_options* options) {
  setFlags(sample != nullptr, options != nullptr, false, false);
  CreatedSimulations temporary(factory_);
  simulation_* simulation = temporary.create();
  if (sample) simulation->data().definedSample() = *sample;
  if (options) simulation->data().definedOptions() = *options;
  writeSimulations(out, {simulation});
}

void quivex_simulator_rw::writeSimulations(std::ostream& out, const std::vector<simulation_*>& simulations) {
  writeTag(out, kSimulationFileHeaderTag);
  writeInt32(out, kCurrentFileVersion);
  writeInt32(out, static_cast<int32_t>(simulations.size()));
  for (simulation_* simulation : simulations) writeSimulation(out, *simulation);
}

void quivex_simulator_rw::writeSimulation(std::ostream& out, simulation_& simulation) {
  simulation_data& data = simulation.data();
  writeInt32(out, kCurrentFileVersion);
  quivex_sample& sample = resultsFlag_ ? data.inForceSample() : data.definedSample();
  const simulation_options& options = resultsFlag_ ? data.inForceOptions() : data.definedOptions();
  const ScanPositions& positions = resultsFlag_ ? data.inForcePositions : data.definedPositions;
  if (sampleFlag_) throwIfError(sample.write(out));
  if (optionsFlag_) throwIfError(simulation_options_rw::write(options, out));
  if (positionsFlag_) writeScanPointPositions(out, positions);
  if (!resultsFlag_) return;

  writeInt32(out, 1);
  SimulationRunState state;
  state.beamEnergy = data.beamEnergy;
  state.maximumElectronRange = data.maximumElectronRange;
  throwIfError(writeRuntimeState(out, state));
  writeSimulationResults(out, data.results());
  // The number of blocks that follow, so the file always reads back.
  writeInt32(out, static_cast<int32_t>(simulation.scanPointCount()));
  simulation.forEachScanPointToSave([&](scan_point& point) { writeScanPointBlock(out, point); });
}

void quivex_simulator_rw::writeScanPointPositions(std::ostream& out, const ScanPositions& positions) {
  writeInt32(out, static_cast<int32_t>(positions.size()));
  for (const ScanPosition& p : positions)
    for (double c : p) writeDouble(out, c);
}

// ---------------------------------------------------------------- reading

void quivex_simulator_rw::readScanPointPositions(std::istream& in, ScanPositions& positions) {
  const int32_t count = readCount(in, kPositionBytes, "scan point position");
  positions.reserve(positions.size() + static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    ScanPosition p;
    for (double& c : p) c = readDouble(in);
    positions.push_back(p);
  }
  requireGood(in, "scan point positions");
}

void quivex_simulator_rw::open(const std::string& path, const std::string& extension,
                               std::vector<simulation_*>& list) {
  path_ = path;
  std::ifstream in;
  openInputFile(in, path);

  std::string kind = extension;
  const std::string stored = readSimulationFileKindTag(in);
  if (stored.size() == 3) kind = stored;
  in.clear();
  in.seekg(0);

  const std::optional<SimulationFileKind> fileKind = simulationFileKindOfExtension(kind);
  if (!fileKind || (fileKind != SimulationFileKind::Results && fileKind != SimulationFileKind::Settings))
    throw quivex_error(ErrorFileOpen, "with filename = \"" + path + "\"");
  setFlags(true, true, true, fileKind == SimulationFileKind::Results);
  readNamingFile(in, list);
}

void quivex_simulator_rw::readNamingFile(std::istream& in, std::vector<simulation_*>& list) {
  // The blocks know what was wrong, but not which file they were read from: a folder
  // of files must not leave the user guessing which one failed.
  const std::string file = "The file \"" + path_ + "\"";
  try {
    read(in, list);
  } catch (const quivex_error& error) {
    if (error.detail.rfind(file, 0) == 0) throw;
    quivex_error named = error;
    const std::string detail = error.detail.empty() ? std::string(".") : " (" + error.detail + ").";
    if (error.code == ErrorInvalidStream)
      named.detail = file + " is damaged" + detail;
    else if (error.code == ErrorFileVersion)
      named.detail = file + " holds a block of a version this program does not read" + detail;
    else if (error.code == ErrorMemoryAllocation)
      named.detail = file + " cannot be loaded. " + error.detail;
    else if (error.code == ErrorValidityCheckFailed) {
      // A whole file holding a value that cannot be used: its text names the value.
      named.code = ErrorFileRead;
      named.detail = file + " cannot be loaded. " + error.detail;
    }
    else
      named.detail = file + " could not be read" + detail;
    throw named;
  } catch (const std::bad_alloc&) {
    throw quivex_error(ErrorMemoryAllocation, file + " cannot be loaded: there is not enough memory.");
  } catch (const std::exception& error) {
    throw quivex_error(ErrorFileRead, file + " could not be read (" + error.what() + ").");
  }
}

void quivex_simulator_rw::read(std::istream& in, std::vector<simulation_*>& list) {
  int32_t version = 0;
  if (findSimulationFileHeader(in, version)) {
    requireGood(in, "file version");
  } else {
    QUIVEX_LOG_AS("src\\Simulation\\quivex_simulator_rw", "quivex_simulator_rw::read", 1,
                  "Unknown quivex file version, cannot open file.");
    // Only the first bytes were looked at: a file of any size is refused at once.
    const std::string why = bytesRemaining(in) == 0
                                ? "it is empty"
                                : "no simulation file header in its first " + std::to_string(kSimulationHeaderBytes) +
                                      " bytes";
    throw quivex_error(ErrorFileVersion, "The file \"" + path_ + "\" is not a simulation file (" + why + ").");
  }
  QUIVEX_LOG_AS("src\\Simulation\\quivex_simulator_rw", "quivex_simulator_rw::read", 3,
                "Quivex file version of open file: " + std::to_string(version));
  QUIVEX_LOG_AS("src\\Simulation\\quivex_simulator_rw", "quivex_simulator_rw::read", 3,
                "Current Quivex file version (program): " + std::to_string(kCurrentFileVersion));

  // Read into a list of our own: the caller's list changes only on success.
  std::vector<simulation_*> loaded;
  try {
    readSimulations(in, loaded, version);
  } catch (...) {
    deleteAll(loaded);
    throw;
  }
  list.insert(list.end(), loaded.begin(), loaded.end());
}

void quivex_simulator_rw::deleteAll(std::vector<simulation_*>& simulations) {
  for (auto it = simulations.rbegin(); it != simulations.rend(); ++it) factory_.deleteSimulation(*it);
  simulations.clear();
}

void quivex_simulator_rw::readSimulations(std::istream& in, std::vector<simulation_*>& list, int32_t version) {
  const int32_t count = version < kFirstWithCount ? 1 : readCount(in, kSmallestRecord, "simulation");
  for (int32_t i = 0; i < count; ++i) readSimulation(in, list, version);
}

void quivex_simulator_rw::readSimulation(std::istream& in, std::vector<simulation_*>& list, int32_t version) {
  CreatedSimulations created(factory_);
  simulation_* templateSimulation = created.create();
  simulation_data& templ = templateSimulation->data();
  templ.setFileName(path_);

  if (sampleFlag_) {
    // Read beside the record, so that a failed block leaves nothing half-read in it.
    quivex_sample sample;
    readPart("sample block", [&] { throwIfError(sample.read(in)); });
    templ.definedSample() = sample;
  }
  if (optionsFlag_) {
    simulation_options options;
    readPart("options block", [&] { throwIfError(simulation_options_rw::read(options, in)); });
    templ.definedOptions() = options;
  }
  if (positionsFlag_) {
    ScanPositions positions;
    if (version >= kFirstWithCount) {
      readScanPointPositions(in, positions);
    } else {
      // Older files store whole scan-point blocks; only their positions are kept.
      const int32_t count = readCount(in, kSmallestRecord, "scan point");
      for (int32_t i = 0; i < count; ++i) {
        scan_point point(0.0, 0.0, 0.0, &templ);
        readPart(scanPointPart(i), [&] {
          readScanPoint(in, point, templ.definedOptions(), templ.definedSample(), simulation_data::vacuum());
        });
        positions.push_back({point.position[0], point.position[1], point.position[2]});
      }
    }
    templ.definedPositions = std::move(positions);
  }

  if (!resultsFlag_) {
    templateSimulation->applyDefinedSettings();
    std::vector<simulation_*> done = created.release();
    list.insert(list.end(), done.begin(), done.end());
    return;
  }

  const bool entryTags = version < kFirstWithoutEntryTags;
  if (version < kFirstWithoutFileResults) {
    SimulationRunState dropped;
    readPart("run-state block", [&] { throwIfError(readRuntimeState(in, dropped)); });
    simulation_results droppedResults;
    readPart("simulation results", [&] {
      readSimulationResults(in, droppedResults, templ.definedOptions(), templ.definedSample(), [&](std::istream& s) {
        return readDepositTotal(s, droppedResults, templ.definedOptions());
      });
    });
  }

  const int32_t entryCount = readCount(in, kSmallestRecord, "result entry");
  for (int32_t i = 0; i < entryCount; ++i) {
    if (entryTags) readPart("simulation file", [&] { expectTag(in, kTagWidth, "Sim" + std::to_string(i)); });
    simulation_* simulation = created.create();
    simulation_data& data = simulation->data();
    data.setFileName(path_);
    data.definedSample() = templ.definedSample();
    data.definedOptions() = templ.definedOptions();
    data.definedPositions = templ.definedPositions;
    // The blocks size their matrices, graphs and detector from the file's options.
    simulation->applyDefinedSettings();
    const simulation_options& options = data.inForceOptions();
    const quivex_sample& sample = data.inForceSample();

    SimulationRunState state;
    readPart("run-state block", [&] { throwIfError(readRuntimeState(in, state)); });
    data.beamEnergy = state.beamEnergy;
    data.maximumElectronRange = state.maximumElectronRange;
    readPart("simulation results", [&] {
      readSimulationResults(in, data.results(), options, sample,
                            [&](std::istream& s) { return readDepositTotal(s, data.results(), options); });
    });

    if (entryTags) readPart("simulation file", [&] { expectTag(in, kTagWidth, "scanPtCount"); });
    const int32_t pointCount = readCount(in, kSmallestRecord, "scan point");
    int32_t pointsDone = 0;
    ScanPointBatch batch(*simulation);
    for (int32_t j = 0; j < pointCount; ++j) {
      std::unique_ptr<scan_point> point(new scan_point(0.0, 0.0, 0.0, &data));
      readPart(scanPointPart(j), [&] {
        if (entryTags) expectTag(in, kTagWidth, "ScanPt" + std::to_string(j));
        readScanPoint(in, *point, options, sample, simulation_data::vacuum());
        if (entryTags) throwIfError(readLegacyScanPointResults(*point, in, point->results, options));
      });
      // As after a run, the record holds the coefficients of the last point with
      // results: what the status bar shows of an opened run.
      if (point->electronsDone > 0)
        data.setCoefficients(point->results.backscatteredCoefficient, point->results.secondaryYield);
      if (point->state == ScanPointDone) ++pointsDone;
      batch.add(std::move(point));
    }
    batch.handOver();

    data.inForceSample().computeRegionParameters(data.inForceOptions().physicModel);
    // The run-state block holds no state: each point's own says whether its run got
    // to it, in files of every version. A run that did not reach every point was
    // stopped (by the user, or by points that failed) and reopens as stopped.
    data.setScanPointsDone(pointsDone);
    simulation->setState(pointsDone == pointCount ? SimulationFinished : SimulationStopRequested);
  }

  created.destroy(templateSimulation);
  std::vector<simulation_*> done = created.release();
  list.insert(list.end(), done.begin(), done.end());
}

// ---------------------------------------------------------------- sample and options files

void quivex_simulator_rw::loadFirst(const std::string& path, const std::function<void(simulation_&)>& take) {
  path_ = path;
  std::ifstream in;
  openInputFile(in, path);
  std::vector<simulation_*> loaded;
  readNamingFile(in, loaded);
  try {
    if (loaded.empty()) throw quivex_error(ErrorFileRead, "no simulation in \"" + path + "\"");
    take(*loaded.front());
  } catch (...) {
    deleteAll(loaded);
    throw;
  }
  deleteAll(loaded);
}

void quivex_simulator_rw::loadSampleFile(const std::string& path, quivex_sample& sample) {
  setFlags(true, false, false, false);
  loadFirst(path, [&](simulation_& simulation) { sample = simulation.data().definedSample(); });
}

void quivex_simulator_rw::loadOptionsFile(const std::string& path, simulation_options& options) {
  setFlags(false, true, false, false);
  loadFirst(path, [&](simulation_& simulation) { options = simulation.data().definedOptions(); });
}
