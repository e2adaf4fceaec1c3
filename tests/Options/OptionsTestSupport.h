#pragma once
// Shared by the options tests: the redirected program folder and block checks.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/BlockBuilder.h"
#include "support/TestProgramDir.h"

// Redirected before any test (or the log) reads the program folder.
inline const std::string& kOptionsTestProgramDir = useTestProgramDirectory();

template <typename Group>
std::string blockOf(const Group& group) {
  std::ostringstream out;
  group.write(out);
  return out.str();
}

// Reads bytes into group; returns the stream position afterwards.
template <typename Group>
std::streamoff readBlock(Group& group, const std::string& bytes) {
  std::istringstream in(bytes);
  group.read(in);
  return in.tellg();
}

// Write, read into a fresh group, write again: the two blocks must be equal.
template <typename Group>
void expectByteRoundTrip(const Group& group) {
  const std::string first = blockOf(group);
  Group loaded;
  readBlock(loaded, first);
  EXPECT_EQ(blockOf(loaded), first);
}

// The first offset at which the written tag text (padded to 15) appears; npos when absent.
inline std::string::size_type tagOffset(const std::string& bytes, const std::string& text) {
  std::string pattern = text;
  while (pattern.size() < 15) pattern += '%';
  pattern += '\0';
  return bytes.find(pattern);
}
