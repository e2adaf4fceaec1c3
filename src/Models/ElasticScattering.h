#pragma once
// The six elastic scattering models: the total elastic cross section of one
// element at energy E and the polar angle of one elastic event on it. The model
// numbers are those of CrossSectionModel; any other number behaves as 0.
// E in keV, cross sections in nm^2, angles in radians.

#include "Base/Constants.h"
#include "Models/CrossSections/EnergyBracket.h"
#include "Models/ElementData.h"
#include "Models/IRandomNumberGenerator.h"
#include "Models/PhysicsData.h"
#include "Models/PhysicsModels.h"

// Cross section (nm^2) and angle given for elements the models have no data for
// (Z = 0, or an atomic number outside the per-element factors).
constexpr double kNoScatteringCrossSection = 1e-15;
// Models 0, 1 and 2 are fits below this energy (keV) and hand over to model 3 from
// there on.
constexpr double kElasticFitEnergyLimit = 30.0;

// theta within [0, pi].
inline double clampElasticAngle(double theta) {
  if (theta < 0.0) return 0.0;
  if (theta > PhysicsConstants::kPi) return PhysicsConstants::kPi;
  return theta;
}

// Total elastic cross section of the element; no side effect (the caller keeps
// the value where it needs it). Tabulated models read the element's slot in the
// databases of data, which the run check has loaded.
double elasticTotalCrossSection(ElasticModel model, const ElementData& element, double energy, const PhysicsData& data);
// Polar angle in [0, pi] of one elastic event; draws from generator in the
// model's order (one value, two for model 2, none when the element cannot scatter).
double elasticAngle(ElasticModel model, IRandomNumberGenerator& generator, const ElementData& element, double energy,
                    const PhysicsData& data);

// The same with the process-wide physical data.
double elasticTotalCrossSection(ElasticModel model, const ElementData& element, double energy);
double elasticAngle(ElasticModel model, IRandomNumberGenerator& generator, const ElementData& element, double energy);

// Whether model selects the tabulated Mott model: 0 and every number no other
// model has.
inline bool isMottModel(ElasticModel model) {
  const int32_t number = static_cast<int32_t>(model);
  return number < CrossSectionMottVarletGauvin || number > CrossSectionElsepa;
}

// The element's Mott tables where the Mott model reads them (below the fit limit, an
// atomic number the database holds); null elsewhere.
inline const CrossSectionDatabaseElement* mottTables(const ElementData& element, double energy,
                                                     const PhysicsData& data) {
  const double z = element.atomicNumber;
  if (!(energy < kElasticFitEnergyLimit && z >= 1.0 && z < CrossSectionDatabase::kSlots)) return nullptr;
  return data.getMottDatabase().getElement(static_cast<int>(z));
}

// The Mott model without its tables (the element or energy they do not cover).
double mottTotalOffTables(const ElementData& element, double energy, const PhysicsData& data, EnergyBracket& bracket);
double mottAngleOffTables(IRandomNumberGenerator& generator, const ElementData& element, double energy,
                          const PhysicsData& data, EnergyBracket& bracket);

// The Mott model's total cross section and angle as above (model 0), with the
// element's energy bracket kept in bracket from one call to the next: the transport
// keeps one per element, so that the angle draw of a step reuses what its total
// cross section found. Inline: the transport asks at every step.
inline double mottTotalOnTables(const CrossSectionDatabaseElement& tables, double energy, EnergyBracket& bracket) {
  bracket.find(tables, energy);
  return bracket.total(tables);
}
inline double mottTotalCrossSection(const ElementData& element, double energy, const PhysicsData& data,
                                    EnergyBracket& bracket) {
  const CrossSectionDatabaseElement* tables = mottTables(element, energy, data);
  if (!tables) return mottTotalOffTables(element, energy, data, bracket);
  return mottTotalOnTables(*tables, energy, bracket);
}

// The Mott model's angle from the element's tables (mottTables) at cumulative
// probability r, the one value the model draws there.
inline double mottTableAngle(const CrossSectionDatabaseElement& tables, double energy, EnergyBracket& bracket,
                             double r) {
  bracket.find(tables, energy);
  // Extrapolation below the first energy may leave [0, pi].
  return clampElasticAngle(bracket.angle(tables, r));
}

inline double mottElasticAngle(IRandomNumberGenerator& generator, const ElementData& element, double energy,
                               const PhysicsData& data, EnergyBracket& bracket) {
  const CrossSectionDatabaseElement* tables = mottTables(element, energy, data);
  if (!tables) return mottAngleOffTables(generator, element, energy, data, bracket);
  return mottTableAngle(*tables, energy, bracket, generator.next());
}
