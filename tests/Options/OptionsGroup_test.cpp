/*
 * Tests the file helpers of OptionsGroup through CounterGroup. CounterGroup stores one int32
 * value, written as a begin tag, the version, the value and an end tag, and it also has a one-line
 * text form. writeFile, readFile and their text-mode variants are expected to return ErrorNone on
 * success. They return ErrorFileOpen for a missing folder, a missing file, a folder, a damaged
 * block and a full device.
 */
#include "Options/OptionsGroup.h"

#include <gtest/gtest.h>

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"
#include "Base/Utilities.h"
#include "support/TempDir.h"

namespace {

// A minimal group: one int32 field in a tagged block.
class CounterGroup : public OptionsGroup {
 public:
  // reset runs in the constructor, so value starts at 7 rather than at the field's initial 0.
  CounterGroup() { reset(); }
  void write(std::ostream& out) const override {
    writeTag(out, "*COUNT_BEG");
    writeInt32(out, kCurrentFileVersion);
    writeInt32(out, value);
    writeTag(out, "*COUNT_END");
  }
  void read(std::istream& in) override {
    expectTag(in, 15, "*COUNT_BEG");
    // The version is read and discarded, so any version is accepted.
    readInt32(in);
    readInt32(in, value);
    expectTag(in, 15, "*COUNT_END");
  }
  void reset() override { value = 7; }
  void writeStreamTextMode(std::ostream& out) const override { out << "value=" << value << "\n"; }
  void readStreamTextMode(std::istream& in) override {
    std::string line;
    readTextLine(in, line);
    // substr(6) skips "value=" and leaves only the number for stoi.
    value = std::stoi(line.substr(6));
  }
  int32_t value = 0;
};

}  // namespace

TEST(OptionsGroup, FileRoundTripAndFailures) {
  TempDir dir;
  CounterGroup saved;
  saved.value = 42;
  EXPECT_EQ(saved.writeFile(dir.file("c.dat")).code, ErrorNone);
  CounterGroup loaded;
  EXPECT_EQ(loaded.readFile(dir.file("c.dat")).code, ErrorNone);
  EXPECT_EQ(loaded.value, 42);

  EXPECT_EQ(saved.writeFile(dir.file("missing/c.dat")).code, ErrorFileOpen);
  // A failed save leaves no file at the target path.
  EXPECT_FALSE(std::ifstream(dir.file("missing/c.dat")).is_open());
  EXPECT_EQ(loaded.readFile(dir.file("none.dat")).code, ErrorFileOpen);
  EXPECT_EQ(loaded.readFile(dir.path()).code, ErrorFileOpen);

  // A damaged block (the end tag cut off) is code 3 with an empty detail.
  const std::string whole = readWholeFile(dir.file("c.dat"));
  // Dropping the last 10 bytes cuts into the end tag, so the read fails at the closing expectTag.
  dir.write("cut.dat", whole.substr(0, whole.size() - 10));
  const quivex_error cut = loaded.readFile(dir.file("cut.dat"));
  EXPECT_EQ(cut.code, ErrorFileOpen);
  EXPECT_EQ(cut.detail, "");
}

TEST(OptionsGroup, WriteFailureIsNotReportedAsSuccess) {
  CounterGroup group;
  // The test is skipped where /dev/full cannot be opened.
  if (!std::ofstream("/dev/full").is_open()) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(group.writeFile("/dev/full").code, ErrorFileOpen);
}

TEST(OptionsGroup, TextModeAcceptsCrLf) {
  TempDir dir;
  CounterGroup saved;
  saved.value = 5;
  EXPECT_EQ(saved.writeFileTextMode(dir.file("c.txt")).code, ErrorNone);
  EXPECT_EQ(readWholeFile(dir.file("c.txt")), "value=5\n");
  // For the loaded value to be 9, the text reader must drop the '\r' before the line reaches stoi.
  dir.write("crlf.txt", "value=9\r\n");
  CounterGroup loaded;
  EXPECT_EQ(loaded.readFileTextMode(dir.file("crlf.txt")).code, ErrorNone);
  EXPECT_EQ(loaded.value, 9);
}
