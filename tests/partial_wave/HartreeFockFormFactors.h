#pragma once
// Four-Gaussian fits of the X-ray form factors of free atoms computed with Hartree-Fock
// (relativistic Hartree-Fock for the heavy ones) wave functions, International Tables for
// Crystallography Vol. C, Table 6.1.1.4: f(s) = sum a_i exp(-b_i s^2) + c, b in
// angstrom^2. Close to the Dirac-Fock densities of the reference database, unlike the
// analytical DHFS screening function; c is not needed (the core makes up Z).

#include <stdexcept>

#include "GaussianFormFactor.h"

namespace partial_wave_test {

inline partial_wave::GaussianFormFactor hartreeFockFormFactor(int Z) {
  struct Row {
    int Z;
    double a[4], b[4];
  };
  static const Row rows[] = {
      {6, {2.31, 1.02, 1.5886, 0.865}, {20.8439, 10.2075, 0.5687, 51.6512}},
      {13, {6.4202, 1.9002, 1.5936, 1.9646}, {3.0387, 0.7426, 31.5472, 85.0886}},
      {14, {6.2915, 3.0353, 1.9891, 1.541}, {2.4386, 32.3337, 0.6785, 81.6937}},
      {29, {13.338, 7.1676, 5.6158, 1.6735}, {3.5828, 0.247, 11.3966, 64.8126}},
      {47, {19.2808, 16.6885, 4.8045, 1.0463}, {0.6446, 7.4726, 24.6605, 99.8156}},
      {79, {16.8819, 18.5913, 25.5582, 5.86}, {0.4611, 8.6216, 1.4826, 36.3956}},
  };
  for (const Row& row : rows) {
    if (row.Z != Z) continue;
    partial_wave::GaussianFormFactor f;
    for (int i = 0; i < 4; ++i) {
      f.a[i] = row.a[i];
      f.b[i] = row.b[i];
    }
    return f;
  }
  throw std::out_of_range("no form-factor fit for this element");
}

}  // namespace partial_wave_test
