#include "Program/ConsoleQuivexApp.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include "Platform/Log.h"
#include "Platform/Platform.h"
#include "Options/OptionsRuntime.h"
#include "Platform/WorkingSetLimit.h"
#include "Script/QuivexScriptExecuter.h"
#include "Script/QuivexScriptParser.h"
#include "Simulation/quivex_simulator.h"

namespace {

constexpr std::uint64_t kMaximumWorkingSet = 2000000000;  // bytes
constexpr unsigned kWaitPollMs = 100;

// The standard streams are shared by every thread of the process.
std::mutex& consoleStreamMutex() {
  static std::mutex mutex;
  return mutex;
}

void writeLocked(std::ostream& stream, const std::string& text) {
  std::lock_guard<std::mutex> lock(consoleStreamMutex());
  stream << text << std::flush;
}

// The mutex is held only for the read, so the launcher is never kept waiting.
int launchedCount(quivex_simulator& simulator) {
  std::lock_guard<std::recursive_mutex> lock(simulator.launcherMutex());
  return simulator.getLaunchedSimulationCount();
}

// A script is typed text: the bound lies far above any real one, and keeps an input
// without an end (/dev/zero, /dev/urandom, a pipe) from taking the memory first.
constexpr std::size_t kMostScriptBytes = std::size_t(64) << 20;
const char* const kMostScriptBytesText = "64 MiB";

// What the reader took of a script file.
struct ScriptText {
  // The text before the first NUL byte, with the '\r' of every CRLF removed so that
  // scripts written on either platform read alike (also in the rest of a syntax
  // message).
  std::string text;
  // The line (from 1) of the first NUL byte, 0 without one. A NUL is no text: what
  // follows it is not what the author meant to run, so nothing after it is read.
  std::size_t nulLine = 0;
  // The file holds more than kMostScriptBytes (reading stopped there).
  bool tooLarge = false;
};

// 0 when read, else the system's error number of why it cannot be (a folder reads as
// EISDIR).
int readScriptText(const std::string& path, ScriptText& script) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  script = ScriptText();
  std::string& text = script.text;
  std::size_t bytes = 0;
  char buffer[65536];
  ssize_t count = 0;
  while ((count = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const char* end = buffer + count;
    const char* nul = static_cast<const char*>(std::memchr(buffer, '\0', static_cast<std::size_t>(count)));
    if (nul) end = nul;
    bytes += static_cast<std::size_t>(end - buffer);
    if (bytes > kMostScriptBytes) {
      script.tooLarge = true;
      break;
    }
    for (const char* c = buffer; c != end; ++c) {
      if (*c == '\n' && !text.empty() && text.back() == '\r') text.pop_back();
      text += *c;
    }
    if (nul) {
      script.nulLine = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
      break;
    }
  }
  const int error = count < 0 ? errno : 0;
  ::close(fd);
  return error;
}

int refuseScript(const std::string& message) {
  writeLocked(std::cerr, message + "\n");
  QUIVEX_LOG_AS(__FILE__, "ConsoleQuivexApp::parse_cmd_line", 1, message);
  return 1;
}

}  // namespace

ConsoleQuivexApp::ConsoleQuivexApp(bool swapScanPoints) {
  simulator_ = std::make_unique<quivex_simulator>(this, swapScanPoints);
  // SIM reports a run's uncalculated points itself, with where the rest was saved.
  simulator_->setTellsFailedPoints(false);
  parser_ = std::make_unique<QuivexScriptParser>(std::make_unique<QuivexScriptExecuter>(simulator_.get()),
                                                 consoleScriptNameTables(), std::cout, std::cerr);

  unsigned processors = std::thread::hardware_concurrency();
  if (processors == 0) processors = 1;
  QUIVEX_LOG_AS(__FILE__, "ConsoleQuivexApp::ConsoleQuivexApp", 3,
                "Number of processors: " + std::to_string(processors));
  simulator_->keepThreadsWithin(processors);
}

ConsoleQuivexApp::~ConsoleQuivexApp() {
  if (simulator_) {
    while (launchedCount(*simulator_) != 0) Platform::sleepMilliseconds(kWaitPollMs);
  }
  parser_.reset();
  simulator_.reset();
}

void ConsoleQuivexApp::updateStatusBar(const SimulationStatus&) {}

bool ConsoleQuivexApp::askUserYesNo(const std::string&, const std::string&) { return true; }

int ConsoleQuivexApp::report_error(const quivex_error& error) {
  const std::string text = getErrorMessage(error);
  writeLocked(std::cerr, text + "\n");
  QUIVEX_LOG_AS(__FILE__, "ConsoleQuivexApp::report_error", 1, text);
  return error.code;
}

void ConsoleQuivexApp::tellUser(const std::string& text, const std::string& caption) {
  writeLocked(std::cout, caption + "\n\t" + text + "\n");
}

void ConsoleQuivexApp::passMsg(int) {}

int ConsoleQuivexApp::parse_cmd_line(int argc, char** argv) {
  if (argc < 2 || !argv[1]) return 0;
  const std::string path = argv[1];
  ScriptText script;
  if (const int error = readScriptText(path, script))
    return refuseScript("cannot open script file \"" + path + "\" (" + std::strerror(error) + ")");
  if (script.tooLarge)
    return refuseScript("the script \"" + path + "\" is larger than " + kMostScriptBytesText + " (" +
                        std::to_string(kMostScriptBytes) + " bytes), more than a script may hold: nothing was run");
  if (script.nulLine)
    return refuseScript("the script \"" + path + "\" holds a NUL byte on line " + std::to_string(script.nulLine) +
                        ": nothing was run");
  try {
    return parser_->parse(script.text) ? 0 : 1;
  } catch (const quivex_error& error) {
    const std::string message = getErrorMessage(error);
    writeLocked(std::cout, message + "\n");
    QUIVEX_LOG_AS(__FILE__, "ConsoleQuivexApp::parse_cmd_line", 1, message);
  } catch (const std::exception& error) {
    const std::string message = "the script was abandoned: " + describeException(error);
    writeLocked(std::cerr, message + "\n");
    QUIVEX_LOG_AS(__FILE__, "ConsoleQuivexApp::parse_cmd_line", 1, message);
  }
  return 1;
}

void ConsoleQuivexApp::setMemorySizeLimit() {
  const auto fail = [](const std::string& text) {
    writeLocked(std::cout, text + "\n\n");
    QUIVEX_LOG_AS(__FILE__, "ConsoleQuivexApp::setMemorySizeLimit", 2, text);
  };
  Platform::WorkingSetLimits limits;
  if (!Platform::getWorkingSetLimits(limits)) {
    fail("error getting max working set, working set parameter unchanged");
    return;
  }
  limits.maximum = kMaximumWorkingSet;
  if (!Platform::setWorkingSetLimits(limits, true)) fail("error setting max working set, working set unchanged");
}
