#pragma once
// The console program's application object: owns the simulator and the script
// parser, and is the engine's way to the user (standard output, standard error
// and the log). Every question is answered without asking.

#include <memory>
#include <string>

#include "Threads/QuivexUIMessageInterface.h"

class quivex_simulator;
class QuivexScriptParser;

class ConsoleQuivexApp : public QuivexUIMessageInterface {
 public:
  // swapScanPoints: scan points not being worked on go to temporary files (the
  // swapping build); otherwise they stay in memory.
  explicit ConsoleQuivexApp(bool swapScanPoints);
  // Waits until no simulation runs, then deletes the parser (entries and their
  // rangers) before the simulator (the simulations).
  ~ConsoleQuivexApp() override;
  ConsoleQuivexApp(const ConsoleQuivexApp&) = delete;
  ConsoleQuivexApp& operator=(const ConsoleQuivexApp&) = delete;

  // The engine calls these from any thread. Each message is written in one
  // locked step so that the lines of two messages never interleave.
  void updateStatusBar(const SimulationStatus& status) override;
  bool askUserYesNo(const std::string& text, const std::string& caption) override;
  int report_error(const quivex_error& error) override;
  void tellUser(const std::string& text, const std::string& caption) override;
  void passMsg(int flags) override;

  // Reads the script named by argv[1] and runs it. Returns the exit status: 0
  // when the whole script was read and ran, 1 when it could not be read or
  // parsed whole or a command abandoned it on an error.
  int parse_cmd_line(int argc, char** argv);

  // Asks for a working set of at most 2000000000 bytes (advisory on Linux).
  void setMemorySizeLimit();

  quivex_simulator& simulator() { return *simulator_; }

 private:
  std::unique_ptr<quivex_simulator> simulator_;
  std::unique_ptr<QuivexScriptParser> parser_;
};
