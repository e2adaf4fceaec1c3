#pragma once
// Interaction energy of an electron with a free neutral atom: the electrostatic energy of
// the nucleus and of the screening electron cloud, plus the Furness-McCarthy local
// exchange energy, which depends on the electron's kinetic energy.

#include <optional>
#include <vector>

#include "GaussianFormFactor.h"
#include "ScreeningFunction.h"

namespace partial_wave {

enum class NucleusModel { Point, Fermi };

struct AtomModel {
  double Z = 1.0;
  double massNumber = 1.0;  // sets the radius of a Fermi nucleus
  ScreeningFunction screening;
  // When set, the electron cloud comes from this form-factor fit instead of `screening`.
  std::optional<GaussianFormFactor> formFactor;
  NucleusModel nucleus = NucleusModel::Fermi;
  bool exchange = true;
};

// Mean atomic mass (u) of element Z = 1..94, used for the nuclear radius.
double standardAtomicMass(int Z);

// The free-atom model of element Z with the given screening function.
AtomModel neutralAtom(int Z, const ScreeningFunction& screening);

class AtomicPotential {
 public:
  explicit AtomicPotential(const AtomModel& model);

  const AtomModel& model() const { return model_; }
  // Electrostatic potential energy of the electron, hartree.
  double electrostatic(double r) const;
  // Electron density of the atom, electrons per bohr^3 (r > 0: it grows as 1/r).
  double electronDensity(double r) const;
  // Electrostatic plus exchange energy for an electron of kinetic energy E (hartree), r > 0.
  double energy(double r, double kineticEnergy) const;
  // Charge seen at the origin by a point nucleus, 0 for an extended one.
  double pointCharge() const { return model_.nucleus == NucleusModel::Point ? model_.Z : 0.0; }
  // Radius (bohr) of the nucleus: zero for a point nucleus.
  double nuclearRadius() const { return nuclearRadius_; }
  // Smallest radius beyond which |r V(r)| stays below the tolerance, for an electron of
  // kinetic energy E; the scattered wave no longer feels the atom there. Returns
  // maxRadius when the field is not screened.
  double rangeRadius(double kineticEnergy, double tolerance, double maxRadius) const;

 private:
  double nuclear(double r) const;
  double formFactorEnergy(double r, double kineticEnergy) const;
  double withExchange(double v, double rho, double kineticEnergy) const;

  AtomModel model_;
  double nuclearRadius_ = 0.0;
  // Potential energy of the extended nucleus on a uniform grid up to cutoff_.
  std::vector<double> nuclearTable_;
  double tableStep_ = 0.0;
  double cutoff_ = 0.0;
};

}  // namespace partial_wave
