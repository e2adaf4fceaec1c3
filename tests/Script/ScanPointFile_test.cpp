#include "Script/ScanPointFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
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
      {"second group cut short", "1 2 3 4 5", "Error! Expecting <real-number> here: \"\"\n"},
      {"second number missing", "1 2 3\r\n4 ;5 6\r\n",
       "Error! Expecting <real-number> at line 2, column 3 here: \";5 6\n\"\n"},
      {"third number malformed", "1 2 e3 4", "Error! Expecting <real-number> here: \"e3 4\"\n"},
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

TEST(ScanPointFile, APathThatDoesNotOpenAsAFileRaisesTheOpenErrorWithItsReason) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {dir.file("missing.txt"), "No such file or directory"},
      {dir.file("folder"), "Is a directory"},
      {"", "No such file or directory"},
      {dir.file("missing/points.txt"), "No such file or directory"},
      {"/dev/null", "not a regular file"},
  };
  for (const auto& c : cases) {
    Positions positions;
    std::ostringstream messages;
    try {
      readScanPointFile(c.path, positions, messages);
      ADD_FAILURE() << c.path << ": no error";
    } catch (const QuivexScriptError& error) {
      EXPECT_EQ(error.what(), "cannot open the scan-point file \"" + c.path + "\": " + c.reason);
    }
    EXPECT_TRUE(positions.empty()) << c.path;
    EXPECT_EQ(messages.str(), "") << c.path;
  }
}

TEST(ScanPointFile, EachPositionComesWithTheLineItStartsOn) {
  TempDir dir;
  const std::string path = dir.write("points.txt", "\n1 2 3\r\n\n  4\n5 6 7 8\n9\n\nend\n");
  Positions positions = {{0, 0, 0}};
  std::vector<std::size_t> lines;
  std::ostringstream messages;
  readScanPointFile(path, positions, messages, &lines, std::nullopt);
  EXPECT_EQ(positions, (Positions{{0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  EXPECT_EQ(lines, (std::vector<std::size_t>{2, 4, 5}));
}

// Judged before the text is read: by the file's size when it allows few enough
// positions, by its words counted otherwise; the positions held count too.
TEST(ScanPointFile, PositionsThatWouldNotFitAreRefusedNamingTheirCount) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "1 2 3\n";
  const std::string path = dir.write("points.txt", text);
  std::string many;
  many.reserve(6 * (kMostScanPositions + 1));
  for (std::size_t i = 0; i <= kMostScanPositions; ++i) many += "0 0 0\n";
  const std::string manyPath = dir.write("many.txt", many);
  many.clear();
  many.shrink_to_fit();

  const auto holds = [](const std::string& file) { return "the scan-point file \"" + file + "\" holds about "; };
  const struct {
    std::string path;
    std::optional<std::uint64_t> available;
    std::size_t held;
    std::string message;  // empty: read
  } cases[] = {
      {path, 10u << 20, 0,
       holds(path) + "100000 scan points, which would need about 20 MB of memory to read, more than the 10 MB available"},
      {path, 64u << 20, 0, ""},
      // Those held count: 100 000 more than 21 MB can take.
      {path, 21u << 20, 100000,
       holds(path) + "100000 scan points, which would need about 39 MB of memory to read, more than the 21 MB available"},
      {manyPath, std::nullopt, 0, holds(manyPath) + "10000001 scan points, more than the 10000000 a simulation may hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.held));
    Positions positions(c.held, std::vector<double>{0, 0, 0});
    std::ostringstream messages;
    try {
      readScanPointFile(c.path, positions, messages, nullptr, c.available);
      EXPECT_TRUE(c.message.empty());
      EXPECT_EQ(positions.size(), c.held + 100000);
    } catch (const QuivexScriptError& error) {
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(positions.size(), c.held);
    }
  }
}

// A file of 1 GB whose text ends at a NUL after one group: its size alone would not
// fit, what it holds does.
TEST(ScanPointFile, ALargeFileIsJudgedByTheTextBeforeItsFirstNul) {
  TempDir dir;
  const std::string path = dir.write("sparse.txt", "1 2 3\n");
  std::filesystem::resize_file(path, std::uintmax_t(1) << 30);
  Positions positions;
  std::ostringstream messages;
  readScanPointFile(path, positions, messages, nullptr, std::uint64_t(64) << 20);
  EXPECT_EQ(positions, (Positions{{1, 2, 3}}));
}
