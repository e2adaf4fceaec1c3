#include "Simulation/ElectronTransport.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "Models/ElasticScattering.h"
#include "Models/EnergyLoss.h"
#include "Models/FastMath.h"
#include "Platform/Log.h"
#include "Results/electron_trajectory.h"
#include "Sample/OctTree.h"
#include "SampleObjects/Region_Info.h"
#include "Simulation/IDepositedEnergySink.h"
#include "Simulation/TrajectoryContext.h"

namespace {

// Turns g/cm3, nm2 and the Avogadro number into nm^-1.
constexpr double kDensityToNumber = 602.3;

bool hasElements(const Region_Info* region) { return region && !region->elements.empty(); }

bool insideBox(const OctTreeNode& root, const trajectory_collision& p) {
  return root.minCorner.x <= p.x && p.x <= root.maxCorner.x && root.minCorner.y <= p.y && p.y <= root.maxCorner.y &&
         root.minCorner.z <= p.z && p.z <= root.maxCorner.z;
}

void logRunaway(const electron_trajectory& electron, const trajectory_collision& point) {
  std::ostringstream text;
  text << "Electron stopped after " << electron.collisions.size() << " points at (" << point.x << ", " << point.y
       << ", " << point.z << ") nm with " << point.energy << " keV: its energy no longer decreases.";
  QUIVEX_LOG(1, text.str());
}

// The loop shared by the trajectory and the extent pre-run; extent is null for the
// trajectory.
struct Extent {
  double* x;
  double* y;
  double* z;
};

bool inelasticRegion(const TrajectoryContext& context, const Region_Info& region) {
  return context.generateSecondaryElectrons && region.plasmonEnergy > 0.0 && region.workFunction > 0.0;
}

// A region of one element whose total cross section is the Mott model's, with the
// context's per-element scratch for it.
bool oneElementMottRegion(const TrajectoryContext& context, const Region_Info& region) {
  return region.elements.size() == 1 && !context.elasticCrossSections.empty() && !context.elasticBrackets.empty() &&
         isMottModel(context.totalCrossSectionModel);
}

// What holds for the whole stay in a region, taken in when the electron enters it.
void enterRegion(const TrajectoryContext& context, IDepositedEnergySink* deposits, const Region_Info& region,
                 TransportState& state) {
  state.floorRegion = &region;
  state.material = !region.elements.empty();
  state.regionTotal = deposits && state.material ? deposits->regionTotal(region.regionId) : nullptr;
  state.inelastic = inelasticRegion(context, region);
  state.pairedEvent = !state.inelastic && oneElementMottRegion(context, region) &&
                      isMottModel(context.partialCrossSectionModel) && isJoyLuoModel(context.energyLossModel);
  computeEnergyLimits(context, region, state.minimumEnergy, state.secondaryEnergyLimit);
  // Below its floor the region's loss model no longer slows the electron down: it
  // is absorbed there as at any minimum energy instead of creeping on for ever.
  state.energyFloor = context.energyFloor(region);
  if (state.energyFloor > 0.0 && state.energyFloor > state.minimumEnergy) state.minimumEnergy = state.energyFloor;
}

// computeMeanFreePath's value for a region of one element of total cross section sigma.
inline double oneElementMeanFreePath(TrajectoryContext& context, const Region_Info& region, double sigma,
                                     double& elasticSum) {
  context.elasticCrossSections[0] = sigma;
  double sum = 0.0;  // summed from 0 as in computeMeanFreePath's loop
  sum += sigma * region.elements[0]->FWtOverA;
  elasticSum = sum;
  return 1.0 / (region.density * kDensityToNumber * sum);
}

// computeMeanFreePath with its usual case inline in the step: a pure element read
// from its Mott tables.
inline double elasticMeanFreePath(TrajectoryContext& context, const Region_Info& region, double energy,
                                  double& elasticSum) {
  if (oneElementMottRegion(context, region)) {
    const ElementData& element = *region.elements[0];
    if (const CrossSectionDatabaseElement* tables = mottTables(element, energy, *context.physicsData))
      return oneElementMeanFreePath(context, region, mottTotalOnTables(*tables, energy, context.elasticBrackets[0]),
                                    elasticSum);
  }
  return computeMeanFreePath(context, region, energy, elasticSum);
}

// The flight's uniform draw: some generators can return exactly 0, and the flight
// stays finite without a redraw.
inline double flightDraw(double drawn) {
  return drawn >= std::numeric_limits<double>::denorm_min() ? drawn : std::numeric_limits<double>::denorm_min();
}

// computeStepLength with the region's kind already known.
inline double drawFlight(TrajectoryContext& context, const electron_trajectory& electron,
                         const trajectory_collision& point, double secondaryEnergyLimit, bool inelastic, int& kind,
                         double& elasticSum) {
  const Region_Info& region = *point.region;
  const double energy = point.energy;
  const double elasticPath = elasticMeanFreePath(context, region, energy, elasticSum);
  double path = elasticPath;
  double ionisationPath = 0.0;
  double plasmonPath = 0.0;
  if (inelastic) {
    ionisationPath = computeIonisationMeanFreePath(context, region, energy, secondaryEnergyLimit);
    plasmonPath = computePlasmonMeanFreePath(context, region, energy);
    path = 1.0 / (1.0 / ionisationPath + 1.0 / elasticPath + 1.0 / plasmonPath);
  }
  const double s = -path * fastLog(flightDraw(context.draw()));
  kind = inelastic ? chooseEventKind(context, electron.order, elasticPath, ionisationPath, plasmonPath) : EventElastic;
  return s;
}

// The flight from a point and the elastic event at the point, in a region where
// pairedEvent holds: the draws come in their usual order (the flight's, then
// scatterElectron's: element, angle, azimuth), and the two steps' logarithms and
// exponentials are taken two at a time. Every value is exactly what the separate
// steps compute. False, with nothing drawn, where the point's energy leaves the
// paired case (above the low-energy loss formula, off the tables or their log-log
// range).
bool pairedFlightAndEvent(TrajectoryContext& context, const trajectory_collision& point, TransportState& state,
                          double& s) {
  const Region_Info& region = *point.region;
  const double energy = point.energy;
  if (energy > energy_loss_detail::kLowEnergyLimit) return false;
  const ElementData& element = *region.elements[0];
  const CrossSectionDatabaseElement* tables = mottTables(element, energy, *context.physicsData);
  if (!tables) return false;
  double lossLog, logEnergy;
  logPair(energy_loss_detail::lowEnergyLogArgument(energy, element.KGauvin, element.J), energy, lossLog, logEnergy);
  EnergyBracket& bracket = context.elasticBrackets[0];
  bracket.find(*tables, energy, logEnergy);
  if (!bracket.logLogTotal()) return false;
  double lossSum = 0.0;  // summed from 0 as in the loss model's loop
  lossSum += element.ZFWtOverA * lossLog;
  state.energyLossRate = energy_loss_detail::lowEnergyLossOfSum(region, energy, lossSum);

  // The flight's draw, then the element's (a region of one element has its element),
  // the angle's and the azimuth's.
  double draws[4];
  context.drawSeveral(draws);
  const double r = flightDraw(draws[0]);
  const double angleDraw = draws[2];
  state.phi = draws[3] * PhysicsConstants::kTwoPi;
  double angleLow, angleHigh, logR, sigma, theta;
  if (bracket.anglesInLogLog(*tables, angleDraw, angleLow, angleHigh)) {
    double logRatio, angleFactor;
    logPair(r, angleHigh / angleLow, logR, logRatio);
    expPair(bracket.totalExponent(*tables), bracket.fraction() * logRatio, sigma, angleFactor);
    theta = angleLow * angleFactor;
  } else {
    logR = fastLog(r);
    sigma = bracket.total(*tables);
    theta = bracket.angleWithoutLogLog(*tables, angleLow, angleHigh);
  }
  // Extrapolation below the first energy may leave [0, pi].
  state.theta = clampElasticAngle(theta);
  state.eventKind = EventElastic;
  s = -oneElementMeanFreePath(context, region, sigma, state.elasticSum) * logR;
  return true;
}

// The loss rate and the next flight from a point in material that starts one, with
// the point's event when eventHere and the region allows (state.eventDrawn then
// tells): one call out of the loop for all keeps the loop's registers free.
__attribute__((noinline)) double startFlight(TrajectoryContext& context, const electron_trajectory& electron,
                                             const trajectory_collision& point, TransportState& state,
                                             bool eventHere) {
  double s;
  state.eventDrawn = eventHere && state.pairedEvent && pairedFlightAndEvent(context, point, state, s);
  if (state.eventDrawn) return s;
  state.energyLossRate = energyLoss(context.energyLossModel, *point.region, point.energy, context.residualEnergyLoss);
  return drawFlight(context, electron, point, state.secondaryEnergyLimit, state.inelastic, state.eventKind,
                    state.elasticSum);
}

// transportStep from current, the electron's last point, in a region with elements
// or not; surelyInside tells that the new point lies well inside its leaf, hence
// inside the tree's root cube. The loss goes into regionTotal, the sink's running
// total for current's region, or else through deposits' call.
inline trajectory_collision* advance(TrajectoryContext& context, IDepositedEnergySink* deposits,
                                     double* regionTotal, electron_trajectory& electron,
                                     trajectory_collision& current, bool material, TransportState& state,
                                     bool& surelyInside) {
  const Vector3 start(current.x, current.y, current.z);
  const Vector3 direction(electron.u, electron.v, electron.w);
  const CTriangle* crossed = state.lastTriangle;
  Vector3 crossing;
  double distance = 0.0;
  const double s = current.segmentLength;
  // Only a crossing within s matters here: the leaf's exit is not computed when it
  // lies surely beyond.
  const int found = OctTreeNode::rayStepWithin(start, direction, state.leaf, crossed, crossing, distance, s, state.room);
  surelyInside = found == 2;

  // The new point is written once, when all its fields are known.
  Vector3 position;
  const Region_Info* region;
  CollisionKind type;
  double rest = 0.0;
  if (!found || !(s > distance)) {
    // A vacuum flight ends at a surface or cell face; one that finds neither ahead
    // (from outside its cell, or on its far face) takes the fixed step.
    if (!material) current.segmentLength = TrajectoryContext::kVacuumSegmentLength;
    position = start + direction * current.segmentLength;
    region = material ? current.region : context.vacuum;
    type = state.eventKind == EventElastic ? CollisionKind::Atom : CollisionKind::Recalc;
    state.lastTriangle = nullptr;
    // Only a start outside its leaf finds nothing; the leaf is found again then.
    if (!found) state.leaf = context.tree->root().findLeaf(position);
  } else {
    position = crossing;
    OctTreeNode::stepAndRelocate(position, direction, state.leaf);
    rest = material ? s - distance : 0.0;
    current.segmentLength = distance;
    if (crossed) {
      type = CollisionKind::RegionBoundary;
      region = crossed->regionEnteredFrom(start);
      state.lastTriangle = crossed;
      if (!hasElements(region)) region = context.vacuum;
    } else {
      type = CollisionKind::NodeBoundary;
      region = material ? current.region : context.vacuum;
      state.lastTriangle = nullptr;
    }
  }

  const double loss = -state.energyLossRate * current.segmentLength;
  auto* next = new trajectory_collision{position.x, position.y, position.z, current.energy - loss, region, type, rest};
  if (material) {
    if (regionTotal)
      *regionTotal += loss;
    else if (deposits)
      deposits->addDepositedEnergy(current.region->regionId, loss);
  }
  electron.collisions.push_back(next);
  return next;
}

// kExtent (extent given) is a template parameter, so the trajectory's loop tests none
// of the pre-run's cases.
template <bool kExtent>
void follow(TrajectoryContext& context, IDepositedEnergySink* deposits, electron_trajectory& electron,
            PendingSecondaries* pending, const Extent* extent) {
  const OctTreeNode& root = context.tree->root();
  trajectory_collision* point = electron.collisions.back();
  if (!point->region) point->region = context.vacuum;
  TransportState state;
  state.leaf = root.findLeaf(Vector3(point->x, point->y, point->z));
  // The pre-run keeps no secondary: they are drawn into this list and dropped.
  PendingSecondaries dropped;
  PendingSecondaries* eventList = kExtent ? &dropped : pending;
  bool firstStep = true;

  for (;;) {
    if (electron.collisions.size() >= context.maxPointsPerElectron) {
      logRunaway(electron, *point);
      break;
    }
    const Region_Info& region = *point->region;
    state.eventKind = EventNone;
    // The limits, the floor and the kind of the region change only with the region.
    if (&region != state.floorRegion) enterRegion(context, kExtent ? nullptr : deposits, region, state);
    const bool material = state.material;
    const bool eventHere = !firstStep && (point->type == CollisionKind::Atom || point->type == CollisionKind::Recalc) && material;

    double s;
    if (!material) {
      state.energyLossRate = 0.0;
      s = TrajectoryContext::kVacuumFlight;
    } else if (point->type != CollisionKind::NodeBoundary) {
      s = startFlight(context, electron, *point, state, eventHere);
    } else {
      s = point->segmentLength;  // the rest of the flight cut at a cell face
    }
    const double dEdS = state.energyLossRate;
    // An electron at or below its limit stays where it is: a secondary given less
    // than Esec would otherwise get a negative length and fly backwards, and one born
    // below the energy floor, where the loss model turns into a gain, would fly on
    // gaining energy, ionise and feed a cascade without end.
    if (material && point->energy <= state.minimumEnergy)
      s = 0.0;
    else if (state.minimumEnergy > point->energy + dEdS * s && dEdS != 0.0 && s != 0.0)
      s = (state.minimumEnergy - point->energy) / dEdS;
    point->segmentLength = s;

    if (eventHere) {
      if (state.eventDrawn)
        deflectElectron(state.theta, state.phi, electron, context.directionCosineModel);
      else
        scatterElectron(state.eventKind, eventList, state.secondaryEnergyLimit, state.elasticSum, electron, *point,
                        context);
      if (kExtent) dropped.clear();
    }

    bool surelyInside;
    point = advance(context, kExtent ? nullptr : deposits, state.regionTotal, electron, *point, material, state,
                    surelyInside);
    firstStep = false;
    if (kExtent && hasElements(point->region)) {
      if (point->x > *extent->x) *extent->x = point->x;
      if (point->y > *extent->y) *extent->y = point->y;
      if (point->z > *extent->z) *extent->z = point->z;
    }

    if (point->energy <= state.minimumEnergy) break;
    if (surelyInside || insideBox(root, *point)) {
      electron.flags |= TrajectoryInsideBox;
      continue;
    }
    point->type = CollisionKind::Recalc;
    if (electron.w < 0.0)
      electron.flags |= TrajectoryBackscattered;
    else if (electron.w > 0.0)
      electron.flags |= TrajectoryTransmitted;
    else
      electron.flags |= TrajectoryBackscattered | TrajectoryTransmitted;
    break;
  }
}

}  // namespace

