#pragma once
// One random number algorithm, held by value inside a RandomNumberGenerator.

class IRandomNumberAlgo {
 public:
  IRandomNumberAlgo() = default;
  IRandomNumberAlgo(const IRandomNumberAlgo&) = delete;
  IRandomNumberAlgo& operator=(const IRandomNumberAlgo&) = delete;
  virtual ~IRandomNumberAlgo() = default;

  virtual double next() = 0;
  virtual void seed(int seed) = 0;
};
