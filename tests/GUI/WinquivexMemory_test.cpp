// The GUI program under an address-space limit, as on a machine with little memory:
// the largest values the sample dialogs and the run options accept end in a refusal
// with its reason or in a finished job, and the windows stay usable.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <wx/image.h>

#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "Program/DrawingReserve.h"
#include "SampleObjects/Sphere.h"
#include "support/AddressSpaceLimit.h"

namespace {

const std::string kExampleSim = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";
const std::string kGoldSim = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/gold_sphere_linescan.sim";
constexpr rlim_t kAddressSpace = 4000000000;
// "Runtime Option": every trajectory kept, as many displayed, eight threads.
const std::vector<std::string> kKeepEverythingOnEightThreads = {
    "command 32775", "type 1066 10000000", "type 1231 8", "click 1062", "press ok", "window Help Popup",
    "press ok", "window"};

class WinquivexMemory : public WinquivexRunTest {
 protected:
  void SetUp() override {
    WinquivexRunTest::SetUp();
    if (std::string(QUIVEX_TEST_SANITIZER) != "")
      GTEST_SKIP() << "a " << QUIVEX_TEST_SANITIZER << " sanitizer build cannot run under an address-space limit";
  }
  int run(const std::vector<std::string>& script) {
    const AddressSpaceLimit limit(kAddressSpace);
    return runProgram(dir, script, "nosplash");
  }
  // The program alone under the limit, as `prlimit --as` starts it: the test process,
  // larger than a small limit after a few tests, could not start the X server under it.
  int runUnder(rlim_t addressSpace, const std::vector<std::string>& script) {
    return runProgram(dir, script, "nosplash", "1280x1024x24", false, kScriptTimeLimit,
                      "prlimit --as=" + std::to_string(addressSpace));
  }
  std::vector<std::string> focus(const std::string& dump) { return dumpLines(dir.file(dump), "focus "); }
  // How many times the program's standard error holds what pattern matches.
  long logMatches(const std::string& pattern) {
    const std::string text = log();
    const std::regex matching(pattern);
    return std::distance(std::sregex_iterator(text.begin(), text.end(), matching), std::sregex_iterator());
  }
  // The first node of the tree a dump lists; empty for none.
  std::string firstNode(const std::string& dump) {
    const std::vector<std::string> nodes = dumpLines(dir.file(dump), "node ");
    return nodes.empty() ? std::string() : nodes.front();
  }
};

// How a run refused for the memory it would take is told, its reason on the next line.
const std::string kRunRefusal =
    "message \\[Error running simulation!\\] Memory allocation failed: there is not enough memory on your "
    "system\\.\n";

// A sphere of 1100 divisions (19.4 million triangles, fewer than a shape may have) is
// refused at OK from its count, before any triangle is made; 150 divisions are taken,
// drawn and built into regions.
TEST_F(WinquivexMemory, ARoundObjectTooLargeForMemoryIsRefusedAtOkAndASmallerOneIsBuilt) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]", "command 32771",
                 "window Edit Layers", "press 1240", "window Create Sample", "menu 32859", "activate Sphere_0",
                 "window Modify Cone, Cylinder or Sphere", "type 1268 1100", "press ok",
                 "dump " + dir.file("refused.txt"), "type 1268 150", "press ok", "window Create Sample",
                 "dialog-shot " + dir.file("create.png"), "press ok", "window Edit Layers",
                 "dialog-shot " + dir.file("layers.png"), "press ok",
                 "answer no", "exit"}),
            0)
      << log();
  const std::regex refusal(
      "message \\[Error\\] The sample's 1935[0-9]{4} triangles and their oct-tree would take about "
      "[0-9]+\\.[0-9] GB of memory; ([0-9]+\\.[0-9] GB|[0-9]+ MB) are available\\. Use fewer divisions or "
      "smaller meshes\\.");
  std::smatch found;
  const std::string text = log();
  EXPECT_TRUE(std::regex_search(text, found, refusal)) << text;
  EXPECT_EQ(focus("refused.txt"), std::vector<std::string>{"1268"});
  // The smaller sphere's triangles were made once for the regions.
  const std::string debugLog = readWholeFile(dir.file("program/winquivex_debuglog.txt"));
  EXPECT_TRUE(std::regex_search(debugLog, std::regex("Number of triangles for sample : 3588[0-9]{2}\n"))) << debugLog;
  expectNotBlank(dir.file("create.png"));
  expectNotBlank(dir.file("layers.png"));
}

