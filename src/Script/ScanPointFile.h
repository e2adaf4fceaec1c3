#pragma once
// The scan-point import file of IMPORT_SCANPOINTS: numbers in groups of three
// (x, y, z in nm) separated by any white space; no header, no comments.

#include <iostream>
#include <string>
#include <vector>

// Appends the file's positions to positions, in file order. Raises
// QuivexScriptError "impossible_to_open_file:<path>" when the path cannot be
// opened or names a folder, and "error parsing scan_point import file" when the
// file does not start with a complete group (positions are then unchanged). A
// group cut short after its first number also writes a syntax-error message to
// messages, without a line end. Text after the last complete group that does
// not start with a number is ignored.
void readScanPointFile(const std::string& path, std::vector<std::vector<double>>& positions,
                       std::ostream& messages = std::cout);
