// The GUI's export writers themselves, called without the main view's first look after
// the file dialog: each refuses a simulation file as it writes (a simulation saved
// there since the file was chosen), writes nothing, leaves no temporary, and is said
// as each writer says its failures. Text and new files are written as before.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Base/SimulationFileRefusal.h"
#include "Base/quivex_error.h"
#include "Displays/DisplayAction.h"
#include "Displays/DisplayBitmap.h"
#include "Displays/EnergyDensityMap.h"
#include "Displays/IntensityImage.h"
#include "Displays/ResultsTextExportCommand.h"
#include "Displays/ResultsTextExportFixture.h"
#include "Options/OptionsGraph.h"
#include "Options/OptionsIntensity.h"
#include "Options/OptionsRuntime.h"
#include "Results/GraphData.h"
#include "Results/IntensityType.h"
#include "Simulation/SimulationFileTestSupport.h"
#include "Simulation/quivex_simulator_rw.h"
#include "support/FakeIntensitySource.h"
#include "support/FolderEntries.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

// A 2 x 2 raster of done points.
class RasterScan : public FakeIntensitySource {
 public:
  RasterScan() {
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        scan_point& p = addPoint(10.0 * i, 10.0 * j, 0.0);
        p.state = ScanPointDone;
        p.electronsDone = 100;
        p.results.backscatteredCoefficient = 0.1 * (i + 2 * j);
      }
  }
};

// What a writer said, for those that show their failures rather than throw them.
struct Said {
  std::vector<std::string> texts;
  std::vector<std::string> captions;
  void operator()(const std::string& text, const std::string& caption) {
    texts.push_back(text);
    captions.push_back(caption);
  }
};

}  // namespace

TEST(ExportWriters, EachRefusesASimulationFileAsItWritesIt) {
  TempDir dir;
  // A results file and a sample file, made by the real saves.
  simfile::CountingFactory factory;
  simulation_* run = simfile::richSimulation(factory);
  quivex_simulator_rw writer(factory);
  writer.save({run}, dir.file("g.qvx"), "qvx");
  writer.saveSampleFile(dir.file("s.sam"), run->data().definedSample());
  factory.deleteSimulation(run);
  const std::vector<std::string> files = folderEntries(dir.path());

  GraphData graph(4, 0, 0, "Backscattered", "Energy", "Count", 0.0, 4.0);
  RasterScan scan;
  OptionsIntensity intensity;
  intensity.intensityType = IntensityBackscattered;
  OptionsGraph graphOptions;
  IntensityImage image(intensity, &graphOptions, scan, nullptr);
  rtexport::FixtureSimulation trajectories;
  trajectories.addPoint(0, 0);
  OptionsRuntime runtime;
  TempDir settings;
  Said said;

  // Each writer as the GUI calls it; throwing ones pass the refusal on as quivex_error.
  const struct {
    const char* writer;
    std::function<bool(const std::string&)> write;  // false: refused, said
    bool shows;  // says the refusal through said, "File not found!" above it
  } writers[] = {
      {"graph table", [&](const std::string& path) { return graph.writeFile(path, '\n'), true; }, false},
      {"energy map table", [&](const std::string& path) { return exportEnergyMatrixText(path, nullptr), true; }, false},
      {"intensity map table", [&](const std::string& path) { return image.exportTo(path, '\n'), true; }, false},
      {"intensity map TIFF", [&](const std::string& path) { return image.exportTo(path, '*'), true; }, false},
      {"trajectory text export",
       [&](const std::string& path) {
         return exportResultsTextFile(settings.path(), [](TextExportOptions&) { return true; },
                                      trajectories.simulation(), path, runtime);
       },
       false},
      {"picture file", [&](const std::string& path) { return writeBitmapFile(path, RgbImage(3, 2)); }, false},
      {"Export Display",
       [&](const std::string& path) {
         return saveDisplayPicture(RgbImage(3, 2),
                                   {[path] { return std::optional<std::string>(path); }, std::ref(said)});
       },
       true},
      {"a sample window's Export Display",
       [&](const std::string& path) {
         return exportPreviewPicture(RgbImage(3, 2), [path] { return std::optional<std::string>(path); },
                                     std::ref(said));
       },
       true},
  };
  for (const auto& w : writers) {
    for (const char* name : {"g.qvx", "s.sam"}) {
      SCOPED_TRACE(std::string(w.writer) + " over " + name);
      const std::string path = dir.file(name);
      const std::string before = readWholeFile(path);
      said = Said();
      if (w.shows) {
        EXPECT_FALSE(w.write(path));
        EXPECT_EQ(said.texts, std::vector<std::string>{"File not found!\n" + simulationFileRefusal(path)});
        EXPECT_EQ(said.captions, std::vector<std::string>{"Error!"});
      } else {
        try {
          w.write(path);
          ADD_FAILURE() << "not refused";
        } catch (const quivex_error& error) {
          EXPECT_EQ(getErrorMessage(error), "Error when trying to write to a file.\n" + simulationFileRefusal(path));
        }
      }
      EXPECT_EQ(readWholeFile(path), before);
      EXPECT_EQ(folderEntries(dir.path()), files);
    }
    // A text file and a new name are written.
    SCOPED_TRACE(w.writer);
    const std::string text = dir.write("old.txt", "an earlier table\n");
    said = Said();
    EXPECT_TRUE(w.write(text));
    EXPECT_TRUE(w.write(dir.file("new.out")));
    EXPECT_TRUE(said.texts.empty());
    EXPECT_NE(readWholeFile(text), "an earlier table\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("new.out")));
    std::filesystem::remove(text);
    std::filesystem::remove(dir.file("new.out"));
  }
  EXPECT_EQ(factory.live, 0);
}
