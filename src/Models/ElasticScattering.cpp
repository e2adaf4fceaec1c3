/*
 * Computes, for six elastic scattering models, an element's total elastic cross section and one
 * sampled polar scattering angle. The two public dispatchers switch on the model and send every
 * unlisted value to the tabulated Mott pair, which then uses a fresh EnergyBracket per call. The
 * OffTables entry points let the caller pass its own bracket instead. The tabulated models fall
 * back on the screened Rutherford pair when the element's table is missing, and models 0, 1 and 2
 * also hand over to it at or above the fit energy limit. Elements without usable data get
 * kNoScatteringCrossSection and an angle of zero.
 */
#include "Models/ElasticScattering.h"

#include <cmath>

#include "Models/CrossSections/CrossSectionDatabase.h"
#include "Models/CrossSections/EnergyBracket.h"
#include "Models/ElementData.h"
#include "Models/IRandomNumberGenerator.h"
#include "Models/MottPartialFitTables.h"
#include "Models/MottTotalFit.h"
#include "Models/PhysicsData.h"
#include "Models/TabulatedInterpolation.h"
#include "Options/OptionsPhysicModel.h"

namespace {

constexpr double kFitEnergyLimit = kElasticFitEnergyLimit;
using PhysicsConstants::kDegree;
using PhysicsConstants::kRadianInDegrees;
// Converts keV to joules, with the elementary charge rounded to four digits.
constexpr double kJoulePerKeV = 1.602e-16;

// Atomic number truncated for table reads; -1 for values no table can hold.
int tableIndexZ(const ElementData& element) {
  const double z = element.atomicNumber;
  // The negated range test also sends NaN to -1; a virtual Z of 26.7 reads slot 26.
  if (!(z >= 0.0 && z < CrossSectionDatabase::kSlots)) return -1;
  return static_cast<int>(z);
}

// Range of Z the per-element factor arrays cover; callers read those arrays at z - 1, so a -1 from
// tableIndexZ must fail this test first.
bool hasFactors(int z) { return z >= PhysicsData::kFirstFactorZ && z <= PhysicsData::kLastFactorZ; }

double angleFromCosine(double cosTheta) {
  // Rounding can push a sampled cosine just outside [-1, 1], where std::acos would give NaN, so
  // both ends are pinned.
  if (cosTheta >= 1.0) return 0.0;
  if (cosTheta <= -1.0) return PhysicsConstants::kPi;
  return std::acos(cosTheta);
}

double clampAngle(double theta) { return clampElasticAngle(theta); }

double relativisticFactor(double energy) {
  // Gives ((E + m)/(E + 2m))^2 with m the rounded rest energy: 0.25 at E = 0, rising towards 1 as
  // E grows.
  const double ratio = (energy + PhysicsConstants::kRoundedElectronRestEnergy) /
                       (energy + 2 * PhysicsConstants::kRoundedElectronRestEnergy);
  return ratio * ratio;
}

// Screening grows as Z^(2/3) and falls as 1/E: Z = 8 at 1 keV gives 0.0034 * 4 / 1 = 0.0136.
double virtualScreeningAlpha(double z, double energy) { return 0.0034 * std::pow(z, 2.0 / 3.0) / energy; }

// ---- model 3: screened Rutherford -------------------------------------------

double rutherfordTotal(const ElementData& element, double energy, const PhysicsData& data) {
  const double z = element.atomicNumber;
  // A virtual element has no table slot, so its total comes straight from Z; a zero, negative or
  // NaN Z cannot scatter.
  if (element.isVirtual) {
    if (!(z > 0.0)) return kNoScatteringCrossSection;
    const double alpha = virtualScreeningAlpha(z, energy);
    return PhysicsConstants::kFourPi * 5.21e-7 * z * z / (energy * energy * alpha * (1.0 + alpha)) *
           relativisticFactor(energy);
  }
  const int index = tableIndexZ(element);
  if (!hasFactors(index)) return kNoScatteringCrossSection;
  // The factor arrays are indexed from Z - 1, and the screening constant alpha0 is added to E in
  // the denominator.
  return relativisticFactor(energy) * data.getRutherfordTotalFactor()[index - 1] /
         (energy + data.getScreeningAlpha0()[index - 1]);
}

double rutherfordAngle(IRandomNumberGenerator& generator, const ElementData& element, double energy,
                       const PhysicsData& data) {
  double alpha;
  if (element.isVirtual) {
    if (!(element.atomicNumber > 0.0)) return 0.0;
    alpha = virtualScreeningAlpha(element.atomicNumber, energy);
  } else {
    const int index = tableIndexZ(element);
    if (!hasFactors(index)) return 0.0;
    alpha = data.getScreeningAlpha0()[index - 1] / energy;
  }
  // Exactly one draw per event, taken only once the element is known to scatter.
  const double r = generator.next();
  // Inverts the screened Rutherford distribution: r = 0 gives cos = 1, and r near 1 gives cos near
  // -1. For alpha = 0.01 and r = 0.5, cos = 1 - 0.01/0.51 = 0.9804, which is about 0.198 rad.
  return angleFromCosine(1.0 - 2.0 * alpha * r / (1.0 + alpha - r));
}

// ---- models 0 and 5: tabulated databases ------------------------------------

// The element's tabulated data, or null when it is not loaded; the run check
// loads every element first, so null only guards against a crash and the caller
// then falls back on model 3.
const CrossSectionDatabaseElement* tabulated(const CrossSectionDatabase& database, const ElementData& element) {
  const int index = tableIndexZ(element);
  return index < 0 ? nullptr : database.getElement(index);
}

double mottTotal(const ElementData& element, double energy, const PhysicsData& data, EnergyBracket& bracket) {
  // At and above the fit limit, the screened Rutherford law replaces the tables.
  if (energy >= kFitEnergyLimit) return rutherfordTotal(element, energy, data);
  const int index = tableIndexZ(element);
  // A Z in [0, 1) lands in slot 0, which means no scattering rather than a table read.
  if (index == 0) return kNoScatteringCrossSection;
  const CrossSectionDatabaseElement* table = index < 0 ? nullptr : data.getMottDatabase().getElement(index);
  if (!table) return rutherfordTotal(element, energy, data);
  // find fixes the bracket for this energy, and total then reads the cross section from it; a
  // caller-owned bracket keeps that state for the next call.
  bracket.find(*table, energy);
  return bracket.total(*table);
}

double mottAngle(IRandomNumberGenerator& generator, const ElementData& element, double energy,
                 const PhysicsData& data, EnergyBracket& bracket) {
  if (energy >= kFitEnergyLimit) return rutherfordAngle(generator, element, energy, data);
  const int index = tableIndexZ(element);
  if (index == 0) return 0.0;
  const CrossSectionDatabaseElement* table = index < 0 ? nullptr : data.getMottDatabase().getElement(index);
  if (!table) return rutherfordAngle(generator, element, energy, data);
  // r is drawn before the bracket lookup, so the draw order matches the table path in the header:
  // one value per event.
  const double r = generator.next();
  bracket.find(*table, energy);
  // Extrapolation below the first energy may leave [0, pi].
  return clampAngle(bracket.angle(*table, r));
}

double elsepaTotal(const ElementData& element, double energy, const PhysicsData& data) {
  const CrossSectionDatabaseElement* table = tabulated(data.getElsepaDatabase(), element);
  if (!table) return rutherfordTotal(element, energy, data);
  // Straight extrapolation outside the table can cross zero; a zero total would
  // make the elastic mean free path infinite.
  const double sigma = energyInterpolateTotal(*table, energy, EnergyScale::Linear);
  return sigma > kNoScatteringCrossSection ? sigma : kNoScatteringCrossSection;
}

double elsepaAngle(IRandomNumberGenerator& generator, const ElementData& element, double energy,
                   const PhysicsData& data) {
  const CrossSectionDatabaseElement* table = tabulated(data.getElsepaDatabase(), element);
  if (!table) return rutherfordAngle(generator, element, energy, data);
  const double r = generator.next();
  // Interpolates the angle table linearly in energy at probability r; the clamp holds the result
  // to [0, pi] when the energy lies outside the table.
  return clampAngle(energyInterpolateAngle(*table, energy, r, EnergyScale::Linear));
}

// ---- model 1: Mott by equation ----------------------------------------------

double mottEquationTotal(const ElementData& element, double energy, const PhysicsData& data) {
  if (energy >= kFitEnergyLimit) return rutherfordTotal(element, energy, data);
  const int index = tableIndexZ(element);
  if (!hasFactors(index)) return kNoScatteringCrossSection;
  // The factor 1 - exp(-A sqrt(E)) is zero at E = 0 and tends to 1 as E grows, so the total then
  // approaches the Mott factor over (alpha0 + E).
  return (1.0 - std::exp(-mottTotalFitA[index - 1] * std::sqrt(energy))) * data.getMottTotalFactor()[index - 1] /
         (data.getScreeningAlpha0()[index - 1] + energy);
}

double mottEquationAngle(IRandomNumberGenerator& generator, const ElementData& element, double energy,
                         const PhysicsData& data) {
  if (energy >= kFitEnergyLimit) return rutherfordAngle(generator, element, energy, data);
  const int index = tableIndexZ(element);
  if (!hasFactors(index)) return 0.0;
  const int i = index - 1;
  // The base-10 logarithm with a natural exponential in the last term is the
  // fit's own form: its coefficients were made for it.
  const double l = std::log10(energy);
  const double m = std::pow(10.0, mottPartialFitM0[i] + mottPartialFitM1[i] * l + mottPartialFitM2[i] * l * l +
                                      mottPartialFitM3[i] / std::exp(l));
  const double lnE = std::log(energy);
  double beta = mottPartialFitB0[i] + mottPartialFitB1[i] * std::sqrt(energy) * lnE +
                mottPartialFitB2[i] * lnE / energy + mottPartialFitB3[i] / energy;
  // Capping beta at 1 keeps 180^beta degrees at or below 180, so the cosine c below stays within
  // the half turn.
  if (beta > 1.0) beta = 1.0;
  // The fit of some elements turns the exponent negative at a few tens of eV,
  // where the transformed angle no longer maps onto [0, pi]: the screened
  // Rutherford law, which the model hands over to at high energy, takes over.
  if (!(beta > 0.0)) return rutherfordAngle(generator, element, energy, data);
  // c is the cosine of the largest angle in the transformed space. The scaling of q makes r = 1
  // give exactly cosTransformed = c: solving 1 - 2mq/(m + 1 - q) = c gives q = (m + 1)(1 - c)/(1 +
  // 2m - c), which is the factor applied to r. With beta = 1, c = -1 and q = r, so the law reduces
  // to screened Rutherford with alpha = m.
  const double c = std::cos(std::pow(180.0, beta) * kDegree);
  const double r = generator.next();
  const double q = r * (m * c + c - 1.0 - m) / (c - 1.0 - 2.0 * m);
  const double cosTransformed = 1.0 - 2.0 * m * q / (m + 1.0 - q);
  if (cosTransformed >= 1.0) return 0.0;
  if (cosTransformed <= -1.0) return PhysicsConstants::kPi;
  // Raising the transformed angle in degrees to 1/beta maps [0, 180^beta] back onto [0, 180]
  // before the conversion to radians.
  return clampAngle(std::pow(std::acos(cosTransformed) * kRadianInDegrees, 1.0 / beta) * kDegree);
}

// ---- model 2: Browning ------------------------------------------------------

double browningTotal(const ElementData& element, double energy, const PhysicsData& data) {
  if (energy >= kFitEnergyLimit) return rutherfordTotal(element, energy, data);
  const double z = element.atomicNumber;
  if (!(z > 0.0)) return kNoScatteringCrossSection;
  const double z17 = std::pow(z, 1.7);
  const double rootE = std::sqrt(energy);
  return 3e-4 * z17 / (energy + 0.005 * z17 * rootE + 0.0007 * z * z / rootE);
}

double browningAngle(IRandomNumberGenerator& generator, const ElementData& element, double energy,
                     const PhysicsData& data) {
  if (energy >= kFitEnergyLimit) return rutherfordAngle(generator, element, energy, data);
  const double z = element.atomicNumber;
  if (!(z > 0.0)) return 0.0;
  const double r1 = generator.next();
  // u weights the screened part against the isotropic part: u = 1 gives each half the events. r1
  // is drawn before r2, and both draws happen whichever branch is taken.
  const double u = 300.0 * std::pow(energy, 1.0 - 0.0005 * z) / z + z * z * z / (300000.0 * energy);
  const double alpha = 0.007 / energy;
  const double r2 = generator.next();
  // The screened branch reuses the Rutherford inversion with alpha = 0.007 / E; the other branch
  // is isotropic, with cos uniform in [-1, 1].
  if (r2 <= u / (u + 1.0)) return angleFromCosine(1.0 - 2.0 * alpha * r1 / (1.0 + alpha - r1));
  return angleFromCosine(1.0 - 2.0 * r1);
}

// ---- model 4: Reimer --------------------------------------------------------

double reimerEnergyTerm(double energy) {
  const double energyJ = energy * kJoulePerKeV;
  const double restJ = PhysicsConstants::kElectronRestEnergy * kJoulePerKeV;
  // Gives E^2 + 2 E m c^2 in J^2, which is (pc)^2 for kinetic energy E.
  return energyJ * energyJ + 2.0 * energyJ * restJ;
}

double reimerTotal(const ElementData& element, double energy, const PhysicsData& data) {
  const int index = tableIndexZ(element);
  if (!hasFactors(index)) return kNoScatteringCrossSection;
  const double gamma = 1.0 + energy / PhysicsConstants::kElectronRestEnergy;
  return data.getReimerTotalFactor()[index - 1] * gamma * gamma / reimerEnergyTerm(energy);
}

double reimerAngle(IRandomNumberGenerator& generator, const ElementData& element, double energy,
                   const PhysicsData& data) {
  const int index = tableIndexZ(element);
  if (!hasFactors(index)) return 0.0;
  const double r = generator.next();
  // r = 0 gives 0, and r = 0.5 gives the angle factor divided by sqrt of the energy term. As r
  // approaches 1 the square root diverges, and the clamp holds the result at pi.
  return clampAngle(std::sqrt(1.0 / (1.0 - r) - 1.0) / std::sqrt(reimerEnergyTerm(energy)) *
                    data.getReimerAngleFactor()[index - 1]);
}

}  // namespace

