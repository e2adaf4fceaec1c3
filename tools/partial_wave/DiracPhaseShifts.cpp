#include "DiracPhaseShifts.h"

#include <algorithm>
#include <cmath>

#include "AtomicUnits.h"
#include "GaussLegendre.h"
#include "RiccatiBessel.h"

namespace partial_wave {
namespace {

constexpr double c = kSpeedOfLight;
constexpr double c2 = kSpeedOfLight * kSpeedOfLight;
// Growth of the wave through the centrifugal barrier between the start of the
// integration and the turning point: exp(-kBarrier) is the weight of any error of the
// starting values.
constexpr double kBarrier = 35.0;

struct Field {
  const AtomicPotential& potential;
  double E;
  double k;
  double V(double r) const { return potential.energy(r, E); }
  // Local momentum squared, relativistic: p^2 c^2 = (E - V)(E - V + 2c^2).
  double p2(double r) const {
    const double t = E - V(r);
    return t * (t + 2.0 * c2) / c2;
  }
  double innerRadius() const {
    const double rn = potential.nuclearRadius();
    return rn > 0.0 ? 1e-3 * rn : 1e-9;
  }
};

double wrapPhase(double d) {
  // Phases matter modulo pi; keep them in (-pi/2, pi/2].
  d = std::fmod(d, kPi);
  if (d > 0.5 * kPi) d -= kPi;
  if (d <= -0.5 * kPi) d += kPi;
  return d;
}

// Classical turning point of p(r) r = lambda, 0 when the wave reaches the origin.
double turningPoint(const Field& f, double lambda, double rMin) {
  auto g = [&](double r) { return f.p2(r) * r * r - lambda * lambda; };
  if (g(rMin) >= 0.0) return 0.0;
  double lo = rMin, hi = lambda / f.k;
  while (g(hi) < 0.0) hi *= 2.0;
  for (int i = 0; i < 200 && hi - lo > 1e-14 * hi; ++i) {
    const double mid = std::sqrt(lo * hi);
    (g(mid) < 0.0 ? lo : hi) = mid;
  }
  return hi;
}

// Where the inner integration of wave l starts: deep enough under the centrifugal
// barrier that the wave there is exp(-kBarrier) times its value at the turning point.
double startRadius(const Field& f, int l, double rMin) {
  const double lambda = l + 0.5;
  const double rt = turningPoint(f, lambda, rMin);
  if (rt <= rMin) return rMin;
  double r = rt, area = 0.0;
  while (r > rMin && area < kBarrier) {
    const double next = 0.98 * r;
    const double mid = 0.5 * (r + next);
    const double q = lambda * lambda / (mid * mid) - f.p2(mid);
    if (q > 0.0) area += std::sqrt(q) * (r - next);
    r = next;
  }
  return std::max(r, rMin);
}

// Integrates the radial Dirac equation of one kappa from its start radius to rEnd and
// returns the phase shift read against the free waves at rEnd.
double integrateInner(const Field& f, int kappa, double rEnd, const PhaseShiftSettings& s) {
  const int l = kappa < 0 ? -kappa - 1 : kappa;
  const double rMin = f.innerRadius();
  double r = std::min(startRadius(f, l, rMin), rEnd);
  double P, Q;
  const double V0 = f.V(r);
  const double pointCharge = f.potential.pointCharge();
  if (pointCharge > 0.0 && r <= rMin) {
    // Regular solution of the point Coulomb field: P, Q ~ r^rho, Q/P = c(rho + kappa)/Z.
    const double rho = std::sqrt(kappa * kappa - pointCharge * pointCharge / c2);
    P = 1.0;
    Q = c * (rho + kappa) / pointCharge;
  } else if (kappa < 0) {
    P = 1.0;
    Q = -(f.E - V0) * r / (c * (1 - 2 * kappa));
  } else {
    Q = 1.0;
    P = (f.E - V0 + 2.0 * c2) * r / (c * (2 * kappa + 1));
  }
  const double absKappa = std::abs(kappa);
  auto derivs = [&](double rr, double V, double p, double q, double& dp, double& dq) {
    dp = -kappa / rr * p + (f.E - V + 2.0 * c2) / c * q;
    dq = -(f.E - V) / c * p + kappa / rr * q;
  };
  double Va = V0;
  while (r < rEnd) {
    const double t = f.E - Va;
    const double p2 = t * (t + 2.0 * c2) / c2;
    double h = s.innerStep / (std::sqrt(std::fabs(p2)) + (absKappa + 1.0) / r);
    if (r + h > rEnd || r + 1.5 * h > rEnd) h = rEnd - r;
    const double Vm = f.V(r + 0.5 * h), Vb = f.V(r + h);
    double k1p, k1q, k2p, k2q, k3p, k3q, k4p, k4q;
    derivs(r, Va, P, Q, k1p, k1q);
    derivs(r + 0.5 * h, Vm, P + 0.5 * h * k1p, Q + 0.5 * h * k1q, k2p, k2q);
    derivs(r + 0.5 * h, Vm, P + 0.5 * h * k2p, Q + 0.5 * h * k2q, k3p, k3q);
    derivs(r + h, Vb, P + h * k3p, Q + h * k3q, k4p, k4q);
    P += h / 6.0 * (k1p + 2.0 * k2p + 2.0 * k3p + k4p);
    Q += h / 6.0 * (k1q + 2.0 * k2q + 2.0 * k3q + k4q);
    r = (h == rEnd - r) ? rEnd : r + h;
    Va = Vb;
    // The equation is linear: rescale to stay within range under the barrier.
    const double m = std::fabs(P) + std::fabs(Q);
    if (m > 1e100) {
      P *= 1e-100;
      Q *= 1e-100;
    }
  }
  // P = A (u cos d - w sin d), Q = A s K (ub cos d - wb sin d), s = sign(kappa).
  const int lb = kappa < 0 ? l + 1 : l - 1;
  const double x = f.k * rEnd;
  double u, w, ub, wb;
  riccatiBessel(l, x, u, w);
  riccatiBessel(lb, x, ub, wb);
  const double K = c * f.k / (f.E + 2.0 * c2);
  const double q = Q / ((kappa < 0 ? -1.0 : 1.0) * K);
  const double det = w * ub - u * wb;
  const double aCos = (w * q - wb * P) / det;
  const double aSin = (u * q - ub * P) / det;
  return wrapPhase(std::atan2(aSin, aCos));
}

// Carries the phases of waves 0..lTop from their activation node to the last node with
// the variable-phase equation. start[l] is the first node where wave l is carried and
// plus/minus hold its phases there on entry, at the last node on return.
void variablePhaseSweep(const Field& f, const std::vector<double>& nodes, const std::vector<int>& start, int lTop,
                        std::vector<double>& plus, std::vector<double>& minus) {
  const double K = c * f.k / (f.E + 2.0 * c2);
  const double K2 = K * K;
  const double pref = (f.E + 2.0 * c2) / (c2 * f.k);
  const int n = static_cast<int>(lTop) + 2;
  std::vector<double> ua(n), wa(n), um(n), wm(n), ub(n), wb(n);
  int active = -1;
  int besselOrder = -1;  // orders held in ua/wa for the current node
  double Ca = 0.0;
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    while (active < lTop && start[active + 1] <= static_cast<int>(i)) ++active;
    if (active < 0) continue;
    const double ra = nodes[i], rb = nodes[i + 1], h = rb - ra, rm = ra + 0.5 * h;
    if (besselOrder < active + 1) {
      riccatiBesselUpward(f.k * ra, active + 1, ua.data(), wa.data());
      Ca = -pref * f.V(ra);
    }
    riccatiBesselUpward(f.k * rm, active + 1, um.data(), wm.data());
    // Orders the next node will need, so that its values can be reused.
    int nextActive = active;
    while (nextActive < lTop && start[nextActive + 1] <= static_cast<int>(i + 1)) ++nextActive;
    riccatiBesselUpward(f.k * rb, nextActive + 1, ub.data(), wb.data());
    const double Cm = -pref * f.V(rm), Cb = -pref * f.V(rb);
    for (int l = 0; l <= active; ++l) {
      for (int spin = 0; spin < 2; ++spin) {
        if (spin == 1 && l == 0) continue;
        const int lb = spin == 0 ? l + 1 : l - 1;
        double& d = spin == 0 ? plus[l] : minus[l];
        // Stages at d + e with e small: rotate (cos d, sin d) instead of new sines.
        const double cd = std::cos(d), sd = std::sin(d);
        auto rhs = [&](double C, const std::vector<double>& u, const std::vector<double>& w, double e) {
          double ce, se;
          if (std::fabs(e) < 0.02) {
            const double e2 = e * e;
            ce = 1.0 - 0.5 * e2 * (1.0 - e2 / 12.0 * (1.0 - e2 / 30.0));
            se = e * (1.0 - e2 / 6.0 * (1.0 - e2 / 20.0 * (1.0 - e2 / 42.0)));
          } else {
            ce = std::cos(e);
            se = std::sin(e);
          }
          const double cs = cd * ce - sd * se, sn = sd * ce + cd * se;
          const double A = u[l] * cs - w[l] * sn, B = u[lb] * cs - w[lb] * sn;
          return C * (A * A + K2 * B * B);
        };
        const double k1 = rhs(Ca, ua, wa, 0.0);
        const double k2 = rhs(Cm, um, wm, 0.5 * h * k1);
        const double k3 = rhs(Cm, um, wm, 0.5 * h * k2);
        const double k4 = rhs(Cb, ub, wb, h * k3);
        d += h / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
      }
    }
    std::swap(ua, ub);
    std::swap(wa, wb);
    besselOrder = nextActive + 1;
    Ca = Cb;
  }
}

}  // namespace

