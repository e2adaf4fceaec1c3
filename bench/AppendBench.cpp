// Appends to one table as the console's `EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF
// "table.txt"` makes them (the command's checks, then the export that appends the
// analysis block under the table's lock): N processes appending M times each at once
// against the same N x M appends by one process, on a table of 5 MB of earlier blocks;
// and what one append costs on a table of 600 kB and of 5 MB.
//
//   bench_append SCAN.qvx FOLDER [APPENDS] [ROUNDS]
//
// SCAN.qvx is a results file whose profile can be analysed (the example line scan's
// results, or bench_intensity_scans line 21 SCAN.qvx); the tables go to FOLDER.
// APPENDS (M, 50 by default) per process, ROUNDS (3) of every run, the order of the N-
// and one-process runs swapped each round. Each process is forked before it loads the
// scan and starts its appends when all are ready. After each run the table must hold its
// old contents and, after them, every block an append said it wrote, whole, once, in
// each process's order; every process must end with 0. Exits with 1 when a check fails.

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/quivex_error.h"
#include "Platform/FileLock.h"
#include "Script/IntensityExportProfile.h"
#include "Script/QuivexScriptCommand.h"
#include "Script/QuivexScriptIntensityExport.h"
#include "Script/QuivexScriptRunChecks.h"
#include "Script/SimulationEntry.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/quivex_simulator_rw.h"
#include "support/RecordingUI.h"
#include "support/TempDir.h"

