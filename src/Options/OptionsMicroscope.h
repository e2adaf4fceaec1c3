#pragma once
// Microscope and beam settings of a simulation.

#include <cstdint>

#include "Options/OptionsGroup.h"

enum ScanningMode : int32_t { ScanXY = 0, ScanXZ = 1, ScanYZ = 2 };
// 0 is Gaussian although the dialog lists "Uniform" first.
enum BeamDistribution : int32_t { BeamGaussian = 0, BeamUniform = 1 };
// Any other value gives every scan point the exact electron count.
enum ElectronNoiseKind : int32_t { NoiseShot = 1, NoisePercentage = 2 };

class OptionsMicroscope : public OptionsGroup {
 public:
  OptionsMicroscope() { reset(); }

  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  void reset() override;

  double reserved1 = 0.0;
  int32_t electronCount = 0;
  double reserved2 = 0.0;
  double beamEnergy = 0.0;
  double reserved3 = 0.0;
  int32_t keepPointDistributions = 0;
  double beamRadius = 0.0;
  double beamSemiAngle = 0.0;
  double zPlanePosition = 0.0;
  double yPlanePosition = 0.0;
  double xPlanePosition = 0.0;
  int32_t scanningMode = 0;
  double gaussianVariance = 0.0;
  int32_t beamDistribution = 0;
  int32_t advancedBeamSettings = 0;
  int32_t noiseKind = 0;
  int32_t simulateNoise = 0;
  double noisePercentage = 0.0;
  int32_t generateSecondaryElectrons = 0;
  int32_t reserved4 = 0;
  float scanPointSpacing = 0.0f;
};
