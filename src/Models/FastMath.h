#pragma once
// The logarithm, exponential, sine and cosine of the elastic event, which runs them
// several times per collision: a table and a short polynomial each, inline, without
// the library's call and dispatch (instructions per call without fused multiply-add:
// fastLog about 46, fastExp 35, sinCosPair 112 for both event angles, where the
// library's log and exp take about 50 each and the former sine and cosine 85 each).
// logPair and expPair take two independent arguments in the two SIMD lanes of one vector:
// a few instructions fewer than two calls, and the two computations overlap.
// The tables take 16 kB for log (512 entries, so that a four-term polynomial
// suffices), 4 kB for exp and 4 kB for sine and cosine. Measured over 20 million
// arguments each (the whole normal range, and densely where the models use them), the
// largest distance from the library's value is 1 ulp for each; from the exact value
// (long double) fastLog 0.87 ulp (next to 1, where log c and r cancel), fastExp 0.67,
// sine and cosine 1.12 (the library itself 0.52). tests/Models/FastMath_test.cpp
// checks the 1 ulp. Arguments outside the plain range (zero, negative, subnormal,
// infinite, NaN, exp's overflow and underflow, angles beyond a few hundred turns) go
// to the library, so the functions are safe everywhere.
//
// The tables are computed here at compile time in long double by series; where long
// double is double (some compilers) their last bit may be off, costing accuracy, not
// safety.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Base/Constants.h"

