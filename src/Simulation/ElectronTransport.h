#pragma once
// Following one electron through the sample: at each point the energy limits of the
// region, the loss rate, the next free flight and its event kind; the event; the
// straight segment up to the drawn length, a region boundary or a cell face; the
// energy lost on it. Ends when the energy falls to the limit or the electron leaves
// the oct-tree's root cube.
//
// Collision types: 0 full flight drawn as elastic, 1 region boundary crossed, 2 cell
// face crossed inside a region (the flight goes on), 3 any other full flight, and the
// last point of an electron that left.

#include "Sample/OctTreeNode.h"
#include "Simulation/ScatteringEvents.h"

class IDepositedEnergySink;
class Region_Composition;
class Region_Info;
class TrajectoryContext;
struct electron_trajectory;
struct trajectory_collision;

// Follows an electron holding its one starting point. Energy lost in material goes
// to deposits (none: not booked). Secondary electrons are queued on pending (none:
// not created).
void runTrajectory(TrajectoryContext& context, IDepositedEnergySink* deposits, electron_trajectory& electron,
                   PendingSecondaries* pending);

// The same loop for the pre-run that measures how far electrons go: secondaries are
// drawn and dropped at once, nothing is booked, and maxX, maxY, maxZ are raised to
// the coordinates of every new point inside material.
void runExtentTrajectory(TrajectoryContext& context, electron_trajectory& electron, double& maxX, double& maxY,
                         double& maxZ);

// The working values of one electron between iterations.
struct TransportState {
  const OctTreeNode* leaf = nullptr;
  const CTriangle* lastTriangle = nullptr;  // skipped by the next ray query
  double minimumEnergy = 0.0;               // Emin, keV
  double secondaryEnergyLimit = 0.0;        // Esec, keV
  double energyLossRate = 0.0;              // dE/dS, keV/nm
  int eventKind = EventNone;
  double elasticSum = 0.0;  // sum of sigma_i FWt_i / A_i of the region, nm^2 mol/g
  const Region_Info* floorRegion = nullptr;  // region whose limits, floor and kind are held
  double energyFloor = 0.0;                  // keV, 0 for none
  bool material = false;                     // the region has elements
  bool inelastic = false;                    // and makes secondary-electron events
  bool pairedEvent = false;                  // its flights and events may be computed together
  double* regionTotal = nullptr;             // the sink's running total for the region, if it offers one
  bool eventDrawn = false;                   // the last flight's start drew its point's event too
  double theta = 0.0;                        // that event's polar angle and azimuth, rad
  double phi = 0.0;
  RayRoom room;                              // around the last measured point of the leaf
};

// Moves the electron from its current point along its direction by the point's
// segment length, or to the first boundary before it; books the loss and appends
// the new point, which it returns.
trajectory_collision* transportStep(TrajectoryContext& context, IDepositedEnergySink* deposits,
                                    electron_trajectory& electron, TransportState& state);

// Emin and Esec for the region (Esec unchanged outside the secondary-electron case).
void computeEnergyLimits(const TrajectoryContext& context, const Region_Info& region, double& minimumEnergy,
                         double& secondaryEnergyLimit);

// The largest energy in (0, kStallSearchCeiling] keV at which the loss model gives
// no loss (dE/dS >= 0), to a relative 1e-15 or so; 0 when it loses energy all the
// way down to kStallSearchFloor keV, and for a region without elements.
constexpr double kStallSearchCeiling = 1000.0;
constexpr double kStallSearchFloor = 1e-6;
double findStallEnergy(LossModel energyLossModel, const Region_Composition& region, double residualEnergyLoss);

// Length of the next free flight from point (one draw), its event kind (two more
// draws when the kind is drawn) and the region's elastic sum.
double computeStepLength(TrajectoryContext& context, const electron_trajectory& electron,
                         const trajectory_collision& point, double minimumEnergy, double secondaryEnergyLimit,
                         int& kind, double& elasticSum);

// Elastic mean free path (nm); keeps each element's cross section in the context's
// scratch and returns the elastic sum.
double computeMeanFreePath(TrajectoryContext& context, const Region_Info& region, double energy, double& elasticSum);
double computePlasmonMeanFreePath(const TrajectoryContext& context, const Region_Info& region, double energy);
// Ionisation mean free path (nm); the no-event value when E <= 2 Esec.
double computeIonisationMeanFreePath(const TrajectoryContext& context, const Region_Info& region, double energy,
                                     double secondaryEnergyLimit);

int chooseEventKind(TrajectoryContext& context, int order, double elasticPath, double ionisationPath,
                    double plasmonPath);
