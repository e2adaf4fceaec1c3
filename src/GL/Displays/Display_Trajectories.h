#pragma once
// The 3-D display of the sample and of the trajectories kept for one scan point, with
// collision markers, axes and the energy legend; the mouse turns, pans and zooms it.

#include <functional>
#include <string>

#include "Displays/Display3D.h"
#include "Displays/SectionItem.h"

class OptionsRuntime;
class quivex_sample;
class simulation_;

class Display_Trajectories : public Display3D {
 public:
  // What "Export Data" runs for a text file: the results text export of the simulation.
  using TextExport = std::function<void(simulation_& simulation, const std::string& path, const OptionsRuntime& runtime)>;

  // settings and runtime belong to the view and the simulator and outlive the display.
  // The lock is copied, which brings the scan point into memory; an empty lock shows the
  // sample alone. simulation may be null (nothing but the background is drawn).
  Display_Trajectories(DisplaySettings* settings, simulation_* simulation, const ScanPointLock& scanPoint,
                       OptionsRuntime* runtime, int width, int height);

  ~Display_Trajectories() override;

  void draw(DrawTarget& target) override;
  // The kept trajectories are compiled again at the next drawing.
  void update() override { trajectoriesChanged_ = true; }
  void exportData(const std::string& path, char code) override;

  void setTextExport(TextExport exportText) { exportText_ = std::move(exportText); }
  // The size drawn when the target has no surface size of its own.
  void resize(int width, int height);
  const ScanPointLock& scanPoint() const { return scanPoint_; }
  // The line under the picture when fewer trajectories are drawn than asked for.
  const std::string& note() const { return note_; }

 private:
  // What the compiled trajectories were drawn with: a change compiles them again.
  struct TrajectoryListKey {
    int limit = 0;
    int colouring = 0;
    int collisions = 0;
    int highlight = 0;
    float opacity = 0.0f;
    std::size_t count = 0;
    bool operator==(const TrajectoryListKey& o) const {
      return limit == o.limit && colouring == o.colouring && collisions == o.collisions && highlight == o.highlight &&
             opacity == o.opacity && count == o.count;
    }
  };

  void drawTrajectories();
  void drawTrajectoryScene();

  OptionsRuntime* runtime_;
  simulation_* simulationRecord_ = nullptr;
  const quivex_sample* sample_ = nullptr;
  ScanPointLock scanPoint_;
  TextExport exportText_;
  unsigned trajectoryList_ = 0;
  TrajectoryListKey listKey_;
  bool trajectoriesChanged_ = true;
  // Why fewer trajectories are drawn than asked for; empty when all are.
  std::string note_;
};