// Has no side effect. The default branch covers the tabulated Mott model and every unlisted value;
// its bracket lives only for this call.
double elasticTotalCrossSection(ElasticModel model, const ElementData& element, double energy, const PhysicsData& data) {
  switch (model) {
    case ElasticModel::MottVarletGauvin:
      return mottEquationTotal(element, energy, data);
    case ElasticModel::MottBrowning:
      return browningTotal(element, energy, data);
    case ElasticModel::Rutherford:
      return rutherfordTotal(element, energy, data);
    case ElasticModel::Reimer:
      return reimerTotal(element, energy, data);
    case ElasticModel::Elsepa:
      return elsepaTotal(element, energy, data);
    default: {
      EnergyBracket bracket;
      return mottTotal(element, energy, data, bracket);
    }
  }
}

// Draws from generator in the order of the chosen model; the default branch again uses a bracket
// that is thrown away after the call.
double elasticAngle(ElasticModel model, IRandomNumberGenerator& generator, const ElementData& element, double energy,
                    const PhysicsData& data) {
  switch (model) {
    case ElasticModel::MottVarletGauvin:
      return mottEquationAngle(generator, element, energy, data);
    case ElasticModel::MottBrowning:
      return browningAngle(generator, element, energy, data);
    case ElasticModel::Rutherford:
      return rutherfordAngle(generator, element, energy, data);
    case ElasticModel::Reimer:
      return reimerAngle(generator, element, energy, data);
    case ElasticModel::Elsepa:
      return elsepaAngle(generator, element, energy, data);
    default: {
      EnergyBracket bracket;
      return mottAngle(generator, element, energy, data, bracket);
    }
  }
}

// The caller owns the bracket, so a following angle draw can reuse the energy bracket this call
// found.
double mottTotalOffTables(const ElementData& element, double energy, const PhysicsData& data, EnergyBracket& bracket) {
  return mottTotal(element, energy, data, bracket);
}

double mottAngleOffTables(IRandomNumberGenerator& generator, const ElementData& element, double energy,
                          const PhysicsData& data, EnergyBracket& bracket) {
  return mottAngle(generator, element, energy, data, bracket);
}
