#pragma once
// The records one parse of a script produces, one per command, carried out by
// the executer in script order.

#include <memory>
#include <variant>
#include <vector>

#include "Script/QuivexScriptNameTables.h"
#include "Script/QuivexScriptTaggedString.h"
#include "Script/uncompiled_expression.h"

struct QuivexScriptCommandLoad {
  QuivexScriptTaggedString path;
};

struct QuivexScriptCommandSim {
  bool deleteResults = false;
  QuivexScriptTaggedString path;
};

struct QuivexScriptCommandExport {
  int type = 0;
  bool dataAnalyse = false;
  bool tiff = false;
  QuivexScriptTaggedString path;
};

struct QuivexScriptCommandSet {
  std::shared_ptr<const QuivexScriptOptionSetter> setter;
  double value = 0.0;
};

struct QuivexScriptCommandRange {
  std::shared_ptr<const SimulationRangerFactoryAny> factory;
  uncompiled_expression begin, end, step;
};

struct QuivexScriptCommandRangeSample {
  std::shared_ptr<const SimulationSampleRangerFactoryAny> factory;
  std::vector<QuivexScriptTaggedString> objectNames;
  uncompiled_expression begin, end, step;
};

using QuivexScriptRangeAny = std::variant<QuivexScriptCommandRange, QuivexScriptCommandRangeSample>;

// What the runs of a RANGE command's copies leave in memory, as the SIM commands
// after it, up to the next RANGE (which replaces the copies), will have them: nothing
// (no SIM), the results of one run at a time (SIM DELETE only), or the results of
// every run (a SIM that keeps them).
enum class QuivexScriptRunsKept { None, OneAtATime, All };

// The ranges of one command, joined by "&&": they advance together.
struct QuivexScriptCommandRangeMulti {
  std::vector<QuivexScriptRangeAny> ranges;
  // Set by the parse driver, from the commands that follow.
  QuivexScriptRunsKept runsKept = QuivexScriptRunsKept::None;
};

struct QuivexScriptCommandDataAnalyse {
  int type = 0;
  QuivexScriptTaggedString path;
};

struct QuivexScriptCommandAddScanPoint {
  double x = 0.0, y = 0.0, z = 0.0;
};

struct QuivexScriptCommandImportScanPoint {
  QuivexScriptTaggedString path;
};

struct QuivexScriptCommandEraseAllScanPoint {};

using QuivexScriptCommand =
    std::variant<QuivexScriptCommandLoad, QuivexScriptCommandSim, QuivexScriptCommandExport, QuivexScriptCommandSet,
                 QuivexScriptCommandRangeMulti, QuivexScriptCommandDataAnalyse, QuivexScriptCommandAddScanPoint,
                 QuivexScriptCommandImportScanPoint, QuivexScriptCommandEraseAllScanPoint>;

// The commands after the one being carried out, as the parse driver holds them.
struct QuivexScriptCommandsAhead {
  const QuivexScriptCommand* begin = nullptr;
  const QuivexScriptCommand* end = nullptr;
};

// The keyword a command is written with ("SIM", "EXPORT INTENSITY"; "RANGE" or
// "RANGE_SAMPLE" after its first range), for messages about it.
const char* commandKeyword(const QuivexScriptCommand& command);
const char* commandKeyword(const QuivexScriptCommandRangeMulti& command);

// What carries the records out: one operation per record type. The executer
// implements it.
class QuivexScriptCommandRunner {
 public:
  virtual ~QuivexScriptCommandRunner() = default;
  // Told before each command which commands follow it, valid until the next call: a
  // SIM refuses before it runs what one of them would fail on.
  virtual void setCommandsAhead(QuivexScriptCommandsAhead) {}
  virtual void operator()(const QuivexScriptCommandLoad& command) = 0;
  virtual void operator()(const QuivexScriptCommandSim& command) = 0;
  virtual void operator()(const QuivexScriptCommandExport& command) = 0;
  virtual void operator()(const QuivexScriptCommandSet& command) = 0;
  virtual void operator()(const QuivexScriptCommandRangeMulti& command) = 0;
  virtual void operator()(const QuivexScriptCommandDataAnalyse& command) = 0;
  virtual void operator()(const QuivexScriptCommandAddScanPoint& command) = 0;
  virtual void operator()(const QuivexScriptCommandImportScanPoint& command) = 0;
  virtual void operator()(const QuivexScriptCommandEraseAllScanPoint& command) = 0;
};
