#include "Displays/Display_Graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Application/ApplicationFakes.h"
#include "Displays/DisplayKind.h"
#include "Options/DisplaySettings.h"
#include "Results/GraphData.h"
#include "support/ErrorCode.h"
#include "support/RecordingCanvas.h"
#include "support/TempDir.h"

namespace {

// A curve that counts its rebuilds, as the intensity curve rebuilds from its scan.
class CountingGraph : public GraphData {
 public:
  CountingGraph() : GraphData(3, 0, 0, "Energy", "E (keV)", "Count", 10, 30) {
    at(0) = 3;
    at(1) = -1;
    at(2) = 7;
  }
  void build() override { ++builds; }
  int builds = 0;
};

class ScalesOpener : public FakeOpener {
 public:
  int answer = 0;
  GraphData* shown = nullptr;
  int showUserDefinedScales(OptionsGraph& graph, GraphData& data) override {
    graph.userMaximumY = 99;
    shown = &data;
    return answer;
  }
};

}  // namespace

TEST(Display_Graph, AutoScaleFitsTheSharedOptionsToTheData) {
  DisplaySettings settings;
  CountingGraph data;
  Display_Graph graph(DisplayKind::BackscatteredEnergy, &settings, &data, 400, 300);
  graph.autoScale();
  const OptionsGraph& g = settings.graph;
  EXPECT_EQ(g.userFirstBin, 0);
  EXPECT_EQ(g.userLastBin, 2);
  EXPECT_EQ(g.userMinimumX, 10);
  EXPECT_EQ(g.userMaximumX, 30);
  EXPECT_EQ(g.userMinimumY, -1);  // statistics computed on the way
  EXPECT_EQ(g.userMaximumY, 7);
}

TEST(Display_Graph, DrawClearsTheAreaThenPlots) {
  DisplaySettings settings;
  CountingGraph data;
  Display_Graph graph(DisplayKind::BackscatteredEnergy, &settings, &data, 400, 300);
  graph.autoScale();
  RecordingCanvas canvas;
  DrawTarget target{&canvas, nullptr};
  graph.draw(target);
  ASSERT_FALSE(canvas.calls.empty());
  EXPECT_EQ(RecordingCanvas::describe(canvas.calls[0]), "rect 0,0 400,300 pen 000000/1 brush ffffff");
  EXPECT_EQ(canvas.calls[1].text, "Energy");

  RecordingCanvas alone;
  graph.drawGraph(alone, 0, 0, 400, 300);
  const std::vector<std::string> drawn = canvas.describeAll();
  EXPECT_EQ(alone.describeAll(), std::vector<std::string>(drawn.begin() + 1, drawn.end()));

  DrawTarget glOnly;
  graph.draw(glOnly);  // no 2-D canvas: nothing to draw into
}

TEST(Display_Graph, DataOperationsGoToTheCurve) {
  DisplaySettings settings;
  CountingGraph data;
  Display_Graph graph(DisplayKind::IntensityScans, &settings, &data, 400, 300);
  graph.update();
  EXPECT_EQ(data.builds, 1);

  std::string expected;
  data.toText(expected);
  std::string clipboard;
  graph.copyDataToClipboard(clipboard);
  EXPECT_EQ(clipboard, expected);

  TempDir dir;
  graph.exportData(dir.file("curve.txt"), '\n');
  EXPECT_EQ(readWholeFile(dir.file("curve.txt")), expected);
  EXPECT_EQ(errorCode([&] { graph.exportData(dir.file("missing/curve.txt"), '\n'); }), 3);
}

TEST(Display_Graph, EditOptionsIsTrueOnlyWhenTheScalesDialogEndsWithOk) {
  DisplaySettings settings;
  CountingGraph data;
  for (int answer : {0, 1}) {
    ScalesOpener opener;
    opener.answer = answer;
    Display_Graph graph(DisplayKind::ZMax, &settings, &data, 400, 300, &opener);
    EXPECT_EQ(graph.editOptions(), answer == 0);
    EXPECT_EQ(opener.shown, &data);
    EXPECT_EQ(settings.graph.userMaximumY, 99);  // the dialog edits the shared options
  }
  Display_Graph noOpener(DisplayKind::ZMax, &settings, &data, 400, 300);
  EXPECT_FALSE(noOpener.editOptions());
}
