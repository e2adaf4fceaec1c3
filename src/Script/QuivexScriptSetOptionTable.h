#pragma once
// The option names SET accepts, each with the setter that writes its field of a
// simulation's options. Handed to the grammar through QuivexScriptNameTables.

#include "Script/QuivexScriptNameTables.h"

// The 20 names with their setters, in alphabetical order. An int field given a
// value it cannot hold raises QuivexScriptError naming the command and value.
QuivexScriptNameTables::Table<QuivexScriptOptionSetter> scriptSetOptionTable();
