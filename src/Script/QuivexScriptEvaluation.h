#pragma once
// The value of a tagged string or an expression for one simulation entry. Tags
// without a value for the entry raise QuivexScriptError.

#include <string>

#include "Script/QuivexScriptTaggedString.h"
#include "Script/SimulationEntry.h"
#include "Script/uncompiled_expression.h"

// The literal text with each tag's text value inserted where it was written.
std::string evaluateTaggedString(const QuivexScriptTaggedString& taggedString, const SimulationEntry& entry);
// Tags first, in written order, then the operators left to right at each level.
// IEEE arithmetic: 1/0 is +inf, 0/0 NaN, never an error.
double evaluateExpression(const uncompiled_expression& expression, const SimulationEntry& entry);

// A tag's value inside a string: sim_name, sim_path and ranged_valueK only.
std::string scriptTagTextValue(const QuivexScriptTag& tag, const SimulationEntry& entry);
// A tag's value inside an expression: ranged_valueK and current_valueK only.
double scriptTagNumericValue(const QuivexScriptTag& tag, const SimulationEntry& entry);

// The file name of a path split on both '/' and '\' ("." when it ends with one).
std::string scriptPathFileName(const std::string& path);
// The path without its last element and the separators before it; a lone root
// separator stays ("/a" gives "/"); "." for a name without a separator (the folder it
// is read from), empty for an empty path.
std::string scriptPathParent(const std::string& path);
// A double as a default output stream writes it: 6 significant digits, %g rules.
std::string formatScriptValue(double value);
