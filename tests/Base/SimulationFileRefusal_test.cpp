// The one check that keeps every writer but a simulation's own save off a file that
// holds a simulation: what first bytes make a simulation file and of which kind, the
// refusal's words, and a refusal judged as the file is written, inside its save.

#include "Base/SimulationFileRefusal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"
#include "Platform/ReplaceFile.h"
#include "support/BlockBuilder.h"
#include "support/FolderEntries.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The first bytes of a current simulation file of the kind letters name ("" for none:
// the sample and options files of Save Sample and Save Options), then a body.
std::string simulationBytes(const std::string& letters) {
  BlockBuilder b;
  if (!letters.empty()) b.tag("ext=").raw(letters);
  return b.tag("%SAVE_HEADER%").i32(kCurrentFileVersion).i32(1).raw(std::string(3000, 'b')).bytes();
}

std::string headerAt(std::size_t offset) {
  return std::string(offset, 'x') + BlockBuilder().tag("%SAVE_HEADER%").i32(kCurrentFileVersion).bytes();
}

}  // namespace

TEST(SimulationFileRefusal, TheWordsAreTheConsolesExports) {
  EXPECT_EQ(simulationFileRefusal("g.qvx"),
            "cannot write \"g.qvx\": it is a simulation file (its first bytes are a simulation file's header)");
  EXPECT_EQ(unreadableFileRefusal("t.txt", EACCES),
            "cannot write \"t.txt\": it cannot be read (Permission denied), so it may be a simulation file");
}

// Any of the three headers within the first 1024 bytes (the tag's NUL at byte 1024 at
// the latest) makes a simulation file; the kind is its tag's, else its name's.
TEST(SimulationFileRefusal, FirstBytesMakeASimulationFileOfAKind) {
  const std::string header = BlockBuilder().tag("%SAVE_HEADER%").bytes();
  const struct {
    std::string bytes;
    bool header;
  } cases[] = {
      {simulationBytes("qvx"), true},
      {simulationBytes(""), true},
      {BlockBuilder().tag("V3.1.3.4").i32(1).bytes(), true},
      {BlockBuilder().tag("V3.1.3.7").i32(1).bytes(), true},
      {headerAt(1024 - header.size()), true},
      {headerAt(1025 - header.size()), false},
      {"Pos X\tIntensity\n1\t2\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.bytes);
    EXPECT_EQ(holdsSimulationFileHeader(in), c.header) << c.bytes.substr(0, 40);
  }
  const struct {
    std::string letters;
    std::string name;
    std::optional<SimulationFileKind> kind;
  } kinds[] = {
      {"qvx", "a.sam", SimulationFileKind::Results}, {"sim", "a.qvx", SimulationFileKind::Settings},
      {"cop", "a.cop", SimulationFileKind::Options}, {"sam", "a", SimulationFileKind::Sample},
      {"", "a.sam", SimulationFileKind::Sample},     {"", "a.cop", SimulationFileKind::Options},
      {"", "a.SAM", std::nullopt},                   {"", "a.txt", std::nullopt},
  };
  for (const auto& k : kinds) {
    std::istringstream in(simulationBytes(k.letters));
    EXPECT_EQ(simulationFileKind(in, k.name), k.kind) << k.letters << " " << k.name;
  }
}

// Judged by its name before a save: nothing there, text, a folder may be written; a
// simulation file of any kind is refused, unless it is of the caller's own kind; one
// the process may not read is refused too.
TEST(SimulationFileRefusal, AFileIsJudgedByItsFirstBytes) {
  TempDir dir;
  fs::create_directory(dir.file("folder"));
  const struct {
    std::string path;
    std::optional<SimulationFileKind> own;
    bool refused;
  } cases[] = {
      {dir.file("missing.txt"), std::nullopt, false},
      {dir.write("table.txt", "Pos X\tIntensity\n"), std::nullopt, false},
      {dir.file("folder"), std::nullopt, false},
      {dir.write("g.qvx", simulationBytes("qvx")), std::nullopt, true},
      {dir.write("g.txt", simulationBytes("qvx")), std::nullopt, true},
      {dir.write("s.sam", simulationBytes("")), std::nullopt, true},
      {dir.write("o.cop", simulationBytes("cop")), std::nullopt, true},
      {dir.file("g.qvx"), SimulationFileKind::Sample, true},
      {dir.file("g.qvx"), SimulationFileKind::Results, false},
      {dir.file("s.sam"), SimulationFileKind::Sample, false},
      {dir.file("s.sam"), SimulationFileKind::Options, true},
      {dir.file("o.cop"), SimulationFileKind::Options, false},
      {dir.write("tagged.sam", simulationBytes("sam")), SimulationFileKind::Sample, false},
      {dir.write("results.sam", simulationBytes("qvx")), SimulationFileKind::Sample, true},
      {dir.write("plain.sim", simulationBytes("sim")), SimulationFileKind::Settings, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(simulationFileRefusalOf(c.path, c.own), c.refused ? simulationFileRefusal(c.path) : std::string());
    if (c.refused) {
      try {
        refuseSimulationFile(c.path, c.own);
        ADD_FAILURE() << "not refused";
      } catch (const quivex_error& error) {
        EXPECT_EQ(getErrorMessage(error), "Error when trying to write to a file.\n" + simulationFileRefusal(c.path));
      }
    } else {
      EXPECT_NO_THROW(refuseSimulationFile(c.path, c.own));
    }
  }
  const std::string hidden = dir.write("hidden.txt", "text");
  ASSERT_EQ(::chmod(hidden.c_str(), 0200), 0);
  if (::access(hidden.c_str(), R_OK) != 0) {  // root reads it all the same
    EXPECT_EQ(simulationFileRefusalOf(hidden), unreadableFileRefusal(hidden, EACCES));
  }
}

// An export's save over a simulation file writes nothing and leaves no temporary; over
// text, or a new name, it writes.
TEST(SimulationFileRefusal, AnExportsSaveRefusesASimulationFileAndKeepsIt) {
  TempDir dir;
  const std::string simulation = dir.write("g.qvx", simulationBytes("qvx"));
  const std::string table = dir.write("t.txt", "old table\n");
  int writes = 0;
  const auto writer = [&writes](std::ostream& out) {
    ++writes;
    out << "new table\n";
  };
  try {
    saveExportedFile(simulation, std::ios::out, writer);
    ADD_FAILURE() << "not refused";
  } catch (const quivex_error& error) {
    EXPECT_EQ(error.code, ErrorFileWrite);
    EXPECT_EQ(error.detail, simulationFileRefusal(simulation));
  }
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(readWholeFile(simulation), simulationBytes("qvx"));
  saveExportedFile(table, std::ios::out, writer);
  saveExportedFile(dir.file("new.txt"), std::ios::out, writer);
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(readWholeFile(table), "new table\n");
  EXPECT_EQ(readWholeFile(dir.file("new.txt")), "new table\n");
  EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"g.qvx", "new.txt", "t.txt"}));
}

