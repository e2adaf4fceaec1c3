#pragma once
// Reading script text into records, without running anything. The grammars
// themselves stay inside their own sources (they are slow to compile).

#include <iosfwd>
#include <string>
#include <vector>

#include "Script/QuivexScriptCommand.h"

struct QuivexScriptSyntaxResult {
  // True when at least one command was read and no syntax error was reported.
  bool parsed = false;
  // True when a syntax-error message was written.
  bool errorReported = false;
  std::vector<QuivexScriptCommand> commands;
};

// Reads the commands the text holds, which must be all of it (white space aside).
// Syntax-error messages go to messages, without a line end.
QuivexScriptSyntaxResult parseScriptText(const std::string& text, const QuivexScriptNameTables& tables,
                                         std::ostream& messages);

// The whole text must be one tagged string (path or object name); false otherwise.
bool parseTaggedStringText(const std::string& text, QuivexScriptTaggedString& result, std::ostream& messages);
// The whole text, white space around it aside, must be one expression.
bool parseExpressionText(const std::string& text, uncompiled_expression& result, std::ostream& messages);
