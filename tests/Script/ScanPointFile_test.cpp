/*
 * Tests readScanPointFile, which reads a text file of numbers in groups of three and appends one
 * position per group to the caller's vector. Each test writes the bytes it needs into a TempDir
 * and checks either the positions appended or the exact QuivexScriptError text, which names the
 * path and a line. On a refusal the vector must stay as it was, so reading is all or nothing.
 * Optional arguments return the line each position starts on and give a memory figure the file is
 * judged against before reading, beside the fixed cap kMostScanPositions.
 */
#include "Script/ScanPointFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>

#include "Script/QuivexScriptError.h"
#include "support/TempDir.h"

namespace {

using Positions = std::vector<std::vector<double>>;

// Shared by the layout cases: six numbers make two positions, in file order.
const Positions kOneTwoThreeFourFiveSix = {{1, 2, 3}, {4, 5, 6}};

}  // namespace

// Line breaks play no part in grouping: numbers are taken three at a time across lines, CR and tab
// count as white space, and forms such as .5, 5., +2E-1 and -0 are read.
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
    readScanPointFile(path, positions);
    EXPECT_EQ(positions, c.expected) << c.name;
  }
}

// Appends rather than replaces and keeps duplicates: {4,5,6} is both held already and read again,
// giving four entries.
TEST(ScanPointFile, PositionsAreAppendedAfterThoseAlreadyThere) {
  TempDir dir;
  const std::string path = dir.write("points.txt", "4 5 6\n1 2 3\n");
  Positions positions = {{0, 0, 0}, {4, 5, 6}};
  readScanPointFile(path, positions);
  const Positions expected = {{0, 0, 0}, {4, 5, 6}, {4, 5, 6}, {1, 2, 3}};
  EXPECT_EQ(positions, expected);
}

// nan, -inf and Infinity read as double values, so the three of them form one position.
TEST(ScanPointFile, NanAndInfinityAreNumbers) {
  TempDir dir;
  Positions positions;
  readScanPointFile(dir.write("points.txt", "nan -inf Infinity"), positions);
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_TRUE(std::isnan(positions[0][0]));
  EXPECT_EQ(positions[0][1], -INFINITY);
  EXPECT_EQ(positions[0][2], INFINITY);
}

// Anything but white space where a number should stand, and a group the file ends
// in, is named with the file and its line: where a group would start, the rest of
// the line; inside a group, the word there; an invisible byte by its name. The list
// stays as it was.
TEST(ScanPointFile, ContentsThatAreNoPositionsRaiseAnErrorNamingTheLineAndChangeNothing) {
  // The NUL is built with an explicit length; a string literal would end at it.
  const std::string nul(1, '\0');
  // 100 characters, past the 40 an error quotes before "...".
  const std::string longWord(100, 'w');
  const std::string utf8Mark = "\xEF\xBB\xBF";
  const struct {
    std::string bytes;
    std::string error;  // after the path and a blank
  } cases[] = {
      // Where a group would start.
      {"1 2 3\n# note\n4 5 6\n7 8 9\n", "line 2: \"# note\" is not a number"},
      {"1 2 3\r\n4 5 6 \t\r\nend   \r\n", "line 3: \"end\" is not a number"},
      {"1 2 3\n1e999 0 0\n", "line 2: \"1e999 0 0\" is not a number"},
      {"1 2 3\n" + nul + "4 5 6\n", "line 2: a NUL byte is not a number"},
      {"1 2 3 " + nul, "line 1: a NUL byte is not a number"},
      {nul + " 1 2 3", "line 1: a NUL byte is not a number"},
      {"x 1 2", "line 1: \"x 1 2\" is not a number"},
      {"\n" + longWord, "line 2: \"" + longWord.substr(0, 40) + "...\" is not a number"},
      {"", "line 1: the file ends before its first scan point"},
      {" \r\n\t\n", "line 3: the file ends before its first scan point"},
      {utf8Mark + "1 2 3\n", "line 1: a UTF-8 byte-order mark is not a number"},
      {"\xFF\xFE" "1" + nul + " 2", "line 1: a UTF-16 byte-order mark is not a number"},
      {"1 2 3\n" + utf8Mark + "4 5 6\n", "line 2: a UTF-8 byte-order mark is not a number"},
      // Inside a group.
      {"1 2 3\n4 5 1e999\n", "line 2: \"1e999\" is not a number"},
      {"1 2 3\r\n4 ;5 6\r\n", "line 2: \";5\" is not a number"},
      {"1 2 e3 4", "line 1: \"e3\" is not a number"},
      {"1 2\n\n" + longWord + " 3", "line 3: \"" + longWord.substr(0, 40) + "...\" is not a number"},
      {"1 2 " + utf8Mark + "3", "line 1: a UTF-8 byte-order mark is not a number"},
      {"1 2 3\n4 5" + nul + "6", "line 2: a NUL byte is not a number"},
      // Groups the file ends in: their own line, and the numbers they have.
      {"1 2 3\n\n1.5 0\n", "line 3: the scan point \"1.5 0\" has only 2 of its 3 numbers"},
      {"1 2 3 4 5", "line 1: the scan point \"4 5\" has only 2 of its 3 numbers"},
      {"1 2 3\n 7\r\n", "line 2: the scan point \"7\" has only 1 of its 3 numbers"},
      {"1 2 3\n4\n5 \n", "line 2: the scan point \"4 5\" has only 2 of its 3 numbers"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string path = dir.write("points.txt", c.bytes);
    // The list starts non-empty so that either a partial append or a clear would show.
    Positions positions = {{9, 9, 9}};
    try {
      readScanPointFile(path, positions);
      ADD_FAILURE() << "no error";
    } catch (const QuivexScriptError& error) {
      EXPECT_EQ(error.what(), path + " " + c.error);
    }
    EXPECT_EQ(positions, (Positions{{9, 9, 9}}));
  }
}

// Whatever a file holds, it is read or refused naming the file and a line.
TEST(ScanPointFile, EveryRefusalOfArbitraryTextNamesTheFileAndALine) {
  // The alphabet mixes digits, signs, exponent letters, white space, other characters, a NUL and
  // the three bytes of utf8Mark as separate choices, so random picks reach each kind of refusal;
  // the NUL is appended as a char because a literal would stop at it.
  const std::string alphabet = std::string("0123456789 \n\t\r.-+eExn#;") + '\0' + "\xEF\xBB\xBF";
  // A fixed seed makes the 2000 inputs the same on each run.
  std::mt19937 random(20240611);
  TempDir dir;
  const std::string path = dir.file("points.txt");
  // Escapes every regex metacharacter in the path with a backslash ($& is the whole match) so the
  // path matches only itself, then requires " line N: " with N from 1 up and a one-line message.
  const std::regex named(std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                         " line [1-9][0-9]*: [^\n]+");
  int refused = 0;
  for (int i = 0; i < 2000; ++i) {
    // Lengths run from 1 to 24 bytes.
    std::string bytes(1 + random() % 24, ' ');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    dir.write("points.txt", bytes);
    Positions positions;
    try {
      readScanPointFile(path, positions);
    } catch (const QuivexScriptError& error) {
      ++refused;
      EXPECT_TRUE(std::regex_match(error.what(), named)) << error.what();
    }
  }
  // Most random inputs must be refused, so the regex check runs on over half of the 2000.
  EXPECT_GT(refused, 1000);
}

// Opening failures use their own message, quoting the path and the system's reason with no line,
// and the vector stays empty; /dev/null is refused as not a regular file.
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
    try {
      readScanPointFile(c.path, positions);
      ADD_FAILURE() << c.path << ": no error";
    } catch (const QuivexScriptError& error) {
      EXPECT_EQ(error.what(), "cannot open the scan-point file \"" + c.path + "\": " + c.reason);
    }
    EXPECT_TRUE(positions.empty()) << c.path;
  }
}

