#include "Script/ScanPointFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "Script/QuivexScriptError.h"
#include "support/TempDir.h"

namespace {

using Positions = std::vector<std::vector<double>>;

const Positions kOneTwoThreeFourFiveSix = {{1, 2, 3}, {4, 5, 6}};

}  // namespace

TEST(ScanPointFile, GroupsOfThreeBecomePositionsWhateverTheLayout) {
  const struct {
    const char* name;
    std::string bytes;
    Positions expected;
  } cases[] = {
      {"two lines", "1 2 3\n4 5 6\n", kOneTwoThreeFourFiveSix},
      {"one line", "1 2 3 4 5 6", kOneTwoThreeFourFiveSix},
      {"one number a line", "1\n2\n3\n4\n5\n6\n", kOneTwoThreeFourFiveSix},
      {"CRLF and tabs", "\r\n 1\t2  3\r\n4 5 6\r\n\r\n", kOneTwoThreeFourFiveSix},
      {"number forms", "-1.5e2 .5 5.\n+2E-1 -0 1e+2", {{-150, 0.5, 5}, {0.2, 0, 100}}},
      {"trailing word ignored", "1 2 3 end", {{1, 2, 3}}},
      {"a later group without its first number ends the list", "1 2 3\nx 4 5 6\n7 8 9", {{1, 2, 3}}},
      {"text after a NUL is not read", std::string("1 2 3\0 4 5 6", 12), {{1, 2, 3}}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.write("points.txt", c.bytes);
    Positions positions;
    std::ostringstream messages;
    readScanPointFile(path, positions, messages);
    EXPECT_EQ(positions, c.expected) << c.name;
    EXPECT_EQ(messages.str(), "") << c.name;
  }
}

TEST(ScanPointFile, PositionsAreAppendedAfterThoseAlreadyThere) {
  TempDir dir;
  const std::string path = dir.write("points.txt", "4 5 6\n1 2 3\n");
  Positions positions = {{0, 0, 0}, {4, 5, 6}};
  readScanPointFile(path, positions, std::cout);
  const Positions expected = {{0, 0, 0}, {4, 5, 6}, {4, 5, 6}, {1, 2, 3}};
  EXPECT_EQ(positions, expected);
}

TEST(ScanPointFile, NanAndInfinityAreNumbers) {
  TempDir dir;
  Positions positions;
  std::ostringstream messages;
  readScanPointFile(dir.write("points.txt", "nan -inf Infinity"), positions, messages);
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_TRUE(std::isnan(positions[0][0]));
  EXPECT_EQ(positions[0][1], -INFINITY);
  EXPECT_EQ(positions[0][2], INFINITY);
}

// A failed read leaves the list as it was; a group cut short after its first
// number is also a syntax error, reported before the script error.
TEST(ScanPointFile, UnreadableContentsRaiseTheParseError) {
  const struct {
    const char* name;
    std::string bytes;
    std::string messages;
  } cases[] = {
      {"empty", "", ""},
      {"only white space", " \r\n\t\n", ""},
      {"starts with a word", "x 1 2", ""},
      {"starts after a NUL", std::string("\0 1 2 3", 7), ""},
      {"second group cut short", "1 2 3 4 5", R"(Error! Expecting <real-number> here: "")"},
      {"second number missing", "1 2 3\r\n4 ;5 6\r\n", "Error! Expecting <real-number> at line 2, column 3 here: \";5 6\n\""},
      {"third number malformed", "1 2 e3 4", R"(Error! Expecting <real-number> here: "e3 4")"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.write("points.txt", c.bytes);
    Positions positions = {{9, 9, 9}};
    std::ostringstream messages;
    try {
      readScanPointFile(path, positions, messages);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const QuivexScriptError& error) {
      EXPECT_STREQ(error.what(), "error parsing scan_point import file") << c.name;
    }
    EXPECT_EQ(messages.str(), c.messages) << c.name;
    const Positions unchanged = {{9, 9, 9}};
    EXPECT_EQ(positions, unchanged) << c.name;
  }
}

TEST(ScanPointFile, APathThatDoesNotOpenAsAFileRaisesTheOpenError) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  const std::string paths[] = {dir.file("missing.txt"), dir.file("folder"), "", dir.file("missing/points.txt")};
  for (const std::string& path : paths) {
    Positions positions;
    std::ostringstream messages;
    try {
      readScanPointFile(path, positions, messages);
      ADD_FAILURE() << path << ": no error";
    } catch (const QuivexScriptError& error) {
      EXPECT_EQ(error.what(), "impossible_to_open_file:" + path);
    }
    EXPECT_TRUE(positions.empty()) << path;
    EXPECT_EQ(messages.str(), "") << path;
  }
}
