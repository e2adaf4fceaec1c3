// File/New and the wizard's pages, driven by scripted dialogs; and the whole road of
// a new simulation through the real engine: wizard, run, progress from the workers,
// save, close and reopen.

#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "ApplicationTestSupport.h"
#include "Application/QuivexCommands.h"
#include "Base/Utilities.h"
#include "Options/OptionsRuntime.h"
#include "support/MemoryCeiling.h"
#include "support/TempDir.h"

using namespace apptest;

namespace {

// A page that sets the wizard mode from a script, one entry per showing; a negative
// entry closes the page without a button (Escape, the close box: the mode stays).
FakeOpener::Page script(std::vector<int> modes) {
  auto next = std::make_shared<size_t>(0);
  return [modes, next](int* mode) {
    const int move = *next < modes.size() ? modes[(*next)++] : 4;
    if (move < 0) return 1;
    *mode = move;
    return 0;
  };
}

}  // namespace

TEST_F(Application, WizardNavigation) {
  const struct {
    const char* name;
    std::vector<int> layers, microscope, distributions;
    int layerPages, microscopePages, distributionPages;
    bool asksToBegin;
    bool keepsSimulation;
  } cases[] = {
      {"cancel on the first page", {4}, {}, {}, 1, 0, 0, false, false},
      {"next on every page", {1}, {1}, {1}, 1, 1, 1, false, true},
      {"finish on the first page", {3}, {}, {}, 1, 0, 0, true, true},
      {"previous then a closed first page", {1, -1}, {2}, {}, 2, 1, 0, false, false},
      {"previous and next again to finish", {1, 1}, {2, 1}, {3}, 2, 2, 1, true, true},
      {"a closed second page", {1}, {-1}, {}, 1, 1, 0, false, false},
      {"a closed last page", {1}, {1}, {-1}, 1, 1, 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start([&c, this](FakeOpener& o) {
      o.layersPage = [page = script(c.layers), &o](int* mode) {
        o.layersSample->hasSubstrate = 1;  // a sample with a region
        o.layersSample->generateRegions();
        return page(mode);
      };
      o.microscopePage = script(c.microscope);
      o.distributionsPage = script(c.distributions);
    });
    frame().fileMenuAction().OnFileNew();
    EXPECT_EQ(opener().count("showLayers"), c.layerPages);
    EXPECT_EQ(opener().count("showMicroscopeSettings"), c.microscopePages);
    EXPECT_EQ(opener().count("showDistributions"), c.distributionPages);
    EXPECT_EQ(frame().wizardMode(), 0);
    const bool asked = !opener().questions.empty() && opener().questions.back().text == "Begin Simulation?";
    EXPECT_EQ(asked, c.asksToBegin);
    if (asked) {
      EXPECT_EQ(opener().questions.back().caption, "New Simulation Request");
    }
    // A cancelled wizard, by its Cancel or by a page closed without a button, leaves
    // nothing behind; else the new simulation stays.
    if (c.keepsSimulation) {
      ASSERT_EQ(simulator().simulations.size(), 1u);
      EXPECT_EQ(simulator().simulations.front()->getFileName(), "Untitled");
      EXPECT_EQ(app->tree().tree(), std::vector<simulation_*>{simulator().simulations.front()});
      EXPECT_EQ(frame().getDisplayedSimulations(), std::vector<simulation_*>{simulator().simulations.front()});
    } else {
      EXPECT_TRUE(simulator().simulations.empty());
      EXPECT_TRUE(app->tree().tree().empty());
      EXPECT_TRUE(frame().getDisplayedSimulations().empty());
      EXPECT_EQ(app->title(), "Quivex v3.3");
    }
    app.reset();
    fs::remove_all(programDir() + "/temp");
  }
}

TEST_F(Application, NoBeginQuestionForAnEmptySample) {
  start([](FakeOpener& o) { o.layersPage = script({3}); });
  frame().fileMenuAction().OnFileNew();
  EXPECT_TRUE(opener().questions.empty());
}

TEST_F(Application, NewSimulationFromTheWizardRunsSavesClosesAndReopens) {
  TempDir folder;
  start([](FakeOpener& o) {
    o.layersPage = script({1});
    o.microscopePage = [&o](int* mode) {
      [&] { defineQuickRun(*o.microscopeSimulation, 40, 2); }();
      *mode = 1;
      return 0;
    };
    o.distributionsPage = script({3});  // Finish
    o.yesNoAnswers = {true};            // "Begin Simulation?"
  });
  frame().fileMenuAction().OnFileNew();
  ASSERT_EQ(simulator().simulations.size(), 1u);
  simulation_* simulation = simulator().simulations.front();
  EXPECT_EQ(opener().count("showChangesNotice"), 1);  // the finishing page announces
  EXPECT_EQ(simulation->getFileName(), "Untitled");
  EXPECT_NE(simulation->getState(), SimulationNotStarted);

  // The user selects the running simulation; the workers' progress reaches the panes
  // and the title only through the queue the idle handler drains.
  app->tree().selectSimulationItem(simulation);
  const size_t titlesBefore = app->titles.size();
  ASSERT_TRUE(drainUntil(frame(), [&] { return simulation->getState() == SimulationFinished; }));
  ASSERT_TRUE(drainUntil(frame(), [&] { return app->titles.size() > titlesBefore; }));
  // The "*": the run's results are in no file yet.
  const std::regex progressTitle(R"(\*Untitled Progress: \d+\.\d% - Quivex v3\.3)");
  EXPECT_TRUE(std::regex_match(app->titles.back(), progressTitle)) << app->titles.back();
  EXPECT_EQ(opener().panes[0], "Finished");
  EXPECT_EQ(opener().panes[5].rfind("Progress: ", 0), 0u);
  EXPECT_TRUE(opener().messages.empty());

  // Save as results, close, and reopen from the recent list.
  opener().fileAnswers = {FileDialogResult(folder.file("run.qvx"), false)};
  frame().fileMenuAction().OnFileSaveAs();
  EXPECT_EQ(opener().fileDialogKinds.back(), kSaveResultsDialog);
  EXPECT_EQ(app->title(), folder.file("run.qvx"));
  frame().fileMenuAction().OnCloseSimulation();
  EXPECT_TRUE(simulator().simulations.empty());
  EXPECT_TRUE(executeCommand(frame(), CommandId::RecentFileFirst));
  EXPECT_TRUE(opener().messages.empty());

  const std::vector<simulation_*> displayed = frame().getDisplayedSimulations();
  ASSERT_EQ(displayed.size(), 1u);
  simulation_* reopened = displayed.front();
  EXPECT_EQ(reopened->getFileName(), folder.file("run.qvx"));
  EXPECT_EQ(reopened->data().definedOptions().microscope.electronCount, 40);
  ASSERT_EQ(reopened->scanPointCount(), 2u);
  reopened->forEachScanPointUnlocked([](scan_point& point) {
    EXPECT_EQ(point.state.load(), ScanPointDone);
    EXPECT_EQ(point.electronsDone.load(), 40);
  });
}

// "Restart Now" in the changes notice of the finishing page starts the run; the wizard
// then neither offers to begin it again nor calls it a command refused during a run.
TEST_F(Application, RestartNowOnTheFinishingPageRunsWithoutAnotherQuestion) {
  start([](FakeOpener& o) {
    o.layersPage = script({1});
    o.microscopePage = [&o](int* mode) {
      defineQuickRun(*o.microscopeSimulation, kEndless, 1);
      *mode = 1;
      return 0;
    };
    o.distributionsPage = script({3});  // Finish
    o.noticeAnswer = {ChangesNoticeResult::RestartNow, false};
    o.yesNoAnswers = {true};
  });
  frame().fileMenuAction().OnFileNew();
  ASSERT_EQ(simulator().simulations.size(), 1u);
  simulation_* simulation = simulator().simulations.front();
  EXPECT_EQ(opener().count("showChangesNotice"), 1);
  EXPECT_EQ(simulation->getState(), SimulationRunning);
  EXPECT_TRUE(opener().messages.empty()) << opener().messages.front().text;
  EXPECT_TRUE(opener().questions.empty()) << opener().questions.front().text;
  EXPECT_EQ(frame().getDisplayedSimulations(), std::vector<simulation_*>{simulation});
  frame().stopSimulations();
}

// "Restart Now" on the finishing page of a run that is refused: by its values, by the
// memory its trajectories would take, or at its launch by a sample too large for memory.
// The refusal is the answer: the wizard does not ask "Begin Simulation?" (Yes gave the
// refusal again), and as nothing ran, closing asks only about the settings.
TEST_F(Application, ARefusedRestartNowOnTheFinishingPageAsksNothingMore) {
  std::optional<MemoryCeiling> ceiling;
  const struct {
    const char* name;
    std::function<void(simulation_&, quivex_simulator&)> spoil;
    const char* refusal;
  } cases[] = {
      {"a beam of 0 keV",
       [](simulation_& s, quivex_simulator&) { s.data().definedOptions().microscope.beamEnergy = 0; },
       "Invalid option beamEnergy: 0 keV"},
      {"every trajectory of a billion electrons kept",
       [](simulation_& s, quivex_simulator& engine) {
         engine.runtimeOptions().keepTrajectoriesMode = KeepAll;
         s.data().definedOptions().microscope.electronCount = 1000000000;
       },
       "keeping 1000000000 trajectories"},
      {"a sample too large for memory", [&ceiling](simulation_&, quivex_simulator&) { ceiling.emplace(1); },
       "triangles and their oct-tree would take about"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start([&c, this](FakeOpener& o) {
      o.layersPage = [&o](int* mode) {
        o.layersSample->hasSubstrate = 1;
        o.layersSample->generateRegions();
        *mode = 1;
        return 0;
      };
      o.microscopePage = [&o, &c, this](int* mode) {
        defineQuickRun(*o.microscopeSimulation, 40, 1);
        c.spoil(*o.microscopeSimulation, simulator());
        *mode = 1;
        return 0;
      };
      o.distributionsPage = script({3});  // Finish
      o.noticeAnswer = {ChangesNoticeResult::RestartNow, false};
      o.yesNoAnswers = {true, true};
    });
    frame().fileMenuAction().OnFileNew();
    ceiling.reset();
    ASSERT_EQ(simulator().simulations.size(), 1u);
    simulation_* simulation = simulator().simulations.front();
    EXPECT_EQ(simulation->getState(), SimulationNotStarted);
    EXPECT_EQ(opener().messages.size(), 1u);
    for (const FakeOpener::Message& message : opener().messages) {
      EXPECT_EQ(message.caption, "Error running simulation!");
      EXPECT_NE(message.text.find(c.refusal), std::string::npos) << message.text;
    }
    const size_t asked = opener().questions.size();
    EXPECT_EQ(asked, 0u) << opener().questions.front().text;
    frame().fileMenuAction().OnCloseSimulation();
    ASSERT_EQ(opener().questions.size(), asked + 1);
    EXPECT_EQ(opener().questions.back().text, "Save changes to Untitled?\n\nChanges to its settings are in no file.");
  }
}
