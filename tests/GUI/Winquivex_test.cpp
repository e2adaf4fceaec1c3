// The GUI program itself under the virtual display: started with a script of user
// steps (QUIVEX_GUI_SCRIPT), it opens files through the File menu, selects tree nodes,
// runs, saves and reopens, takes screenshots and exits; the test reads the program's
// dumps of title, status bar and tree, and looks at the screenshots.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/image.h>

#include "Simulation/SimulationFactory.h"
#include "Simulation/SimulatorTestSupport.h"
#include "Simulation/quivex_simulator_rw.h"
#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string& kProgram = winquivexProgram();
const std::string kExampleSim = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";

class Winquivex : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  }

  int run(const std::vector<std::string>& script, const std::string& arguments = "") {
    return runProgram(dir, script, arguments);
  }
  std::string log() { return readWholeFile(dir.file("stderr.txt")); }

  TempDir dir;
};

TEST_F(Winquivex, StartsWithMenusToolBarAndStatusBarAndExitsCleanly) {
  ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
  ASSERT_EQ(run({"shot " + dir.file("start.png"), "dump " + dir.file("start.txt"), "exit"}), 0) << log();

  const std::string dump = dir.file("start.txt");
  EXPECT_EQ(dumpLines(dump, "title "), std::vector<std::string>{"Quivex v3.3"});
  const std::vector<std::string> panes = {"pane0 Ready",
                                          "pane1 Backscattering Coefficient 0.000000 ",
                                          "pane2 Secondary Yield: 0.000000",
                                          "pane3 Elapsed Time: 00:00:00",
                                          "pane4 Time Remaining: 00:00:00",
                                          "pane5 Progress:     0.0%"};
  std::vector<std::string> shown;
  for (const std::string& pane : dumpLines(dump, "pane")) shown.push_back("pane" + pane);
  ASSERT_GE(shown.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 6), panes);
  EXPECT_TRUE(dumpLines(dump, "node ").empty());
  expectNotBlank(dir.file("start.png"));

  // The file types are written for the running program, its path quoted.
  const std::string desktop = readWholeFile(dir.file("data/applications/winquivex.desktop"));
  EXPECT_NE(desktop.find("Exec=\"" + fs::canonical(kProgram).string() + "\" %f"), std::string::npos) << desktop;
  const std::string mime = readWholeFile(dir.file("data/mime/packages/winquivex.xml"));
  EXPECT_NE(mime.find("Winquivex Simulation Files"), std::string::npos);
  EXPECT_NE(mime.find("Winquivex Simulation Data Files"), std::string::npos);
  for (const char* icon : {"winquivex-simulation.png", "winquivex-simulation-data.png"})
    expectNotBlank(dir.file(std::string("data/icons/hicolor/32x32/mimetypes/") + icon), 5);
}

TEST_F(Winquivex, AFileOnTheCommandLineIsNotOpened) {
  ASSERT_EQ(run({"dump " + dir.file("start.txt"), "exit"}, "'" + kExampleSim + "'"), 0) << log();
  EXPECT_TRUE(dumpLines(dir.file("start.txt"), "node ").empty());
  EXPECT_EQ(log().find("file dialog"), std::string::npos);
}

// Bytes of a 24-bit BMP: pixel (x, y) from the top, as red, green, blue.
struct BmpFile {
  explicit BmpFile(const std::string& bytes) : bytes(bytes) {}
  int32_t field(std::size_t at) const {
    return static_cast<int32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                static_cast<uint8_t>(bytes[at + 2]) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
  }
  int width() const { return field(18); }
  int height() const { return field(22); }
  std::vector<int> rgb(int x, int y) const {
    const std::size_t row = (3 * width() + 3) / 4 * 4;
    const std::size_t at = 54 + row * (height() - 1 - y) + 3 * x;
    return {static_cast<uint8_t>(bytes[at + 2]), static_cast<uint8_t>(bytes[at + 1]), static_cast<uint8_t>(bytes[at])};
  }
  std::string bytes;
};