// Every one of 40 000 electrons kept and as many displayed: their twenty million
// segments would take gigabytes to draw. The display draws those that fit and says so.
TEST_F(WinquivexMemory, TheTrajectoryDisplayDrawsWhatFitsOfTheMostTrajectoriesARunKeeps) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]",
                 // "Runtime Option": every trajectory kept, ten million displayed.
                 "command 32775", "type 1066 10000000", "click 1062", "press ok", "window Help Popup", "press ok",
                 "window", "command 32773", "type 1058 40000", "press ok", "window Help Popup", "press ok", "window",
                 "command 32774", "wait-finished 100", "select Energy Scan", "select bulk_cu_20keV [20.00 KeV]",
                 "shot " + dir.file("frame.png"), "dump " + dir.file("frame.txt"), "file " + dir.file("view"),
                 "command 32958", "answer no", "exit"}),
            0)
      << log();
  // Asked for only when written: a failed load would leave a log window at exit.
  ASSERT_TRUE(std::filesystem::exists(dir.file("view.bmp"))) << "no picture of the display: " << log();
  wxImage view;
  ASSERT_TRUE(view.LoadFile(dir.file("view.bmp"), wxBITMAP_TYPE_BMP));
  EXPECT_GE(chromaticPixels(view), 1000);
  expectNotBlank(dir.file("frame.png"));
  // The note under the picture says how many were drawn and why not all.
  const std::vector<std::string> note = dumpLines(dir.file("frame.txt"), "note ");
  ASSERT_EQ(note.size(), 1u) << readWholeFile(dir.file("frame.txt"));
  std::smatch said;
  // The run keeps what fits of the 40000 in the memory left at its launch: fewer when
  // other programs hold much of it.
  ASSERT_TRUE(std::regex_match(note[0], said,
                               std::regex("Showing ([0-9]+) of ([0-9]+) trajectories: (all of them would take about "
                                          "[0-9.]+ [GM]B of memory; [0-9.]+ [GM]B are available|drawing all of them "
                                          "\\([0-9]+ segments\\) would take too long; at most [0-9]+ are drawn)\\.")))
      << note[0];
  EXPECT_GT(std::stol(said[1]), 0);
  EXPECT_LT(std::stol(said[1]), std::stol(said[2]));
  EXPECT_LE(std::stol(said[2]), 40000);
}

// Every trajectory of a billion electrons (the most the microscope takes) kept: Run and
// "Restart Now" refuse from the counts, before anything is discarded, and the opened
// results stay as they were. The run used to start and fill the memory.
TEST_F(WinquivexMemory, ARunThatCannotFitIsRefusedAndTheResultsStayAsTheyWere) {
  const std::string done = saveExampleRun("done.qvx", false, [](simulation_data& data) {
    data.definedOptions().microscope.electronCount = 40;
  });
  ASSERT_EQ(run({"file " + done, "command 57601", "dump " + dir.file("opened.txt"),
                 // "Runtime Option": every trajectory kept; then a billion electrons, and "Restart Now".
                 "command 32775", "click 1062", "press ok", "window Help Popup", "press ok", "window",
                 "command 32773", "type 1058 1000000000", "press ok", "window Help Popup", "press 1428", "window",
                 "dump " + dir.file("restarted.txt"), "command 32774", "dump " + dir.file("run.txt"), "boxes",
                 "command 32774", "dialog-shot " + dir.file("refusal.png"), "press ok", "command 32942", "press no"}),
            0)
      << log();
  EXPECT_EQ(logMatches(kRunRefusal +
                       "The run would need at least 2[0-9][0-9]\\.[0-9] GB of memory: 1 scan point\\(s\\) of "
                       "1000000000 electron\\(s\\), keeping 1000000000 trajectories of at least 2 points each "
                       "\\([^)]*\\), with [0-9]+ MB for the other results and the calculations; ([0-9]+\\.[0-9] "
                       "GB|[0-9]+ MB) are available \\([0-9]+ MB are kept for drawing the windows\\)\\. Keep fewer "
                       "trajectories or run fewer electrons\\.\n"),
            3)
      << log();
  const std::string text = log();
  EXPECT_EQ(text.find("Discard them and run again?"), std::string::npos) << text;
  const std::vector<std::string> opened = dumpLines(dir.file("opened.txt"), "node ");
  ASSERT_FALSE(opened.empty());
  for (const char* dump : {"restarted.txt", "run.txt"}) {
    EXPECT_EQ(dumpLines(dir.file(dump), "node "), opened) << dump;
    EXPECT_EQ(dumpLines(dir.file(dump), "pane0 "), std::vector<std::string>{"Finished"}) << dump;
  }
  expectNotBlank(dir.file("refusal.png"), 5);
}

