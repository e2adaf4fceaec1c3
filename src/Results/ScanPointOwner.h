#pragma once
// What a scan point and its results need of the simulation record that made them:
// the options and sample in force for the run, the record's mutex and coefficient
// fields, and the factory of thread items for diffused-energy calculations.

#include <mutex>

class ThreadableItemInterfaceCreator;
class quivex_sample;
class simulation_options;

class ScanPointOwner {
 public:
  virtual ~ScanPointOwner() = default;
  virtual const simulation_options& inForceOptions() const = 0;
  virtual const quivex_sample& inForceSample() const = 0;
  // The record's recursive mutex; taken after a scan point's own mutex, never before.
  virtual std::recursive_mutex& recordMutex() = 0;
  // Called with recordMutex held.
  virtual void setCoefficients(double backscatteredCoefficient, double secondaryYield) = 0;
  virtual ThreadableItemInterfaceCreator& threadItemCreator() = 0;
};
