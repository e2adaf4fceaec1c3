/*
 * A parsed expression is kept as a flat list of items, appended in parse order. Each item is an
 * operator code, an operand (a tag or a number) or a whole nested expression.
 * QuivexScriptExpressionItem is only declared before uncompiled_expression and defined after it:
 * the vector can hold the incomplete type, but the item's variant holds the expression by value.
 */
#pragma once
// A RANGE value as parsed: operators, operands and nested sub-expressions, kept
// unevaluated because tags take a different value for every simulation entry.

#include <variant>
#include <vector>

#include "Script/QuivexScriptTag.h"

using math_op = int;
enum : math_op {
  MathOpNegate = 1,
  MathOpAdd = 2,
  MathOpSubtract = 3,
  MathOpMultiply = 4,
  MathOpDivide = 5,
};

using QuivexScriptOperand = std::variant<QuivexScriptTag, double>;

struct QuivexScriptExpressionItem;

struct uncompiled_expression {
  std::vector<QuivexScriptExpressionItem> items;

  void appendOperator(math_op code);
  void appendOperand(const QuivexScriptOperand& operand);
  void appendNested(const uncompiled_expression& nested);
};

struct QuivexScriptExpressionItem {
  std::variant<math_op, QuivexScriptOperand, uncompiled_expression> value;
};

inline void uncompiled_expression::appendOperator(math_op code) {
  QuivexScriptExpressionItem item;
  item.value.emplace<math_op>(code);
  items.push_back(std::move(item));
}
inline void uncompiled_expression::appendOperand(const QuivexScriptOperand& operand) {
  QuivexScriptExpressionItem item;
  item.value.emplace<QuivexScriptOperand>(operand);
  items.push_back(std::move(item));
}
inline void uncompiled_expression::appendNested(const uncompiled_expression& nested) {
  QuivexScriptExpressionItem item;
  // Copies the whole nested expression, items and all, into the new item.
  item.value.emplace<uncompiled_expression>(nested);
  items.push_back(std::move(item));
}
