// File operations of real groups: failures never leave half-written files or
// half-read groups behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "Base/Constants.h"
#include "Options/DefaultsFile.h"
#include "Options/OptionsMicroscope.h"
#include "Options/OptionsPhysicModel.h"
#include "Options/OptionsTestSupport.h"
#include "support/FolderEntries.h"

namespace {

// A group whose block writer fails halfway, like a writer that meets bad data.
class FailingGroup : public OptionsGroup {
 public:
  // The writer puts some bytes in the stream and then throws. writeFile must not let these partial
  // bytes replace an existing file.
  void write(std::ostream& out) const override {
    out << "partial";
    throw quivex_error(ErrorInvalidStream, "cannot write");
  }
};


}  // namespace

TEST(GroupFiles, FailedSavesKeepTheOldFileAndLeaveNoTemporary) {
  TempDir dir;
  OptionsMicroscope saved;
  saved.electronCount = 55;
  ASSERT_EQ(saved.writeFile(dir.file("m.dat")).code, 0);
  const std::string before = readWholeFile(dir.file("m.dat"));
  std::filesystem::create_directory(dir.file("folder"));

  struct Case {
    const char* what;
    std::function<quivex_error()> save;
  };
  // Each of the four failures must return ErrorFileOpen with an empty detail. It must leave m.dat
  // byte-for-byte as before and leave the empty folder untouched.
  const Case cases[] = {
      {"missing folder", [&] { return saved.writeFile(dir.file("missing/m.dat")); }},
      {"block writer fails", [&] { return FailingGroup().writeFile(dir.file("m.dat")); }},
      {"text writer fails over the old file",
       [&] {
         // Only the text writer is overridden, so the failure comes from the text-mode save path.
         struct FailingText : OptionsGroup {
           void writeStreamTextMode(std::ostream& out) const override {
             out << "x";
             throw quivex_error(ErrorGeneric);
           }
         };
         return FailingText().writeFileTextMode(dir.file("m.dat"));
       }},
      {"target is a folder", [&] { return saved.writeFile(dir.file("folder")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const quivex_error result = c.save();
    EXPECT_EQ(result.code, ErrorFileOpen);
    EXPECT_EQ(result.detail, "");
    EXPECT_EQ(readWholeFile(dir.file("m.dat")), before);
    // A listing of exactly "folder" and "m.dat" means no temporary file was left behind after the
    // failure.
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"folder", "m.dat"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
  }
}

TEST(GroupFiles, FullDeviceIsReportedAndStaysADevice) {
  struct stat info {};
  // The test is skipped where /dev/full is missing or is not a character device.
  if (::stat("/dev/full", &info) != 0 || !S_ISCHR(info.st_mode)) GTEST_SKIP() << "no /dev/full";
  // Writing to a full device fails. It must still be a character device afterwards, so the save
  // did not replace it with a regular file.
  EXPECT_EQ(OptionsMicroscope().writeFile("/dev/full").code, ErrorFileOpen);
  ASSERT_EQ(::stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(GroupFiles, ReadFailuresLeaveTheGroupAsItWas) {
  clearTestSettings();
  OptionsMicroscope microscope;
  microscope.electronCount = 1234;
  // A microscope block where the physical model's defaults belong.
  ASSERT_EQ(microscope.writeFile(defaultsFilePath(OptionDefaultsFiles::kPhysicModel)).code, 0);
  const std::string block = readWholeFile(defaultsFilePath(OptionDefaultsFiles::kPhysicModel));

  OptionsPhysicModel changed;
  changed.maxSecondaryOrder = 3;
  changed.minimumElectronEnergy = 0.5;
  const std::string changedBlock = blockOf(changed);

  struct Case {
    const char* what;
    std::string path;
  };
  TempDir dir;
  // The five cases are: a microscope block where a physics block belongs, a folder, a missing
  // file, a block missing its last 5 bytes, and an empty file.
  const Case cases[] = {
      {"foreign block", defaultsFilePath(OptionDefaultsFiles::kPhysicModel)},
      {"folder", dir.path()},
      {"missing file", dir.file("none.dat")},
      {"cut block", dir.write("cut.dat", changedBlock.substr(0, changedBlock.size() - 5))},
      {"empty file", dir.write("empty.dat", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OptionsPhysicModel group;
    group.energyLossModel = 2;
    // energyLossModel is set to 2 before the block is captured. Any partial read would then change
    // the comparison.
    const std::string before = blockOf(group);
    EXPECT_EQ(group.readFile(c.path).code, ErrorFileOpen);
    EXPECT_EQ(blockOf(group), before);
  }
}

TEST(GroupFiles, SaveAndLoadThroughEveryDefaultsFileName) {
  clearTestSettings();
  OptionsPhysicModel physics;
  physics.maxSecondaryOrder = 4;
  ASSERT_EQ(physics.writeFile(defaultsFilePath(OptionDefaultsFiles::kPhysicModel)).code, 0);
  // Saving again replaces the file.
  physics.maxSecondaryOrder = 5;
  ASSERT_EQ(physics.writeFile(defaultsFilePath(OptionDefaultsFiles::kPhysicModel)).code, 0);
  OptionsPhysicModel loaded;
  EXPECT_TRUE(loadDefaultsOrReset(loaded, OptionDefaultsFiles::kPhysicModel));
  EXPECT_EQ(loaded.maxSecondaryOrder, 5);
  // After two saves, the settings folder holds only the one defaults file.
  EXPECT_EQ(folderEntries(testSettingsDirectory()), std::vector<std::string>{OptionDefaultsFiles::kPhysicModel});
}

TEST(GroupFiles, SavingDefaultsCreatesTheSettingsFolder) {
  // The settings folder is removed first, so saveDefaultsFile has to create it.
  std::filesystem::remove_all(testSettingsDirectory());
  OptionsMicroscope microscope;
  microscope.beamEnergy = 30.0;
  ASSERT_EQ(saveDefaultsFile(microscope, OptionDefaultsFiles::kMicroscope).code, 0);
  OptionsMicroscope loaded;
  EXPECT_TRUE(loadDefaultsOrReset(loaded, OptionDefaultsFiles::kMicroscope));
  EXPECT_EQ(loaded.beamEnergy, 30.0);
  clearTestSettings();
}
