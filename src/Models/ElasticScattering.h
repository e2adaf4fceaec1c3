#pragma once
// The six elastic scattering models: the total elastic cross section of one
// element at energy E and the polar angle of one elastic event on it. The model
// numbers are those of CrossSectionModel; any other number behaves as 0.
// E in keV, cross sections in nm^2, angles in radians.

#include "Options/OptionsPhysicModel.h"

class ElementData;
class EnergyBracket;
class IRandomNumberGenerator;
class PhysicsData;

// Value of pi the elastic models have always used.
constexpr double kElasticPi = 3.1415926539;
// Cross section (nm^2) and angle given for elements the models have no data for
// (Z = 0, or an atomic number outside the per-element factors).
constexpr double kNoScatteringCrossSection = 1e-15;

// Total elastic cross section of the element; no side effect (the caller keeps
// the value where it needs it). Tabulated models read the element's slot in the
// databases of data, which the run check has loaded.
double elasticTotalCrossSection(int model, const ElementData& element, double energy, const PhysicsData& data);
// Polar angle in [0, pi] of one elastic event; draws from generator in the
// model's order (one value, two for model 2, none when the element cannot scatter).
double elasticAngle(int model, IRandomNumberGenerator& generator, const ElementData& element, double energy,
                    const PhysicsData& data);

// The same with the process-wide physical data.
double elasticTotalCrossSection(int model, const ElementData& element, double energy);
double elasticAngle(int model, IRandomNumberGenerator& generator, const ElementData& element, double energy);

// Whether model selects the tabulated Mott model: 0 and every number no other
// model has.
inline bool isMottModel(int model) { return model < CrossSectionMottVarletGauvin || model > CrossSectionElsepa; }

// The Mott model's total cross section and angle as above (model 0), with the
// element's energy bracket kept in bracket from one call to the next: the transport
// keeps one per element, so that the angle draw of a step reuses what its total
// cross section found.
double mottTotalCrossSection(const ElementData& element, double energy, const PhysicsData& data,
                             EnergyBracket& bracket);
double mottElasticAngle(IRandomNumberGenerator& generator, const ElementData& element, double energy,
                        const PhysicsData& data, EnergyBracket& bracket);