// A file named on the command line is a normal start; an option the program does not
// know is a mistake, answered by the usage and status 2 before any window opens.
TEST_F(Winquivex, AnUnknownOptionShowsTheUsageAndEndsWithStatus2) {
  EXPECT_EQ(run({"exit"}, "--bogus"), 2);
  EXPECT_NE(log().find("winquivex: unknown option \"--bogus\"\nusage: winquivex [FILE]\n"), std::string::npos)
      << log();
  EXPECT_EQ(run({"exit"}, "--help >'" + dir.file("stdout.txt") + "'"), 0);
  EXPECT_EQ(readWholeFile(dir.file("stdout.txt")).rfind("usage: winquivex [FILE]\n", 0), 0u);
  EXPECT_FALSE(fs::exists(dir.file("data/applications/winquivex.desktop"))) << "nothing is set up for a usage";
}

TEST_F(Winquivex, ExportDisplayWithoutSelectionSavesTheBlankPicture) {
  ASSERT_EQ(run({"file " + dir.file("pic"), "command 32958", "file", "command 32958", "exit"}), 0) << log();

  // The typed name got ".bmp"; the cancelled second export wrote nothing more.
  const BmpFile bmp(readWholeFile(dir.file("pic.bmp")));
  ASSERT_GT(bmp.bytes.size(), 54u);
  EXPECT_EQ(bmp.bytes.substr(0, 2), "BM");
  EXPECT_GT(bmp.width(), 100);
  EXPECT_GT(bmp.height(), 100);
  EXPECT_EQ(bmp.bytes.size(), 54u + (3u * bmp.width() + 3) / 4 * 4 * bmp.height());
  EXPECT_EQ(bmp.rgb(0, 0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(bmp.rgb(1, 1), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(bmp.rgb(bmp.width() - 1, bmp.height() - 1), (std::vector<int>{0, 0, 0}));
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().extension() == ".bmp") files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"pic.bmp"});
}

TEST_F(Winquivex, TheRecentFileCommandReopensTheLastFile) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "command 32941", "dump " + dir.file("closed.txt"),
                 "command 57631", "command 57619", "command 57616", "dump " + dir.file("reopened.txt"), "exit"}),
            0)
      << log();
  EXPECT_TRUE(dumpLines(dir.file("closed.txt"), "node ").empty());
  EXPECT_EQ(dumpLines(dir.file("closed.txt"), "recent"),
            (std::vector<std::string>{"0 " + kExampleSim, "1 ", "2 ", "3 "}));
  const std::vector<std::string> reopened = dumpLines(dir.file("reopened.txt"), "node ");
  ASSERT_FALSE(reopened.empty());
  // A ".sim" has no recorded beam energy before its run.
  EXPECT_EQ(reopened[0], "bulk_cu_20keV [0.00 KeV] *");
}

