/*
 * Fills each of the seven settings groups from its own OptionDefaultsFiles entry, one after
 * another. textExport keeps its member initialisers, since it has no defaults file here.
 */
#include "Options/simulation_options.h"

#include "Base/Constants.h"
#include "Options/DefaultsFile.h"

simulation_options::simulation_options() {
  loadDefaultsOrReset(adf, OptionDefaultsFiles::kADF);
  loadDefaultsOrReset(advBackSet, OptionDefaultsFiles::kAdvBackSet);
  loadDefaultsOrReset(distributions, OptionDefaultsFiles::kDistribution);
  loadDefaultsOrReset(energyByPosition, OptionDefaultsFiles::kEnergyByPosition);
  loadDefaultsOrReset(microscope, OptionDefaultsFiles::kMicroscope);
  loadDefaultsOrReset(physicModel, OptionDefaultsFiles::kPhysicModel);
  loadDefaultsOrReset(xray, OptionDefaultsFiles::kXRay);
}
