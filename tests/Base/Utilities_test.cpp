/*
 * Checks the general helpers in Base/Utilities.h against fixed tables of inputs and expected
 * outputs. The helpers cover path joining, file probing, file-dialog filters, line and text
 * handling, rounding, bin and value conversion on linear and logarithmic scales, memory-size
 * wording and deleting a vector of owned pointers. Each test stands alone, and the file tests
 * write into a TempDir. The table-driven loops stream the failing input into the assertion
 * message, so a broken row names itself.
 */
#include "Base/Utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/TempDir.h"

// The cases pin the separator rules. A slash is added only when the folder does not already end in
// one and is not a bare drive such as "C:". Backslashes in the name become slashes, and a leading
// slash or backslash in the name is dropped. An empty side returns the other side unchanged.
TEST(JoinPath, FollowsTheSeparatorRules) {
  struct Case {
    const char* folder;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"C:/a", "b.dat", "C:/a/b.dat"},
      {"C:/a/", "b.dat", "C:/a/b.dat"},
      {"C:", "b", "C:b"},
      {"C:/a", "sub\\b.dat", "C:/a/sub/b.dat"},
      {"", "b", "b"},
      {"C:/a", "", "C:/a"},
      {"C:/a", "\\b", "C:/a/b"},
      {"C:/a", "/b", "C:/a/b"},
      {"dir", "Tabulated\\Elsepa", "dir/Tabulated/Elsepa"},
      // A backslash in the folder is an ordinary character here.
      {"/opt/we\\ird", "x", "/opt/we\\ird/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(joinPath(c.folder, c.name), c.expected) << c.folder << " + " << c.name;
}

// A directory exists but cannot be opened as a file, so it must report false, like a missing path.
TEST(FileCanBeOpened, OnlyReadableFiles) {
  TempDir dir;
  EXPECT_TRUE(fileCanBeOpened(dir.write("a.txt", "x")));
  EXPECT_FALSE(fileCanBeOpened(dir.file("missing.txt")));
  EXPECT_FALSE(fileCanBeOpened(dir.path()));
}

// Kinds without a filter leave both outputs as they were, so a caller can preset a fallback. Each
// filter puts "|" between description and pattern and ends with "||".
TEST(FileDialogFilter, KnownKindsAssignOthersLeaveAlone) {
  std::string pattern = "keep", filter = "keep";
  for (int kind : {9, -1, 100}) {
    getFileDialogFilter(kind, pattern, filter);
    EXPECT_EQ(pattern, "keep");
    EXPECT_EQ(filter, "keep");
  }
  getFileDialogFilter(2, pattern, filter);
  EXPECT_EQ(pattern, "*.cop");
  EXPECT_EQ(filter, "Simulation Options (*.cop)|*.cop||");
  getFileDialogFilter(5, pattern, filter);
  EXPECT_EQ(pattern, "*.dat");
  EXPECT_EQ(filter, "Data file (*.dat)|*.dat|Tiff Image (*.tiff)|*.tiff||");
  // A simulation's save dialogs offer first, and add by default, what it holds.
  getFileDialogFilter(kSaveResultsDialog, pattern, filter);
  EXPECT_EQ(pattern, "*.qvx");
  EXPECT_EQ(filter.substr(0, filter.find('|')), "Simulation and Results (*.qvx)");
  getFileDialogFilter(kSaveUnfinishedDialog, pattern, filter);
  EXPECT_EQ(pattern, "*.sim");
  EXPECT_EQ(filter.substr(0, filter.find('|')), "Simulation Settings (*.sim)");
  getFileDialogFilter(kSaveUnfinishedResultsDialog, pattern, filter);
  EXPECT_EQ(pattern, "*.qvx");
  EXPECT_EQ(filter.substr(0, filter.find('|')), "Unfinished Simulation and Results (*.qvx)");
}

TEST(TextHelpers, CaseBlankLinesAndNumbers) {
  EXPECT_EQ(toString(-42), "-42");
  EXPECT_EQ(toString(0), "0");
  // Only ASCII letters are lowered; the non-ASCII bytes at the end pass through unchanged.
  EXPECT_EQ(toLower("AbC-Z\xC3\x89"), "abc-z\xC3\x89");
  EXPECT_TRUE(isBlankLine(""));
  EXPECT_TRUE(isBlankLine("\r\n"));
  EXPECT_TRUE(isBlankLine("   "));
  // A tab does not count as blank; only spaces and line-end characters do.
  EXPECT_FALSE(isBlankLine("\t"));
  EXPECT_FALSE(isBlankLine(" x "));
}

TEST(TextHelpers, SkipBlankLinesStopsAtTheFirstTextLine) {
  std::istringstream in("\n  \nregion: x\n");
  skipBlankLines(in);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "region: x");

  std::istringstream blanks("\n \n\r\n");
  skipBlankLines(blanks);
  EXPECT_TRUE(blanks.eof());
}

