/*
 * Scatters an electron at one collision point. The struck element is drawn first, weighted by each
 * element's elastic cross section times its FWtOverA. The event kind then sets the primary's
 * deflection: an elastic angle from the chosen model, an ionisation angle tied to the energy
 * fraction handed to a secondary, or a plasmon event whose secondary takes the region's plasmon
 * energy. Secondaries are queued only when a pending list is given. Every random value comes from
 * the context's shared sequence, so the order of draws is part of the result.
 */
#include "Simulation/ScatteringEvents.h"

#include <cmath>
#include <complex>

#include "Models/DirectionCosine.h"
#include "Models/ElasticScattering.h"
#include "Results/electron_trajectory.h"
#include "SampleObjects/Region_Info.h"
#include "Simulation/TrajectoryContext.h"

namespace {

// chooseElement's element by its place in the region.
size_t chooseElementIndex(double elasticSum, TrajectoryContext& context, const Region_Info& region);

}  // namespace

void scatterElectron(int kind, PendingSecondaries* pending, double secondaryEnergyLimit, double elasticSum,
                     electron_trajectory& electron, const trajectory_collision& point, TrajectoryContext& context) {
  const Region_Info& region = *point.region;
  const size_t chosen = chooseElementIndex(elasticSum, context, region);
  const ElementData& element = *region.elements[chosen];
  const double energy = point.energy;
  double theta = 0.0;
  if (kind == EventElastic) {
    // The default model reads the energy bracket its total cross section found this step.
    if (isMottModel(context.partialCrossSectionModel) && chosen < context.elasticBrackets.size()) {
      const PhysicsData& data = *context.physicsData;
      EnergyBracket& bracket = context.elasticBrackets[chosen];
      const CrossSectionDatabaseElement* tables = mottTables(element, energy, data);
      theta = tables ? mottTableAngle(*tables, energy, bracket, context.draw())
                     : mottAngleOffTables(context.random(), element, energy, data, bracket);
    } else
      theta = elasticAngle(context.partialCrossSectionModel, context.random(), element, energy, *context.physicsData);
  } else if (kind == EventIonisation) {
    const double x = secondaryEnergyFraction(energy, secondaryEnergyLimit, context);
    const double c = energy * 0.001957;
    // x is the energy fraction given to the secondary. At x = 0, d = 0: the primary is not
    // deflected and the secondary leaves at 90°. At x = 1, d = 1: the primary turns 90° and the
    // secondary goes straight on.
    const double d = std::sqrt((c + 2.0) * x / (c * x + 2.0));
    theta = std::acos(std::sqrt(1.0 - d * d));
    createSecondaryElectron(context, pending, x * energy, std::acos(d), electron, point);
  } else {
    // The plasmon secondary's polar angle is uniform over [0, π).
    const double thetaSecondary = context.draw() * PhysicsConstants::kPi;
    createSecondaryElectron(context, pending, region.plasmonEnergy, thetaSecondary, electron, point);
  }
  // The primary keeps its energy: its whole loss is the continuous one.
  deflectElectron(theta, context.draw() * PhysicsConstants::kTwoPi, electron, context.directionCosineModel);
}

const ElementData& chooseElement(double elasticSum, TrajectoryContext& context, const Region_Info& region) {
  return *region.elements[chooseElementIndex(elasticSum, context, region)];
}

namespace {

size_t chooseElementIndex(double elasticSum, TrajectoryContext& context, const Region_Info& region) {
  // Drawn in every region, one element or more: the draw is part of the sequence.
  const double r = context.draw();
  const size_t n = region.elements.size();
  // elasticSum must be the total of the products summed here, so accumulated / elasticSum is a
  // cumulative probability.
  const double* sigma = context.elasticCrossSections.data();
  double accumulated = 0.0;
  // The last element is never tested and takes whatever probability remains, so rounding still
  // yields a valid index. With weights 3 and 1 and elasticSum 4: r ≤ 0.75 gives 0, otherwise 1.
  for (size_t i = 0; i + 1 < n; ++i) {
    accumulated += sigma[i] * region.elements[i]->FWtOverA;
    if (r <= accumulated / elasticSum) return i;
  }
  return n - 1;
}

}  // namespace

double secondaryEnergyFraction(double energy, double secondaryEnergyLimit, TrajectoryContext& context) {
  const double r = context.draw();
  const double u = energy / secondaryEnergyLimit;
  const double D = r * (u - energy / (energy - secondaryEnergyLimit) -
                        std::log((energy - secondaryEnergyLimit) / secondaryEnergyLimit));
  return secondaryEnergyFractionOf(D);
}

double secondaryEnergyFractionOf(double D) {
  // Large D takes 1/D directly instead of solving the cubic.
  if (D >= 1000.0) return 1.0 / D;
  using complex = std::complex<double>;
  const double o = 9.53217 + 10.5818 * D;
  const double a2 = (-9.1669 - 4.95919 * D) / o;
  const double a1 = (0.220312 - D) / o;
  const double a0 = 0.988798 / o;
  // The cubic is reduced to t³ + pt + q, and the answer is shifted back by a2/3. Complex roots
  // keep a negative delta defined, which is the case of three real roots.
  const double p = (3.0 * a1 - a2 * a2) / 3.0;
  const double q = (2.0 * a2 * a2 * a2 - 9.0 * a2 * a1 + 27.0 * a0) / 27.0;
  const complex delta(q * q / 4.0 + p * p * p / 27.0, 0.0);
  const complex root = std::sqrt(delta);
  const complex A = std::exp(std::log(-q / 2.0 + root) / 3.0);
  const complex B = std::exp(std::log(-q / 2.0 - root) / 3.0);
  // This takes the root built from the rotated cube roots, not A + B.
  const double y = -(A.real() + B.real()) / 2.0 + std::sqrt(3.0) / 2.0 * (A.imag() - B.imag());
  return y - a2 / 3.0;
}

void createSecondaryElectron(TrajectoryContext& context, PendingSecondaries* pending, double energy, double theta,
                             const electron_trajectory& parent, const trajectory_collision& point) {
  // Without a list, no phi is drawn either, so the random sequence differs from a run that keeps
  // secondaries.
  if (!pending) return;
  const double phi = context.draw() * PhysicsConstants::kTwoPi;
  auto secondary = std::make_unique<electron_trajectory>();
  secondary->flags = TrajectorySecondary;
  secondary->order = parent.order + 1;
  double direction[3] = {parent.u, parent.v, parent.w};
  // The secondary's direction is the parent's current direction turned by theta and phi.
  changeDirection(context.directionCosineModel, theta, phi, direction);
  secondary->u = direction[0];
  secondary->v = direction[1];
  secondary->w = direction[2];
  auto* start = new trajectory_collision();
  start->x = point.x;
  start->y = point.y;
  start->z = point.z;
  start->energy = energy;
  start->region = point.region;
  start->type = CollisionKind::Atom;
  // The first collision records only the start position, energy and region; it has no path length.
  start->segmentLength = 0.0;
  secondary->collisions.push_back(start);
  pending->push_back(std::move(secondary));
  // Counts only the secondaries actually queued.
  ++context.secondaryElectronsCreated;
}

void deletePendingSecondaries(PendingSecondaries& pending) { pending.clear(); }
