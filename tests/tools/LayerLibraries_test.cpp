// The build's layers (cmake/QuivexLayers.cmake) over a small tree of its own: the
// layers file read by the same rules as the layer check, a library per folder (an
// interface one for headers only), and every header compiled on its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/CommandRun.h"
#include "support/TempDir.h"

namespace {

// Low <- Mid <- Top (headers only), and Side beside Mid on Low; a program on Top.
class LayerProject : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("CMakeLists.txt", std::string("cmake_minimum_required(VERSION 3.16)\n"
                                            "project(layers_fixture CXX)\n"
                                            "include(\"") +
                                    QUIVEX_TEST_SOURCE_DIR +
                                    "/cmake/QuivexLayers.cmake\")\n"
                                    "quivex_read_layers(${CMAKE_SOURCE_DIR}/src)\n"
                                    "foreach(folder IN LISTS QUIVEX_LAYERS)\n"
                                    "  quivex_add_layer_library(${folder})\n"
                                    "  quivex_compile_headers_alone(${folder})\n"
                                    "endforeach()\n"
                                    "add_executable(program program.cpp)\n"
                                    "quivex_layer_sees(program Top)\n"
                                    "target_link_libraries(program PRIVATE quivex_top)\n");
    dir.write("program.cpp", "#include \"Top/t.h\"\nint main() { return top() == 3 ? 0 : 1; }\n");
    for (const char* folder : {"src/Low", "src/Mid", "src/Side", "src/Top"})
      std::filesystem::create_directories(dir.file(folder));
    dir.write("src/layers.txt", "Low:\nMid: Low\nSide: Low\nTop: Mid\n");
    dir.write("src/Low/a.h", "#pragma once\nint low();\n");
    dir.write("src/Low/a.cpp", "#include \"Low/a.h\"\nint low() { return 1; }\n");
    dir.write("src/Mid/b.h", "#pragma once\n#include \"Low/a.h\"\nint mid();\n");
    dir.write("src/Mid/b.cpp", "#include \"Mid/b.h\"\nint mid() { return low() + 1; }\n");
    dir.write("src/Side/s.h", "#pragma once\n#include \"Low/a.h\"\nint side();\n");
    dir.write("src/Side/s.cpp", "#include \"Side/s.h\"\nint side() { return low() - 1; }\n");
    dir.write("src/Top/t.h", "#pragma once\n#include \"Mid/b.h\"\ninline int top() { return mid() + 1; }\n");
  }

  CommandRun configure() const {
    return runCommand(std::string("'") + QUIVEX_TEST_CMAKE_COMMAND + "' -G '" + QUIVEX_TEST_CMAKE_GENERATOR +
                      "' -DCMAKE_CXX_COMPILER='" + QUIVEX_TEST_CXX_COMPILER + "' -S '" + dir.path() + "' -B '" +
                      dir.file("build") + "' 2>&1");
  }
  CommandRun build() const {
    CommandRun run = configure();
    if (run.status != 0) return run;
    return runCommand(std::string("'") + QUIVEX_TEST_CMAKE_COMMAND + "' --build '" + dir.file("build") + "' 2>&1");
  }
  // The build with one more file in the tree.
  CommandRun buildWith(const std::string& file, const std::string& text) const {
    const std::string path = dir.write(file, text);
    CommandRun built = build();
    std::filesystem::remove(path);
    return built;
  }
  CommandRun check() const {
    return runCommand(std::string(QUIVEX_TEST_SOURCE_DIR) + "/tools/check_layers/check_layers.sh '" + dir.file("src") +
                      "' 2>&1");
  }

  TempDir dir;
};

// The lines of output that blame the layers file or the tree.
std::vector<std::string> refusals(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream text(output);
  for (std::string line; std::getline(text, line);)
    if (line.rfind("layers file", 0) == 0 || line.rfind("in no folder of the layers file", 0) == 0)
      lines.push_back(line);
  return lines;
}

}  // namespace

