#pragma once
// "DoNotAsk.ini": four bytes, one little-endian int32 of flags. Bit 1: the changes
// notice is not shown again.

#include <cstdint>
#include <string>

constexpr int32_t kDoNotAskChangesNotice = 1;
inline constexpr char kDoNotAskFileName[] = "DoNotAsk.ini";

// What the user is told, once, when a settings file could not be written (why: the
// reason, when known).
std::string settingsNotSavedText(const std::string& path, const std::string& why = std::string());

// The flags of the file; current when it is missing, short or unreadable.
int32_t readDoNotAskFlags(const std::string& path, int32_t current);
// Replaces the file as a settings file of the program's own (settingsFileFailure,
// Base/SimulationFileRefusal), so a failed write leaves the old one; empty when
// written, else why not.
std::string writeDoNotAskFlags(const std::string& path, int32_t flags);
