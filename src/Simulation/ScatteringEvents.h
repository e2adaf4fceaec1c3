#pragma once
// The events of a trajectory: the turn of the electron at an elastic, ionisation or
// plasmon event, and the secondary electrons the two inelastic kinds create.

#include <memory>
#include <vector>

#include "Base/Constants.h"
#include "Models/DirectionCosine.h"
#include "Results/electron_trajectory.h"

class ElementData;
class Region_Info;
class TrajectoryContext;

// Secondary electrons waiting to be followed, owned, in the order they were made.
using PendingSecondaries = std::vector<std::unique_ptr<electron_trajectory>>;

enum EventKind : int { EventNone = 0, EventElastic = 1, EventIonisation = 2, EventPlasmon = 3 };

// Turns the electron at its current point (the last of its list). Draws, in order:
// the element; the angle (elastic), the energy share (ionisation) or the
// secondary's polar angle (plasmon); the secondary's azimuth when a list is given;
// the electron's azimuth. elasticSum is the region's sum of sigma_i FWt_i / A_i from
// the last mean-free-path computation, whose cross sections the context keeps.
void scatterElectron(int kind, PendingSecondaries* pending, double secondaryEnergyLimit, double elasticSum,
                     electron_trajectory& electron, const trajectory_collision& point, TrajectoryContext& context);

// Turns the electron's direction by polar angle theta and azimuth phi, by the
// direction-cosine model: scatterElectron's last step, for a caller that drew both.
// Inline: the transport turns the electron at every elastic event.
inline void deflectElectron(double theta, double phi, electron_trajectory& electron, DirectionModel directionCosineModel) {
  double direction[3] = {electron.u, electron.v, electron.w};
  changeDirection(directionCosineModel, theta, phi, direction);
  electron.u = direction[0];
  electron.v = direction[1];
  electron.w = direction[2];
}

// The element hit, drawn in proportion to sigma_i FWt_i / A_i; the last one when the
// draw passes them all.
const ElementData& chooseElement(double elasticSum, TrajectoryContext& context, const Region_Info& region);

// Share of E an ionisation gives its secondary electron (one draw).
double secondaryEnergyFraction(double energy, double secondaryEnergyLimit, TrajectoryContext& context);
// The share for a given value D of the drawn integral: a root of the fitted cubic
// below D = 1000, 1/D from there on.
double secondaryEnergyFractionOf(double D);

// Queues a secondary electron of this energy leaving at polar angle theta from the
// parent's direction (before the parent turns) at the parent's current point.
// Without a list nothing happens and nothing is drawn.
void createSecondaryElectron(TrajectoryContext& context, PendingSecondaries* pending, double energy, double theta,
                             const electron_trajectory& parent, const trajectory_collision& point);

void deletePendingSecondaries(PendingSecondaries& pending);