// File > Open names a file that holds no simulation, or one cut short, and says what
// it is; the box is shown once for real, to be looked at.
TEST_F(Winquivex, OpeningAFileWithoutASimulationNamesTheFileAndWhy) {
  std::string noise(3000, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
  const std::string whole = readWholeFile(kExampleSim);
  const auto named = [](const std::string& path, const std::string& what) {
    return "The file \"" + path + "\" " + what + "\n";
  };
  const std::string noHeader = "is not a simulation file (no simulation file header in its first 1024 bytes).";
  const std::string empty = dir.write("empty.sim", "");
  const std::string notes = dir.write("notes.sim", "LOAD ./base.sim;\nSIM out.qvx;\n");
  const std::string bytes = dir.write("noise.qvx", noise);
  const std::string cut = dir.write("cut.sim", whole.substr(0, whole.find("*MATRX_SET_END") - 4));
  const std::string shown[] = {
      named(empty, "is not a simulation file (it is empty)."), named(notes, noHeader), named(bytes, noHeader),
      "The stream is invalid.\n" + named(cut, "is damaged (options block: no tag *MATRX_SET_END before the end of "
                                               "the file).")};
  ASSERT_EQ(run({"file " + empty, "command 57601", "file " + notes, "command 57601", "file " + bytes, "command 57601",
                 "file " + cut, "command 57601", "boxes", "file " + empty, "command 57601",
                 "dialog-shot " + dir.file("empty.png"), "press ok", "dump " + dir.file("after.txt"), "exit"},
                "nosplash"),
            0)
      << log();
  for (const std::string& message : shown)
    EXPECT_NE(log().find("message [Error opening file!] " + message), std::string::npos) << message << log();
  expectNotBlank(dir.file("empty.png"), 2);
  // Nothing was opened.
  EXPECT_TRUE(dumpLines(dir.file("after.txt"), "node ").empty());
}

TEST_F(Winquivex, AScriptErrorEndsWithAFailingStatus) {
  EXPECT_EQ(run({"select no such node"}), 3);
  EXPECT_NE(log().find("no tree node"), std::string::npos);
}

// The program must never end under a running dialog: its caller still uses the frame.
TEST_F(Winquivex, EndingWhileADialogRunsCancelsItFirst) {
  EXPECT_EQ(run({"command 32775", "press 4242"}), 3) << log();
  EXPECT_NE(log().find("the dialog has no control 4242"), std::string::npos);
  EXPECT_EQ(run({"command 32775", "exit"}), 0) << log();
}

// "Modify Sample" works on the shown simulation's sample: the layer window lists its
// regions (a row opens that region's composition), and "Done" after a change brings the
// notice that changes count from the next run.
TEST_F(Winquivex, ModifySampleOpensTheLayersOfTheShownSample) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]", "command 32771",
                 "window Edit Layers", "dump " + dir.file("layers.txt"), "activate Substrate Inside", "window",
                 "dump " + dir.file("composition.txt"), "type 1001 Au", "press ok", "window Edit Layers",
                 "press ok", "window", "dump " + dir.file("notice.txt"), "press ok",
                 "dump " + dir.file("done.txt"), "exit"},
                "nosplash"),
            0)
      << log();
  EXPECT_EQ(dumpLines(dir.file("layers.txt"), "dialog "), (std::vector<std::string>{"Edit Layers", "Toolbox"}));
  const std::vector<std::string> composition = dumpLines(dir.file("composition.txt"), "dialog ");
  EXPECT_NE(std::find(composition.begin(), composition.end(), "Layer Chemical Composition"), composition.end());
  EXPECT_EQ(dumpLines(dir.file("notice.txt"), "dialog "), (std::vector<std::string>{"Help Popup"}));
  EXPECT_TRUE(dumpLines(dir.file("done.txt"), "dialog ").empty());
}

// A run of the console's example with data kept for each of four scan points, saved
// as "run1.qvx" the way the console saves its results.
class WinquivexResults : public WinquivexRunTest {
 protected:
  std::string makeRun1() {
    return saveExampleRun("run1.qvx", false, [](simulation_data& data) {
      data.definedOptions().microscope.electronCount = 40;
      data.definedOptions().microscope.keepPointDistributions = 1;
      data.definedPositions = {{10, 0, 0}, {0, 5, 0}, {0, 0, 0}, {0, 0, -1}};
    });
  }

  // Any argument keeps the splash away, which would cover the view in the shots.
  int run(const std::vector<std::string>& script) { return runProgram(dir, script, "nosplash"); }
};

