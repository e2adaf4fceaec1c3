/*
 * Registers, for the trajectory display class, a builder that makes a Display_Trajectories from
 * the request's settings, simulation, scan point and size plus the simulator's runtime options,
 * then gives it a text export through the export-options dialog. A quivex_error during
 * construction is shown in a message box over the top window, and the builder yields null.
 */
#include "Program/WxTrajectoryDisplayBuilder.h"

#include <wx/app.h>

#include "Wx/Dialogs/WxFileDialogs.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"
#include "Displays/ResultsTextExportCommand.h"
#include "Application/ResultsView.h"
#include "GL/Displays/Display_Trajectories.h"
#include "Simulation/quivex_simulator.h"
#include "Base/Utilities.h"
#include "Base/quivex_error.h"

void registerTrajectoryDisplay(quivex_simulator* simulator) {
  setDisplayBuilder(DisplayClass::Trajectories, [simulator](DisplayBuildRequest& r) -> std::unique_ptr<Display> {
    std::unique_ptr<Display_Trajectories> d;
    try {
      // A request without a scan point gets a default-constructed ScanPointLock.
      d = std::make_unique<Display_Trajectories>(r.settings, r.simulation, r.scanPoint ? *r.scanPoint : ScanPointLock(),
                                                 &simulator->runtimeOptions(), r.width, r.height);
    } catch (const quivex_error& error) {
      // The view has no catch around its builders: a swapped point that cannot be
      // read back is told here and the view shows the blank display.
      showErrorBox(getErrorMessage(error), "Error!", wxTheApp->GetTopWindow());
      return nullptr;
    }
    d->setTextExport([](simulation_& simulation, const std::string& path, const OptionsRuntime& runtime) {
      // The top window is looked up each time the export runs, not when the display is built.
      wxWindow* parent = wxTheApp->GetTopWindow();
      exportResultsTextFile(
          "", [parent](TextExportOptions& o) { return runExportOptionsDialog(parent, o) == 0; },
          simulation, path, runtime);
    });
    return d;
  });
}
