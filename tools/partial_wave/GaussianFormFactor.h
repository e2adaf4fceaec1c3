#pragma once
// An atom's electron cloud given by a Gaussian fit of its X-ray form factor,
//   f(s) = sum_i a_i exp(-b_i s^2) + c,  s = sin(theta/2)/lambda in 1/angstrom,
// the form in which crystallographic tables give Hartree-Fock atoms. Term i is a Gaussian
// charge of a_i electrons; the rest of the Z electrons (c, and the fit's small error in
// f(0) = Z) is taken to sit on the nucleus, whose charge it screens, so the atom is
// neutral. Such a cloud tells the solver's numerics apart from the choice of electron
// density when our results are compared with tables computed for Hartree-Fock-type
// densities. The fit is poor inside the K shell: it does not serve for large-angle data
// at high energies.

namespace partial_wave {

struct GaussianFormFactor {
  double a[4] = {0.0, 0.0, 0.0, 0.0};  // electrons
  double b[4] = {0.0, 0.0, 0.0, 0.0};  // angstrom^2

  double gaussianElectrons() const;
  // Potential energy (hartree) of an electron at r (bohr) in the field of the Gaussian
  // terms; finite at r = 0.
  double cloudEnergy(double r) const;
  // Density of the Gaussian terms, electrons per bohr^3 (the point core has none at r > 0).
  double density(double r) const;
};

}  // namespace partial_wave