TEST_F(WinquivexResults, OpensTheSavedRunAndShowsItsNodes) {
  const std::string run1 = makeRun1();
  ASSERT_TRUE(fs::exists(run1));
  ASSERT_EQ(run({"file " + run1, "command 57601", "dump " + dir.file("tree.txt"), "shot " + dir.file("root.png"),
                 "select Intensity Scans", "shot " + dir.file("intensity.png"), "select (0.00 nm,0.00 nm,-1.00 nm)",
                 "select ZMax", "shot " + dir.file("zmax.png"), "dump " + dir.file("zmax.txt"), "exit"}),
            0)
      << log();

  const std::vector<std::string> tree = dumpLines(dir.file("tree.txt"), "node ");
  ASSERT_GE(tree.size(), 3u);
  EXPECT_EQ(tree[0], "run1 [20.00 KeV] *");
  EXPECT_EQ(tree[1], "  Intensity Scans");
  // The points sorted by x, then y, then z, each with its distributions.
  std::vector<std::string> points;
  for (const std::string& node : tree)
    if (node.rfind("  (", 0) == 0) points.push_back(node.substr(2));
  EXPECT_EQ(points, (std::vector<std::string>{"(0.00 nm,0.00 nm,-1.00 nm)", "(0.00 nm,0.00 nm,0.00 nm)",
                                              "(0.00 nm,5.00 nm,0.00 nm)", "(10.00 nm,0.00 nm,0.00 nm)"}));
  EXPECT_EQ(std::count(tree.begin(), tree.end(), "    Distribution"), 4);
  EXPECT_EQ(dumpLines(dir.file("tree.txt"), "title "), std::vector<std::string>{run1});

  const std::vector<std::string> selected = dumpLines(dir.file("zmax.txt"), "node ");
  EXPECT_EQ(std::count(selected.begin(), selected.end(), "      ZMax *"), 1);
  for (const char* shot : {"root.png", "intensity.png", "zmax.png"}) expectNotBlank(dir.file(shot));
}

TEST_F(WinquivexResults, RunsFromTheRunCommandThenSavesAndReopens) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "command 32774", "wait-finished 120",
                 "select bulk_cu_20keV [20.00 KeV]", "dump " + dir.file("finished.txt"), "file " + dir.file("ran"),
                 "command 57604", "command 32941", "dump " + dir.file("closed.txt"), "file " + dir.file("ran.qvx"),
                 "command 57601", "dump " + dir.file("reopened.txt"), "shot " + dir.file("reopened.png"), "exit"}),
            0)
      << log();

  EXPECT_EQ(dumpLines(dir.file("finished.txt"), "pane5 "), std::vector<std::string>{"Progress: 100.0%"});
  // The typed name got the default extension.
  EXPECT_TRUE(fs::exists(dir.file("ran.qvx")));
  EXPECT_TRUE(dumpLines(dir.file("closed.txt"), "node ").empty());
  const std::vector<std::string> reopened = dumpLines(dir.file("reopened.txt"), "node ");
  ASSERT_FALSE(reopened.empty());
  EXPECT_EQ(reopened[0], "ran [20.00 KeV] *");
  expectNotBlank(dir.file("reopened.png"));
}

TEST_F(WinquivexResults, GraphNodesShowTheirGraphs) {
  const std::string run1 = makeRun1();
  // The opened root shows its trajectories; once the simulation is closed the view
  // shows the blank display, the comparison that keeps the dark-pixel count honest.
  std::vector<std::string> script = {"file " + run1, "command 57601", "shot " + dir.file("root.png")};
  const std::vector<std::string> graphs = {"Distribution", "ZMax", "Backscattered Energy", "Backscattered Angle"};
  for (std::size_t i = 0; i < graphs.size(); ++i) {
    const std::string name = "graph" + std::to_string(i);
    script.insert(script.end(), {"select " + graphs[i], "shot " + dir.file(name + ".png"),
                                 "dump " + dir.file(name + ".txt")});
  }
  script.insert(script.end(), {"command 32941", "shot " + dir.file("blank.png"), "dump " + dir.file("blank.txt"),
                               "exit"});
  ASSERT_EQ(run(script), 0) << log();

  EXPECT_LT(darkPixelsInView(dir.file("blank.png"), dir.file("blank.txt")), 50u);
  expectNotBlank(dir.file("root.png"));
  for (std::size_t i = 0; i < graphs.size(); ++i) {
    const std::string name = "graph" + std::to_string(i);
    EXPECT_GT(darkPixelsInView(dir.file(name + ".png"), dir.file(name + ".txt")), 1000u) << graphs[i];
    expectNotBlank(dir.file(name + ".png"));
  }
}

}  // namespace
