#pragma once
// A source of uniform reals. Every random decision of the engine (beam start,
// step lengths, event kinds, angles, detector efficiencies) draws from one.

class IRandomNumberGenerator {
 public:
  IRandomNumberGenerator() = default;
  IRandomNumberGenerator(const IRandomNumberGenerator&) = delete;
  IRandomNumberGenerator& operator=(const IRandomNumberGenerator&) = delete;
  virtual ~IRandomNumberGenerator() = default;

  virtual void seed(int seed) = 0;
  // One uniform real; the exact interval depends on the algorithm, but it always
  // lies in [0, 1).
  virtual double next() = 0;
  // The generator type number (0..3) of the algorithm that really draws.
  virtual int algorithmId() const = 0;
  // The generator that really draws: itself, or the source of a buffered generator.
  virtual IRandomNumberGenerator& source() = 0;
};
