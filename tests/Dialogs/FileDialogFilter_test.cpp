/*
 * Tests the file-dialog filter helpers. getFileDialogFilter gives a default pattern and a
 * "|"-separated filter for each dialog kind. toolkitWildcard converts a filter to the toolkit's
 * form, and parseFileFilter splits it into described entries. completeSaveFileName and
 * savedFileName decide the extension a saved file gets from the filter, the selected entry and the
 * default pattern.
 */
#include "Dialogs/FileDialogFilter.h"

#include <gtest/gtest.h>

#include "Base/Utilities.h"

namespace {

// Both helpers call getFileDialogFilter and keep one of its two outputs.
std::string filterOf(int kind) {
  std::string pattern, filter;
  getFileDialogFilter(kind, pattern, filter);
  return filter;
}

std::string patternOf(int kind) {
  std::string pattern, filter;
  getFileDialogFilter(kind, pattern, filter);
  return pattern;
}

}  // namespace

TEST(FileDialogFilter, WildcardsDropTheClosingBarsTrimPatternsAndWidenAllFiles) {
  struct Case {
    std::string filter;
    std::string wildcard;
  };
  // Trailing "||" is dropped and "*.*" becomes "*"; an empty filter stays empty.
  const Case cases[] = {
      {filterOf(0),
       "Quivex Files (*.qvx;*.sim, *.sam)|*.qvx;*.sim;*.sam|Simulation and Results (*.qvx)|*.qvx|"
       "Simulation Settings (*.sim)|*.sim|Restore Backups (*.qvxbak)|*.qvxbak|Quivex Sample (*.sam)|*.sam"},
      {filterOf(4), "Data file (*.dat)|*.dat"},
      {filterOf(5), "Data file (*.dat)|*.dat|Tiff Image (*.tiff)|*.tiff"},
      {"BitMaps (*.bmp)|*.bmp|All Files (*.*)|*.*||", "BitMaps (*.bmp)|*.bmp|All Files (*.*)|*"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(toolkitWildcard(c.filter), c.wildcard) << c.filter;
}

TEST(FileDialogFilter, ParsedEntriesKeepDescriptionsWhole) {
  const std::vector<FileFilterEntry> entries = parseFileFilter(filterOf(0));
  ASSERT_EQ(entries.size(), 5u);
  // The description keeps the semicolons and comma inside its parentheses, while the pattern part
  // is split on ";" into three patterns.
  EXPECT_EQ(entries[0].description, "Quivex Files (*.qvx;*.sim, *.sam)");
  EXPECT_EQ(entries[0].patterns, (std::vector<std::string>{"*.qvx", "*.sim", "*.sam"}));
  EXPECT_EQ(entries[3].patterns, std::vector<std::string>{"*.qvxbak"});
}

TEST(FileDialogFilter, SaveNamesWithoutExtensionGetTheSelectedOrDefaultOne) {
  struct Case {
    std::string path;
    int kind;
    int selected;
    std::string result;
  };
  // The selected entry gives the extension when it has a single pattern; for example, kind 5 with
  // entry 1 is "Tiff Image" and gives ".tiff". An entry with several patterns, an index of -1 or
  // an index past the end (9) falls back to the default pattern.
  const Case cases[] = {
      {"/home/u/run", 0, 1, "/home/u/run.qvx"},     // "*.qvx"
      {"/home/u/run", 0, 2, "/home/u/run.sim"},     // "*.sim"
      {"/home/u/run", 0, 0, "/home/u/run.qvx"},     // three patterns: the default
      {"/home/u/run", 0, 4, "/home/u/run.sam"},
      {"/home/u/run", 1, 1, "/home/u/run.sam"},
      {"/home/u/run", 5, 1, "/home/u/run.tiff"},
      {"/home/u/run", 5, -1, "/home/u/run.dat"},    // nothing selected
      {"/home/u/run", 5, 9, "/home/u/run.dat"},
      {"/home/u/run.txt", 0, 1, "/home/u/run.txt"}, // typed extensions are kept
      {"/home/u/run.v2.qvx", 0, 2, "/home/u/run.v2.qvx"},
      {"/home/u.d/run", 4, 0, "/home/u.d/run.dat"}, // a dot in a folder is no extension
      {"/home/u/.hidden", 3, 0, "/home/u/.hidden.sam"},
      {"", 0, 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(completeSaveFileName(c.path, filterOf(c.kind), c.selected, patternOf(c.kind)), c.result)
        << c.path << " kind " << c.kind << " entry " << c.selected;

  // Entry 1 here is "All Files (*.*)", which names no extension, so the default "*.bmp" applies.
  const std::string bitmaps = "BitMaps (*.bmp)|*.bmp|All Files (*.*)|*.*||";
  EXPECT_EQ(completeSaveFileName("/tmp/picture", bitmaps, 1, "*.bmp"), "/tmp/picture.bmp");
}

// The file a save dialog's answer writes: only the name the dialog filled in, left as
// it was, follows a type picked other than the first; any name typed stays as typed.
TEST(FileDialogFilter, TheSavedFileFollowsThePickedTypeOnlyForTheNameFilledIn) {
  struct Case {
    std::string typed, filledIn;
    int selected;
    std::string result;
  };
  // The picked type changes the extension only when the typed name equals the name filled in, or
  // is that name without its extension. A different name, entry 0 or an empty filled-in name
  // leaves the typed path as it is.
  const Case cases[] = {
      {"/d/victim.sim", "victim.sim", 2, "/d/victim.qvx"},  // "Unfinished ... (*.qvx)"
      {"/d/victim.sim", "victim.sim", 0, "/d/victim.sim"},
      {"/d/other.sim", "victim.sim", 2, "/d/other.sim"},
      {"/d/victim", "victim.sim", 2, "/d/victim.qvx"},
      {"/d/victim.sim", "", 2, "/d/victim.sim"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(savedFileName(c.typed, c.filledIn, filterOf(kSaveUnfinishedDialog), c.selected,
                            patternOf(kSaveUnfinishedDialog)),
              c.result)
        << c.typed << " filled in " << c.filledIn << " entry " << c.selected;
}
