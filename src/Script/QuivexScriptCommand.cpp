/*
 * Maps each parsed command record to the keyword it is written with, for use in messages. A
 * visitor over the command variant returns a fixed keyword for each record type. A range command
 * is the exception: its keyword depends on the kind of its first range.
 */
#include "Script/QuivexScriptCommand.h"

namespace {

struct Keyword {
  const char* operator()(const QuivexScriptCommandLoad&) const { return "LOAD"; }
  const char* operator()(const QuivexScriptCommandSim&) const { return "SIM"; }
  const char* operator()(const QuivexScriptCommandExport&) const { return "EXPORT INTENSITY"; }
  const char* operator()(const QuivexScriptCommandSet&) const { return "SET"; }
  const char* operator()(const QuivexScriptCommandRangeMulti& command) const { return commandKeyword(command); }
  const char* operator()(const QuivexScriptCommandDataAnalyse&) const { return "DATA_ANALYSE"; }
  const char* operator()(const QuivexScriptCommandAddScanPoint&) const { return "ADD_SCANPOINT"; }
  const char* operator()(const QuivexScriptCommandImportScanPoint&) const { return "IMPORT_SCANPOINTS"; }
  const char* operator()(const QuivexScriptCommandEraseAllScanPoint&) const { return "ERASE_ALL_SCANPOINTS"; }
};

}  // namespace

const char* commandKeyword(const QuivexScriptCommand& command) { return std::visit(Keyword(), command); }

const char* commandKeyword(const QuivexScriptCommandRangeMulti& command) {
  // An empty range list gives "RANGE". Only a sample range in first place gives "RANGE_SAMPLE",
  // whatever the ranges after it are.
  const bool sample =
      !command.ranges.empty() && std::holds_alternative<QuivexScriptCommandRangeSample>(command.ranges.front());
  return sample ? "RANGE_SAMPLE" : "RANGE";
}