namespace fastmath_detail {

inline std::uint64_t bitsOf(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline double fromBits(std::uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

constexpr long double kLn2Long = 0.693147180559945309417232121458176568L;

// log(y) for y in [0.6, 1.5]: 2 atanh((y - 1) / (y + 1)) by its series.
constexpr long double logSeries(long double y) {
  const long double s = (y - 1) / (y + 1);
  const long double s2 = s * s;
  long double term = s, sum = 0;
  for (int n = 1; n < 60; n += 2) {
    sum += term / n;
    term *= s2;
  }
  return 2 * sum;
}

// exp(y) for |y| < 1.
constexpr long double expSeries(long double y) {
  long double term = 1, sum = 1;
  for (int n = 1; n < 30; ++n) {
    term *= y / n;
    sum += term;
  }
  return sum;
}

// sin(y) for |y| <= pi/2.
constexpr long double sinSeries(long double y) {
  const long double y2 = y * y;
  long double term = y, sum = y;
  for (int n = 2; n < 40; n += 2) {
    term *= -y2 / (static_cast<long double>(n) * (n + 1));
    sum += term;
  }
  return sum;
}

// v rounded to a multiple of unit (a power of two).
constexpr double roundToMultiple(long double v, long double unit) {
  const long double q = v / unit;
  const long long n = static_cast<long long>(q + (q >= 0 ? 0.5L : -0.5L));
  return static_cast<double>(n * unit);
}

// --- log ---------------------------------------------------------------------------
// x = 2^k z with z in [0.6875 - 2^-11, 1.375 - 2^-10); z's top mantissa bits pick one of
// 512 intervals, each with a point c near its middle (exactly 1 for the interval around
// 1, so that log is accurate there), and log x = k ln2 + log c + log(1 + (z - c)/c).
// z - c is exact (the two are within a factor of two of each other).
constexpr int kLogBits = 9;
constexpr int kLogSize = 1 << kLogBits;
// Subtracting kLogOffset from x's bits puts the binade boundary at z = 0.6875 - 2^-11,
// half an interval below 0.6875: 1 then lies inside an interval, not on its edge.
constexpr std::uint64_t kLogOffset = 0x3fe6000000000000ULL - (1ULL << (51 - kLogBits));
// ln2 in two parts: the first a multiple of 2^-42, like the table's first part of
// log c, so k ln2hi + log c hi is exact for every normal x.
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
// log(1 + r) = r + r^2 P(r) for |r| <= 2^-10: P fits (log(1 + r) - r) / r^2 at Chebyshev
// points (relative error of the sum below 2e-17).
constexpr double kLogP0 = -0x1.ffffffffffea9p-2, kLogP1 = 0x1.5555555555430p-2, kLogP2 = -0x1.00000ab021e80p-2,
                 kLogP3 = 0x1.9999abec1ce55p-3;

struct LogEntry {
  double invC, c, logCHi, logCLo;
};

// A point near mid whose rounded reciprocal is within 2^-61 of the exact one: r is
// taken as (z - c) invC, off from (z - c)/c by the factor c invC, which would otherwise
// cost up to half an ulp next to 1. About one candidate in 2^7 qualifies.
constexpr double centreWithExactReciprocal(long double mid) {
  for (int m = 0;; m = m > 0 ? -m : 1 - m) {
    const double c = static_cast<double>(mid + m * 0x1p-44L);
    const long double error = static_cast<long double>(c) * (1.0 / c) - 1;
    if (error < 0x1p-61L && error > -0x1p-61L) return c;
  }
}

constexpr std::array<LogEntry, kLogSize> makeLogTable() {
  std::array<LogEntry, kLogSize> table{};
  // Intervals of 2^-10 below 1 and of 2^-9 above (one binade of z each).
  constexpr long double lowStep = 1.0L / (2 * kLogSize), highStep = 1.0L / kLogSize;
  constexpr int intervalOfOne = 5 * kLogSize / 8;  // 0.6875 - 2^-11 + 320 lowStep = 1 - 2^-11
  for (int i = 0; i < kLogSize; ++i) {
    long double low = 0, high = 0;
    if (i < intervalOfOne) {
      low = 0.6875L - 0.5L * lowStep + i * lowStep;
      high = low + lowStep;
    } else if (i == intervalOfOne) {
      low = 1 - 0.5L * lowStep;
      high = 1 + 0.5L * highStep;
    } else {
      low = 1 + 0.5L * highStep + (i - intervalOfOne - 1) * highStep;
      high = low + highStep;
    }
    const double c = i == intervalOfOne ? 1.0 : centreWithExactReciprocal((low + high) / 2);
    const double invC = 1.0 / c;
    // log z = -log(invC) + log(1 + (z - c) invC + (c invC - 1)); the last term is far
    // below an ulp of r, so it enters as a constant.
    const long double logC = -logSeries(invC);
    const double logCHi = roundToMultiple(logC, 1.0L / (1LL << 42));
    const long double cTimesInvCMinus1 = static_cast<long double>(c) * invC - 1;
    table[i] = {invC, c, logCHi, static_cast<double>((logC - logCHi) + cTimesInvCMinus1)};
  }
  return table;
}

inline constexpr std::array<LogEntry, kLogSize> kLogTable = makeLogTable();

// --- exp ---------------------------------------------------------------------------
// x = (256 k + j) ln2/256 + r with |r| <= ln2/512: exp x = 2^k 2^(j/256) exp(r).
constexpr int kExpBits = 8;
constexpr int kExpSize = 1 << kExpBits;
constexpr double kInvLn2N = 0x1.71547652b82fep+8;  // 256/ln2
// ln2/256 in two parts, the first with 35 significant bits: n times it is exact for
// |n| < 2^18, the n met below exp's limit.
constexpr double kLn2NHi = 0x1.62e42fef80000p-9;
constexpr double kLn2NLo = 0x1.1cf79abc9e3b4p-44;
// Adding it rounds to an integer: 1.5 * 2^52. The low bits of the sum's representation
// are then n's: n = 256 k + j in two's complement, plus 2^51, which a left shift by 44
// drops.
constexpr double kRoundShift = 0x1.8p52;
constexpr std::uint64_t kRoundShiftBits = 0x4338000000000000ULL;
// Beyond |n| = 1020 * 256 (|x| about 707) exp overflows or leaves the normal numbers:
// the library handles those. Infinite, NaN and huge x give a sum whose representation
// is far from kRoundShift's, so one unsigned compare finds them all.
constexpr std::uint64_t kExpLimitN = 1020 * kExpSize;
// exp(r) - 1 = r + r^2 (1/2 + kExpC3 r + kExpC4 r^2) for |r| <= ln2/512: fitted at
// Chebyshev points (absolute error below 1e-17).
constexpr double kExpC3 = 0x1.555556deffca1p-3, kExpC4 = 0x1.5555565bc6fc7p-5;

struct ExpEntry {
  // The bits of 2^(j/256) rounded, less j << 44: adding n << 44 (which is
  // (k << 52) + (j << 44)) gives the bits of 2^k 2^(j/256), k in the exponent field.
  std::uint64_t bitsLessJ;
  double relativeTail;  // (2^(j/256) - its rounded value) / the rounded value
};

constexpr std::array<ExpEntry, kExpSize> makeExpTable() {
  std::array<ExpEntry, kExpSize> table{};
  for (int j = 0; j < kExpSize; ++j) {
    const long double exact = expSeries(j * kLn2Long / kExpSize);
    const double value = static_cast<double>(exact);
    // value is in [1, 2): its mantissa field is (value - 1) 2^52, exactly.
    const auto mantissa = static_cast<std::uint64_t>((static_cast<long double>(value) - 1) * 0x1p52L);
    const std::uint64_t bits = 0x3ff0000000000000ULL + mantissa;
    table[j] = {bits - (static_cast<std::uint64_t>(j) << (52 - kExpBits)),
                static_cast<double>((exact - value) / value)};
  }
  return table;
}

inline constexpr std::array<ExpEntry, kExpSize> kExpTable = makeExpTable();

// --- sine and cosine ---------------------------------------------------------------
// angle = j pi/64 + t with |t| <= pi/128: the table holds sin and cos of j pi/64 (exact
// zeros and ones at the quarter turns), t's sine and cosine are short series.
constexpr int kSinCosBits = 7;
constexpr int kSinCosSize = 1 << kSinCosBits;  // entries per turn
constexpr double kInvStep = 0x1.45f306dc9c883p+4;  // 64/pi
// pi/64 in two parts, the first with 37 significant bits: j times it is exact for
// |j| < 2^16, the j met below kSinCosLimit.
constexpr double kStepHi = 0x1.921fb54440000p-5;
constexpr double kStepLo = 0x1.68c234c4c6629p-44;
// Larger angles go to the library.
constexpr double kSinCosLimit = 1024.0;

// Each value with its rounding error beside it: near the zeros the table's value is
// larger than the result, and its rounding would show.
struct SinCosEntry {
  double sine, cosine, sineTail, cosineTail;
};

constexpr std::array<SinCosEntry, kSinCosSize> makeSinCosTable() {
  constexpr int quarter = kSinCosSize / 4;
  std::array<long double, quarter + 1> firstQuarter{};
  for (int m = 0; m <= quarter; ++m) firstQuarter[m] = sinSeries(m * MathConstants::kPiLong / (kSinCosSize / 2));
  firstQuarter[0] = 0;
  firstQuarter[quarter] = 1;
  auto sine = [&firstQuarter](int q) {
    q %= kSinCosSize;
    const int m = q % quarter;
    switch (q / quarter) {
      case 0:
        return firstQuarter[m];
      case 1:
        return firstQuarter[quarter - m];
      case 2:
        return -firstQuarter[m];
      default:
        return -firstQuarter[quarter - m];
    }
  };
  std::array<SinCosEntry, kSinCosSize> table{};
  for (int j = 0; j < kSinCosSize; ++j) {
    const long double s = sine(j), c = sine(j + quarter);
    const double sRounded = static_cast<double>(s), cRounded = static_cast<double>(c);
    table[j] = {sRounded, cRounded, static_cast<double>(s - sRounded), static_cast<double>(c - cRounded)};
  }
  return table;
}

inline constexpr std::array<SinCosEntry, kSinCosSize> kSinCosTable = makeSinCosTable();

// A pair of doubles in one vector register: two arguments take one sequence of
// instructions, each lane the same arithmetic as the function of one argument, so a
// pair's results are exactly those of two single calls.
typedef double DoublePair __attribute__((vector_size(16)));

// A constant in every lane.
template <typename Real>
constexpr Real splat(double c) {
  return Real{} + c;
}

// Lane i of a double or of a vector of doubles.
template <typename Real>
inline double& laneOf(Real& v, int i) {
  return reinterpret_cast<double*>(&v)[i];
}

// Normal and positive: zero, negatives, subnormals, infinity and NaN go to the library.
inline bool logArgumentPlain(std::uint64_t u) {
  constexpr std::uint64_t kSmallestNormal = 0x0010000000000000ULL, kInfinity = 0x7ff0000000000000ULL;
  return u - kSmallestNormal < kInfinity - kSmallestNormal;
}

// log of plain arguments, lane by lane.
template <int Lanes, typename Real>
inline Real logLanes(Real x) {
  std::uint64_t u[Lanes];
  std::memcpy(u, &x, sizeof u);
  Real k, z, c, invC, logCHi, logCLo;
  for (int lane = 0; lane < Lanes; ++lane) {
    const std::uint64_t shifted = u[lane] - kLogOffset;
    const LogEntry& e = kLogTable[(shifted >> (52 - kLogBits)) % kLogSize];
    laneOf(k, lane) = static_cast<double>(static_cast<std::int64_t>(shifted) >> 52);
    laneOf(z, lane) = fromBits(u[lane] - (shifted & 0xfff0000000000000ULL));
    laneOf(c, lane) = e.c;
    laneOf(invC, lane) = e.invC;
    laneOf(logCHi, lane) = e.logCHi;
    laneOf(logCLo, lane) = e.logCLo;
  }
  const Real r = (z - c) * invC;
  const Real high = k * splat<Real>(kLn2Hi) + logCHi;  // exact
  const Real sum = high + r;
  const Real low = ((high - sum) + r) + (k * splat<Real>(kLn2Lo) + logCLo);
  const Real r2 = r * r;
  const Real p = r2 * (splat<Real>(kLogP0) + r * splat<Real>(kLogP1) +
                       r2 * (splat<Real>(kLogP2) + r * splat<Real>(kLogP3)));
  return sum + (low + p);
}

// Beyond exp's limit, and infinite or NaN x, shifted's representation nBits is far from
// kRoundShift's: those go to the library.
inline bool expArgumentPlain(std::uint64_t nBits) { return nBits - (kRoundShiftBits - kExpLimitN) <= 2 * kExpLimitN; }

// exp of plain arguments lane by lane, from shifted = x kInvLn2N + kRoundShift and its
// representation.
template <int Lanes, typename Real>
inline Real expLanes(Real x, Real shifted, const std::uint64_t* nBits) {
  const Real nd = shifted - splat<Real>(kRoundShift);
  // The first difference is exact.
  const Real r = (x - nd * splat<Real>(kLn2NHi)) - nd * splat<Real>(kLn2NLo);
  Real scale, relativeTail;
  for (int lane = 0; lane < Lanes; ++lane) {
    const ExpEntry& e = kExpTable[nBits[lane] % kExpSize];
    laneOf(scale, lane) = fromBits(e.bitsLessJ + (nBits[lane] << (52 - kExpBits)));  // stays normal
    laneOf(relativeTail, lane) = e.relativeTail;
  }
  const Real p = r + r * r * (splat<Real>(0.5) + r * (splat<Real>(kExpC3) + r * splat<Real>(kExpC4)));
  return scale + scale * (relativeTail + p);
}

}  // namespace fastmath_detail

inline double fastLog(double x) {
  using namespace fastmath_detail;
  if (!logArgumentPlain(bitsOf(x))) return std::log(x);
  return logLanes<1>(x);
}

inline double fastExp(double x) {
  using namespace fastmath_detail;
  const double shifted = x * kInvLn2N + kRoundShift;
  const std::uint64_t nBits = bitsOf(shifted);
  if (!expArgumentPlain(nBits)) return std::exp(x);
  return expLanes<1>(x, shifted, &nBits);
}

// fastLog of two arguments at once, for two independent logarithms of one step.
inline void logPair(double x0, double x1, double& log0, double& log1) {
  using namespace fastmath_detail;
  if (!(logArgumentPlain(bitsOf(x0)) && logArgumentPlain(bitsOf(x1)))) {
    log0 = fastLog(x0);
    log1 = fastLog(x1);
    return;
  }
  const DoublePair logs = logLanes<2>(DoublePair{x0, x1});
  log0 = logs[0];
  log1 = logs[1];
}

// fastExp of two arguments at once.
inline void expPair(double x0, double x1, double& exp0, double& exp1) {
  using namespace fastmath_detail;
  const DoublePair x{x0, x1};
  const DoublePair shifted = x * splat<DoublePair>(kInvLn2N) + splat<DoublePair>(kRoundShift);
  std::uint64_t nBits[2];
  std::memcpy(nBits, &shifted, sizeof nBits);
  if (!(expArgumentPlain(nBits[0]) && expArgumentPlain(nBits[1]))) {
    exp0 = fastExp(x0);
    exp1 = fastExp(x1);
    return;
  }
  const DoublePair values = expLanes<2>(x, shifted, nBits);
  exp0 = values[0];
  exp1 = values[1];
}

namespace fastmath_detail {

template <int Lanes, typename Real>
inline void sinCosLanes(Real angle, Real& sine, Real& cosine) {
  const Real shift = splat<Real>(kRoundShift);
  const Real shifted = angle * splat<Real>(kInvStep) + shift;
  // The low bits of shifted's representation are j's (the shift is a multiple of 128).
  std::uint64_t bits[Lanes];
  std::memcpy(bits, &shifted, sizeof bits);
  const Real jd = shifted - shift;
  // The first difference is exact; what rounding drops from the second is kept.
  const Real high = angle - jd * splat<Real>(kStepHi);
  const Real low = jd * splat<Real>(kStepLo);
  const Real t = high - low;
  const Real tTail = (high - t) - low;
  Real tableSine, tableCosine, sineTail, cosineTail;
  for (int lane = 0; lane < Lanes; ++lane) {
    const SinCosEntry& e = kSinCosTable[bits[lane] & (kSinCosSize - 1)];
    reinterpret_cast<double*>(&tableSine)[lane] = e.sine;
    reinterpret_cast<double*>(&tableCosine)[lane] = e.cosine;
    reinterpret_cast<double*>(&sineTail)[lane] = e.sineTail;
    reinterpret_cast<double*>(&cosineTail)[lane] = e.cosineTail;
  }
  const Real t2 = t * t;
  const Real t3Tail =
      t * t2 * (splat<Real>(-1.0 / 6) + t2 * (splat<Real>(1.0 / 120) + t2 * splat<Real>(-1.0 / 5040))) + tTail;  // sin t - t
  const Real cosTMinus1 =
      t2 * (splat<Real>(-0.5) + t2 * (splat<Real>(1.0 / 24) + t2 * splat<Real>(-1.0 / 720))) - t * tTail;
  // sin = S + C t + (C (sin t - t) + S (cos t - 1)), and cos likewise. Near a zero the
  // first two terms cancel: their sum is taken exactly (the table's value is the larger,
  // or zero), so only C t's rounding and the last addition's are left.
  const Real ct = tableCosine * t;
  const Real sineHigh = tableSine + ct;
  const Real sineLow = (tableSine - sineHigh) + ct;
  sine = sineHigh + (sineLow + ((tableCosine * t3Tail + tableSine * cosTMinus1) + sineTail));
  const Real st = tableSine * t;
  const Real cosineHigh = tableCosine - st;
  const Real cosineLow = (tableCosine - cosineHigh) - st;
  cosine = cosineHigh + (cosineLow + ((tableCosine * cosTMinus1 - tableSine * t3Tail) + cosineTail));
}

}  // namespace fastmath_detail

inline void sinCos(double angle, double& sine, double& cosine) {
  using namespace fastmath_detail;
  if (!(std::fabs(angle) <= kSinCosLimit)) {
    sine = std::sin(angle);
    cosine = std::cos(angle);
    return;
  }
  sinCosLanes<1>(angle, sine, cosine);
}

// sinCos of two angles at once, each lane the same arithmetic.
inline void sinCosPair(double angle0, double angle1, double& sine0, double& cosine0, double& sine1,
                       double& cosine1) {
  using namespace fastmath_detail;
  if (!(std::fabs(angle0) <= kSinCosLimit && std::fabs(angle1) <= kSinCosLimit)) {
    sinCos(angle0, sine0, cosine0);
    sinCos(angle1, sine1, cosine1);
    return;
  }
  DoublePair sine, cosine;
  sinCosLanes<2>(DoublePair{angle0, angle1}, sine, cosine);
  sine0 = sine[0];
  cosine0 = cosine[0];
  sine1 = sine[1];
  cosine1 = cosine[1];
}
