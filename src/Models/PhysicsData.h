#pragma once
// The process-wide store of physical data the elastic models read: per-element
// factors of the analytic formulas (Z = 1..94), the Mott and ELSEPA tabulated
// databases, and the element energy table.

#include <mutex>
#include <string>
#include <vector>

#include "Models/CrossSections/CrossSectionDatabase.h"
#include "Models/ElementEnergyTable.h"
#include "Models/MottTotalFit.h"

class ElementData;

class PhysicsData {
 public:
  // Atomic numbers the per-element factors cover.
  static constexpr int kFirstFactorZ = 1;
  static constexpr int kLastFactorZ = 94;

  // The process-wide store, built at first use from the program folder (after
  // main has started, so the folder and the log are settled).
  static PhysicsData& instance();

  // A store whose element energy table is read from programFolder/int/numlist.dat.
  explicit PhysicsData(const std::string& programFolder);
  PhysicsData(const PhysicsData&) = delete;
  PhysicsData& operator=(const PhysicsData&) = delete;

  // Makes the element's tabulated data available in both databases. False for a
  // virtual element, for Z outside the databases' slots, and when either file is
  // missing or damaged; an element whose ELSEPA file failed stays "not loaded" on
  // every later call. Other errors are passed on. Serialised across threads.
  bool loadElement(const ElementData& element);
  // Both databases hold the element of this (truncated) atomic number.
  bool isElementLoaded(int z) const;

  void loadShellEnergies(ElementEnergyTable& table) const;
  void computeElementFactors();

  // Per-element factor vectors, index Z - 1 for Z = 1..94.
  const std::vector<double>& getScreeningAlpha0() const { return screeningAlpha0_; }
  const std::vector<double>& getRutherfordTotalFactor() const { return rutherfordTotalFactor_; }
  const std::vector<double>& getMottTotalFactor() const { return mottTotalFactor_; }
  const std::vector<double>& getReimerTotalFactor() const { return reimerTotalFactor_; }
  const std::vector<double>& getReimerAngleFactor() const { return reimerAngleFactor_; }

  // True when the factors cover the atomic number truncated to an integer; the run
  // check refuses elements for which this is false when a model reads the factors.
  static bool hasElementFactors(double atomicNumber);
  // Checked reads by atomic number (truncated); {12, ...} outside 1..94.
  double screeningAlpha0(double atomicNumber) const;
  double rutherfordTotalFactor(double atomicNumber) const;
  double mottTotalFactor(double atomicNumber) const;
  double reimerTotalFactor(double atomicNumber) const;
  double reimerAngleFactor(double atomicNumber) const;

  CrossSectionDatabase& getMottDatabase() { return mottDatabase_; }
  CrossSectionDatabase& getElsepaDatabase() { return elsepaDatabase_; }
  const CrossSectionDatabase& getMottDatabase() const { return mottDatabase_; }
  const CrossSectionDatabase& getElsepaDatabase() const { return elsepaDatabase_; }

  const ElementEnergyTable& getElementEnergyTable() const { return elementEnergies_; }

 private:
  double checkedFactor(const std::vector<double>& factors, double atomicNumber) const;

  std::vector<double> screeningAlpha0_;
  std::vector<double> rutherfordTotalFactor_;
  std::vector<double> mottTotalFactor_;
  std::vector<double> reimerTotalFactor_;
  std::vector<double> reimerAngleFactor_;
  CrossSectionDatabase mottDatabase_;
  CrossSectionDatabase elsepaDatabase_;
  ElementEnergyTable elementEnergies_;
  std::string programFolder_;
  mutable std::mutex loadMutex_;
};

// Mean ionisation potential (keV) of ionisation-potential model 2, x = Z.
double evaluateTwoRangeFit(double x);
