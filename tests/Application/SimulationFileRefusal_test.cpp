// Every file the program writes but a simulation's own save refuses a file that holds
// a simulation: Export Data, Export Display, Save Sample, Save Options and Save Sample
// and Options, driven through the File menu and the main view over a run saved by the
// real Save As. Each says so under its own caption, and leaves the file's bytes, the
// folder, the title and the unsaved marks as they were.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ApplicationTestSupport.h"
#include "ResultsViewTestSupport.h"
#include "Application/FileMenuAction.h"
#include "Base/SimulationFileRefusal.h"
#include "Displays/Display_Graph.h"
#include "Displays/Display_GraphAll.h"
#include "Simulation/Intensity2DGraph.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/scan_point.h"
#include "support/FolderEntries.h"
#include "support/TempDir.h"

namespace {

using namespace apptest;

// The graphs as the program builds them: a point's distribution, or the intensity
// curve of a line scan.
std::unique_ptr<Display> buildGraph(DisplayBuildRequest& request, QuivexMainFrame& frame) {
  const int kind = request.choice.displayKind;
  if (kind == DisplayKind::IntensityScans) {
    auto curve = std::make_shared<Intensity2DGraph>(*request.settings, *request.simulation, &frame);
    request.ownedData = curve;
    return std::make_unique<Display_Graph>(kind, request.settings, curve.get(), request.width, request.height);
  }
  auto lock = std::make_shared<ScanPointLock>(*request.scanPoint);
  GraphData* distribution = distributionOfKind((*lock)->results, kind);
  request.ownedData = lock;
  return std::make_unique<Display_Graph>(kind, request.settings, distribution, request.width, request.height);
}

class SimulationFileRefusal : public RealResultsViews {
 protected:
  void SetUp() override {
    RealResultsViews::SetUp();
    setDisplayBuilder(DisplayClass::Graph,
                      [this](DisplayBuildRequest& request) { return buildGraph(request, frame()); });
  }

  // A finished line scan with each point's distributions, saved by File → Save As as
  // folder/g.qvx, as a user who opened g.qvx has it.
  simulation_* savedRun() {
    quivex_simulator& engine = simulator();
    simulation_* simulation = engine.newSimulation();
    simulation->setFileName(folder.file("Untitled"));
    engine.simulations.push_back(simulation);
    simulation->data().definedOptions().microscope.keepPointDistributions = 1;
    defineQuickRun(*simulation, 20, 2);
    tree().buildTree(&engine);
    tree().selectSimulationItem(simulation);
    frame().startSimulation();
    EXPECT_TRUE(drainUntil(frame(), [&] { return simulation->getState() == SimulationFinished; }));
    frame().runQueuedCommands();
    tree().selectSimulationItem(simulation);
    opener().fileAnswers = {FileDialogResult(folder.file("g.qvx"), false)};
    frame().fileMenuAction().OnFileSaveAs();
    EXPECT_TRUE(opener().messages.empty());
    EXPECT_FALSE(simulation->data().hasUnsavedWork());
    return simulation;
  }

  TempDir folder;
};

std::string refusedText(const std::string& heading, const std::string& path) {
  return heading + "\n" + simulationFileRefusal(path);
}

}  // namespace

