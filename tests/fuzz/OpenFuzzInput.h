#pragma once
// One fuzz input through the simulation file reader: written to a file in folder and
// opened as ".qvx" and as ".sim" (an "ext=" tag in the bytes may override either).
// A quivex_error is the expected outcome of damaged bytes; anything else escapes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The codes of the two opens (0 when the bytes read as a file).
std::vector<int32_t> openFuzzInput(const uint8_t* data, size_t size, const std::string& folder);
