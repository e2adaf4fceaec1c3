#include "Program/ConsoleMain.h"

#include <iostream>
#include <sstream>
#include <string>

#include "Program/ConsoleQuivexApp.h"
#include "Platform/FileSizeLimit.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"

namespace {

// Taken during static initialisation, so the total running time covers the
// whole process.
const std::int64_t kProgramStartMs = Platform::monotonicMilliseconds();

std::string callSignature(int argc, char** argv) {
  std::string text = "main() arg(s) {";
  for (int i = 0; i < argc; ++i) text += " arg#" + std::to_string(i) + " = '" + argv[i] + "' ";
  text += "}";
  text += "   Program Call Signature --->>   ";
  if (argc > 0) text += argv[0];
  for (int i = 1; i < argc; ++i) text += std::string(" \"") + argv[i] + "\"";
  return text;
}

void logRunningTime() {
  std::ostringstream text;
  text << "Program total running time: " << (Platform::monotonicMilliseconds() - kProgramStartMs) / 1000.0 << " s";
  QUIVEX_LOG_AS(__FILE__, "main", 3, text.str());
}

void reportUnexpected(const std::string& what) {
  const std::string message = "the program stopped on an unexpected error: " + what;
  std::cerr << message << std::endl;
  QUIVEX_LOG_AS(__FILE__, "main", 1, message);
}

// Without a script there is nothing to do: the caller has forgotten it.
int reportUsage(int argc, char** argv) {
  std::string name = argc > 0 && argv[0] ? argv[0] : Platform::executableFileName();
  name = name.substr(name.find_last_of('/') + 1);
  std::cerr << "usage: " << name << " SCRIPT_FILE\n"
            << "Runs the commands of the script file (LOAD, SET, RANGE, SIM, EXPORT, ...) in order;\n"
            << "arguments after the script file are ignored.\n";
  QUIVEX_LOG_AS(__FILE__, "main", 1, "no script file given: usage written");
  return 2;
}

}  // namespace

int runConsoleProgram(int argc, char** argv, ConsoleBuild build) {
  Platform::openClosedStandardDescriptors();
  // Under a batch system's file-size limit a results file, an export, a swap file or
  // the log must fail with a message, not kill the run.
  Platform::ignoreFileSizeSignal();
  QUIVEX_LOG_AS(__FILE__, "main", 3, callSignature(argc, argv));
  if (argc < 2) return reportUsage(argc, argv);
  try {
    ConsoleQuivexApp app(build == ConsoleBuild::Swapping);
    if (build == ConsoleBuild::InMemory) app.setMemorySizeLimit();
    const int status = app.parse_cmd_line(argc, argv);
    logRunningTime();
    // The application's destructor waits for the simulations still running.
    return status;
  } catch (const std::exception& error) {
    reportUnexpected(describeException(error));
  } catch (const quivex_error& error) {
    reportUnexpected(getErrorMessage(error));
  } catch (...) {
    reportUnexpected("unknown exception");
  }
  return 1;
}