void runTrajectory(TrajectoryContext& context, IDepositedEnergySink* deposits, electron_trajectory& electron,
                   PendingSecondaries* pending) {
  follow<false>(context, deposits, electron, pending, nullptr);
}

void runExtentTrajectory(TrajectoryContext& context, electron_trajectory& electron, double& maxX, double& maxY,
                         double& maxZ) {
  const Extent extent{&maxX, &maxY, &maxZ};
  follow<true>(context, nullptr, electron, nullptr, &extent);
}

trajectory_collision* transportStep(TrajectoryContext& context, IDepositedEnergySink* deposits,
                                    electron_trajectory& electron, TransportState& state) {
  trajectory_collision& current = *electron.collisions.back();
  bool surelyInside;
  return advance(context, deposits, nullptr, electron, current, hasElements(current.region), state, surelyInside);
}

void computeEnergyLimits(const TrajectoryContext& context, const Region_Info& region, double& minimumEnergy,
                         double& secondaryEnergyLimit) {
  if (region.elements.empty()) {
    minimumEnergy = 0.0;
    secondaryEnergyLimit = 0.0;
    return;
  }
  if (inelasticRegion(context, region)) {
    minimumEnergy = context.minimumElectronEnergyWithSecondaries > 0.0 ? context.minimumElectronEnergyWithSecondaries
                                                                       : region.workFunction;
    secondaryEnergyLimit = context.minimumSecondaryEnergy > 0.0 ? context.minimumSecondaryEnergy : region.workFunction;
    if (secondaryEnergyLimit < minimumEnergy) minimumEnergy = secondaryEnergyLimit;
    return;
  }
  minimumEnergy = context.minimumElectronEnergy;
}

