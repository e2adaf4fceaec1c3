#pragma once
// The values of a finished trajectory the distribution recorders read.

#include "Results/DistributionRecorders.h"

struct electron_trajectory;

RecordedTrajectory recordedTrajectoryOf(const electron_trajectory& electron);
