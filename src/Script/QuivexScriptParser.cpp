#include "Script/QuivexScriptParser.h"

#include <ostream>

#include "Platform/Log.h"
#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptSyntax.h"

namespace {

const char* const kParseFunction = "QuivexScriptParser::parse";
constexpr std::size_t kIgnoredTextShown = 40;

// The start of text that will not run, on one line, for a warning.
std::string excerpt(const std::string& text, std::size_t offset) {
  std::string shown = text.substr(offset, kIgnoredTextShown);
  for (char& c : shown)
    if (c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f') c = ' ';
  if (text.size() - offset > kIgnoredTextShown) shown += "...";
  return shown;
}

void warn(std::ostream& err, const std::string& text) {
  err << text << std::endl;
  QUIVEX_LOG_AS(__FILE__, kParseFunction, 1, text);
}

}  // namespace

QuivexScriptParser::QuivexScriptParser(std::unique_ptr<QuivexScriptCommandRunner> executer,
                                       QuivexScriptNameTables tables, std::ostream& out, std::ostream& err)
    : executer_(std::move(executer)), tables_(std::move(tables)), out_(out), err_(err) {}

bool QuivexScriptParser::parse(const std::string& text) {
  try {
    QuivexScriptSyntaxResult syntax = parseScriptText(text, tables_, out_);
    if (!syntax.parsed) {
      // A syntax error has been reported already; otherwise say why nothing runs.
      if (!syntax.errorReported)
        warn(err_, "the script does not start with a command: nothing was run");
      return false;
    }
    // Text after the last command is not read; the commands before it still run,
    // but the script as a whole has not been understood.
    const bool ignoredText = syntax.stop < text.size();
    if (ignoredText)
      warn(err_, "text at offset " + std::to_string(syntax.stop) + " is not a command and was ignored: \"" +
                     excerpt(text, syntax.stop) + "\"");

    for (const QuivexScriptCommand& command : syntax.commands)
      std::visit([this](const auto& record) { (*executer_)(record); }, command);

    commands_.insert(commands_.end(), std::make_move_iterator(syntax.commands.begin()),
                     std::make_move_iterator(syntax.commands.end()));
    return !ignoredText;
  } catch (const QuivexScriptError& error) {
    out_ << error.what() << std::flush;
    QUIVEX_LOG_AS(__FILE__, kParseFunction, 1, error.what());
    return false;
  }
}