// The program without a swap folder (neither its own "temp" nor the one in the user's
// cache folder can be made) keeps its points in memory, and Run and "Restart Now" judge
// them so: ten points keeping 200^3 cells each (1.2 GB) are refused in 1 GB. They were
// judged as if written to swap files, and the run ran out of memory.
TEST_F(WinquivexMemory, WithoutASwapFolderRunAndRestartNowJudgeThePointsAsKeptInMemory) {
  const std::string scan = saveExampleSimulation("scan.sim", [](simulation_data& data) {
    data.definedOptions().microscope.electronCount = 1;
    data.definedOptions().microscope.keepPointDistributions = 1;
    for (int32_t& n : data.definedOptions().distributions.cartesianDivisions) n = 200;
    data.definedPositions.clear();
    for (int i = 0; i < 10; ++i) data.definedPositions.push_back({10.0 * i, 0.0, 0.0});
  });
  std::filesystem::create_directories(dir.file("program"));
  dir.write("program/temp", "a file where the folder should be");
  dir.write("cache", "a file where the folder should be");
  ASSERT_EQ(runProgram(dir,
                       {"file " + scan, "command 57601", "command 32774", "command 32773", "type 1060 7.5", "press ok",
                        "window Help Popup", "press 1428", "window", "dump " + dir.file("refused.txt"), "exit"},
                       "nosplash", "1280x1024x24", false, kScriptTimeLimit,
                       "env QUIVEX_MEMORY_ROOM_FOR_TESTING=1073741824 XDG_CACHE_HOME=" + dir.file("cache")),
            0)
      << log();
  EXPECT_NE(log().find("Cannot create the swap folder " + dir.file("program/temp") + ": Not a directory, nor " +
                       dir.file("cache/quivex/temp") + ": Not a directory; scan points stay in memory"),
            std::string::npos)
      << log();
  EXPECT_EQ(logMatches(kRunRefusal + "The run would need at least 1\\.[0-9] GB of memory: 10 scan point\\(s\\) of 1 "
                                     "electron\\(s\\)[^\n]*; 1\\.0 GB are available\\. Use fewer scan points"),
            2)
      << log();
  EXPECT_EQ(dumpLines(dir.file("refused.txt"), "pane0 "), std::vector<std::string>{"Ready"});
}

// "Restart Now" on the new-simulation wizard's finishing page, of a run too large for
// memory (every trajectory of a billion electrons kept): the refusal is the answer. The
// wizard used to ask "Begin Simulation?" after it, and Yes gave the refusal again. As
// nothing ran, Close Simulation asks only about the settings.
TEST_F(WinquivexMemory, ARestartNowRefusedOnTheWizardsLastPageAsksNothingMore) {
  ASSERT_EQ(run({// "Runtime Option": every trajectory kept.
                 "command 32775", "click 1062", "press ok", "window Help Popup", "press ok", "window",
                 // The wizard: a sample with a sphere, a billion electrons, "Finish", "Restart Now".
                 "command 57600", "window Edit Layers", "press 1240", "window Create Sample", "menu 32859",
                 "answer yes", "press cancel", "window Edit Layers", "press 1143", "window", "type 1058 1000000000",
                 "press 1143", "press 1144", "press 1428", "dump " + dir.file("refused.txt"), "boxes",
                 "command 32941", "dialog-shot " + dir.file("close.png"), "press no", "exit"}),
            0)
      << log();
  EXPECT_EQ(logMatches(kRunRefusal + "The run would need at least [^\n]*keeping 1000000000 trajectories"), 1) << log();
  const std::string text = log();
  EXPECT_EQ(text.find("Begin Simulation?"), std::string::npos) << text;
  EXPECT_EQ(firstNode("refused.txt"), "Untitled [0.00 KeV] *");
  EXPECT_NE(text.find("question [Quivex v3.3] Save changes to Untitled?\n\nChanges to its settings are in no "
                      "file.\n"),
            std::string::npos)
      << text;
  expectNotBlank(dir.file("close.png"), 5);
}