// The table of writers, each pointed at the run's own g.qvx and at a settings file
// (g.sim, made by the real Save As too); Save Sample and Options, which writes settings,
// replaces g.sim as Save As would but never the results.
TEST_F(SimulationFileRefusal, EveryWriterButTheSimulationsSaveRefusesASimulationFile) {
  simulation_* simulation = savedRun();
  {
    // A settings file of the same simulation, then the name back to g.qvx.
    SimulatorFactory<quivex_simulator> factory(simulator());
    quivex_simulator_rw(factory).save({simulation}, folder.file("g.sim"), ".sim");
    simulation->setFileName(folder.file("g.qvx"));
  }
  frame().setFileNameTitle();
  const std::vector<std::string> files = folderEntries(folder.path());
  ASSERT_EQ(files, (std::vector<std::string>{"g.qvx", "g.sim"}));
  const std::string title = app->title();
  ASSERT_EQ(title, folder.file("g.qvx"));
  const std::vector<std::string> recent = app->recent;

  const char* const kWrite = "Error when trying to write to a file.";
  const struct Writer {
    const char* name;
    std::function<void(const std::string& path)> write;
    const char* heading;
    const char* caption;
    bool replacesSettings;
  } writers[] = {
      {"Export Data, a distribution",
       [&](const std::string& path) {
         control->selectNode(control->find("ZMax"));
         opener().fileAnswers = {FileDialogResult(path, false)};
         view().exportDisplayData();
       },
       kWrite, "Error!", false},
      {"Export Data, the intensity scan",
       [&](const std::string& path) {
         control->selectNode(control->find("Intensity Scans"));
         opener().fileAnswers = {FileDialogResult(path, false)};
         view().exportDisplayData();
       },
       kWrite, "Error!", false},
      {"Export Display",
       [&](const std::string& path) {
         control->selectNode(control->find("ZMax"));
         window.bitmapPath = path;
         view().saveDisplayAsBitmap();
       },
       "File not found!", "Error!", false},
      {"Save Sample",
       [&](const std::string& path) {
         opener().fileAnswers = {FileDialogResult(path, false)};
         frame().fileMenuAction().OnSaveSample();
       },
       kWrite, "Save Sample Error!", false},
      {"Save Options",
       [&](const std::string& path) {
         opener().fileAnswers = {FileDialogResult(path, false)};
         frame().fileMenuAction().OnSaveOptions();
       },
       kWrite, "Save Options Error!", false},
      {"Save Sample and Options",
       [&](const std::string& path) {
         opener().fileAnswers = {FileDialogResult(path, false)};
         frame().fileMenuAction().OnSaveSampleAndOptions();
       },
       kWrite, "Save Simulation Error!", true},
  };
  for (const Writer& w : writers) {
    for (const char* name : {"g.qvx", "g.sim"}) {
      SCOPED_TRACE(std::string(w.name) + " to " + name);
      const std::string path = folder.file(name);
      if (w.replacesSettings && std::string(name) == "g.sim") continue;  // below
      const std::string before = readWholeFile(path);
      opener().messages.clear();
      window.errors.clear();
      window.captions.clear();
      tree().selectSimulationItem(simulation);
      w.write(path);

      // Said once, under the writer's own caption.
      const std::string text = refusedText(w.heading, path);
      if (std::string(w.name) == "Export Display") {
        EXPECT_EQ(window.errors, std::vector<std::string>{text});
        EXPECT_EQ(window.captions, std::vector<std::string>{w.caption});
        EXPECT_TRUE(opener().messages.empty());
      } else {
        ASSERT_EQ(opener().messages.size(), 1u);
        EXPECT_EQ(opener().messages[0].text, text);
        EXPECT_EQ(opener().messages[0].caption, w.caption);
        EXPECT_TRUE(window.errors.empty());
      }
      // The file, the folder and the window as they were.
      EXPECT_EQ(readWholeFile(path), before);
      EXPECT_EQ(folderEntries(folder.path()), files);
      EXPECT_EQ(simulation->getFileName(), folder.file("g.qvx"));
      EXPECT_FALSE(simulation->data().hasUnsavedWork());
      EXPECT_EQ(app->title(), title);
      EXPECT_EQ(app->recent, recent);
    }
  }

  // Unsaved settings stay marked when Save Sample and Options is refused.
  frame().onOptionsChanged();
  ASSERT_EQ(app->title(), "*" + folder.file("g.qvx"));
  opener().messages.clear();
  opener().fileAnswers = {FileDialogResult(folder.file("g.qvx"), false)};
  frame().fileMenuAction().OnSaveSampleAndOptions();
  ASSERT_EQ(opener().messages.size(), 1u);
  EXPECT_EQ(opener().messages[0].text, refusedText(kWrite, folder.file("g.qvx")));
  EXPECT_TRUE(simulation->data().hasUnsavedWork());
  EXPECT_EQ(app->title(), "*" + folder.file("g.qvx"));
  EXPECT_EQ(simulation->getFileName(), folder.file("g.qvx"));

  // A settings file is what Save Sample and Options writes: it replaces g.sim, names
  // the simulation's file and clears the settings' mark, as Save As would.
  opener().messages.clear();
  opener().fileAnswers = {FileDialogResult(folder.file("g.sim"), false)};
  frame().fileMenuAction().OnSaveSampleAndOptions();
  EXPECT_TRUE(opener().messages.empty());
  EXPECT_EQ(simulation->getFileName(), folder.file("g.sim"));
  EXPECT_FALSE(simulation->data().hasUnsavedSettings());
  EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(folder.file("g.qvx")));
}

// A sample or options file is replaced by the save of its own kind, whatever it is
// named, and by nothing else; text files and new names are written as before.
TEST_F(SimulationFileRefusal, SampleAndOptionsFilesAreReplacedByTheirOwnKindOnly) {
  savedRun();
  struct Step {
    std::function<void()> save;
    const char* file;
    const char* refusedCaption;  // null: written
  };
  const auto sample = [&] { frame().fileMenuAction().OnSaveSample(); };
  const auto options = [&] { frame().fileMenuAction().OnSaveOptions(); };
  const auto both = [&] { frame().fileMenuAction().OnSaveSampleAndOptions(); };
  folder.write("notes.txt", "notes\n");
  const Step steps[] = {
      {sample, "s.sam", nullptr},   {sample, "s.sam", nullptr},  // new, then over itself
      {options, "o.cop", nullptr},  {options, "o.cop", nullptr},
      {sample, "o.cop", "Save Sample Error!"},                   {options, "s.sam", "Save Options Error!"},
      {sample, "notes.txt", nullptr},
      {sample, "cu.SAM", nullptr},  {sample, "cu.SAM", nullptr},  // as the dialog keeps a typed name
      {options, "opts.txt", nullptr}, {options, "opts.txt", nullptr},
      {both, "s.sam", nullptr},     {options, "o.sam", nullptr},
      {sample, "o.sam", "Save Sample Error!"},                   {both, "o.sam", "Save Simulation Error!"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.file);
    const std::string path = folder.file(step.file);
    const std::string before = readWholeFile(path);
    opener().messages.clear();
    opener().fileAnswers = {FileDialogResult(path, false)};
    step.save();
    if (step.refusedCaption) {
      ASSERT_EQ(opener().messages.size(), 1u);
      EXPECT_EQ(opener().messages[0].caption, step.refusedCaption);
      EXPECT_EQ(opener().messages[0].text, refusedText("Error when trying to write to a file.", path));
      EXPECT_EQ(readWholeFile(path), before);
    } else {
      EXPECT_TRUE(opener().messages.empty()) << opener().messages[0].text;
      EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(path));
    }
  }
}