namespace {

// Seconds on the clock every process shares.
double now() {
  timespec time {};
  ::clock_gettime(CLOCK_MONOTONIC, &time);
  return static_cast<double>(time.tv_sec) + 1e-9 * static_cast<double>(time.tv_nsec);
}

// Passes all size bytes at data through fd with transfer (::read or ::write); false
// when the other end is gone or fails.
template <class Byte, class Transfer>
bool transferAll(int fd, Byte* data, std::size_t size, Transfer transfer) {
  while (size > 0) {
    const ssize_t count = transfer(fd, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

bool writeAll(int fd, const void* data, std::size_t size) {
  return transferAll(fd, static_cast<const char*>(data), size, ::write);
}

bool readAll(int fd, void* data, std::size_t size) { return transferAll(fd, static_cast<char*>(data), size, ::read); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The name the block of a process's append gives its simulation, which tells the
// blocks apart in the table.
std::string blockLabel(int process, int append) { return "p" + std::to_string(process) + "_" + std::to_string(append); }

// The console's EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF "table" after a LOAD of the
// scan, in this process.
class Appender {
 public:
  Appender(const std::string& scan, const std::string& table)
      : simulator_(&ui_, false), factory_(simulator_), reader_(factory_) {
    std::vector<simulation_*> list;
    reader_.open(scan, ".qvx", list);
    if (list.empty()) throw quivex_error(ErrorFileRead, scan + " holds no simulation");
    entries_.emplace_back(list.front(), scan);
    files_.addLoaded(scan);
    command_.type = 0;  // BACKSCAT
    command_.path.appendText(table);
    command_.dataAnalyse = true;
    command_.tiff = true;
  }

  // One append, its block naming the simulation label (the scan's file when empty).
  void append(const std::string& label) {
    ScriptRunOutlook(entries_, files_).check(command_);
    exportIntensity(
        command_, entries_,
        [&label](const SimulationEntry& entry) {
          IntensityExportSimulation view = simulationExportView(entry);
          if (!label.empty()) view.fileName = label;
          return view;
        },
        &ui_);
  }

 private:
  RecordingUI ui_;
  quivex_simulator simulator_;
  SimulatorFactory<quivex_simulator> factory_;
  quivex_simulator_rw reader_;
  std::vector<SimulationEntry> entries_;
  ScriptSimulationFiles files_;
  QuivexScriptCommandExport command_;
};

std::string failureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const quivex_error& error) {
    return "error " + std::to_string(error.code) + " " + error.detail;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown exception";
  }
}

// What a process of a run sends back when its appends are over, followed by each
// append's time and whether it was written (1 or 0).
struct ProcessReport {
  double end = 0;
  std::int32_t failures = 0;
  char failure[400] = {};
};

// The work of one forked process: loads the scan, says it is ready, waits for the start
// (the end of the go pipe), appends, reports and ends without the parent's cleanup.
[[noreturn]] void appendingProcess(const std::string& scan, const std::string& table, int process, int appends,
                                   int go, int report) {
  ProcessReport summary;
  std::vector<double> times(static_cast<std::size_t>(appends), 0.0);
  std::vector<char> written(static_cast<std::size_t>(appends), 0);
  const auto fail = [&summary](const std::string& why) {
    if (summary.failures++ == 0) std::snprintf(summary.failure, sizeof summary.failure, "%s", why.c_str());
  };
  try {
    Appender appender(scan, table);
    // A wait is the console's (no poll: the save is queued on the table), only not said.
    Platform::setLockWaitReporter([](const std::string&) {});
    const char ready = 'r';
    writeAll(report, &ready, 1);
    char started = 0;
    while (::read(go, &started, 1) < 0 && errno == EINTR) {
    }
    for (int i = 0; i < appends; ++i) {
      const double start = now();
      try {
        appender.append(blockLabel(process, i));
        written[static_cast<std::size_t>(i)] = 1;
      } catch (...) {
        fail(failureText(std::current_exception()));
      }
      times[static_cast<std::size_t>(i)] = now() - start;
    }
  } catch (...) {
    fail(failureText(std::current_exception()));
  }
  summary.end = now();
  const bool sent = writeAll(report, &summary, sizeof summary) &&
                    writeAll(report, times.data(), times.size() * sizeof(double)) &&
                    writeAll(report, written.data(), written.size());
  std::fflush(nullptr);
  ::_exit(sent && summary.failures == 0 ? 0 : 1);
}

struct Run {
  double wall = 0;
  // Each append's time, its lock waits included (also of one that failed).
  std::vector<double> appendTimes;
  int failedProcesses = 0;
  int failedAppends = 0;
  std::string failure;
  // Empty when the table holds its old contents and every block written, once.
  std::string blocksProblem;
};

// Why table does not hold old followed by the blocks of exactly the appends that
// succeeded (succeeded[process][append]), each whole, in each process's order.
std::string blocksProblem(const std::string& table, const std::string& old, const std::string& blockRest,
                          const std::vector<std::vector<bool>>& succeeded) {
  if (table.compare(0, old.size(), old) != 0) return "the old contents are not kept";
  const std::string head = "sim name:\t";
  std::vector<int> last(succeeded.size(), -1);
  std::size_t found = 0;
  for (std::size_t at = old.size(); at < table.size();) {
    const std::size_t line = table.find('\n', at);
    if (table.compare(at, head.size(), head) != 0 || line == std::string::npos)
      return "no block begins at byte " + std::to_string(at);
    const std::string label = table.substr(at + head.size(), line - at - head.size());
    int process = -1, append = -1;
    if (std::sscanf(label.c_str(), "p%d_%d", &process, &append) != 2 || process < 0 ||
        process >= static_cast<int>(succeeded.size()) || append < 0 ||
        append >= static_cast<int>(succeeded[static_cast<std::size_t>(process)].size()))
      return "a block of no append: \"" + label + "\"";
    if (!succeeded[static_cast<std::size_t>(process)][static_cast<std::size_t>(append)])
      return "the block of " + label + ", which failed";
    if (append <= last[static_cast<std::size_t>(process)]) return "the block of " + label + " twice or out of order";
    last[static_cast<std::size_t>(process)] = append;
    if (table.compare(line + 1, blockRest.size(), blockRest) != 0) return "the block of " + label + " is not whole";
    at = line + 1 + blockRest.size();
    ++found;
  }
  std::size_t written = 0;
  for (const std::vector<bool>& appends : succeeded) written += static_cast<std::size_t>(std::count(appends.begin(), appends.end(), true));
  if (found != written) return std::to_string(written - found) + " of " + std::to_string(written) + " blocks missing";
  return std::string();
}

// processes processes append appendsEach times each to table, which holds old at the
// start; blockRest is a block's text after its first line.
Run runAppends(const std::string& scan, const std::string& table, const std::string& old, const std::string& blockRest,
               int processes, int appendsEach) {
  writeFile(table, old);
  Run run;
  int goPipe[2];
  if (::pipe(goPipe) != 0) throw quivex_error(ErrorGeneric, "no pipe");
  std::vector<pid_t> children;
  std::vector<int> reports;
  for (int process = 0; process < processes; ++process) {
    int reportPipe[2];
    if (::pipe(reportPipe) != 0) throw quivex_error(ErrorGeneric, "no pipe");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) throw quivex_error(ErrorGeneric, "no fork");
    if (child == 0) {
      ::close(goPipe[1]);
      ::close(reportPipe[0]);
      for (const int earlier : reports) ::close(earlier);
      appendingProcess(scan, table, process, appendsEach, goPipe[0], reportPipe[1]);
    }
    ::close(reportPipe[1]);
    children.push_back(child);
    reports.push_back(reportPipe[0]);
  }
  ::close(goPipe[0]);
  std::vector<bool> ready(reports.size(), false);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    char byte = 0;
    ready[i] = readAll(reports[i], &byte, 1);
  }
  const double start = now();
  ::close(goPipe[1]);
  std::vector<std::vector<bool>> succeeded(reports.size());
  double end = start;
  for (std::size_t i = 0; i < reports.size(); ++i) {
    ProcessReport summary;
    std::vector<double> times(static_cast<std::size_t>(appendsEach), 0.0);
    std::vector<char> written(static_cast<std::size_t>(appendsEach), 0);
    const bool received = ready[i] && readAll(reports[i], &summary, sizeof summary) &&
                          readAll(reports[i], times.data(), times.size() * sizeof(double)) &&
                          readAll(reports[i], written.data(), written.size());
    ::close(reports[i]);
    if (!received) std::snprintf(summary.failure, sizeof summary.failure, "the process reported nothing");
    end = std::max(end, summary.end);
    succeeded[i].assign(times.size(), false);
    for (std::size_t k = 0; k < times.size(); ++k) {
      succeeded[i][k] = received && written[k];
      if (!succeeded[i][k]) ++run.failedAppends;
      if (received) run.appendTimes.push_back(times[k]);
    }
    if (run.failure.empty() && summary.failure[0]) run.failure = summary.failure;
  }
  for (const pid_t child : children) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++run.failedProcesses;
  }
  run.wall = end - start;
  run.blocksProblem = blocksProblem(readFile(table), old, blockRest, succeeded);
  return run;
}

