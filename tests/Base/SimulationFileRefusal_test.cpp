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
#include <fstream>
#include <sstream>

#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"
#include "Platform/ReplaceFile.h"
#include "support/BlockBuilder.h"
#include "support/FolderEntries.h"
#include "support/TempDir.h"

// A kind in a failure's words, as its extension spells it.
static void PrintTo(SimulationFileKind kind, std::ostream* out) { *out << simulationFileKindLetters(kind); }

namespace {

namespace fs = std::filesystem;

// The blocks of a simulation record as the saves write them: the first tag, the
// version, a body (a sample's meshes run long); the options block ends with its tag.
std::string sampleBlock(std::size_t bodyBytes = 3000) {
  return BlockBuilder().tag("*QUIVEXSAMPLE").i32(kCurrentFileVersion).raw(std::string(bodyBytes, 's')).bytes();
}
std::string optionsBlock() {
  return BlockBuilder()
      .tag("*SIMULATIONOPT")
      .i32(kCurrentFileVersion)
      .raw(std::string(500, 'o'))
      .tag("*SIM_OPT_END")
      .bytes();
}

// A simulation file: the kind tag when letters names one ("" for none: the files of
// Save Sample and Save Options, and those of older versions), the header, one record
// of blocks (by default a settings file's: the sample, then the options).
std::string simulationBytes(const std::string& letters, const std::string& blocks = sampleBlock() + optionsBlock(),
                            const std::string& header = "%SAVE_HEADER%") {
  BlockBuilder b;
  if (!letters.empty()) b.tag("ext=").raw(letters);
  return b.tag(header).i32(kCurrentFileVersion).i32(1).i32(kCurrentFileVersion).raw(blocks).bytes();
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
// the latest) makes a simulation file.
TEST(SimulationFileRefusal, FirstBytesMakeASimulationFile) {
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
}

// A save of one kind replaces a file of that kind whatever its name or the case of its
// extension, the kind told by what the file holds: its tag, else its blocks (files of
// Save Sample and Save Options, and files of older versions, have no tag). Sample then
// options without a tag are settings or results, which only the name tells apart: named
// otherwise, the file is refused by every save, as one that may hold results. Judged by
// name before a save and again inside it, on the file the save holds.
TEST(SimulationFileRefusal, ASaveReplacesAFileOfItsOwnKindWhateverItsName) {
  using Kind = SimulationFileKind;
  const std::string sample = simulationBytes("", sampleBlock());
  const std::string options = simulationBytes("", optionsBlock());
  const std::string settings = simulationBytes("");
  // An older version's results: no kind tag; the run's results after the settings.
  const std::string results = simulationBytes(
      "", sampleBlock() + optionsBlock() + BlockBuilder().i32(0).i32(1).tag("*RUNTIMESTATE").tag("*SIMRESULTS").bytes());
  const struct {
    const char* name;
    std::string bytes;
    std::optional<Kind> kind;
  } files[] = {
      {"cu.SAM", sample, Kind::Sample},
      {"cu.sam", sample, Kind::Sample},
      {"cu", sample, Kind::Sample},
      {"cu.cop", sample, Kind::Sample},
      {"opts.txt", options, Kind::Options},
      {"opts.COP", options, Kind::Options},
      {"opts.sam", options, Kind::Options},
      {"run.sam", simulationBytes("qvx"), Kind::Results},
      {"settings.SAM", simulationBytes("sim"), Kind::Settings},
      {"tagged.txt", simulationBytes("sam", sampleBlock()), Kind::Sample},
      {"old.SIM", settings, Kind::Settings},
      {"old.qvx", settings, Kind::Results},
      {"old.sam", settings, std::nullopt},
      {"old", settings, std::nullopt},
      {"oldresults.SIM", results, Kind::Results},
      {"oldresults.sam", results, Kind::Results},
      {"v3134.SAM", simulationBytes("", sampleBlock(), "V3.1.3.4"), Kind::Sample},
      {"v3137.cop", simulationBytes("", optionsBlock(), "V3.1.3.7"), Kind::Options},
      {"v3137.sam", simulationBytes("", sampleBlock() + optionsBlock(), "V3.1.3.7"), std::nullopt},
      {"headeronly.sam", simulationBytes("", ""), std::nullopt},
  };
  TempDir dir;
  for (const auto& f : files) {
    const std::string path = dir.write(f.name, f.bytes);
    {
      std::ifstream in(path, std::ios::binary);
      EXPECT_EQ(simulationFileKind(in, path), f.kind) << f.name;
    }
    for (const Kind own : {Kind::Results, Kind::Settings, Kind::Options, Kind::Sample}) {
      SCOPED_TRACE(std::string(f.name) + " for a save of " + simulationFileKindLetters(own));
      const std::string refusal = f.kind == own ? std::string() : simulationFileRefusal(path);
      EXPECT_EQ(simulationFileRefusalOf(path, own), refusal);
      std::string judged = "not judged";
      std::string failure;
      ASSERT_TRUE(Platform::replaceFileContents(
          path, std::ios::binary,
          [&](std::ostream& out) {
            judged = simulationFileRefusalOf(path, own);
            out << f.bytes;
          },
          failure))
          << failure;
      EXPECT_EQ(judged, refusal);
    }
  }
}

// The options block after a sample larger than a read is found wherever it lies, also
// cut in two by the end of a read; without it the sample is a sample file, read to its
// end, inside the save too.
TEST(SimulationFileRefusal, TheBlocksAreFoundPastTheFirstRead) {
  const std::size_t before = simulationBytes("", "").size() + sampleBlock(0).size();
  for (const std::size_t read : {std::size_t{65536}, std::size_t{4 * 65536}}) {
    // The options block begins from 48 bytes before to 48 bytes after the read's size.
    for (std::size_t at = read - 48; at < read + 48; ++at) {
      std::istringstream in(simulationBytes("", sampleBlock(at - before) + optionsBlock()));
      EXPECT_EQ(simulationFileKind(in, "big.sim"), SimulationFileKind::Settings) << at;
    }
    TempDir dir;
    for (const bool withOptions : {true, false}) {
      SCOPED_TRACE(std::to_string(read) + (withOptions ? " with options" : " without options"));
      const std::string path =
          dir.write("big.sim", simulationBytes("", sampleBlock(read) + (withOptions ? optionsBlock() : "")));
      const SimulationFileKind kind = withOptions ? SimulationFileKind::Settings : SimulationFileKind::Sample;
      std::string failure;
      ASSERT_TRUE(Platform::replaceFileContents(
          path, std::ios::binary, [&](std::ostream&) { EXPECT_EQ(simulationFileRefusalOf(path, kind), ""); },
          failure))
          << failure;
    }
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
      {dir.write("s.sam", simulationBytes("", sampleBlock())), std::nullopt, true},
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
