/*
 * Reads and writes the do-not-ask flags as four little-endian bytes, and builds the notice shown
 * when a settings file cannot be saved. Reading falls back to the caller's current flags whenever
 * the file cannot be opened or has fewer than four bytes.
 */
#include "Application/DoNotAskFile.h"

#include <fstream>
#include <ostream>

#include "Base/SimulationFileRefusal.h"
#include "Platform/RegularFile.h"

int32_t readDoNotAskFlags(const std::string& path, int32_t current) {
  std::ifstream in;
  if (!Platform::openRegularFile(path, in, std::ios::in | std::ios::binary)) return current;
  unsigned char bytes[4];
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return current;
  // The value is assembled byte by byte, so the file reads the same on any host: the bytes 01 00
  // 00 00 give 1.
  const uint32_t value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                         uint32_t(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}

std::string writeDoNotAskFlags(const std::string& path, int32_t flags) {
  const uint32_t value = static_cast<uint32_t>(flags);
  const char bytes[4] = {char(value & 0xff), char(value >> 8 & 0xff), char(value >> 16 & 0xff),
                         char(value >> 24 & 0xff)};
  return settingsFileFailure(path, std::ios::binary, [&bytes](std::ostream& out) { out.write(bytes, sizeof bytes); });
}

std::string settingsNotSavedText(const std::string& path, const std::string& why) {
  // An empty reason leaves a single space between the two sentences; a given reason sits on its
  // own line between them.
  return "The settings could not be saved in " + path + "." + (why.empty() ? " " : "\n" + why + "\n") +
         "Changed settings are kept only until the program ends.";
}
