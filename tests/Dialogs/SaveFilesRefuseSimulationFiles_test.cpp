// The dialogs' own saves: the layer window's Save and Save As, the sample window's Save
// and the intensity theme's Save. Each replaces a file of its own kind (a sample over a
// sample file, a theme over a theme) but refuses a file that holds a simulation, made
// by the real save, saying so as its failures are said; the file and the dialog's
// state stay as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Base/SimulationFileRefusal.h"
#include "Dialogs/CreateSampleDlg.h"
#include "Dialogs/Intensity_Theme_dlg.h"
#include "Dialogs/Layer_dlg.h"
#include "Dialogs/SampleDialogFakes.h"
#include "SettingsDialogTestSupport.h"
#include "SampleObjects/Box.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/simulation_.h"
#include "support/FolderEntries.h"
#include "support/LayerDialogInputs.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

const std::string& kProgramDir = useTestProgramDirectory();

struct DialogSaves : testing::Test, LayerDialogInputs {
  DialogSaves() {
    sample.hasSubstrate = 1;
    sample.substrate.scale = Vector3(1000.0, 1000.0, 1000.0);
    sample.addObject(new Box());
    EXPECT_EQ(sample.generateRegions().code, ErrorNone);
    // A run's results and settings, as Save As writes them.
    simulation_* simulation = simulator.newSimulation();
    simulation->data().definedSample() = sample;
    SimulatorFactory<quivex_simulator> factory(simulator);
    quivex_simulator_rw writer(factory);
    writer.save({simulation}, files.file("g.qvx"), "qvx");
    writer.save({simulation}, files.file("g.sim"), "sim");
    writer.saveSampleFile(files.file("own.sam"), sample);
    writer.saveOptionsFile(files.file("o.cop"), options);
    simulator.deleteSimulation(simulation);
  }
  TempDir files;
};

std::string refused(const std::string& path) {
  return "Error when trying to write to a file.\n" + simulationFileRefusal(path);
}

}  // namespace

TEST_F(DialogSaves, SampleSavesReplaceSampleFilesOnly) {
  ScriptedHost host;
  FakePreview preview;
  Layer_dlg layers(&wizardMode, &simulator, sample, options, &camera, library, host);
  layers.setPreview(&preview);
  quivex_sample working(sample);
  CreateSampleDlg create(&camera, &simulator, working, &options, host);
  create.setPreview(&preview);

  const struct {
    const char* save;
    std::function<void(const std::string&)> run;
  } saves[] = {
      {"layer window, Save As",
       [&](const std::string& path) {
         host.files = {path};
         layers.onCommand(kLayerSaveAs);
       }},
      {"layer window, Save to its chosen file",
       [&](const std::string& path) {
         layers.samplePath = path;
         layers.onCommand(kLayerSave);
       }},
      {"sample window, Save",
       [&](const std::string& path) {
         host.files = {path};
         create.onCommand(kCmdSaveSample);
       }},
  };
  const std::vector<std::string> before = folderEntries(files.path());
  for (const auto& s : saves) {
    // A results, settings or options file named as a sample file (a name ending in .sam
    // is all these saves write) is refused all the same.
    for (const char* source : {"g.qvx", "g.sim", "o.cop"}) {
      const std::string path = files.file("results.sam");
      std::filesystem::copy_file(files.file(source), path, std::filesystem::copy_options::overwrite_existing);
      SCOPED_TRACE(std::string(s.save) + " over " + source);
      const std::string bytes = readWholeFile(path);
      host.messages.clear();
      s.run(path);
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0], ScriptedHost::Message(refused(path), "Save Sample Error!"));
      EXPECT_EQ(readWholeFile(path), bytes);
      std::filesystem::remove(path);
      EXPECT_EQ(folderEntries(files.path()), before);
    }

    // Its own kind: replaced.
    SCOPED_TRACE(s.save);
    host.messages.clear();
    const std::string own = files.file("own.sam");
    std::filesystem::resize_file(own, std::filesystem::file_size(own) - 1);  // told apart when replaced
    const std::string cut = readWholeFile(own);
    s.run(own);
    EXPECT_TRUE(host.messages.empty()) << host.messages[0].first;
    EXPECT_NE(readWholeFile(own), cut);
  }
}

// The theme's Save over a results file and a settings file: refused under the theme's
// own message, the file as it was; over a theme file, written.
TEST_F(DialogSaves, AThemeIsNeverSavedOverASimulationFile) {
  clearTestSettings();
  OptionsIntensityTheme theme;
  Intensity_Theme_dlg dlg(theme);
  dlgtest::Messages messages;
  dlg.setMessageSink(messages.sink());
  dlg.initDialog();
  for (const char* name : {"g.qvx", "g.sim", "own.sam"}) {
    SCOPED_TRACE(name);
    const std::string path = files.file(name);
    const std::string bytes = readWholeFile(path);
    messages.shown.clear();
    EXPECT_FALSE(dlg.saveTheme(path));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Impossible to save the theme in the file " + path + "\n" + simulationFileRefusal(path));
    EXPECT_EQ(messages.shown[0].caption, "Error!");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Stop);
    EXPECT_EQ(readWholeFile(path), bytes);
  }
  messages.shown.clear();
  ASSERT_TRUE(dlg.saveTheme(files.file("a.itheme")));
  ASSERT_TRUE(dlg.saveTheme(files.file("a.itheme")));
  EXPECT_TRUE(messages.shown.empty());
}