TEST_F(LayerProject, BuildsAndCheckReadTheLayersFileByTheSameRules) {
  struct Case {
    const char* what;
    const char* layers;
    const char* refusal;  // the one line that tells the fault; empty when the file is taken
  };
  const Case cases[] = {
      {"comments anywhere, blank lines", "# lowest first\n\nLow:   # nothing below\n  Mid: Low# right after\n\t\n"
                                          "Side: Low\nTop:\tMid  # and so Low\n",
       ""},
      {"no colon", "Low:\nMid Low\nSide: Low\nTop: Mid\n", "layers file line 2 is not \"Folder: Lower Folders\""},
      {"two colons", "Low:\nMid: Low: Side\nSide: Low\nTop: Mid\n",
       "layers file line 2 is not \"Folder: Lower Folders\""},
      {"a semicolon", "Low:\nMid: Low;\nSide: Low\nTop: Mid\n", "layers file line 2 is not \"Folder: Lower Folders\""},
      {"a bracket", "Low:\nMid: Low\nSide: [Low]\nTop: Mid\n", "layers file line 3 is not \"Folder: Lower Folders\""},
      {"a folder named before its line", "Low:\nMid: Low\nTop: Mid Side\nSide: Low\n",
       "layers file line 3: Top names Side, which has no earlier line"},
      {"a folder of the tree left out", "Low:\nMid: Low\nTop: Mid\n", "in no folder of the layers file: Side/s.cpp and 1 more file(s) of Side"},
      {"a second line for a folder, closing a circle", "Low:\nMid: Low\nSide: Low\nTop: Mid\nLow: Top\n",
       "layers file line 5: a second line for Low (its line is line 1)"},
      {"a folder the tree does not hold", "Low:\nMid: Low\nSide: Low\nGhost: Low\nTop: Mid Ghost\n",
       "layers file line 4: Ghost is no folder of the tree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("src/layers.txt", c.layers);
    const bool taken = std::string(c.refusal).empty();
    const CommandRun configured = configure();
    const CommandRun checked = check();
    EXPECT_EQ(configured.status == 0, taken) << configured.output;
    EXPECT_EQ(checked.status == 0, taken) << checked.output;
    // Each fault is told once, in the same words by both, and nothing else is blamed.
    for (const CommandRun* run : {&configured, &checked}) {
      EXPECT_EQ(refusals(run->output), taken ? std::vector<std::string>{} : std::vector<std::string>{c.refusal})
          << run->output;
    }
  }
}

TEST_F(LayerProject, AHeaderOnlyFolderIsAnInterfaceLibraryThatBringsTheFoldersBelow) {
  const CommandRun built = build();
  ASSERT_EQ(built.status, 0) << built.output;
  EXPECT_EQ(runCommand("'" + dir.file("build/program") + "'").status, 0);
}

TEST_F(LayerProject, EveryHeaderMustCompileOnItsOwnWithItsFolderInSight) {
  struct Case {
    const char* file;
    const char* text;
  };
  // Headers no file of their folder includes: only compiling them alone finds these.
  const Case cases[] = {
      {"src/Mid/missing.h", "#pragma once\ninline unsigned long length() { return std::string(\"mid\").size(); }\n"},
      {"src/Low/upward.h", "#pragma once\n#include \"Mid/b.h\"\n"},
      {"src/Mid/sideways.h", "#pragma once\n#include \"Side/s.h\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const CommandRun built = buildWith(c.file, c.text);
    EXPECT_NE(built.status, 0) << built.output;
    EXPECT_NE(built.output.find(std::string(c.file).substr(4)), std::string::npos) << built.output;
  }
}

TEST_F(LayerProject, AnIncludeOfAHigherFolderDoesNotBuildHoweverItIsWritten) {
  struct Case {
    const char* file;
    std::string text;
    const char* blamed;  // file and line, as the build names them
  };
  // A ".." is taken beside a source file, and in a header after the view's link to its
  // folder is followed: each of these would find Mid/b.h from Low.
  const Case cases[] = {
      {"src/Low/beside.cpp", "#include \"../Mid/b.h\"\nint up() { return mid(); }\n", "Low/beside.cpp:1:"},
      {"src/Low/beside.h", "#pragma once\n#include \"../Mid/b.h\"\n", "Low/beside.h:2:"},
      {"src/Low/tree.cpp", "#include \"../../src/Mid/b.h\"\nint up() { return mid(); }\n", "Low/tree.cpp:1:"},
      {"src/Low/absolute.cpp", "#include \"" + dir.file("src/Mid/b.h") + "\"\nint up() { return mid(); }\n",
       "Low/absolute.cpp:1:"},
      // Through another folder's view, beside this one's in the build tree.
      {"src/Low/view.cpp", "#include <../Mid/Mid/b.h>\nint up() { return mid(); }\n", "Low/view.cpp:1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const CommandRun built = buildWith(c.file, c.text);
    EXPECT_NE(built.status, 0) << built.output;
    EXPECT_NE(built.output.find(c.blamed), std::string::npos) << built.output;
  }
}
