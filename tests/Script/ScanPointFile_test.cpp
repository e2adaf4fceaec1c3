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
      {"white space after the last group", "1 2 3\n4 5 6 \t\r\n\n  ", kOneTwoThreeFourFiveSix},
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

// Anything but white space where a group would start, before the first group or
// after the last, is named with the file and its line; a group cut short after its
// first number is a syntax error, reported before the script error. Either way the
// list stays as it was.
TEST(ScanPointFile, ContentsThatAreNoPositionsRaiseAnErrorAndChangeNothing) {
  const std::string nul(1, '\0');
  const std::string longWord(100, 'w');
  const std::string parseError = "error parsing scan_point import file";
  const struct {
    std::string bytes;
    std::string error;  // after the path and a blank when it starts with "line"
    std::string messages;
  } cases[] = {
      {"1 2 3\n# note\n4 5 6\n7 8 9\n", "line 2: \"# note\" is not a number", ""},
      {"1 2 3\r\n4 5 6 \t\r\nend   \r\n", "line 3: \"end\" is not a number", ""},
      {"1 2 3\n1e999 0 0\n", "line 2: \"1e999 0 0\" is not a number", ""},
      {"1 2 3\n" + nul + "4 5 6\n", "line 2: a NUL byte is not a number", ""},
      {"1 2 3 " + nul, "line 1: a NUL byte is not a number", ""},
      {nul + " 1 2 3", "line 1: a NUL byte is not a number", ""},
      {"x 1 2", "line 1: \"x 1 2\" is not a number", ""},
      {"\n" + longWord, "line 2: \"" + longWord.substr(0, 40) + "...\" is not a number", ""},
      {"", "line 1: the file ends before its first scan point", ""},
      {" \r\n\t\n", "line 3: the file ends before its first scan point", ""},
      {"1 2 3 4 5", parseError, "Error! Expecting <real-number> here: \"\"\n"},
      {"1 2 3\r\n4 ;5 6\r\n", parseError, "Error! Expecting <real-number> at line 2, column 3 here: \";5 6\n\"\n"},
      {"1 2 e3 4", parseError, "Error! Expecting <real-number> here: \"e3 4\"\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string path = dir.write("points.txt", c.bytes);
    Positions positions = {{9, 9, 9}};
    std::ostringstream messages;
    try {
      readScanPointFile(path, positions, messages);
      ADD_FAILURE() << "no error";
    } catch (const QuivexScriptError& error) {
      EXPECT_EQ(error.what(), c.error.rfind("line ", 0) == 0 ? path + " " + c.error : c.error);
    }
    EXPECT_EQ(messages.str(), c.messages);
    EXPECT_EQ(positions, (Positions{{9, 9, 9}}));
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
  const std::string path = dir.write("points.txt", "\n1 2 3\r\n\n  4\n5 6 7 8\n9\n\n");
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
// fit, what it holds does, and it is read no further than the NUL, which is named.
TEST(ScanPointFile, ALargeFileIsJudgedByTheTextBeforeItsFirstNul) {
  TempDir dir;
  const std::string path = dir.write("sparse.txt", "1 2 3\n");
  std::filesystem::resize_file(path, std::uintmax_t(1) << 30);
  Positions positions;
  std::ostringstream messages;
  try {
    readScanPointFile(path, positions, messages, nullptr, std::uint64_t(64) << 20);
    ADD_FAILURE() << "no error";
  } catch (const QuivexScriptError& error) {
    EXPECT_EQ(error.what(), path + " line 2: a NUL byte is not a number");
  }
  EXPECT_TRUE(positions.empty());
}
