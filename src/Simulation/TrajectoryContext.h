#pragma once
// The per-calculation state of the Monte Carlo loop: copies of the model selectors
// and energy limits (so the hot loop reads no option object), the calculation's
// own generator, the vacuum record, the count of secondary electrons created, and
// the scratch the loop reuses from step to step.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "Models/IRandomNumberGenerator.h"
#include "Models/PhysicsModels.h"
#include "Models/RandomNumberAlgoPress.h"
#include "Models/CrossSections/EnergyBracket.h"
#include "Geometry/Vector3.h"

class OctTree;
class OptionsRuntime;
class PhysicsData;
class Region_Info;
class quivex_sample;
class simulation_options;
struct electron_trajectory;
struct trajectory_collision;

class TrajectoryContext {
 public:
  // Mean free path standing for "this event never happens", nm.
  static constexpr double kNoEventMeanFreePath = 1e10;
  // Length of a primary's first segment, and of a flight in vacuum that finds no
  // surface or cell face ahead (from outside the sample's bounds), nm.
  static constexpr double kVacuumSegmentLength = 10000.0;
  // A flight in vacuum: straight on to the next surface or cell face, however far.
  static constexpr double kVacuumFlight = std::numeric_limits<double>::max();
  // Furthest the beam starts above the sample's top or its scan point, nm: beyond,
  // the rounding of a start point (1e-16 of its distance) would shift where the beam
  // meets the sample by more than the 1e-8 nm the transport resolves.
  static constexpr double kFarthestBeamStart = 1e8;
  // Points after which an electron is stopped (about 70 MB of points). Valid runs
  // stay orders of magnitude below it: electrons whose loss model stops slowing them
  // down end at the region's energy floor. Only a safety net against a runaway.
  static constexpr size_t kDefaultMaxPointsPerElectron = 1000000;
  // Relative margin of a region's energy floor above its stall energy, where the
  // loss is small but still a loss, so the last step lands on the floor.
  static constexpr double kStallMargin = 1e-3;

  TrajectoryContext();
  ~TrajectoryContext();
  TrajectoryContext(const TrajectoryContext&) = delete;
  TrajectoryContext& operator=(const TrajectoryContext&) = delete;

  // Copies the selectors, limits and beam settings, takes the sample's oct-tree and
  // the physical data the elastic models read, creates the generator seeded with
  // Platform::threadSeed(), sizes the scratch and sets the secondary count to 0.
  // The generator type has been validated (0..3) before a run.
  void configure(const OptionsRuntime& runtime, const simulation_options& options, const quivex_sample& sample,
                 const PhysicsData& data);
  // The same with the process-wide physical data.
  void configure(const OptionsRuntime& runtime, const simulation_options& options, const quivex_sample& sample);

  // Makes room in the per-element scratch for regions of up to n elements.
  // Inline: the transport asks at every step.
  void reserveElementScratch(size_t n) {
    if (elasticCrossSections.size() < n || elasticBrackets.size() < n) growElementScratch(n);
  }

  // The lowest energy the loss model lets an electron reach in finite steps in this
  // region (keV): a little above the region's stall energy, or 0 when it has none or
  // is not a region of the configured sample.
  double energyFloor(const Region_Info& region) const;

  IRandomNumberGenerator& random() { return *generator; }
  // random().next(): the same values in the same order, drawn inline from the default
  // (Press) generator, four times per elastic event.
  double draw() { return generator.draw(); }
  // N values of draw() at once.
  template <int N>
  void drawSeveral(double (&values)[N]) {
    generator.drawSeveral(values);
  }

  // The calculation's generator, owned, with the Press algorithm inside it found once
  // whenever one is set, so that draw() need not go through the virtual next().
  class OwnedGenerator {
   public:
    OwnedGenerator& operator=(std::unique_ptr<IRandomNumberGenerator> generator) {
      reset(generator.release());
      return *this;
    }
    void reset(IRandomNumberGenerator* generator = nullptr);
    IRandomNumberGenerator* get() const { return owned_.get(); }
    IRandomNumberGenerator* operator->() const { return owned_.get(); }
    IRandomNumberGenerator& operator*() const { return *owned_; }
    explicit operator bool() const { return owned_ != nullptr; }
    double draw() { return press_ ? press_->draw() : owned_->next(); }
    template <int N>
    void drawSeveral(double (&values)[N]) {
      if (press_ && press_->drawSeveral(values)) return;
      for (double& value : values) value = draw();
    }

   private:
    std::unique_ptr<IRandomNumberGenerator> owned_;
    RandomNumberAlgoPress* press_ = nullptr;  // inside owned_, when it is a Press generator
  };

  int32_t trajectoriesToKeep = 0;
  int32_t trajectoryKeepingMode = 0;
  int32_t conserveDataPerScanPoint = 0;
  int32_t secondaryElectronsCreated = 0;
  int32_t maxSecondaryOrder = 0;
  int32_t generateSecondaryElectrons = 0;
  double minimumElectronEnergy = 0.0;                 // keV, without secondaries
  double minimumElectronEnergyWithSecondaries = 0.0;  // keV
  double minimumSecondaryEnergy = 0.0;                // keV
  double beamRadius = 0.0;                            // nm
  double beamSemiAngle = 0.0;                         // rad
  int32_t beamDistribution = 0;
  const OctTree* tree = nullptr;
  ElasticModel totalCrossSectionModel = ElasticModel::MottInterpolation;
  ElasticModel partialCrossSectionModel = ElasticModel::MottInterpolation;
  int32_t xrayIonisationModel = 0;
  OwnedGenerator generator;
  LossModel energyLossModel = LossModel::Interpolation;
  double residualEnergyLoss = 0.0;  // keV/nm
  DirectionModel directionCosineModel = DirectionModel::Lowney;
  // Shared, immutable and never freed: kept trajectories outlive the context.
  const Region_Info* vacuum;
  double noEventMeanFreePath = kNoEventMeanFreePath;
  const PhysicsData* physicsData = nullptr;
  size_t maxPointsPerElectron = kDefaultMaxPointsPerElectron;

  // Elastic cross section (nm^2) of each element of the region of the last
  // mean-free-path computation, in the region's order. Per calculation, so runs
  // never write into the shared sample.
  std::vector<double> elasticCrossSections;
  // The same elements' energy brackets in the tabulated Mott model, found by the mean
  // free path and read again by the angle draw of the step.
  std::vector<EnergyBracket> elasticBrackets;

  // Per region of the configured sample with a stall energy: its energy floor,
  // ordered by address for the look-up at region changes. Emptying it restores the
  // bare energy limits.
  struct RegionEnergyFloor {
    const Region_Info* region;
    double energy;  // keV
  };
  std::vector<RegionEnergyFloor> energyFloors;

 private:
  void growElementScratch(size_t n);
};

// Number of primary electrons of one scan point (>= 0): a Poisson draw around the
// microscope's count (mode 1), a uniform spread of the given percentage (mode 2),
// or the count itself. Boost's errors pass through.
int computeNumberOfElectrons(const simulation_options& options, TrajectoryContext& context);

// Start point and direction of a primary electron from a fresh beam source aimed at
// the scan position. The beam source's std::out_of_range passes through.
void initPrimaryElectron(TrajectoryContext& context, const Vector3& scanPosition, trajectory_collision& point,
                         electron_trajectory& electron);

// Prepares a primary electron: flags 0 and its one point (added when it has none)
// at the beam start, with the scan point's energy, a vacuum segment and the vacuum
// record.
void emitPrimaryElectron(const Vector3& scanPosition, double energy, electron_trajectory& electron,
                         TrajectoryContext& context);
