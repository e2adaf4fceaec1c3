#pragma once
// The logarithm, exponential, sine and cosine of the elastic event, which runs them
// several times per collision: a small table and a short polynomial each, inline,
// without the library's call and dispatch (instructions per call without fused
// multiply-add: fastLog about 48, fastExp 43, sinCosPair 112 for both event angles,
// where the library's log and exp take about 50 each and the former sine and cosine
// 85 each). Measured over 20 million arguments each (the whole normal range, and
// densely where the models use them), the largest distance from the library's value
// is 1 ulp for each; from the exact value (long double) fastLog 1.15 ulp (next to 1,
// where log c and r cancel), fastExp 0.75, sine and cosine 1.12 (the library itself
// 0.52). tests/Models/FastMath_test.cpp checks the 1 ulp. Arguments outside the plain
// range (zero, negative, subnormal, infinite, NaN, exp's overflow and underflow, angles
// beyond a few hundred turns) go to the library, so the functions are safe everywhere.
//
// The tables are computed here at compile time in long double by series; where long
// double is double (some compilers) their last bit may be off, costing accuracy, not
// safety.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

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
constexpr long double kPiLong = 3.141592653589793238462643383279502884L;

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
// x = 2^k z with z in [0.6875 - 2^-9, 1.375 - 2^-8); z's top mantissa bits pick one of
// 128 intervals, each with a point c near its middle (exactly 1 for the interval around
// 1, so that log is accurate there), and log x = k ln2 + log c + log(1 + (z - c)/c).
// z - c is exact (the two are within a factor of two of each other); the little that
// 1/c's rounding costs is folded into the table's low part of log c.
constexpr int kLogBits = 7;
constexpr int kLogSize = 1 << kLogBits;
// Subtracting kLogOffset from x's bits puts the binade boundary at z = 0.6875 - 2^-9,
// half an interval below 0.6875: 1 then lies inside an interval, not on its edge.
constexpr std::uint64_t kLogOffset = 0x3fe6000000000000ULL - (1ULL << (51 - kLogBits));
// ln2 in two parts: the first a multiple of 2^-42, like the table's first part of
// log c, so k ln2hi + log c hi is exact for every normal x.
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
// log(1 + r) = r + r^2 P(r) for |r| <= 2^-8: P fits (log(1 + r) - r) / r^2 at Chebyshev
// points (relative error of the sum below 4e-17).
constexpr double kLogP0 = -0x1.0000000000000p-1, kLogP1 = 0x1.555555552311bp-2, kLogP2 = -0x1.ffffffffa809ap-3,
                 kLogP3 = 0x1.999b191580b3fp-3, kLogP4 = -0x1.5556a4e1c75e1p-3;

struct LogEntry {
  double invC, c, logCHi, logCLo;
};

constexpr std::array<LogEntry, kLogSize> makeLogTable() {
  std::array<LogEntry, kLogSize> table{};
  constexpr long double lowStep = 1.0L / 256, highStep = 1.0L / 128;
  constexpr int intervalOfOne = 80;  // 0.6875 - 2^-9 + 80 lowStep = 1 - 2^-9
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
    const double c = i == intervalOfOne ? 1.0 : static_cast<double>((low + high) / 2);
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
// x = (128 k + j) ln2/128 + r with |r| <= ln2/256: exp x = 2^k 2^(j/128) exp(r).
constexpr int kExpBits = 7;
constexpr int kExpSize = 1 << kExpBits;
constexpr double kInvLn2N = 0x1.71547652b82fep+7;  // 128/ln2
// ln2/128 in two parts, the first with 36 significant bits: n times it is exact for
// |n| < 2^17, the n met below exp's limit.
constexpr double kLn2NHi = 0x1.62e42fefa0000p-8;
constexpr double kLn2NLo = 0x1.cf79abc9e3b3ap-47;
// Adding it rounds to an integer: 1.5 * 2^52.
constexpr double kRoundShift = 0x1.8p52;
// Beyond it exp overflows or leaves the normal numbers: the library handles those.
constexpr double kExpLimit = 708.0;

struct ExpEntry {
  double value, relativeTail;  // 2^(j/128) rounded, and (2^(j/128) - value) / value
};

constexpr std::array<ExpEntry, kExpSize> makeExpTable() {
  std::array<ExpEntry, kExpSize> table{};
  for (int j = 0; j < kExpSize; ++j) {
    const long double exact = expSeries(j * kLn2Long / kExpSize);
    const double value = static_cast<double>(exact);
    table[j] = {value, static_cast<double>((exact - value) / value)};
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
  for (int m = 0; m <= quarter; ++m) firstQuarter[m] = sinSeries(m * kPiLong / (kSinCosSize / 2));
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

}  // namespace fastmath_detail

inline double fastLog(double x) {
  using namespace fastmath_detail;
  const std::uint64_t u = bitsOf(x);
  // Zero, negatives, subnormals, infinity and NaN.
  constexpr std::uint64_t kSmallestNormal = 0x0010000000000000ULL, kInfinity = 0x7ff0000000000000ULL;
  if (u - kSmallestNormal >= kInfinity - kSmallestNormal) return std::log(x);
  const std::uint64_t shifted = u - kLogOffset;
  const int i = static_cast<int>((shifted >> (52 - kLogBits)) % kLogSize);
  const double k = static_cast<double>(static_cast<std::int64_t>(shifted) >> 52);
  const double z = fromBits(u - (shifted & 0xfff0000000000000ULL));
  const LogEntry& e = kLogTable[i];
  const double r = (z - e.c) * e.invC;
  const double high = k * kLn2Hi + e.logCHi;  // exact
  const double sum = high + r;
  const double low = ((high - sum) + r) + (k * kLn2Lo + e.logCLo);
  const double r2 = r * r;
  const double p = r2 * (kLogP0 + r * kLogP1 + r2 * (kLogP2 + r * kLogP3 + r2 * kLogP4));
  return sum + (low + p);
}

inline double fastExp(double x) {
  using namespace fastmath_detail;
  if (!(std::fabs(x) < kExpLimit)) return std::exp(x);
  const double shifted = x * kInvLn2N + kRoundShift;
  const std::int64_t n = static_cast<std::int64_t>(bitsOf(shifted) - bitsOf(kRoundShift));
  const double nd = shifted - kRoundShift;
  const double r = (x - nd * kLn2NHi) - nd * kLn2NLo;  // the first difference is exact
  const ExpEntry& e = kExpTable[n & (kExpSize - 1)];
  // 2^(j/128) 2^k: k added to the exponent field (the result stays normal).
  const double scale = fromBits(bitsOf(e.value) + (static_cast<std::uint64_t>(n >> kExpBits) << 52));
  const double r2 = r * r;
  const double p = r + r2 * (0.5 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120))));
  return scale + scale * (e.relativeTail + p);
}

namespace fastmath_detail {

// A pair of doubles in one vector register: the two angles of an event take one
// sequence of instructions, each lane the same arithmetic as sinCos's.
typedef double DoublePair __attribute__((vector_size(16)));

// A constant in every lane.
template <typename Real>
constexpr Real splat(double c) {
  return Real{} + c;
}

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
