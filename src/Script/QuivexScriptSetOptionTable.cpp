/*
 * Builds the table SET looks option names up in. Each name is paired with a shared, immutable
 * callable that writes a double into one field of a simulation_options. addSetter wraps the
 * field's OptionSetter so that a QuivexScriptError it raises comes back prefixed with "SET <name>:
 * ". The setters are gathered in a std::map first, so the returned table is in byte-wise name
 * order, with capitals before lower case, and not in the order of the calls. A repeated name would
 * keep only its first setter.
 */
#include "Script/QuivexScriptSetOptionTable.h"

#include <map>
#include <string>

#include "Script/OptionSetter.h"
#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptOptionFields.h"

namespace {

using SetterMap = std::map<std::string, std::shared_ptr<const QuivexScriptOptionSetter>>;

// The setter callable of one name: the field's OptionSetter, with the name put
// in front of a conversion error so the user sees which command failed.
template <typename Getter>
void addSetter(SetterMap& setters, const std::string& name) {
  using T = typename Getter::value_type;
  // T is the getter's value_type. The setter is built from a default-constructed Getter and
  // captured by value, together with name, so each callable owns its copies.
  const OptionSetter<T> set{Getter()};
  setters.emplace(
      name, std::make_shared<const QuivexScriptOptionSetter>([name, set](simulation_options* options, double value) {
        // Only QuivexScriptError is caught and reworded; any other exception passes through
        // unchanged.
        try {
          set(options, value);
        } catch (const QuivexScriptError& error) {
          // For example, a value that max_secondary_order's int field cannot hold is reported as
          // "SET max_secondary_order: " followed by the setter's own message.
          throw QuivexScriptError("SET " + name + ": " + error.what());
        }
      }));
}

}  // namespace

QuivexScriptNameTables::Table<QuivexScriptOptionSetter> scriptSetOptionTable() {
  namespace field = script_option_field;
  SetterMap setters;
  addSetter<field::Energy>(setters, "ENERGY");
  addSetter<field::GenerateSecondary>(setters, "FGenerateSecondary");
  addSetter<field::BeamRadius>(setters, "Beam_Radius");
  addSetter<field::BeamSemiAngle>(setters, "Beam_Semi_Angle");
  addSetter<field::TrajectoriesNumber>(setters, "Trajectories_Number");
  addSetter<field::ScanPointDistance>(setters, "scanPtDist");
  addSetter<field::ScanMode>(setters, "scanning_mode");
  addSetter<field::TransmittedAngleMax>(setters, "TRANSMITTED_ANGLE_MAX");
  addSetter<field::TransmittedAngleMin>(setters, "TRANSMITTED_ANGLE_MIN");
  addSetter<field::ResidualEnergyLoss>(setters, "Residual_Energy_Loss");
  addSetter<field::MaxSecondaryOrder>(setters, "max_secondary_order");
  addSetter<field::MinEnergyNoSecondary>(setters, "Min_Energy_Nosec");
  addSetter<field::MinEnergyWithSecondary>(setters, "Min_Energy_With_Sec");
  addSetter<field::MinSecondaryEnergy>(setters, "Min_Gen_Secondary_Energy");
  addSetter<field::RandomGenerator>(setters, "FRan");
  addSetter<field::EnergyLoss>(setters, "FDeds");
  addSetter<field::TotalCrossSection>(setters, "FTotalCross");
  addSetter<field::PartialCrossSection>(setters, "FPartialCross");
  addSetter<field::XRayIonisation>(setters, "FSecIon");
  addSetter<field::IonisationPotential>(setters, "FPotMoy");
  // The table is built from the map's range, so, for example, "TRANSMITTED_ANGLE_MIN" comes before
  // "Trajectories_Number", because 'R' sorts before 'r'.
  return QuivexScriptNameTables::Table<QuivexScriptOptionSetter>(setters.begin(), setters.end());
}
