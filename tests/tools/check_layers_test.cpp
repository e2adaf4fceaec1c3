// The layer check over the real tree, and over small trees that show what it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>

#include "support/CommandRun.h"
#include "support/TempDir.h"

namespace {

CommandRun runCheck(const std::string& sourceDir) {
  return runCommand(std::string(QUIVEX_TEST_SOURCE_DIR) + "/tools/check_layers/check_layers.sh '" + sourceDir +
                    "' 2>&1");
}

// Low <- Mid <- Top, and Side beside Mid on Low.
class LayerTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"Low", "Mid", "Top", "Side", "Top/Sub"})
      std::filesystem::create_directories(dir.file(folder));
    dir.write("layers.txt",
              "# lowest first\n"
              "Low:\n"
              "Mid: Low\n"
              "Side: Low\n"
              "Top: Mid\n");
    dir.write("Low/a.h", "#pragma once\n#include <vector>\n");
    dir.write("Mid/b.h", "#pragma once\n#include \"Low/a.h\"\n");
    dir.write("Mid/b.cpp", "#include \"Mid/b.h\"\n#include \"b.h\"\n");
    dir.write("Side/s.h", "#pragma once\n#include \"Low/a.h\"\n");
    dir.write("Top/Sub/t.cpp", "#include \"Mid/b.h\"\n#include \"Low/a.h\"\n#include \"NotInTree/x.h\"\n");
  }

  struct Refusal {
    const char* file;
    const char* text;
    const char* expected;  // in the check's output
  };
  // Each file added to the tree alone: the check fails and says what is expected.
  void expectRefused(std::initializer_list<Refusal> refusals) const {
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.file);
      const std::string path = dir.write(r.file, r.text);
      const CommandRun run = runCheck(dir.path());
      std::filesystem::remove(path);
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find(r.expected), std::string::npos) << run.output;
    }
  }
  TempDir dir;
};

}  // namespace

TEST(CheckLayers, TheSourceTreeKeepsItsLayers) {
  const CommandRun run = runCheck(std::string(QUIVEX_TEST_SOURCE_DIR) + "/src");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Simulation -> Results"), std::string::npos) << run.output;
}

TEST_F(LayerTree, IncludesDownwardsPassAndAreListedByFolderPair) {
  // Files of the tree as the compiler finds them: beside the including file or from the
  // top, also between angle brackets.
  dir.write("Mid/c.cpp", "#include \"Low/a.h\"\n#include <Low/a.h>\n#include <vector>\n#include \"./b.h\"\n");
  const CommandRun run = runCheck(dir.path());
  EXPECT_EQ(run.status, 0) << run.output;
  // Top reaches Low through Mid; a folder's own includes and files outside the tree
  // are not listed.
  EXPECT_NE(run.output.find("Top -> Low"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Top -> Mid"), std::string::npos) << run.output;
  EXPECT_TRUE(std::regex_search(run.output, std::regex("Mid -> Low +3\n"))) << run.output;
  EXPECT_EQ(run.output.find("Mid -> Mid"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("NotInTree"), std::string::npos) << run.output;
}

TEST_F(LayerTree, RefusesUpwardAndSidewaysIncludesNamingFileAndLine) {
  expectRefused({
      {"Low/up.h", "#pragma once\n\n#include \"Mid/b.h\"\n", "Low/up.h:3: Low includes Mid/b.h"},
      {"Mid/side.cpp", "#include \"Side/s.h\"\n", "Mid/side.cpp:1: Mid includes Side/s.h"},
      {"Low/deep.cpp", "  #  include \"Top/Sub/t.cpp\"\n", "Low/deep.cpp:1: Low includes Top/Sub/t.cpp"},
      {"Top/Sub/side.cpp", "#include \"Side/s.h\"\n", "Top/Sub/side.cpp:1: Top includes Side/s.h"},
      {"Low/angle.cpp", "#include <Top/Sub/t.cpp>\n", "Low/angle.cpp:1: Low includes Top/Sub/t.cpp"},
  });
}

TEST_F(LayerTree, RefusesIncludesWrittenWithDotDotFromTheRootOrThroughAMacro) {
  // Whatever they name, downwards or out of the tree: the compiler takes ".." after
  // following a view's link, so the file such a path reaches is not the one it reads as.
  expectRefused({
      {"Low/up.h", "#pragma once\n#include \"../Mid/b.h\"\n", "Low/up.h:2: \"../Mid/b.h\""},
      {"Mid/down.cpp", "#include \"../Low/a.h\"\n", "Mid/down.cpp:1: \"../Low/a.h\""},
      {"Top/Sub/out.cpp", "#include \"../../../Outside/x.h\"\n", "Top/Sub/out.cpp:1: \"../../../Outside/x.h\""},
      {"Low/root.cpp", "#include \"/usr/include/stdio.h\"\n", "Low/root.cpp:1: \"/usr/include/stdio.h\""},
      {"Low/view.cpp", "#include <../Mid/Mid/b.h>\n", "Low/view.cpp:1: \"../Mid/Mid/b.h\""},
      {"Low/next.h", "#pragma once\n#include_next \"../Mid/b.h\"\n", "Low/next.h:2: \"../Mid/b.h\""},
      {"Low/macro.cpp", "#define HEADER \"Mid/b.h\"\n#include HEADER\n", "Low/macro.cpp:2: #include HEADER"},
  });
}

TEST_F(LayerTree, RefusesALayerNamedBeforeItsLineAndAFileOutsideEveryFolder) {
  dir.write("layers.txt", "Low: Mid\nMid: Low\nSide: Low\nTop: Mid\n");
  CommandRun run = runCheck(dir.path());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Low names Mid, which has no earlier line"), std::string::npos) << run.output;

  dir.write("layers.txt", "Low:\nMid: Low\nSide: Low\nTop: Mid\n");
  dir.write("stray.h", "#pragma once\n");
  run = runCheck(dir.path());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("in no folder of the layers file: stray.h"), std::string::npos) << run.output;
}

TEST(CheckLayers, ATreeWithoutLayersFileIsAUsageError) {
  TempDir empty;
  EXPECT_EQ(runCheck(empty.path()).status, 2);
}
