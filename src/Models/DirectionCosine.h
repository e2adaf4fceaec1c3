#pragma once
// New direction of flight after a scattering event: the old direction (u, v, w)
// turned by the polar angle theta and the azimuth phi, rewritten in place, by
// the formulas of DirectionCosineModel.

#include "Models/PhysicsModels.h"

void directionSoum(double theta, double phi, double direction[3]);
void directionLowney(double theta, double phi, double direction[3]);
// The y axis serves as the reference; the formulas do not keep the length 1.
void directionVarletBug(double theta, double phi, double direction[3]);

// The model's update; any number outside 0..2 behaves as 1. Inline: every event
// turns the electron.
inline void changeDirection(DirectionModel model, double theta, double phi, double direction[3]) {
  switch (model) {
    case DirectionModel::Soum:
      directionSoum(theta, phi, direction);
      break;
    case DirectionModel::Varlet:
      directionVarletBug(theta, phi, direction);
      break;
    default:
      directionLowney(theta, phi, direction);
      break;
  }
}