// Judged again as the file is written: a simulation saved at the chosen name after the
// name was judged (by another program, say) is refused by the save itself, through
// Platform::replaceFileContents, and stays whole.
TEST(SimulationFileRefusal, TheSaveJudgesTheFileItHoldsLocked) {
  TempDir dir;
  const std::string path = dir.write("view.bmp", "an earlier picture");
  EXPECT_EQ(simulationFileRefusalOf(path), "");
  dir.write("view.bmp", simulationBytes("sim"));
  std::string failure;
  bool written = true;
  try {
    written = Platform::replaceFileContents(
        path, std::ios::binary, unlessSimulationFile(path, [](std::ostream& out) { out << "BM"; }), failure);
    ADD_FAILURE() << "not refused";
  } catch (const quivex_error& error) {
    EXPECT_EQ(error.detail, simulationFileRefusal(path));
  }
  EXPECT_TRUE(written);
  EXPECT_EQ(readWholeFile(path), simulationBytes("sim"));
  EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"view.bmp"});

  // Inside the save the file held is what is judged, and what it held is copied on.
  dir.write("view.bmp", "kept\n");
  ASSERT_TRUE(Platform::replaceFileContents(
      path, std::ios::binary,
      [&path](std::ostream& out) {
        EXPECT_EQ(simulationFileRefusalOf(path, std::nullopt, &out), "");
        out << "added\n";
      },
      failure))
      << failure;
  EXPECT_EQ(readWholeFile(path), "kept\nadded\n");
}