SemiclassicalPhase semiclassicalPhaseShift(const AtomicPotential& potential, double kineticEnergy, int l, double R) {
  const double k = ElectronKinematics(kineticEnergy).waveNumber;
  const Field f{potential, kineticEnergy, k};
  const double lambda = l + 0.5;
  const double b = lambda / k;
  SemiclassicalPhase out;
  if (b >= R) return out;
  const double rt = std::max(turningPoint(f, lambda, f.innerRadius()), 0.0);
  const double ra = std::min(R, 1.5 * b);
  // The large component obeys phi'' + [p^2 - kappa(kappa+1)/r^2 + W_kappa] phi = 0 with
  // P = sqrt(A) phi, A = (E - V + 2c^2)/c and
  //   W_kappa = kappa V'/(r c A) - V''/(2 c A) - 3 V'^2/(4 c^2 A^2);
  // W is small where the semiclassical waves live and enters to first order:
  // delta_kappa = delta_WKB + int W_kappa / (2 p_r) dr, p_r = sqrt(p^2 - lambda^2/r^2).
  auto corrections = [&](double r, double weight, double& spinOrbit, double& darwin) {
    const double h = 1e-3 * r;
    const double vm = f.V(r - h), v0 = f.V(r), vp = f.V(r + h);
    const double d1 = (vp - vm) / (2.0 * h), d2 = (vp - 2.0 * v0 + vm) / (h * h);
    const double cA = kineticEnergy - v0 + 2.0 * c2;
    spinOrbit += weight * d1 / (r * cA);
    darwin += weight * (-0.5 * d2 / cA - 0.75 * d1 * d1 / (cA * cA));
  };
  // Near the turning points: r = rt + (ra - rt) s^2 removes the square-root edge.
  static const QuadratureRule& inner = gaussLegendre(64);
  double i1 = 0.0, spinOrbit = 0.0, darwin = 0.0;
  for (size_t j = 0; j < inner.nodes.size(); ++j) {
    const double s = inner.nodes[j];
    const double r = rt + (ra - rt) * s * s;
    const double pr = std::sqrt(std::max(f.p2(r) - lambda * lambda / (r * r), 0.0));
    const double jac = 2.0 * (ra - rt) * s;
    i1 += inner.weights[j] * jac * pr;
    if (pr > 0.0) corrections(r, inner.weights[j] * jac / (2.0 * pr), spinOrbit, darwin);
  }
  const double kr = k * ra;
  const double i0 = std::sqrt(kr * kr - lambda * lambda) - lambda * std::acos(lambda / kr);
  // Beyond ra both roots are far from zero: integrate their difference directly.
  static const QuadratureRule& outer = gaussLegendre(12);
  double i2 = 0.0;
  double r0 = ra;
  while (r0 < R) {
    const double r1 = std::min(R, r0 + std::min(2.0, std::max(0.5 * r0, 0.05)));
    for (size_t j = 0; j < outer.nodes.size(); ++j) {
      const double r = r0 + (r1 - r0) * outer.nodes[j];
      const double V = f.V(r);
      const double dp2 = -V * (2.0 * kineticEnergy - V + 2.0 * c2) / c2;  // p^2 - k^2
      const double cent = lambda * lambda / (r * r);
      const double free = std::sqrt(k * k - cent);
      const double bound = std::sqrt(k * k + dp2 - cent);
      i2 += outer.weights[j] * (r1 - r0) * dp2 / (free + bound);
      corrections(r, outer.weights[j] * (r1 - r0) / (2.0 * bound), spinOrbit, darwin);
    }
    r0 = r1;
  }
  out.central = i1 - i0 + i2 + darwin;
  out.spinOrbit = spinOrbit;
  return out;
}

