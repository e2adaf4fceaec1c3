/*
 * Stores the physics settings as a tagged binary block: begin tag, file version, eight int32 model
 * fields, four doubles, end tag. read must take the fields in exactly the order that write puts
 * them, or values land in the wrong members. reset sets the defaults that the constructor starts
 * from.
 */
#include "Options/OptionsPhysicModel.h"

#include <istream>
#include <ostream>

#include "Base/StreamUtils.h"

namespace {
constexpr char kBeginTag[] = "*PHYS_MOD_BEG";
constexpr char kEndTag[] = "*PHYS_MOD_END";
// Blocks up to this version hold no field.
constexpr int32_t kLastEmptyVersion = 3010403;
}  // namespace

// Both -1 energies lie within the finite ranges that validation allows for them. maxSecondaryOrder
// has no validation row, so its 10 is never range-checked.
void OptionsPhysicModel::reset() {
  residualEnergyLoss = 0.0004;
  minimumElectronEnergy = 0.05;
  minimumElectronEnergyMonsel = -1.0;
  minimumSecondaryEnergy = -1.0;
  randomNumberGenerator = RandomPress1986;
  energyLossModel = EnergyLossJoyLuo;
  totalCrossSectionModel = CrossSectionMottInterpolation;
  partialCrossSectionModel = CrossSectionMottInterpolation;
  directionCosineModel = DirectionCosineLowney;
  xrayIonisationModel = XRayIonisationCasnati;
  ionisationPotentialModel = IonisationPotentialJoyLuo;
  maxSecondaryOrder = 10;
}

void OptionsPhysicModel::write(std::ostream& out) const {
  writeTag(out, kBeginTag);
  writeInt32(out, kCurrentFileVersion);
  writeInt32(out, randomNumberGenerator);
  writeInt32(out, energyLossModel);
  writeInt32(out, totalCrossSectionModel);
  writeInt32(out, partialCrossSectionModel);
  writeInt32(out, directionCosineModel);
  writeInt32(out, xrayIonisationModel);
  writeInt32(out, ionisationPotentialModel);
  writeInt32(out, maxSecondaryOrder);
  writeDouble(out, minimumElectronEnergy);
  writeDouble(out, residualEnergyLoss);
  writeDouble(out, minimumElectronEnergyMonsel);
  writeDouble(out, minimumSecondaryEnergy);
  writeTag(out, kEndTag);
}

void OptionsPhysicModel::read(std::istream& in) {
  // Values go into a copy that replaces this object only after the end tag check, so a return
  // before that keeps the current settings.
  OptionsPhysicModel next(*this);
  expectTag(in, kTagWidth, kBeginTag);
  const int32_t version = readInt32(in);
  // A block of version 3010403 or earlier ends at its version, and the function returns with the
  // end tag unread; 3010404 or later has every field read.
  if (version <= kLastEmptyVersion) return;
  readInt32(in, next.randomNumberGenerator);
  readInt32(in, next.energyLossModel);
  readInt32(in, next.totalCrossSectionModel);
  readInt32(in, next.partialCrossSectionModel);
  readInt32(in, next.directionCosineModel);
  readInt32(in, next.xrayIonisationModel);
  readInt32(in, next.ionisationPotentialModel);
  readInt32(in, next.maxSecondaryOrder);
  // A loaded group always uses the Lowney direction cosines, whatever was saved.
  next.directionCosineModel = DirectionCosineLowney;
  readDouble(in, next.minimumElectronEnergy);
  readDouble(in, next.residualEnergyLoss);
  readDouble(in, next.minimumElectronEnergyMonsel);
  readDouble(in, next.minimumSecondaryEnergy);
  expectTag(in, kTagWidth, kEndTag);
  *this = next;
}
