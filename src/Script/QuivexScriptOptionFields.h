/*
 * Each alias names one option field as a type by fixing three things: the field's value type, the
 * member inside one of three sub-structures of simulation_options, and the simulation_options
 * member holding that sub-structure. The value type must match the field's declared type exactly,
 * or the member pointer does not convert and the alias fails to compile. ScanPointDistance is the
 * only float.
 */
#pragma once
// The option fields the script language writes by name. SET and the RANGE
// option rangers use the same accessor for a name they share, so both write the
// same field.

#include "Options/simulation_options.h"
#include "Script/OptionGetter.h"

namespace script_option_field {

// Fields of OptionsMicroscope, reached through simulation_options::microscope; for example, Energy
// is Microscope<double, &OptionsMicroscope::beamEnergy>.
template <typename T, T OptionsMicroscope::*Field>
using Microscope = OptionGetter<T, OptionsMicroscope, Field, &simulation_options::microscope>;
// Fields of OptionsPhysicModel, reached through simulation_options::physicModel: the model
// selections, energy thresholds and secondary order below.
template <typename T, T OptionsPhysicModel::*Field>
using PhysicModel = OptionGetter<T, OptionsPhysicModel, Field, &simulation_options::physicModel>;
// Fields of OptionsADFSet, reached through simulation_options::adf; here only the two
// transmitted-angle bounds use it.
template <typename T, T OptionsADFSet::*Field>
using ADFSet = OptionGetter<T, OptionsADFSet, Field, &simulation_options::adf>;

using Energy = Microscope<double, &OptionsMicroscope::beamEnergy>;
using GenerateSecondary = Microscope<int, &OptionsMicroscope::generateSecondaryElectrons>;
using BeamRadius = Microscope<double, &OptionsMicroscope::beamRadius>;
using BeamSemiAngle = Microscope<double, &OptionsMicroscope::beamSemiAngle>;
using TrajectoriesNumber = Microscope<int, &OptionsMicroscope::electronCount>;
using ScanPointDistance = Microscope<float, &OptionsMicroscope::scanPointSpacing>;
using ScanMode = Microscope<int, &OptionsMicroscope::scanningMode>;
using ZPlanePosition = Microscope<double, &OptionsMicroscope::zPlanePosition>;

using TransmittedAngleMax = ADFSet<double, &OptionsADFSet::maxAngle>;
using TransmittedAngleMin = ADFSet<double, &OptionsADFSet::minAngle>;

using ResidualEnergyLoss = PhysicModel<double, &OptionsPhysicModel::residualEnergyLoss>;
using MaxSecondaryOrder = PhysicModel<int, &OptionsPhysicModel::maxSecondaryOrder>;
using MinEnergyNoSecondary = PhysicModel<double, &OptionsPhysicModel::minimumElectronEnergy>;
using MinEnergyWithSecondary = PhysicModel<double, &OptionsPhysicModel::minimumElectronEnergyMonsel>;
using MinSecondaryEnergy = PhysicModel<double, &OptionsPhysicModel::minimumSecondaryEnergy>;
using RandomGenerator = PhysicModel<int, &OptionsPhysicModel::randomNumberGenerator>;
using EnergyLoss = PhysicModel<int, &OptionsPhysicModel::energyLossModel>;
using TotalCrossSection = PhysicModel<int, &OptionsPhysicModel::totalCrossSectionModel>;
using PartialCrossSection = PhysicModel<int, &OptionsPhysicModel::partialCrossSectionModel>;
using XRayIonisation = PhysicModel<int, &OptionsPhysicModel::xrayIonisationModel>;
using IonisationPotential = PhysicModel<int, &OptionsPhysicModel::ionisationPotentialModel>;

}  // namespace script_option_field
