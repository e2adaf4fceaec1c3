#pragma once
// The scan-point import file of IMPORT_SCANPOINTS: numbers in groups of three
// (x, y, z in nm) separated by any white space; no header, no comments.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The most scan positions a simulation may hold after an import: each becomes a scan
// point with its own results when the simulation runs.
constexpr std::size_t kMostScanPositions = 10000000;
// Bytes one imported position takes at the peak of an import (the parsed group, the
// working list, the simulation's list and the line it came from); the file's text is
// held whole besides.
constexpr std::uint64_t kImportBytesPerPosition = 200;

// Appends the file's positions to positions, in file order, and, when lines is
// given, the line (from 1) each of them starts on. Raises QuivexScriptError
// 'cannot open the scan-point file "<path>": <reason>' when the path cannot be
// opened or names no regular file, a refusal naming the count when the positions
// would make more than kMostScanPositions or need more than availableMemory bytes
// (checked before parsing; the file's words are counted first only when its size
// allows that many), and, naming the file and the line, '<path> line <n>: "<text>"
// is not a number' for anything else than white space where a number should stand
// (a NUL byte and a byte-order mark are named as such; a file without any group ends
// "before its first scan point") and '<path> line <n>: the scan point "4 5" has only
// 2 of its 3 numbers' for a group the file ends in. Positions are unchanged on every
// error.
void readScanPointFile(const std::string& path, std::vector<std::vector<double>>& positions,
                       std::vector<std::size_t>* lines, std::optional<std::uint64_t> availableMemory);
// The same against the memory the machine has available, without lines.
void readScanPointFile(const std::string& path, std::vector<std::vector<double>>& positions);
