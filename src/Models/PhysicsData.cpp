/*
 * Builds the process-wide physics store: the constructor reads the element energy table from the
 * program folder's int/numlist.dat, then fills five per-element factor vectors for Z = 1..94.
 * Factor reads go through one checked lookup that truncates the atomic number and throws outside
 * that range. loadElement fills the Mott and ELSEPA databases under a mutex, and two error codes
 * count as a plain failure.
 */
#include "Models/PhysicsData.h"

#include <cmath>

#include "Base/Constants.h"
#include "Models/ElementData.h"
#include "Platform/Log.h"
#include "Base/Utilities.h"
#include "Base/quivex_error.h"

namespace {

// The two error codes loadElement absorbs as a false result; any other code is rethrown.
constexpr int32_t kCannotOpen = 19;
constexpr int32_t kDamaged = 18;

}  // namespace

PhysicsData& PhysicsData::instance() {
  // Built at first use, never before main: tests and the program fix the program
  // folder first, and the elements' loads need the log.
  static PhysicsData data(getExecutableDirectory());
  return data;
}

PhysicsData::PhysicsData(const std::string& programFolder) : programFolder_(programFolder) {
  loadShellEnergies(elementEnergies_);
  computeElementFactors();
}

void PhysicsData::loadShellEnergies(ElementEnergyTable& table) const {
  table.load(joinPath(joinPath(programFolder_, "int"), "numlist.dat"));
}

void PhysicsData::computeElementFactors() {
  screeningAlpha0_.clear();
  rutherfordTotalFactor_.clear();
  mottTotalFactor_.clear();
  reimerTotalFactor_.clear();
  reimerAngleFactor_.clear();
  // Vectors are cleared first, so a repeat call still leaves exactly 94 entries each, at index z -
  // 1; mottTotalFitG is read at the same index.
  for (int z = kFirstFactorZ; z <= kLastFactorZ; ++z) {
    const double Z = z;
    const double alpha0 = 0.0034 * std::pow(Z, 2.0 / 3.0);
    const double radius = 5.29177e-11 * std::pow(Z, -1.0 / 3.0);  // metres
    const double hc = 6.6256e-34 * 2.9979e8;
    screeningAlpha0_.push_back(alpha0);
    rutherfordTotalFactor_.push_back(PhysicsConstants::kFourPi * 5.21e-7 * Z * Z / alpha0);
    mottTotalFactor_.push_back(mottTotalFitG[z - 1] * 4 * PhysicsConstants::kPi * Z * Z * 1.3025e-7 / alpha0);
    reimerTotalFactor_.push_back(Z * Z * radius * radius * hc * hc / 8.797348417729115e-21 / 1e-18);
    reimerAngleFactor_.push_back(1.986288624e-25 / (PhysicsConstants::kTwoPi * radius));
  }
}

// The comparisons are false for NaN, so NaN gives false; 0.7 truncates to 0 and also gives false.
bool PhysicsData::hasElementFactors(double atomicNumber) {
  const double z = std::trunc(atomicNumber);
  return z >= kFirstFactorZ && z <= kLastFactorZ;
}

double PhysicsData::checkedFactor(const std::vector<double>& factors, double atomicNumber) const {
  // The size test also rejects a vector that computeElementFactors has not filled.
  if (!hasElementFactors(atomicNumber) || factors.size() != static_cast<size_t>(kLastFactorZ))
    throw quivex_error(ErrorIndexOutOfRange, "No element factors for atomic number " + std::to_string(atomicNumber));
  // Example: atomicNumber 26.7 truncates to 26 and reads index 25.
  return factors[static_cast<size_t>(std::trunc(atomicNumber)) - 1];
}

double PhysicsData::screeningAlpha0(double z) const { return checkedFactor(screeningAlpha0_, z); }
double PhysicsData::rutherfordTotalFactor(double z) const { return checkedFactor(rutherfordTotalFactor_, z); }
double PhysicsData::mottTotalFactor(double z) const { return checkedFactor(mottTotalFactor_, z); }
double PhysicsData::reimerTotalFactor(double z) const { return checkedFactor(reimerTotalFactor_, z); }
double PhysicsData::reimerAngleFactor(double z) const { return checkedFactor(reimerAngleFactor_, z); }

bool PhysicsData::isElementLoaded(int z) const { return mottDatabase_.holds(z) && elsepaDatabase_.holds(z); }

bool PhysicsData::loadElement(const ElementData& element) {
  if (element.isVirtual) return false;
  const double truncated = std::trunc(element.atomicNumber);
  // Written as a negated range test so that NaN is rejected too.
  if (!(truncated >= 0 && truncated < CrossSectionDatabase::kSlots)) return false;
  const int z = static_cast<int>(truncated);

  // One load at a time, so two checks never fill the same slot twice; the slots
  // themselves are published only when complete, for the workers that read them.
  std::lock_guard<std::mutex> lock(loadMutex_);
  // Checked again under the lock: another thread may have finished this element while this one
  // waited.
  if (isElementLoaded(z)) return true;
  try {
    if (!mottDatabase_.holds(z)) {
      mottDatabase_.setFolder(ElementData::getMottPath());
      mottDatabase_.loadElement(z, element);
    }
    // An element whose ELSEPA file failed is not loaded: only that database is
    // tried again on the next call.
    if (!elsepaDatabase_.holds(z)) {
      elsepaDatabase_.setFolder(ElementData::getElsepaPath());
      elsepaDatabase_.loadElement(z, element);
    }
  } catch (const quivex_error& error) {
    if (error.code != kCannotOpen && error.code != kDamaged) throw;
    // Only a damaged file is logged; a file that cannot be opened fails silently.
    if (error.code == kDamaged) QUIVEX_LOG(1, error.detail);
    return false;
  }
  return true;
}

double evaluateTwoRangeFit(double x) {
  // Two fits meet at x = 20: a fifth-degree polynomial up to 20 and a form with 1/x and 1/x² terms
  // above, both scaled by 0.001.
  if (x <= 20)
    return (15.4 * x + 14.858 - 2.9276 * x * x + 0.5348 * x * x * x - 0.03563 * x * x * x * x +
            0.00077733 * x * x * x * x * x) *
           0.001;
  return (35.576 * x - 2034.18 - 0.1142 * x * x + 63824.348 / x - 658308.68 / (x * x)) * 0.001;
}
