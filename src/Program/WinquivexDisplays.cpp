/*
 * Builds the displays of results that the main view shows. registerResultDisplays gives
 * setDisplayBuilder one builder per display class; each builder turns a DisplayBuildRequest
 * (settings, simulation, scan point, size, choice) into a Display, or into null when the
 * simulation or scan point it needs is absent. A builder whose display keeps only a raw pointer to
 * data it creates stores a shared owner of that data in request.ownedData. shownDisplayNote reads
 * a note back from the main view's display.
 */
#include "Program/WinquivexDisplays.h"

#include <memory>

#include "Displays/Display_Graph.h"
#include "Displays/Display_GraphAll.h"
#include "Displays/IntensityImage.h"
#include "Application/ResultsView.h"
#include "GL/Displays/Display_Energy_DensityGL.h"
#include "GL/Displays/Display_IntensityGL.h"
#include "GL/Displays/Display_Trajectories.h"
#include "Program/WxResultsViewWindow.h"
#include "Application/OpenDialogAction.h"
#include "Application/QuivexMainFrame.h"
#include "Simulation/Intensity2DGraph.h"
#include "Simulation/simulation_.h"

namespace {

std::unique_ptr<Display> buildGraph(DisplayBuildRequest& request, QuivexMainFrame& frame) {
  const int kind = request.choice.displayKind;
  OpenDialogAction* opener = &frame.dialogOpener();
  // The lambda captures the opener's address by value, so it stays usable only while frame lives.
  const Display_Graph::ScalesDialog scales = [opener](OptionsGraph& graph, GraphData& data, const GraphLook& look) {
    return opener->showUserDefinedScales(graph, data, look.xTitle, look.yTitle);
  };
  // The line-scan curve is computed from the simulation, so without one no display is built.
  if (kind == DisplayKind::IntensityScans) {
    if (!request.simulation) return nullptr;
    auto curve = std::make_shared<Intensity2DGraph>(*request.settings, *request.simulation, &frame);
    auto display = std::make_unique<Display_Graph>(kind, request.settings, curve.get(), request.width,
                                                   request.height, scales);
    // The display holds only curve.get(); without this shared owner the curve would be freed when
    // the builder returns.
    request.ownedData = curve;
    return display;
  }
  // The distribution lives in the scan point, which the lock keeps in memory while
  // the display shows it.
  GraphData* distribution = nullptr;
  // With no scan point the distribution stays null and a graph is still built, unlike the other
  // builders, which return null.
  if (request.scanPoint && *request.scanPoint) {
    auto lock = std::make_shared<ScanPointLock>(*request.scanPoint);
    distribution = distributionOfKind((*lock)->results, kind);
    request.ownedData = lock;
  }
  return std::make_unique<Display_Graph>(kind, request.settings, distribution, request.width, request.height,
                                         scales);
}

}  // namespace

void registerResultDisplays(QuivexMainFrame& frame) {
  setDisplayBuilder(DisplayClass::GraphAll, [](DisplayBuildRequest& request) -> std::unique_ptr<Display> {
    // GraphAll needs both a simulation, for its options, and a non-null scan point.
    if (!request.simulation || !request.scanPoint || !*request.scanPoint) return nullptr;
    return std::make_unique<Display_GraphAll>(request.settings, *request.scanPoint,
                                              &request.simulation->data().inForceOptions(), request.width,
                                              request.height);
  });
  setDisplayBuilder(DisplayClass::Graph,
                    [&frame](DisplayBuildRequest& request) { return buildGraph(request, frame); });
  setDisplayBuilder(DisplayClass::EnergyDensity, [&frame](DisplayBuildRequest& request) -> std::unique_ptr<Display> {
    if (!request.simulation || !request.scanPoint || !*request.scanPoint) return nullptr;
    simulation_data& data = request.simulation->data();
    return std::make_unique<Display_Energy_DensityGL>(request.simulation, *request.scanPoint, &data.inForceOptions(),
                                                      &data.inForceSample(), &frame, request.settings, request.width,
                                                      request.height, request.choice.wholeScan);
  });
  setDisplayBuilder(DisplayClass::Intensity, [&frame](DisplayBuildRequest& request) -> std::unique_ptr<Display> {
    if (!request.simulation) return nullptr;
    // The map points into the image, which the view keeps until the display is gone.
    auto image = std::make_shared<IntensityImage>(*request.settings, *request.simulation, &frame);
    // Built before image is handed to ownedData, so image.get() is taken while the local shared
    // pointer still owns it.
    auto display = std::make_unique<Display_IntensityGL>(request.settings, image.get(), request.width, request.height);
    request.ownedData = image;
    return display;
  });
}

std::string shownDisplayNote(const WxResultsViewWindow& window) {
  const Display& display = window.view()->display();
  // Only trajectories and energy-density displays carry a note; for energy density it is the
  // refusal text of what was shown.
  if (const auto* trajectories = dynamic_cast<const Display_Trajectories*>(&display)) return trajectories->note();
  if (const auto* energy = dynamic_cast<const Display_Energy_Density*>(&display)) return energy->shown().refusal;
  return std::string();
}
