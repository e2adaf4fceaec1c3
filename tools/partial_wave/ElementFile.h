#pragma once
// The element files of the elastic database: "CS_NN.bin", records one after another.

#include <string>
#include <vector>

#include "Models/CrossSections/CrossSectionInfo.h"

namespace partial_wave {

// "CS_06.bin", "CS_79.bin".
std::string databaseFileName(int Z);

// Writes the records of one element to folder/CS_NN.bin through a temporary file, so a
// reader never sees a half-written file. Throws std::runtime_error on failure.
void writeElementFile(const std::string& folder, int Z, const std::vector<CrossSectionInfo>& records);

}  // namespace partial_wave