TEST(TextHelpers, ReadTextLineStripsCarriageReturns) {
  // The last line has a carriage return but no newline, and it must still be returned, stripped.
  std::istringstream in("a\r\nb\nc\r");
  std::string line;
  std::vector<std::string> lines;
  while (readTextLine(in, line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Numbers, RoundingAndBinArithmetic) {
  // The expectations fit adding one half and rounding down: -2.5 gives -2 and -0.6 gives -1.
  EXPECT_EQ(roundHalfUp(2.5), 3);
  EXPECT_EQ(roundHalfUp(-2.5), -2);
  EXPECT_EQ(roundHalfUp(0.49999), 0);
  EXPECT_EQ(roundHalfUp(0.5), 1);
  EXPECT_EQ(roundHalfUp(-0.6), -1);

  // Eleven linear bins from 0 to 10 step by 1, so index 2.5 gives 2.5. Four logarithmic bins from
  // 1 to 1000 put index 1 at 1000^(1/3) = 10. A single bin, or a negative index on the logarithmic
  // scale, yields the lower bound.
  EXPECT_DOUBLE_EQ(binIndexToValue(11, false, 10, 0, 10), 10);
  EXPECT_DOUBLE_EQ(binIndexToValue(11, false, 10, 0, 2.5), 2.5);
  EXPECT_DOUBLE_EQ(binIndexToValue(4, true, 1000, 1, 1), 10);
  EXPECT_DOUBLE_EQ(binIndexToValue(1, false, 10, 3, 7), 3);
  EXPECT_DOUBLE_EQ(binIndexToValue(5, true, 10, 2, -1), 2);

  EXPECT_DOUBLE_EQ(valueToBinIndex(11, false, 10, 0, 7), 7);
  EXPECT_DOUBLE_EQ(valueToBinIndex(11, false, 10, 0, 12), 12);  // not clamped
  // This is the inverse: log10(100) is two thirds of log10(1000), so 100 sits at index 2 of 0..3.
  // Zero or negative values have no logarithm and give -1.
  EXPECT_DOUBLE_EQ(valueToBinIndex(4, true, 1000, 1, 100), 2);
  EXPECT_EQ(valueToBinIndex(4, true, 1000, 1, 0), -1);
  EXPECT_EQ(valueToBinIndex(4, true, 1000, 1, -3), -1);
  for (double index : {0.0, 0.5, 1.7, 3.0})
    EXPECT_NEAR(valueToBinIndex(4, true, 1000, 1, binIndexToValue(4, true, 1000, 1, index)), index, 1e-12);
}

// A size is said in the unit that shows it, never "0.0 GB" for megabytes; each unit is
// rounded down, so no figure says more than there is.
TEST(MemorySizeText, ChoosesTheUnitThatShowsTheSize) {
  const struct {
    double bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1 KB"},
      {450560, "440 KB"},
      {1048575, "1023 KB"},
      {1048576, "1 MB"},
      {999.9 * 1048576, "999 MB"},
      {1073741823, "1023 MB"},
      {1073741824, "1.0 GB"},
      {1.99 * 1073741824, "1.9 GB"},
      {45.6e9, "42.4 GB"},
  };
  // For example, 45.6e9 / 1073741824 = 42.47, shown as "42.4 GB", and 450560 / 1024 is exactly 440
  // KB.
  for (const auto& c : cases) EXPECT_EQ(memorySizeText(c.bytes), c.text) << c.bytes;
}

TEST(DeleteAll, DeletesAndEmpties) {
  // The counter is static because a local class cannot use the test's automatic variables. The
  // null entry in the vector must be tolerated.
  static int alive = 0;
  struct Counted {
    Counted() { ++alive; }
    virtual ~Counted() { --alive; }
  };
  std::vector<Counted*> items{new Counted, nullptr, new Counted};
  EXPECT_EQ(alive, 2);
  deleteAll(items);
  EXPECT_EQ(alive, 0);
  EXPECT_TRUE(items.empty());
}