// The block of one append to a new table, made in a process of its own as the runs'
// appends are.
std::string firstBlock(const std::string& scan, const std::string& folder) {
  const std::string path = folder + "/block.txt";
  std::filesystem::remove(path);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 0;
    try {
      Appender(scan, path).append(std::string());
    } catch (...) {
      std::fprintf(stderr, "bench_append: %s\n", failureText(std::current_exception()).c_str());
      code = 1;
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw quivex_error(ErrorFileWrite, "the first append failed");
  return readFile(path);
}

// Earlier blocks, whole, up to at least size bytes.
std::string earlierBlocks(const std::string& block, std::size_t size) {
  std::string blocks;
  blocks.reserve(size + block.size());
  while (blocks.size() < size) blocks += block;
  return blocks;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double longest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Says what a run's checks found; false when one failed.
bool checked(const Run& run) {
  bool good = true;
  if (run.failedProcesses || run.failedAppends) {
    std::printf("      FAILED: %d process(es) ended with an error, %d append(s) failed: %s\n", run.failedProcesses,
                run.failedAppends, run.failure.c_str());
    good = false;
  }
  if (!run.blocksProblem.empty()) {
    std::printf("      BLOCKS LOST: %s\n", run.blocksProblem.c_str());
    good = false;
  }
  return good;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: bench_append SCAN.qvx FOLDER [APPENDS] [ROUNDS]\n");
    return 2;
  }
  const std::string scan = argv[1];
  const std::string folder = argv[2];
  const int appends = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  // A program folder of its own: nothing is read from or written to the real one.
  const TempDir programFolder;
  std::filesystem::create_directories(programFolder.file("Settings"));
  ::setenv("QUIVEX_PROGRAM_DIR", programFolder.path().c_str(), 1);
  const std::string table = folder + "/table.txt";
  bool good = true;
  try {
    const std::string block = firstBlock(scan, folder);
    const std::string blockRest = block.substr(block.find('\n') + 1);
    const struct {
      const char* name;
      std::string old;
    } tables[] = {{"600 kB", earlierBlocks(block, 600 * 1024)}, {"5 MB", earlierBlocks(block, 5 * 1024 * 1024)}};
    const std::string& large = tables[1].old;
    std::printf("block %zu bytes; tables of %zu and %zu bytes; %d appends per process, %d rounds\n", block.size(),
                tables[0].old.size(), large.size(), appends, rounds);
    const int counts[] = {1, 4, 8};
    std::vector<double> appendTime[2];
    std::vector<double> ratios[3];
    std::vector<double> longestAppend[3], longestWait[3];
    for (int round = 0; round < rounds; ++round) {
      std::printf("round %d\n", round + 1);
      for (int t = 0; t < 2; ++t) {
        const Run run = runAppends(scan, table, tables[t].old, blockRest, 1, appends);
        good = checked(run) && good;
        appendTime[t].insert(appendTime[t].end(), run.appendTimes.begin(), run.appendTimes.end());
        std::printf("  one process, %-6s table: append median %7.2f ms, longest %7.2f ms\n", tables[t].name,
                    1e3 * median(run.appendTimes), 1e3 * longest(run.appendTimes));
      }
      for (int c = 0; c < 3; ++c) {
        const int n = counts[c];
        Run together, alone;
        // The order swapped each round: neither gets the quieter half of the round.
        if ((round + c) % 2 == 0) {
          together = runAppends(scan, table, large, blockRest, n, appends);
          alone = runAppends(scan, table, large, blockRest, 1, n * appends);
        } else {
          alone = runAppends(scan, table, large, blockRest, 1, n * appends);
          together = runAppends(scan, table, large, blockRest, n, appends);
        }
        const double ratio = together.wall / alone.wall;
        // A wait is what an append took beyond one append alone.
        const double wait = std::max(0.0, longest(together.appendTimes) - median(alone.appendTimes));
        ratios[c].push_back(ratio);
        longestAppend[c].push_back(longest(together.appendTimes));
        longestWait[c].push_back(wait);
        std::printf("  N=%d x %d appends, 5 MB table: %d processes %7.3f s, one process %7.3f s, x%.2f; "
                    "longest append %7.1f ms (beyond one append alone: %7.1f ms), median %6.2f ms\n",
                    n, appends, n, together.wall, alone.wall, ratio, 1e3 * longest(together.appendTimes),
                    1e3 * wait, 1e3 * median(together.appendTimes));
        good = checked(together) && good;
        good = checked(alone) && good;
      }
      std::fflush(stdout);
    }
    std::printf("one append, median of all rounds: 600 kB table %.2f ms, 5 MB table %.2f ms\n",
                1e3 * median(appendTime[0]), 1e3 * median(appendTime[1]));
    for (int c = 0; c < 3; ++c)
      std::printf("N=%d: N processes / one process, median x%.2f (%.2f-%.2f); longest append %.1f ms, longest lock "
                  "wait %.1f ms\n",
                  counts[c], median(ratios[c]), *std::min_element(ratios[c].begin(), ratios[c].end()),
                  longest(ratios[c]), 1e3 * longest(longestAppend[c]), 1e3 * longest(longestWait[c]));
  } catch (const quivex_error& error) {
    std::fprintf(stderr, "bench_append: error %d %s\n", error.code, error.detail.c_str());
    return 1;
  }
  std::printf(good ? "every block kept, every process ended with 0\n" : "SOME CHECKS FAILED\n");
  return good ? 0 : 1;
}
