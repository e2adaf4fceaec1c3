#pragma once
// "textExportOptions.ini": the results text export's selection kept between
// sessions, one key line per bit under seven section headers.

#include <cstdint>
#include <string>
#include <vector>

#include "Options/TextExportOptions.h"

// File name of the selection in the settings folder.
inline constexpr char kTextExportOptionsFileName[] = "textExportOptions.ini";

// One key of the file: its section header text (without the brackets), the key
// text, the word and the bit it sets.
struct TextExportOptionKey {
  const char* section;
  const char* key;
  uint32_t TextExportOptions::*word;
  uint32_t bit;
};

// The 88 keys in file order; writing and reading share it.
const std::vector<TextExportOptionKey>& textExportOptionKeys();

// Writes the whole file as a settings file of the program's own (saveSettingsFile,
// Base/SimulationFileRefusal): through a temporary beside it, so a failed write leaves
// the old file as it was, never where another user put what is at the name, nor over a
// simulation file. Nothing is reported to the user; empty when written, else why not.
std::string writeTextExportOptions(const std::string& path, const TextExportOptions& options);

// Fills options from the file; when the file cannot be opened, every word,
// reserved included, gets its default. A key whose line is missing or holds no
// usable value keeps its bit.
void readTextExportOptions(const std::string& path, TextExportOptions& options);

// mask with bit set or cleared as the key's line says, or mask unchanged: the
// first line equal to "[" + section + "]", then the first later line (past
// further headers too) beginning with key decides; without an '=' after its first
// character, or without a '0' or '1', it changes nothing.
uint32_t readExportOptionBit(const std::string& path, const std::string& section, const std::string& key, uint32_t bit,
                             uint32_t mask);
