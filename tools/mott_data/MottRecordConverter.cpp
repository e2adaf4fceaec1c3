#include "MottRecordConverter.h"

#include <cmath>
#include <ostream>

namespace {
constexpr double kDegree = 3.14159265358979323846 / 180.0;
}

AngularDistribution czyzewskiDistribution(const CzyzewskiBlock& block) {
  std::vector<double> angles;
  std::vector<double> dcs;
  for (int i = 0; i < CzyzewskiTable::kAngleCount; ++i) {
    angles.push_back(CzyzewskiTable::angleDegrees(i) * kDegree);
    dcs.push_back(0.01 * block.dcs_A2sr[i]);  // A^2/sr -> nm^2/sr
  }
  return AngularDistribution(angles, dcs);
}

CrossSectionInfo czyzewskiRecord(const CzyzewskiBlock& block) {
  CrossSectionInfo record;
  record.energy = 1e-3 * block.energy_eV;
  record.totalCrossSection = 0.01 * block.totalCrossSection_A2;
  record.thirdValue = 0.1 * block.meanFreePath_A;
  const AngularDistribution distribution = czyzewskiDistribution(block);
  distribution.tabulate(kMottRecordTolerance, kMottRecordMinimumStep, record.x, record.y);
  // The engine interpolates the angle between energies in log-log, so no tabulated angle
  // may be 0: the first pair takes the angle of a probability far below any the
  // records resolve, which changes no quantile.
  record.y.front() = distribution.quantile(1e-12);
  // The last angle is 180 degrees; give it exactly as the engine's pi-bounded models do.
  record.y.back() = std::acos(-1.0);
  return record;
}

void writeMottElementFile(const CzyzewskiTable& table, std::ostream& out) {
  for (const CzyzewskiBlock& block : table.blocks) czyzewskiRecord(block).write(out);
}
