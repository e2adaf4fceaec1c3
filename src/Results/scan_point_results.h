#pragma once
// What the calculation of one scan point produced: coefficients and the counts
// behind them, deposited energy per region, the dark-field detector, the
// distribution graphs and the energy matrices.

#include <cstdint>
#include <map>

#include "Base/ClonePtr.h"
#include "Results/ADFDetector.h"
#include "Results/DiffusedEnergyMatrix.h"
#include "Results/EnergyMatrix.h"
#include "Results/GraphData.h"

class DiffusionGate;
class QuivexUIMessageInterface;
class ScanPointOwner;

struct RegionDeposit {
  int32_t regionId = 0;
  double energy = 0.0;             // keV, summed over all electrons
  double energyPerElectron = 0.0;  // keV
};

class scan_point_results {
 public:
  scan_point_results() { adfDetector.resetAll(); }
  scan_point_results(const scan_point_results&) = default;
  scan_point_results& operator=(const scan_point_results&) = default;
  ~scan_point_results() { clear(); }

  // Detector reset, deposits emptied, numbers 0, holders emptied.
  void clear();
  // Holders emptied; the numbers stay.
  void releaseContainers();
  // Bytes counted for the swap budget.
  int64_t memorySize() const;

  // 0 without both matrices; throws {16, ""} when the diffused matrix needs a new
  // calculation; else the diffused energy of the checked regions.
  double absorbedEnergyWithDiffusionStrict(ScanPointOwner& owner) const;
  // Starts the calculation when one is needed (without waiting for it) and returns
  // the sum as it stands.
  double absorbedEnergyWithDiffusion(ScanPointOwner& owner, DiffusionGate& gate, QuivexUIMessageInterface* ui);

  double backscatteredCoefficient = 0.0;
  double backscatteredCoefficientWithSensor = 0.0;
  double secondaryYield = 0.0;
  double transmittedCoefficient = 0.0;
  double detectedTransmittedCoefficient = 0.0;
  int32_t backscatteredCount = 0;
  int32_t secondaryCount = 0;
  double sensorSignal = 0.0;
  double maxEnergyDensity = 0.0;
  std::map<int32_t, RegionDeposit> regionDeposits;
  ADFDetector adfDetector;
  ClonePtr<GraphData> zMaxBackscattered;
  ClonePtr<GraphData> zMax;
  ClonePtr<GraphData> backscatteredEnergy;
  ClonePtr<GraphData> transmittedEnergy;
  ClonePtr<GraphData> surfaceRadius;
  ClonePtr<GraphData> surfaceRadiusEnergy;
  ClonePtr<GraphData> backscatteredAngle;
  ClonePtr<GraphData> detectedBackscatteredAngle;
  ClonePtr<EnergyMatrix> energyMatrix;
  ClonePtr<DiffusedEnergyMatrix> diffusedEnergyMatrix;
};