double findStallEnergy(LossModel energyLossModel, const Region_Composition& region, double residualEnergyLoss) {
  if (region.elements.empty()) return 0.0;
  const auto stalls = [&](double energy) {
    return energyLoss(energyLossModel, region, energy, residualEnergyLoss) >= 0.0;
  };
  // Halving down from the ceiling brackets the highest sign change, then bisection
  // narrows it to the last representable energy that still stalls.
  double high = kStallSearchCeiling;
  if (stalls(high)) return high;
  double low = high;
  for (;;) {
    low = 0.5 * high;
    if (low <= kStallSearchFloor) {
      low = kStallSearchFloor;
      if (!stalls(low)) return 0.0;
      break;
    }
    if (stalls(low)) break;
    high = low;
  }
  for (int i = 0; i < 200; ++i) {
    const double middle = 0.5 * (low + high);
    if (!(middle > low && middle < high)) break;
    if (stalls(middle))
      low = middle;
    else
      high = middle;
  }
  return low;
}

double computeMeanFreePath(TrajectoryContext& context, const Region_Info& region, double energy, double& elasticSum) {
  const size_t n = region.elements.size();
  context.reserveElementScratch(n);  // grows once at most, at the first larger region
  double* sigma = context.elasticCrossSections.data();
  double sum = 0.0;
  const PhysicsData& data = *context.physicsData;
  if (isMottModel(context.totalCrossSectionModel)) {
    // The default model keeps each element's energy bracket for the angle draw.
    EnergyBracket* brackets = context.elasticBrackets.data();
    for (size_t i = 0; i < n; ++i) {
      const ElementData& element = *region.elements[i];
      sigma[i] = mottTotalCrossSection(element, energy, data, brackets[i]);
      sum += sigma[i] * element.FWtOverA;
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      const ElementData& element = *region.elements[i];
      sigma[i] = elasticTotalCrossSection(context.totalCrossSectionModel, element, energy, data);
      sum += sigma[i] * element.FWtOverA;
    }
  }
  elasticSum = sum;
  return 1.0 / (region.density * kDensityToNumber * sum);
}

