/*
 * Builds the two name tables that RANGE and RANGE_SAMPLE look names up in. Each entry pairs a
 * script name with a shared, immutable factory. addOption makes a factory over OptionRanger for an
 * option-field getter, and addSample makes one over a given sample ranger type. Entries are
 * appended in call order, so the tables keep the order of the calls below. Each factory is also
 * given a label made of the command word and the name.
 */
#include "Script/QuivexScriptRangeTables.h"

#include <string>

#include "Script/OptionRanger.h"
#include "Script/QuivexScriptOptionFields.h"
#include "Script/SampleObjectRanger.h"
#include "Script/SimulationRangerFactory.h"

namespace {

template <typename Getter>
void addOption(QuivexScriptNameTables::Table<SimulationRangerFactoryAny>& table, const std::string& name) {
  // The factory receives the label "RANGE " + name, so "ENERGY" gives "RANGE ENERGY".
  table.emplace_back(name, std::make_shared<const SimulationRangerFactory<OptionRanger<Getter>>>("RANGE " + name));
}

template <typename Ranger>
void addSample(QuivexScriptNameTables::Table<SimulationSampleRangerFactoryAny>& table, const std::string& name) {
  // The label is built the same way with "RANGE_SAMPLE ", so "RADIUS" gives "RANGE_SAMPLE RADIUS".
  table.emplace_back(name, std::make_shared<const SimulationSampleRangerFactory<Ranger>>("RANGE_SAMPLE " + name));
}

}  // namespace

QuivexScriptNameTables::Table<SimulationRangerFactoryAny> scriptRangeOptionTable() {
  namespace field = script_option_field;
  // Only these 19 option names are accepted by RANGE. The set differs from SET's table: there is
  // no Beam_Semi_Angle or scanning_mode here, and there is MICROSCOPE.Z_PLANE_POSITION.
  QuivexScriptNameTables::Table<SimulationRangerFactoryAny> table;
  addOption<field::Energy>(table, "ENERGY");
  addOption<field::ZPlanePosition>(table, "MICROSCOPE.Z_PLANE_POSITION");
  addOption<field::GenerateSecondary>(table, "FGenerateSecondary");
  addOption<field::BeamRadius>(table, "Beam_Radius");
  addOption<field::TrajectoriesNumber>(table, "Trajectories_Number");
  addOption<field::ScanPointDistance>(table, "scanPtDist");
  addOption<field::TransmittedAngleMax>(table, "TRANSMITTED_ANGLE_MAX");
  addOption<field::TransmittedAngleMin>(table, "TRANSMITTED_ANGLE_MIN");
  addOption<field::ResidualEnergyLoss>(table, "Residual_Energy_Loss");
  addOption<field::MaxSecondaryOrder>(table, "max_secondary_order");
  addOption<field::MinEnergyNoSecondary>(table, "Min_Energy_Nosec");
  addOption<field::MinEnergyWithSecondary>(table, "Min_Energy_With_Sec");
  addOption<field::MinSecondaryEnergy>(table, "Min_Gen_Secondary_Energy");
  addOption<field::RandomGenerator>(table, "FRan");
  addOption<field::EnergyLoss>(table, "FDeds");
  addOption<field::TotalCrossSection>(table, "FTotalCross");
  addOption<field::PartialCrossSection>(table, "FPartialCross");
  addOption<field::XRayIonisation>(table, "FSecIon");
  addOption<field::IonisationPotential>(table, "FPotMoy");
  return table;
}

QuivexScriptNameTables::Table<SimulationSampleRangerFactoryAny> scriptRangeSampleTable() {
  QuivexScriptNameTables::Table<SimulationSampleRangerFactoryAny> table;
  // TRANSLATION.z and SCALE both range the z component of a Vector3 member of SampleObject. RADIUS
  // and DIVTHETA range a SampleObjectSpheric member held as double and int32_t respectively.
  addSample<SampleObjectRanger<&SampleObject::translation, &Vector3::z>>(table, "TRANSLATION.z");
  addSample<SampleObjectIntegralRanger<double, &SampleObjectSpheric::radius>>(table, "RADIUS");
  addSample<SampleObjectRanger<&SampleObject::scale, &Vector3::z>>(table, "SCALE");
  addSample<SampleObjectIntegralRanger<int32_t, &SampleObjectSpheric::divisionsTheta>>(table, "DIVTHETA");
  return table;
}
