#pragma once
// "DoNotAsk.ini": four bytes, one little-endian int32 of flags. Bit 1: the changes
// notice is not shown again.

#include <cstdint>
#include <string>

constexpr int32_t kDoNotAskChangesNotice = 1;
inline constexpr char kDoNotAskFileName[] = "DoNotAsk.ini";

// What the user is told, once, when a settings file could not be written.
std::string settingsNotSavedText(const std::string& path);

// The flags of the file; current when it is missing, short or unreadable.
int32_t readDoNotAskFlags(const std::string& path, int32_t current);
// Replaces the file through a temporary, so a failed write leaves the old one; false
// on failure.
bool writeDoNotAskFlags(const std::string& path, int32_t flags);