double computePlasmonMeanFreePath(const TrajectoryContext& context, const Region_Info& region, double energy) {
  const double ep = region.plasmonEnergy;
  if (energy <= ep || ep <= 0.0) return context.noEventMeanFreePath;
  const double x = ep / 0.0136;
  const double a = std::sqrt(0.7012 * std::pow(x, 4.0 / 3.0));
  const double r = std::sqrt(1.0 - ep / energy);
  double c = std::sqrt(a * a + x) - a;
  if (!(c < 1.0 + r)) c = 1.0 + r;
  if (c <= 1.0 - r) return context.noEventMeanFreePath;
  return 0.1058 * energy / (ep * fastLog(c / (1.0 - r)));
}

double computeIonisationMeanFreePath(const TrajectoryContext& context, const Region_Info& region, double energy,
                                     double secondaryEnergyLimit) {
  // Below 2 Esec the integral is not positive: no ionisation can give a secondary
  // above Esec.
  if (energy <= 2.0 * secondaryEnergyLimit) return context.noEventMeanFreePath;
  const double u = energy / secondaryEnergyLimit;
  return energy * region.mollerInit * u /
         (u - energy / (energy - secondaryEnergyLimit) -
          fastLog((energy - secondaryEnergyLimit) / secondaryEnergyLimit));
}

double computeStepLength(TrajectoryContext& context, const electron_trajectory& electron,
                         const trajectory_collision& point, double minimumEnergy, double secondaryEnergyLimit,
                         int& kind, double& elasticSum) {
  (void)minimumEnergy;  // contained in the Esec guard: Emin <= Esec where it applies
  return drawFlight(context, electron, point, secondaryEnergyLimit, inelasticRegion(context, *point.region), kind,
                    elasticSum);
}

int chooseEventKind(TrajectoryContext& context, int order, double elasticPath, double ionisationPath,
                    double plasmonPath) {
  if (!context.generateSecondaryElectrons || order > context.maxSecondaryOrder) return EventElastic;
  const double r1 = context.random().next();
  const double r2 = context.random().next();
  const double total = 1.0 / elasticPath + 1.0 / ionisationPath + 1.0 / plasmonPath;
  if (r1 < (1.0 / elasticPath) / total) return EventElastic;
  if (r2 < (1.0 / ionisationPath) / (1.0 / ionisationPath + 1.0 / plasmonPath)) return EventIonisation;
  return EventPlasmon;
}
