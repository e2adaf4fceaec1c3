#pragma once
// The text forms of profile-analysis results: the labelled block appended after an
// intensity table, and the one-row-per-simulation table. Numbers in the default
// stream format (six significant digits); not-a-number as the stream writes it.

#include <iosfwd>
#include <string>

struct IntensityProfileAnalysis;

// Eleven "label:\tvalue" lines (the last label has no colon), each flushed, then
// an empty line.
void writeProfileAnalysisBlock(std::ostream& out, const std::string& simName, const IntensityProfileAnalysis& record);

// The table's header: the eleven column names, each followed by a tab.
void writeProfileAnalysisHeader(std::ostream& out);
// One row: the simulation's file name and the ten values, each followed by a tab.
void writeProfileAnalysisRow(std::ostream& out, const std::string& simName, const IntensityProfileAnalysis& record);
