/*
 * Checks the text file of two data folders, read and written as key=value lines. A reset group
 * holds relative folders below "Tabulated" and logs both. Reading sets only the keys it knows,
 * logs any other key with its line, and leaves the reset values when the file is missing.
 * resolveFolder keeps an absolute folder as it is and puts the executable's directory before a
 * relative one.
 */
#include "Options/OptionsPath.h"

#include <gtest/gtest.h>

#include "Options/OptionsTestSupport.h"
#include "Base/Utilities.h"
#include "support/CapturedLog.h"

TEST(OptionsPath, ResetValuesAndLog) {
  // Captured before construction, since the constructor itself logs both reset folders.
  CapturedLog log;
  const OptionsPath path;
  EXPECT_EQ(path.getFolderElsepa(), "Tabulated/Elsepa");
  EXPECT_EQ(path.getFolderCzyzewski90(), "Tabulated/MottCzyzewski90");
  const std::string text = log.contents();
  const auto elsepa = text.find("ELSEPA path: Tabulated/Elsepa");
  const auto czyzewski = text.find("Czyzewski90 path: Tabulated/MottCzyzewski90");
  ASSERT_NE(elsepa, std::string::npos);
  ASSERT_NE(czyzewski, std::string::npos);
  // The ELSEPA folder must be logged before the Czyzewski90 folder.
  EXPECT_LT(elsepa, czyzewski);
}

TEST(OptionsPath, ReadsKeyValueLines) {
  struct Case {
    const char* content;
    const char* elsepa;
    const char* czyzewski;
    const char* logged;  // empty: no unknown key
  };
  // Parsing rules: backslashes become slashes and a trailing \r is dropped. The value ends at any
  // second '='. Keys match exactly, case and spaces included, and an unknown key is logged with
  // its line. Blank lines and lines without '=' are skipped without a log. A repeated key keeps
  // its last value. A final line with no newline is still read.
  const Case cases[] = {
      {"folderElsepa=D:\\xs\\elsepa\r\n", "D:/xs/elsepa", "Tabulated/MottCzyzewski90", ""},
      {"folderElsepa=a=b\n", "a", "Tabulated/MottCzyzewski90", ""},
      {"FolderElsepa=x\n", "Tabulated/Elsepa", "Tabulated/MottCzyzewski90",
       "Unknown keyword: FolderElsepafor line: FolderElsepa=x"},
      {"folderElsepa =x\n", "Tabulated/Elsepa", "Tabulated/MottCzyzewski90",
       "Unknown keyword: folderElsepa for line: folderElsepa =x"},
      {"no equals sign\n\nfolderCzyzewski90=c\n", "Tabulated/Elsepa", "c", ""},
      {"folderElsepa=a\nfolderElsepa=b\n", "b", "Tabulated/MottCzyzewski90", ""},
      {"folderCzyzewski90=/data/mott\r\nfolderElsepa=/data/elsepa", "/data/elsepa", "/data/mott", ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const std::string file = dir.write("paths.txt", c.content);
    CapturedLog log;
    OptionsPath path;
    // Unknown keys and lines without '=' do not fail the read: every case returns 0.
    ASSERT_EQ(path.readFileTextMode(file).code, 0);
    EXPECT_EQ(path.getFolderElsepa(), c.elsepa);
    EXPECT_EQ(path.getFolderCzyzewski90(), c.czyzewski);
    if (*c.logged)
      EXPECT_TRUE(log.holds(c.logged)) << log.contents();
    else
      EXPECT_FALSE(log.holds("Unknown keyword"));
  }
}

TEST(OptionsPath, WritesCzyzewskiLineFirstAndReadsItBack) {
  TempDir dir;
  OptionsPath path;
  // The input's backslash is converted on reading, so the file written afterwards holds e/f.
  ASSERT_EQ(path.readFileTextMode(dir.write("in.txt", "folderElsepa=e\\f\nfolderCzyzewski90=m\n")).code, 0);
  ASSERT_EQ(path.writeFileTextMode(dir.file("out.txt")).code, 0);
  // The Czyzewski90 line comes first whatever the input order, and each line ends with a bare
  // newline.
  EXPECT_EQ(readWholeFile(dir.file("out.txt")), "folderCzyzewski90=m\nfolderElsepa=e/f\n");
  OptionsPath again;
  ASSERT_EQ(again.readFileTextMode(dir.file("out.txt")).code, 0);
  EXPECT_EQ(again.getFolderElsepa(), "e/f");
  EXPECT_EQ(again.getFolderCzyzewski90(), "m");
}

TEST(OptionsPath, MissingFileKeepsResetValues) {
  TempDir dir;
  OptionsPath path;
  // Code 3 for a file that is not there, and the reset folders stay.
  EXPECT_EQ(path.readFileTextMode(dir.file("Options_Path_Defaults.txt")).code, 3);
  EXPECT_EQ(path.getFolderElsepa(), "Tabulated/Elsepa");
}

TEST(OptionsPath, AbsoluteFoldersAreUsedAsTheyAre) {
  EXPECT_EQ(OptionsPath::resolveFolder("/data/xs"), "/data/xs");
  // A relative folder is joined to the executable's directory with a '/'.
  EXPECT_EQ(OptionsPath::resolveFolder("Tabulated/Elsepa"), getExecutableDirectory() + "/Tabulated/Elsepa");
  // Not absolute on this system: stays below the program folder.
  EXPECT_EQ(OptionsPath::resolveFolder("D:/xs"), getExecutableDirectory() + "/D:/xs");
}