// A sample too large for memory (a sphere of 1100 divisions, 19.4 million triangles)
// read from a file: "Restart Now" after the microscope dialog is refused as the run is
// launched, once the sample is built. Nothing ran, so Close Simulation asks only about
// the changed settings; it used to say the results of the run were in no file.
TEST_F(WinquivexMemory, ARunRefusedAtItsLaunchLeavesNoResultsToAskAbout) {
  const std::string big = saveExampleSimulation("big.sim", [](simulation_data& data) {
    auto* sphere = new Sphere();
    sphere->radius = 50.0;
    sphere->divisionsTheta = sphere->divisionsPhi = 1100;
    data.definedSample().addObject(sphere);
  });
  ASSERT_EQ(run({"file " + big, "command 57601", "command 32773", "type 1060 7.5", "press ok", "window Help Popup", "press 1428",
                 "window", "dump " + dir.file("refused.txt"), "command 32941", "exit"}),
            0)
      << log();
  EXPECT_EQ(logMatches(kRunRefusal + "The sample's 1935[0-9]{4} triangles and their oct-tree would take about "),
            1)
      << log();
  EXPECT_EQ(firstNode("refused.txt"), "big [0.00 KeV] *");
  const std::string text = log();
  EXPECT_NE(text.find("question [Quivex v3.3] Save changes to big.sim?\n\nChanges to its settings are in no "
                      "file.: no\n"),
            std::string::npos)
      << text;
}

// Every trajectory of 200 000 electrons kept: about 6 GB as copper makes them, more than
// the program has. The run keeps them until the room judged for them is full, computes
// every electron, finishes and says how many it kept; it used to run out of memory
// half way and take the program down.
TEST_F(WinquivexMemory, ARunKeepsTrajectoriesOnlyWithinTheRoomLeftForThemAndFinishes) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]", "command 32775",
                 "click 1062", "press ok", "window Help Popup", "press ok", "window", "command 32773",
                 "type 1058 200000", "press ok", "window Help Popup", "press ok", "window", "boxes", "command 32774",
                 "wait-finished 100", "dialog-shot " + dir.file("told.png"), "press ok",
                 "select bulk_cu_20keV [20.00 KeV]", "shot " + dir.file("frame.png"),
                 "dump " + dir.file("finished.txt"), "command 32942", "press no"}),
            0)
      << log();
  const std::string text = log();
  std::smatch said;
  ASSERT_TRUE(std::regex_search(text, said,
                                std::regex("message \\[Warning\\] The trajectories kept filled the "
                                           "([0-9]+\\.[0-9] GB|[0-9]+ MB) of memory left for them when the run "
                                           "started: ([0-9]+) were kept, ([0-9]+) more were not; the results "
                                           "count every electron\\.\n")))
      << text;
  EXPECT_EQ(std::stol(said[2]) + std::stol(said[3]), 200000);
  EXPECT_GT(std::stol(said[2]), 10000);
  EXPECT_EQ(dumpLines(dir.file("finished.txt"), "pane0 "), std::vector<std::string>{"Finished"});
  expectNotBlank(dir.file("told.png"), 5);
  expectNotBlank(dir.file("frame.png"));
}

