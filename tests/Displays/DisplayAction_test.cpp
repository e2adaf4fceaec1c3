/*
 * Tests the picture actions of the displays through injected steps: a dialog step that counts its
 * calls and returns an optional path, and an error step that records caption and text.
 * `saveDisplayPicture` is checked across four cases. A missing capture reports an error without
 * asking for a path, a cancelled dialog writes nothing, and a write failure names the file and the
 * system's reason. It is also checked that a failed write over an earlier file leaves that file
 * whole. The preview export and copy log each failure at level 2, naming the method, and log
 * nothing when the dialog gives no path.
 */
#include "Displays/DisplayAction.h"

#include <gtest/gtest.h>

#include "support/CapturedLog.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

const std::string& kProgramDir = useTestProgramDirectory();

struct Shown {
  std::vector<std::string> errors;
  int dialogs = 0;
};

// Both lambdas capture `shown` by reference, so the record must outlive the steps; `answer` is
// captured by value and returned unchanged on every call.
BitmapSaveSteps stepsFor(Shown& shown, std::optional<std::string> answer) {
  return {[&shown, answer] {
            ++shown.dialogs;
            return answer;
          },
          [&shown](const std::string& text, const std::string& caption) { shown.errors.push_back(caption + " " + text); }};
}

}  // namespace

TEST(DisplayAction, SavingAPictureReportsEachFailureAndWritesOnlyAfterOK) {
  TempDir dir;
  const RgbImage picture(2, 2);
  struct Case {
    const char* name;
    bool captured;
    std::optional<std::string> answer;
    int dialogs;
    std::vector<std::string> errors;
    bool written;
  };
  // The cases share one folder and run in order, so "written" comes last and the earlier cases can
  // expect no a.bmp to exist.
  const Case cases[] = {
      {"no bitmap", false, dir.file("a.bmp"), 0, {"Error! Cannot create bitmap from display"}, false},
      {"cancelled", true, std::nullopt, 1, {}, false},
      {"unwritable",
       true,
       dir.file("missing/a.bmp"),
       1,
       {"Error! File not found!\nthe file could not be written: \"" + dir.file("missing/a.bmp") +
        "\" (No such file or directory)"},
       false},
      {"written", true, dir.file("a.bmp"), 1, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shown shown;
    const std::optional<RgbImage> capture = c.captured ? std::optional<RgbImage>(picture) : std::nullopt;
    EXPECT_EQ(saveDisplayPicture(capture, stepsFor(shown, c.answer)), c.written);
    EXPECT_EQ(shown.dialogs, c.dialogs);
    EXPECT_EQ(shown.errors, c.errors);
    EXPECT_EQ(std::filesystem::exists(dir.file("a.bmp")), c.written);
  }
  // After the loop the saved file holds exactly the bitmap encoding of the 2 x 2 picture.
  EXPECT_EQ(readWholeFile(dir.file("a.bmp")), bitmapFileBytes(picture));
}

// A save over an earlier picture that fails half way (past a file-size limit, which
// binds root too) names the file and the reason, and the earlier picture stays whole.
TEST(DisplayAction, AFailedSaveOverAPictureSaysWhyAndKeepsTheOldOne) {
  TempDir dir;
  const std::string path = dir.write("old.bmp", "an earlier picture");
  Shown shown;
  {
    // A 20 x 20 picture needs 54 + 20 * 60 = 1254 bytes, well past the 100-byte limit, so the
    // write fails part way; the limit ends with this scope.
    FileSizeLimit limit(100);
    EXPECT_FALSE(saveDisplayPicture(RgbImage(20, 20), stepsFor(shown, path)));
  }
  EXPECT_EQ(shown.errors, std::vector<std::string>{"Error! File not found!\nthe file could not be written: \"" + path +
                                                   "\" (File too large)"});
  EXPECT_EQ(readWholeFile(path), "an earlier picture");
}

TEST(DisplayAction, PreviewCopiesLogWhatFails) {
  TempDir dir;
  CapturedLog log;
  // A dialog that yields no path counts as a failure but is not logged.
  EXPECT_FALSE(exportPreviewPicture(RgbImage(1, 1), [] { return std::optional<std::string>(); }));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(exportPreviewPicture(RgbImage(1, 1), [&] { return std::optional<std::string>(dir.file("x/y.bmp")); }));
  const auto entries = log.find(2, "Cannot open the bitmap file.");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("CopyDisplay::doExportToBitmapFile"), std::string::npos);
  EXPECT_TRUE(exportPreviewPicture(RgbImage(1, 1), [&] { return std::optional<std::string>(dir.file("y.bmp")); }));
  // 54 header bytes plus one 1-pixel row padded from 3 to 4 bytes gives 58.
  EXPECT_EQ(readWholeFile(dir.file("y.bmp")).size(), 58u);

  // The copy's result is whatever the clipboard callback returns; only a false result is logged.
  EXPECT_TRUE(copyPreviewPicture(RgbImage(1, 1), [](const RgbImage&) { return true; }));
  EXPECT_TRUE(log.find(2, "Cannot open the clipboard.").empty());
  EXPECT_FALSE(copyPreviewPicture(RgbImage(1, 1), [](const RgbImage&) { return false; }));
  const auto clipboard = log.find(2, "Cannot open the clipboard.");
  ASSERT_EQ(clipboard.size(), 1u);
  EXPECT_NE(clipboard[0].find("CopyDisplay::doCopyToClipboard"), std::string::npos);
}
