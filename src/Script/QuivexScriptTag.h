#pragma once
// One $(name) tag of a script string or expression.

#include <string>

struct QuivexScriptTag {
  // Offset into the owning tagged string's text where the value is inserted;
  // meaningless outside a tagged string.
  unsigned position = 0;
  std::string name;
  // 0 sim_name, 1 sim_path, 2..4 ranged_value1..3, 5..7 current_value1..3.
  int kind = 0;
};

enum QuivexScriptTagKind : int {
  TagSimName = 0,
  TagSimPath = 1,
  TagRangedValue1 = 2,
  TagRangedValue2 = 3,
  TagRangedValue3 = 4,
  TagCurrentValue1 = 5,
  TagCurrentValue2 = 6,
  TagCurrentValue3 = 7,
};
