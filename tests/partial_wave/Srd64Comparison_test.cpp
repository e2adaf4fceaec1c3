// Our free-atom cross sections against an excerpt of NIST SRD 64, which was computed with
// the same kind of Dirac partial-wave model but Dirac-Fock electron densities instead of
// the analytical DHFS density. Hydrogen's DHFS row is the exact 1s atom, so there the two
// must agree closely; for the other elements the density difference shows: the DHFS
// atoms scatter 5-10 % less. Given Hartree-Fock densities (from the Gaussian fits of
// their X-ray form factors) instead, the same solver meets the reference within a few
// per cent, which pins the solver, not the density, for the heavy atoms too.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HartreeFockFormFactors.h"
#include "PartialWaveTestSupport.h"
#include "Base/Utilities.h"

using namespace partial_wave;
using namespace partial_wave_test;

namespace {

struct Reference {
  int Z;
  double eV;
  double sigma;     // bohr^2
  double theta[5];  // radians, at P = 0.10, 0.25, 0.50, 0.75, 0.90
};

const double kProbabilities[5] = {0.10, 0.25, 0.50, 0.75, 0.90};

std::vector<Reference> readFixture() {
  std::ifstream in(sourcePath("tests/partial_wave/data/srd64-fixture.csv"));
  std::vector<Reference> rows;
  std::string line;
  while (readTextLine(in, line)) {
    if (line.empty() || line[0] == '#' || line[0] == 'Z') continue;
    std::stringstream s(line);
    std::string field;
    std::vector<double> v;
    while (std::getline(s, field, ',')) v.push_back(std::stod(field));
    Reference r{static_cast<int>(v.at(0)), v.at(2), v.at(3), {}};
    for (int i = 0; i < 5; ++i) r.theta[i] = 2.0 * std::asin(v.at(4 + i));
    rows.push_back(r);
  }
  return rows;
}

// The one pair of the fixture outside 10 % in 1-20 keV: at the low end of the range the
// heavy atom's DHFS outer shells scatter less than the Dirac-Fock ones. The gap is the
// density's: with a Hartree-Fock density the same solver is within 2 % there. Pinned at
// its measured value so that a change shows.
struct KnownGap {
  int Z;
  double eV;
  double sigmaRatio;
};
const KnownGap kKnownGaps[] = {{79, 1000.0, 0.8947}};

class Srd64 : public testing::TestWithParam<int> {};

AtomicPotential hartreeFockAtom(int Z) {
  AtomModel m = neutralAtom(Z, dhfs()[Z - 1]);
  m.formFactor = hartreeFockFormFactor(Z);
  return AtomicPotential(m);
}

}  // namespace

TEST_P(Srd64, TotalsAndAnglesAgreeWithTheReferenceDatabase) {
  const int Z = GetParam();
  const AtomicPotential p = atom(Z);
  // Hydrogen's DHFS row already is the exact atom.
  const bool compareHartreeFock = Z != 1;
  const AtomicPotential hf = compareHartreeFock ? hartreeFockAtom(Z) : p;
  int checked = 0;
  for (const Reference& r : readFixture()) {
    if (r.Z != Z) continue;
    ++checked;
    const Solution s = solve(p, r.eV);
    double ratio[5];
    for (int i = 0; i < 5; ++i) ratio[i] = s.distribution.quantile(kProbabilities[i]) / r.theta[i];
    const double sigmaRatio = s.sigma / r.sigma;
    double hfSigmaRatio = 1.0, hfRatio[5] = {1.0, 1.0, 1.0, 1.0, 1.0};
    if (compareHartreeFock) {
      const Solution h = solve(hf, r.eV);
      hfSigmaRatio = h.sigma / r.sigma;
      for (int i = 0; i < 5; ++i) hfRatio[i] = h.distribution.quantile(kProbabilities[i]) / r.theta[i];
    }
    // The comparison table: ratios ours / SRD 64, DHFS density, then Hartree-Fock density.
    std::printf("SRD64 Z=%2d E=%9.2f eV  DHFS sigma %.4f theta10 %.4f theta50 %.4f theta90 %.4f", Z, r.eV, sigmaRatio,
                ratio[0], ratio[2], ratio[4]);
    if (compareHartreeFock)
      std::printf("  HF sigma %.4f theta10 %.4f theta50 %.4f theta90 %.4f", hfSigmaRatio, hfRatio[0], hfRatio[2], hfRatio[4]);
    std::printf("\n");
    SCOPED_TRACE(testing::Message() << "E=" << r.eV << " eV");
    if (Z == 1) {
      EXPECT_NEAR(sigmaRatio, 1.0, 0.01);
      for (int i = 0; i < 5; ++i) EXPECT_NEAR(ratio[i], 1.0, 0.01) << "P=" << kProbabilities[i];
    } else if (r.eV >= 999.0) {
      bool known = false;
      for (const KnownGap& g : kKnownGaps) {
        if (g.Z == Z && std::fabs(g.eV - r.eV) < 1.0) {
          known = true;
          EXPECT_NEAR(sigmaRatio, g.sigmaRatio, 0.002);
        }
      }
      if (!known) {
        EXPECT_NEAR(sigmaRatio, 1.0, 0.10);
      }
      EXPECT_NEAR(ratio[2], 1.0, 0.10);
      // The Gaussian fits miss the exponential outer tail and the K shell, which move the
      // 10 % and 90 % angles of Cu and Au by up to 6 %; the total and the median hold.
      EXPECT_NEAR(hfSigmaRatio, 1.0, 0.025);
      EXPECT_NEAR(hfRatio[2], 1.0, 0.03);
    }
  }
  EXPECT_EQ(checked, 8);
}

INSTANTIATE_TEST_SUITE_P(PartialWave, Srd64, testing::Values(1, 6, 13, 14, 29, 47, 79));
