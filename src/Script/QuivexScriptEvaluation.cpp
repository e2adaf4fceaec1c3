/*
 * Turns the tags and expressions of a parsed script into values for one simulation entry. Text
 * tags are spliced into the literal text at their recorded positions. Numeric tags read the
 * entry's rangers through getValue. An expression is evaluated in two passes: operands, with
 * sub-expressions evaluated recursively, and operators are first gathered into two queues, then
 * the operators are folded over the operands in order. The path helpers split on both '/' and '\',
 * so sim_name and sim_path work with either separator.
 */
#include "Script/QuivexScriptEvaluation.h"

#include <algorithm>
#include <deque>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "Script/QuivexScriptError.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

QuivexScriptError missingReplacement(const QuivexScriptTag& tag) {
  return QuivexScriptError("could not find replacement for tag $(" + tag.name + ")");
}

QuivexScriptError wrongContext(const QuivexScriptTag& tag) {
  return QuivexScriptError("bad tag or wrong context : " + tag.name);
}

// Ranger k's reading of the entry's simulation.
double rangedValue(const QuivexScriptTag& tag, const SimulationEntry& entry, std::size_t k) {
  // A tag has no value without a simulation or without a ranger at index k. The index counts from
  // 0, so ranged_value1 reads rangers[0].
  if (!entry.simulation || entry.rangers.size() <= k) throw missingReplacement(tag);
  double value = 0.0;
  entry.rangers[k]->getValue(entry.simulation, value);
  return value;
}

class ExpressionEvaluator {
 public:
  ExpressionEvaluator(const SimulationEntry& entry, const uncompiled_expression& expression)
      : entry_(entry), expression_(expression) {}

  double run() {
    collect();
    apply();
    if (values_.empty()) throw std::logic_error("expression without a value");
    return values_.front();
  }

 private:
  void collect() {
    for (const auto& item : expression_.items) {
      if (const math_op* code = std::get_if<math_op>(&item.value)) {
        operators_.push_back(*code);
      } else if (const auto* operand = std::get_if<QuivexScriptOperand>(&item.value)) {
        if (const double* number = std::get_if<double>(operand))
          values_.push_back(*number);
        else
          values_.push_back(scriptTagNumericValue(std::get<QuivexScriptTag>(*operand), entry_));
      } else {
        // A nested expression collapses to one operand before this level's operators run, so
        // parentheses bind first.
        values_.push_back(ExpressionEvaluator(entry_, std::get<uncompiled_expression>(item.value)).run());
      }
    }
  }

  // Each binary operator folds the value accumulated so far into the next one.
  void apply() {
    // Operators apply in the order they were collected, not by precedence. At one level, operands
    // 2, 3, 4 with + and * give 5 and then 20. Negation flips whatever value is at the front at
    // that moment.
    for (math_op code : operators_) {
      if (code == MathOpNegate) {
        if (values_.empty()) throw std::logic_error("negation without an operand");
        values_.front() = -values_.front();
        continue;
      }
      // Any other code outside add to divide is skipped and uses no operand.
      if (code < MathOpAdd || code > MathOpDivide) continue;
      if (values_.size() < 2) throw std::logic_error("operator without two operands");
      const double a = values_[0];
      double& b = values_[1];
      switch (code) {
        case MathOpAdd: b = a + b; break;
        case MathOpSubtract: b = a - b; break;
        case MathOpMultiply: b = a * b; break;
        case MathOpDivide: b = a / b; break;
      }
      // The result now sits in the second slot, so dropping the first leaves it at the front for
      // the next operator.
      values_.pop_front();
    }
  }

  const SimulationEntry& entry_;
  const uncompiled_expression& expression_;
  std::deque<math_op> operators_;
  std::deque<double> values_;
};

}  // namespace

std::string scriptPathFileName(const std::string& path) {
  if (path.empty()) return std::string();
  // A trailing separator leaves no file name: "a/b/" gives ".".
  if (isSeparator(path.back())) return ".";
  std::size_t start = path.size();
  while (start > 0 && !isSeparator(path[start - 1])) --start;
  return path.substr(start);
}

std::string scriptPathParent(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !isSeparator(path[end - 1])) --end;
  // A bare name is read from the current folder: "$(sim_path)/..." must land beside
  // it, not in the root folder.
  if (end == 0) return path.empty() ? std::string() : std::string(".");
  while (end > 0 && isSeparator(path[end - 1])) --end;
  // Only separators remain before the name, so the root keeps one character: "//a" gives "/".
  if (end == 0) return path.substr(0, 1);
  return path.substr(0, end);
}

std::string formatScriptValue(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

std::string scriptTagTextValue(const QuivexScriptTag& tag, const SimulationEntry& entry) {
  switch (tag.kind) {
    case TagSimName: {
      if (!entry.simulation) throw missingReplacement(tag);
      const std::string name = scriptPathFileName(entry.path);
      // Only the last extension is dropped: "run.v2.qvx" gives "run.v2". A name without a dot is
      // kept whole.
      const std::size_t dot = name.rfind('.');
      return dot == std::string::npos ? name : name.substr(0, dot);
    }
    case TagSimPath:
      if (!entry.simulation) throw missingReplacement(tag);
      return scriptPathParent(entry.path);
    case TagRangedValue1:
    case TagRangedValue2:
    case TagRangedValue3:
      // The value is written with six significant digits, so 0.1234567 becomes "0.123457".
      return formatScriptValue(rangedValue(tag, entry, static_cast<std::size_t>(tag.kind - TagRangedValue1)));
    default:
      throw wrongContext(tag);
  }
}

double scriptTagNumericValue(const QuivexScriptTag& tag, const SimulationEntry& entry) {
  switch (tag.kind) {
    case TagRangedValue1:
    case TagRangedValue2:
    case TagRangedValue3:
      return rangedValue(tag, entry, static_cast<std::size_t>(tag.kind - TagRangedValue1));
    case TagCurrentValue1:
    case TagCurrentValue2:
    case TagCurrentValue3:
      // current_valueK reads the same ranger as ranged_valueK, but is accepted only inside
      // expressions.
      return rangedValue(tag, entry, static_cast<std::size_t>(tag.kind - TagCurrentValue1));
    default:
      throw wrongContext(tag);
  }
}

std::string evaluateTaggedString(const QuivexScriptTaggedString& taggedString, const SimulationEntry& entry) {
  std::string result = taggedString.text;
  // Tag positions index the literal text, so shift adds the lengths already inserted. For "a/b"
  // with "X" at 0 and "YY" at 2, the second insert lands at 3, giving "Xa/YYb".
  std::size_t shift = 0;
  for (const auto& tag : taggedString.tags) {
    const std::string value = scriptTagTextValue(tag, entry);
    // A damaged position cannot point past the text built so far.
    const std::size_t at = std::min<std::size_t>(tag.position + shift, result.size());
    result.insert(at, value);
    shift += value.size();
  }
  return result;
}

double evaluateExpression(const uncompiled_expression& expression, const SimulationEntry& entry) {
  return ExpressionEvaluator(entry, expression).run();
}