// An energy grid of ten million cells (the most it may have): the surface of equal
// energy at 0.01 % of the highest, millions of triangles, and its diffusion, days of
// steps the window would wait for, are refused from their counts; the display stays
// and the program ends as asked.
TEST_F(WinquivexMemory, TheEnergyDisplayOfTheLargestGridIsJudgedFromItsCounts) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]",
                 // "Select Distributions": 215 x 215 x 215 cells.
                 "command 32810", "type 1193 215", "type 1194 215", "type 1456 215", "press ok", "window Help Popup",
                 "press ok", "window", "command 32773", "type 1058 20000", "press ok", "window Help Popup",
                 "press ok", "window", "command 32774", "wait-finished 100", "select Energy Scan",
                 // "Energy by Position Distribution Options": the surface, at 0.01 %.
                 "command 32836", "window Energy by Position Distribution Options", "click 1207",
                 "type 1222 0.01", "press ok", "window", "shot " + dir.file("surface.png"),
                 "dump " + dir.file("surface.txt"), "window Energy by Position Distribution Options", "click 1445",
                 "press ok", "window", "shot " + dir.file("diffused.png"), "dump " + dir.file("diffused.txt"),
                 "answer no", "exit"}),
            0)
      << log();
  // Each refusal is the note under the picture.
  const struct {
    const char* dump;
    const char* note;
  } refusals[] = {
      {"surface.txt",
       "The surface of equal energy would have [0-9]+ triangles, about [0-9.]+ [GM]B of memory \\([0-9.]+ [GM]B are "
       "available\\); at most 2000000 are drawn\\. Raise the visible energy\\."},
      {"diffused.txt",
       "Diffusing the energy of [0-9]+ cells into 9938375 would take [0-9]+ steps; at most [0-9]+ are taken while the "
       "display waits\\. Use fewer divisions of the energy grid\\."},
  };
  for (const auto& refusal : refusals) {
    const std::vector<std::string> note = dumpLines(dir.file(refusal.dump), "note ");
    ASSERT_EQ(note.size(), 1u) << refusal.dump << ": " << readWholeFile(dir.file(refusal.dump));
    EXPECT_TRUE(std::regex_match(note[0], std::regex(refusal.note))) << note[0];
  }
  expectNotBlank(dir.file("surface.png"));
  expectNotBlank(dir.file("diffused.png"));
}

// Under 3 GB, beside a simulation holding the trajectories of 30 000 electrons: a scan
// of 100 points keeping 48^3 cells each (1.7 MB a point, written out) on eight threads
// runs to its end computing every point; a run of eight million electrons keeping every
// trajectory is refused before it starts, saying what the other simulations hold. The
// scan used to be accepted and the program then died (or points failed for want of
// memory): the threads' arenas, the swap manager's points and the trajectories it was
// given took the same room twice.
TEST_F(WinquivexMemory, ARunBesideSimulationsHoldingMemoryComputesEveryPointOrIsRefusedWithTheirFigures) {
  const std::string held = saveExampleSimulation("held.sim", 30000);
  const std::string scan = saveExampleSimulation("scan.sim", [](simulation_data& data) {
    data.definedOptions().microscope.electronCount = 200;
    data.definedOptions().microscope.keepPointDistributions = 1;
    for (int32_t& n : data.definedOptions().distributions.cartesianDivisions) n = 48;
    data.definedPositions.clear();
    for (int i = 0; i < 100; ++i) data.definedPositions.push_back({10.0 * (i % 10), 10.0 * (i / 10), 0.0});
  });
  const std::string large = saveExampleSimulation("large.sim", 8000000);
  std::vector<std::string> script = kKeepEverythingOnEightThreads;
  for (const std::string& line : std::vector<std::string>{
           "file " + held, "command 57601", "command 32774", "wait-finished 60", "file " + scan, "command 57601",
        "command 32774", "wait-finished 60", "dump " + dir.file("scan.txt"), "file " + large, "command 57601",
        "boxes", "command 32774", "dialog-shot " + dir.file("refused.png"), "press ok",
        "dump " + dir.file("refused.txt"), "command 32942", "press no", "press no", "press no"})
    script.push_back(line);
  ASSERT_EQ(runUnder(3000000000, script), 0) << log();
  const std::string text = log();
  EXPECT_EQ(text.find("could not be calculated"), std::string::npos) << text;
  EXPECT_EQ(dumpLines(dir.file("scan.txt"), "pane0 "), std::vector<std::string>{"Finished"});
  EXPECT_EQ(dumpLines(dir.file("scan.txt"), "pane5 "), std::vector<std::string>{"Progress: 100.0%"});
  EXPECT_EQ(logMatches(kRunRefusal +
                       "The run would need at least [0-9.]+ [GM]B of memory: 1 scan point\\(s\\) of 8000000 "
                       "electron\\(s\\), keeping 8000000 trajectories [^\n]*; [0-9.]+ ([GM]B|KB|bytes) are available "
                       "\\(the other open simulations hold [0-9.]+ [GM]B, and [0-9]+ MB are kept for drawing the "
                       "windows\\)\\. Keep fewer trajectories or run fewer electrons, or close other simulations\\.\n"),
            1)
      << text;
  // The refused simulation stays selected, as it was.
  const std::vector<std::string> nodes = dumpLines(dir.file("refused.txt"), "node ");
  EXPECT_NE(std::find(nodes.begin(), nodes.end(), "large [0.00 KeV] *"), nodes.end())
      << readWholeFile(dir.file("refused.txt"));
  expectNotBlank(dir.file("refused.png"), 5);
}

