#pragma once
// The seven settings groups of one simulation and the masks of its text export.

#include "Options/OptionsADFSet.h"
#include "Options/OptionsAdvBackSet.h"
#include "Options/OptionsDistributions.h"
#include "Options/OptionsEnergyByPosition.h"
#include "Options/OptionsMicroscope.h"
#include "Options/OptionsPhysicModel.h"
#include "Options/OptionsXRay.h"
#include "Options/TextExportOptions.h"

class simulation_options {
 public:
  // Reset values, then each group's defaults file from the settings folder; a group
  // whose file is missing or damaged keeps its reset values. Nothing is reported.
  simulation_options();

  OptionsPhysicModel physicModel;
  OptionsDistributions distributions;
  OptionsMicroscope microscope;
  OptionsAdvBackSet advBackSet;
  OptionsXRay xray;
  OptionsEnergyByPosition energyByPosition;
  OptionsADFSet adf;
  TextExportOptions textExport;  // not in the options block
};
