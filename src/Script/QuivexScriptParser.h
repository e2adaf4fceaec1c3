#pragma once
// The parse driver: reads the whole script into records, then has the executer
// carry them out in order. A syntax error anywhere runs nothing.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "Script/QuivexScriptCommand.h"

class QuivexScriptParser {
 public:
  // out receives syntax-error messages and script-error texts (no line end); the
  // warning of a text that does not start with a command goes to err with a line end.
  QuivexScriptParser(std::unique_ptr<QuivexScriptCommandRunner> executer, QuivexScriptNameTables tables,
                     std::ostream& out, std::ostream& err);
  QuivexScriptParser(const QuivexScriptParser&) = delete;
  QuivexScriptParser& operator=(const QuivexScriptParser&) = delete;

  // True when the whole text was read as commands and every one was carried
  // out. False when nothing was read, on a syntax error, text that is not a command
  // after one included (nothing runs), and on a QuivexScriptError or another standard
  // exception of a command (later commands do not run; the latter is reported as
  // "SIM could not be carried out: <why>"). An engine error (quivex_error) passes out
  // unchanged.
  bool parse(const std::string& text);

  // Every record carried out so far, in order.
  const std::vector<QuivexScriptCommand>& commands() const { return commands_; }
  QuivexScriptCommandRunner& executer() { return *executer_; }

 private:
  std::vector<QuivexScriptCommand> commands_;
  std::unique_ptr<QuivexScriptCommandRunner> executer_;
  QuivexScriptNameTables tables_;
  std::ostream& out_;
  std::ostream& err_;
};