// Under a limit that leaves less than drawing a simulation takes, the program says so as
// it starts; opening a file and making a new simulation are refused with the figures,
// and the program answers and ends as asked. It used to open the file and die drawing
// it, in the renderer or the toolkit.
TEST_F(WinquivexMemory, UnderALimitTooSmallForDrawingOpeningAndMakingAreRefusedAndTheProgramAnswers) {
  ASSERT_EQ(runUnder(550000000, {"file " + kGoldSim, "command 57601", "command 57600", "boxes", "file " + kGoldSim,
                                  "command 57601", "dialog-shot " + dir.file("refused.png"), "press ok",
                                  "dump " + dir.file("after.txt"), "exit"}),
            0)
      << log();
  const std::string figures =
      " the program may take only [0-9]+ MB more memory, less than the [0-9]+ MB it keeps for drawing its windows "
      "\\(its address-space limit, ulimit -v, is 524 MB\\)\\. Raise the limit\\.\n";
  const std::string refused = "Memory allocation failed: there is not enough memory on your system\\.\n";
  EXPECT_EQ(logMatches("message \\[Not enough memory\\] " + refused +
                       "The program cannot open or make a simulation under its memory limit:" + figures),
            1)
      << log();
  EXPECT_EQ(logMatches("message \\[Error opening file!\\] " + refused + "The file \"" + kGoldSim +
                       "\" cannot be opened:" + figures),
            2)
      << log();
  EXPECT_EQ(logMatches("message \\[Error\\] " + refused + "No new simulation can be made:" + figures), 1) << log();
  EXPECT_EQ(firstNode("after.txt"), "");
  EXPECT_EQ(dumpLines(dir.file("after.txt"), "pane0 "), std::vector<std::string>{"Ready"});
  expectNotBlank(dir.file("refused.png"), 5);
}

// Under a limit that leaves enough to draw a simulation and little more: the example is
// opened and drawn, and "Restart Now" of a run keeping every trajectory of a million
// electrons is refused, saying what is kept for drawing; the window stays drawn and the
// program ends as asked. It used to die drawing, or hang in the renderer.
TEST_F(WinquivexMemory, NearTheLimitARunIsRefusedBeforeItTakesWhatDrawingNeeds) {
  const rlim_t limit = 450 * 1024 * 1024 + drawingReserveBeforeFirstView() + 50 * 1024 * 1024;
  ASSERT_EQ(runUnder(limit, {"command 32775", "click 1062", "press ok", "window Help Popup", "press ok", "window",
                             "file " + kGoldSim, "command 57601", "shot " + dir.file("opened.png"), "command 32773",
                             "type 1058 1000000", "press ok", "window Help Popup", "boxes", "press 1428", "window",
                             "dialog-shot " + dir.file("refused.png"), "press ok", "shot " + dir.file("after.png"),
                             "dump " + dir.file("after.txt"), "command 32942", "press no"}),
            0)
      << log();
  EXPECT_EQ(logMatches(kRunRefusal +
                       "The run would need at least [0-9.]+ GB of memory: 21 scan point\\(s\\) of 1000000 "
                       "electron\\(s\\), keeping 21000000 trajectories [^\n]*; [0-9.]+ ([GM]B|KB|bytes) are "
                       "available \\([0-9]+ MB are kept for drawing the windows\\)\\. Keep fewer trajectories or run "
                       "fewer electrons\\.\n"),
            1)
      << log();
  EXPECT_EQ(firstNode("after.txt"), "gold_sphere_linescan [0.00 KeV] *");
  expectNotBlank(dir.file("opened.png"));
  expectNotBlank(dir.file("refused.png"), 5);
  expectNotBlank(dir.file("after.png"));
}

}  // namespace