PhaseShifts computePhaseShifts(const AtomicPotential& potential, double kineticEnergy,
                               const PhaseShiftSettings& s) {
  PhaseShifts out;
  out.energy = kineticEnergy;
  const double k = ElectronKinematics(kineticEnergy).waveNumber;
  out.waveNumber = k;
  const Field f{potential, kineticEnergy, k};
  const double rm = s.matchingRadius > 0.0 ? s.matchingRadius
                                           : potential.rangeRadius(kineticEnergy, s.rangeTolerance, s.maxRadius);
  out.matchingRadius = rm;
  const int lExact = s.semiclassicalTail ? std::min(s.exactWaves, s.maxWaves) : s.maxWaves;

  // Nodes of the variable-phase sweep: fine near the nucleus, k h = outerStep outside.
  std::vector<double> nodes;
  for (double r = 4.0 / k; r < rm; r += std::min(s.outerStep / k, 0.05 * r)) nodes.push_back(r);
  nodes.push_back(rm);
  // Wave l joins the sweep at the first node where kr >= l + 4; upward recurrence of
  // the free waves is stable there.
  std::vector<int> start;
  for (int l = 0; s.variablePhase && l <= lExact; ++l) {
    const double xNeeded = l + 4.0;
    const auto it = std::lower_bound(nodes.begin(), nodes.end(), xNeeded / k);
    if (nodes.size() < 2 || it == nodes.end() || it + 1 == nodes.end()) break;
    start.push_back(static_cast<int>(it - nodes.begin()));
  }
  const int lSwept = static_cast<int>(start.size()) - 1;
  out.jPlus.assign(std::max(lSwept + 1, 0), 0.0);
  out.jMinus.assign(std::max(lSwept + 1, 0), 0.0);
  for (int l = 0; l <= lSwept; ++l) {
    out.jPlus[l] = integrateInner(f, -l - 1, nodes[start[l]], s);
    if (l > 0) out.jMinus[l] = integrateInner(f, l, nodes[start[l]], s);
  }
  if (lSwept >= 0) variablePhaseSweep(f, nodes, start, lSwept, out.jPlus, out.jMinus);
  for (int l = 0; l <= lSwept; ++l) {
    out.jPlus[l] = wrapPhase(out.jPlus[l]);
    out.jMinus[l] = wrapPhase(out.jMinus[l]);
  }
  // Higher exact waves stay under the barrier up to rm and are matched there.
  int l = lSwept + 1;
  for (; l <= std::min(lExact, s.maxWaves); ++l) {
    const double dp = integrateInner(f, -l - 1, rm, s);
    const double dm = l > 0 ? integrateInner(f, l, rm, s) : 0.0;
    out.jPlus.push_back(dp);
    out.jMinus.push_back(dm);
    if (std::fabs(dp) < s.phaseTolerance && std::fabs(dm) < s.phaseTolerance) break;
  }
  out.exactWaves = static_cast<int>(out.jPlus.size());
  if (l <= lExact || l > s.maxWaves) return out;
  // Semiclassical waves vary smoothly with l: compute them on nodes spaced by about
  // semiclassicalSpacing * l and interpolate cubically in ln(l) between nodes (the
  // logarithm of the central phase, which is positive in an attractive field).
  std::vector<double> nodeL, central, spinOrbit;
  for (int n = l;; n += std::max(1, static_cast<int>(s.semiclassicalSpacing * n))) {
    if (n > s.maxWaves) n = s.maxWaves;
    const SemiclassicalPhase ph = semiclassicalPhaseShift(potential, kineticEnergy, n, rm);
    nodeL.push_back(n);
    central.push_back(ph.central);
    spinOrbit.push_back(ph.spinOrbit);
    if (std::fabs(ph.plus(n)) < s.phaseTolerance && std::fabs(ph.minus(n)) < s.phaseTolerance) break;
    if (n == s.maxWaves) break;
  }
  const int last = static_cast<int>(nodeL.back());
  size_t seg = 0;
  for (int n = l; n <= last; ++n) {
    while (seg + 1 < nodeL.size() && nodeL[seg + 1] < n) ++seg;
    SemiclassicalPhase ph;
    if (nodeL[seg] == n) {
      ph.central = central[seg];
      ph.spinOrbit = spinOrbit[seg];
    } else {
      const size_t count = std::min<size_t>(4, nodeL.size());
      const size_t i0 = std::min(seg == 0 ? 0 : seg - 1, nodeL.size() - count);
      const bool positive = std::all_of(central.begin() + i0, central.begin() + i0 + count, [](double d) { return d > 0.0; });
      const double x = std::log(static_cast<double>(n));
      double c = 0.0, so = 0.0;
      for (size_t i = i0; i < i0 + count; ++i) {
        double w = 1.0;
        for (size_t j = i0; j < i0 + count; ++j)
          if (j != i) w *= (x - std::log(nodeL[j])) / (std::log(nodeL[i]) - std::log(nodeL[j]));
        c += w * (positive ? std::log(central[i]) : central[i]);
        so += w * spinOrbit[i];
      }
      ph.central = positive ? std::exp(c) : c;
      ph.spinOrbit = so;
    }
    out.jPlus.push_back(wrapPhase(ph.plus(n)));
    out.jMinus.push_back(wrapPhase(ph.minus(n)));
  }
  return out;
}

}  // namespace partial_wave