TEST(ScanPointFile, EachPositionComesWithTheLineItStartsOn) {
  TempDir dir;
  const std::string path = dir.write("points.txt", "\n1 2 3\r\n\n  4\n5 6 7 8\n9\n\n");
  Positions positions = {{0, 0, 0}};
  std::vector<std::size_t> lines;
  readScanPointFile(path, positions, &lines, std::nullopt);
  EXPECT_EQ(positions, (Positions{{0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  EXPECT_EQ(lines, (std::vector<std::size_t>{2, 4, 5}));
}

// Judged before the text is read: by the file's size when it allows few enough
// positions, by its words counted otherwise; the positions held count too.
TEST(ScanPointFile, PositionsThatWouldNotFitAreRefusedNamingTheirCount) {
  // 100000 lines of one group each, 600000 bytes in all.
  TempDir dir;
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "1 2 3\n";
  const std::string path = dir.write("points.txt", text);
  std::string many;
  // manyPath holds kMostScanPositions + 1 groups, one past the cap of 10000000 the messages name;
  // the reserve avoids regrowth, and the buffer is released before the reads.
  many.reserve(6 * (kMostScanPositions + 1));
  for (std::size_t i = 0; i <= kMostScanPositions; ++i) many += "0 0 0\n";
  const std::string manyPath = dir.write("many.txt", many);
  many.clear();
  many.shrink_to_fit();

  const auto holds = [](const std::string& file) { return "the scan-point file \"" + file + "\" holds about "; };
  // available is a memory figure in bytes (10u << 20 is 10 MB), held the positions in the vector
  // before the call. The 100000 points need about 20 MB: refused at 10 MB, read at 64 MB; with
  // 100000 held the need nearly doubles to 39 MB, over 21 MB. The count cap applies with no memory
  // figure, adds the held count, and words 1 and 2 differently.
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
      {manyPath, std::nullopt, 1,
       holds(manyPath) + "10000001 scan points (1 is set already), more than the 10000000 a simulation may hold"},
      {manyPath, std::nullopt, 2,
       holds(manyPath) + "10000001 scan points (2 are set already), more than the 10000000 a simulation may hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.held));
    Positions positions(c.held, std::vector<double>{0, 0, 0});
    try {
      readScanPointFile(c.path, positions, nullptr, c.available);
      EXPECT_TRUE(c.message.empty());
      // On success the held positions stay and exactly the file's 100000 are added.
      EXPECT_EQ(positions.size(), c.held + 100000);
    } catch (const QuivexScriptError& error) {
      EXPECT_EQ(error.what(), c.message);
      // A refusal leaves the held count untouched.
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
  try {
    readScanPointFile(path, positions, nullptr, std::uint64_t(64) << 20);
    ADD_FAILURE() << "no error";
  } catch (const QuivexScriptError& error) {
    EXPECT_EQ(error.what(), path + " line 2: a NUL byte is not a number");
  }
  // The NUL error discards the complete group read before it as well.
  EXPECT_TRUE(positions.empty());
}
