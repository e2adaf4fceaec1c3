#pragma once
// Deposited energy of one scan point ("Energy by Position") or of the whole scan
// ("Energy Scan"): a flat map, a profile, or the surface of equal energy. This class
// chooses the matrix and builds what is shown, copies and exports it; the OpenGL
// library's subclass draws it.

#include <string>

#include "Displays/Display3D.h"
#include "Displays/EnergyDensityMap.h"
#include "Displays/SectionItem.h"

class EnergyMatrix;
class OptionsDistributions;
class OptionsEnergyByPosition;
class QuivexUIMessageInterface;
class quivex_sample;
class simulation_;
class simulation_options;

// The most cell-to-cell steps of a diffused calculation the display waits for: each
// cell's energy spreads to every cell, so ten million cells would keep the window
// waiting for days.
constexpr double kMostDiffusionSteps = 5e7;
// Why the energy of source is not diffused while the display waits, from its count of
// cells holding energy times its count of cells; empty when it may be.
std::string diffusionRefusal(const EnergyMatrix& source);

class Display_Energy_Density : public Display3D {
 public:
  // Copies the lock (the scan point, or for the whole scan its first point). options
  // and sample are the simulation's in-force ones; all must outlive the display.
  // Builds the shown data at once.
  Display_Energy_Density(simulation_* simulation, const ScanPointLock& lock, simulation_options* options,
                         quivex_sample* sample, QuivexUIMessageInterface* ui, DisplaySettings* settings, int width,
                         int height, bool wholeScan);

  // Chooses the matrix by the options (waiting for a diffused calculation when
  // "Diffuse" is set) and rebuilds the map or the surface. A calculation of more steps
  // than kMostDiffusionSteps is not started: the refusal is shown instead.
  void update() override;
  // '\n': the shown matrix as a text table (an empty file without one).
  void exportData(const std::string& path, char code) override;
  void copyDataToClipboard(std::string& clipboardText) override;

  const EnergyMatrix* matrix() const { return matrix_; }
  const EnergyDensityMap& shown() const { return shown_; }
  bool wholeScan() const { return wholeScan_; }
  bool drawsAxes() const { return axes_ != 0; }
  const quivex_sample* sample() const { return sample_; }
  const OptionsEnergyByPosition& energyOptions() const;

 private:
  EnergyMatrix* chooseMatrix(std::string& refusal);

  EnergyDensityMap shown_;
  int axes_ = 0;
  bool wholeScan_;
  EnergyMatrix* matrix_ = nullptr;
  simulation_* simulationShown_;
  ScanPointLock scanPoint_;
  quivex_sample* sample_;
  simulation_options* options_;
  QuivexUIMessageInterface* ui_;
};
