#include "Script/QuivexScriptParser.h"

#include <algorithm>
#include <ostream>

#include "Base/Utilities.h"
#include "Base/quivex_error.h"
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

// "line L, column C (offset N)", counting from 1 as editors do.
std::string place(const std::string& text, std::size_t offset) {
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
  const std::size_t lineStart = lines == 0 ? 0 : text.rfind('\n', offset - 1) + 1;
  return "line " + std::to_string(lines + 1) + ", column " + std::to_string(offset - lineStart + 1) + " (offset " +
         std::to_string(offset) + ")";
}

// Tells each RANGE what the SIM commands after it, up to the next RANGE, keep of
// their runs, so that it can count that memory before making its copies.
void noteWhatRunsKeep(std::vector<QuivexScriptCommand>& commands) {
  QuivexScriptRunsKept kept = QuivexScriptRunsKept::None;
  for (auto command = commands.rbegin(); command != commands.rend(); ++command) {
    if (const auto* sim = std::get_if<QuivexScriptCommandSim>(&*command)) {
      if (!sim->deleteResults)
        kept = QuivexScriptRunsKept::All;
      else if (kept == QuivexScriptRunsKept::None)
        kept = QuivexScriptRunsKept::OneAtATime;
    } else if (auto* range = std::get_if<QuivexScriptCommandRangeMulti>(&*command)) {
      range->runsKept = kept;
      kept = QuivexScriptRunsKept::None;
    }
  }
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
      // A syntax error has been reported already, without a line end (its messages
      // may follow each other); otherwise say why nothing runs.
      if (syntax.errorReported) out_ << '\n' << std::flush;
      if (!syntax.errorReported) {
        const std::size_t first = text.find_first_not_of(" \t\n\v\f\r");
        const std::string mark = first == std::string::npos ? std::string() : byteOrderMarkAt(text, first);
        if (first == std::string::npos)
          warn(err_, "the script holds no command: nothing was run");
        else if (!mark.empty())
          warn(err_, "the script does not start with a command at " + place(text, first) + ": " + mark +
                         " is not a command; nothing was run");
        else
          warn(err_, "the script does not start with a command at " + place(text, first) + ": \"" +
                         excerpt(text, first) + "\"; nothing was run");
      }
      return false;
    }
    noteWhatRunsKeep(syntax.commands);
    const QuivexScriptCommand* const end = syntax.commands.data() + syntax.commands.size();
    for (const QuivexScriptCommand* command = syntax.commands.data(); command != end; ++command) {
      executer_->setCommandsAhead({command + 1, end});
      try {
        std::visit([this](const auto& record) { (*executer_)(record); }, *command);
      } catch (const QuivexScriptError&) {
        executer_->setCommandsAhead({});
        throw;
      } catch (const std::exception& error) {
        executer_->setCommandsAhead({});
        // Say which command failed, and why in words ("std::bad_alloc" is no reason).
        throw QuivexScriptError(std::string(commandKeyword(*command)) +
                                " could not be carried out: " + describeException(error));
      }
    }
    executer_->setCommandsAhead({});

    commands_.insert(commands_.end(), std::make_move_iterator(syntax.commands.begin()),
                     std::make_move_iterator(syntax.commands.end()));
    return true;
  } catch (const QuivexScriptError& error) {
    // On a line of its own, so that what the shell writes next starts on the next.
    out_ << error.what() << '\n' << std::flush;
    QUIVEX_LOG_AS(__FILE__, kParseFunction, 1, error.what());
    return false;
  }
}
