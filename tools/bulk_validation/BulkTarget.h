#pragma once
// What the bulk-target tools share: their comma-separated list arguments and a flat,
// semi-infinite sample of one material below z = 0.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Models/ElementData.h"
#include "Models/PhysicsData.h"
#include "Options/OptionsPhysicModel.h"
#include "Geometry/CTriangle.h"
#include "Sample/OctTree.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "Base/Utilities.h"
#include "Base/quivex_error.h"

namespace bulk {

// Half width of the flat surface, nm: far beyond any electron range met here, so
// every electron leaves through the top or stays in the target.
constexpr double kHalfWidth = 1e6;

inline std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) items.push_back(item);
  return items;
}

// The options every bulk tool takes.
struct CommonArguments {
  std::string data;
  int electrons = 0;
  int seed = 1;
  std::vector<std::string> targets;
  std::vector<double> energies;
};

// Takes key and its value when they are one of the shared options; false otherwise.
inline bool takeCommonOption(const std::string& key, const std::string& value, CommonArguments& a) {
  if (key == "--data")
    a.data = value;
  else if (key == "--electrons")
    a.electrons = std::atoi(value.c_str());
  else if (key == "--seed")
    a.seed = std::atoi(value.c_str());
  else if (key == "--targets")
    a.targets = splitList(value);
  else if (key == "--energies")
    for (const std::string& e : splitList(value)) a.energies.push_back(std::atof(e.c_str()));
  else
    return false;
  return true;
}

// What is wrong with the shared options, or null when nothing is.
inline const char* checkCommonArguments(const CommonArguments& a) {
  if (a.data.empty()) return "--data is required";
  if (a.targets.empty() || a.energies.empty()) return "--targets and --energies are required";
  if (a.electrons <= 0) return "--electrons must be positive";
  for (double e : a.energies)
    if (!(e > 0.0)) return "energies must be positive";
  return nullptr;
}

// The physical data of the program folder: element tables and cross sections.
inline void useProgramFolder(const std::string& folder) {
  ElementData::setMottPath(joinPath(folder, "Tabulated/MottCzyzewski90"));
  ElementData::setElsepaPath(joinPath(folder, "Tabulated/Elsepa"));
}

// A flat surface z = 0 over the whole root cube: region 1 (the material) below,
// region 2 (vacuum) above. Plasmon energy and work function (keV), when above 0,
// are given to the material before its parameters are prepared, as a user setting
// them for the region would.
inline Region_Info& buildBulk(quivex_sample& sample, const std::string& formula, const OptionsPhysicModel& physics,
                              PhysicsData& data, double plasmonEnergy = 0.0, double workFunction = 0.0) {
  auto* material = new Region_Info();
  material->regionId = 1;
  material->name = formula;
  material->setComposition(formula);
  if (plasmonEnergy > 0.0) material->plasmonEnergy = plasmonEnergy;
  if (workFunction > 0.0) material->workFunction = workFunction;
  sample.regions[1].reset(material);
  auto* vacuum = new Region_Info();
  vacuum->regionId = 2;
  vacuum->name = "Vacuum";
  sample.regions[2].reset(vacuum);

  std::vector<CTriangle> surface;
  const Vector3 a(-kHalfWidth, -kHalfWidth, 0.0), b(kHalfWidth, -kHalfWidth, 0.0), c(kHalfWidth, kHalfWidth, 0.0),
      d(-kHalfWidth, kHalfWidth, 0.0);
  // Normals +z, into the material: side A is region 1.
  for (CTriangle t : {CTriangle(a, b, c), CTriangle(a, c, d)}) {
    t.regionIdA = 1;
    t.regionIdB = 2;
    surface.push_back(t);
  }
  sample.tree->build(21.0 * kHalfWidth, surface);
  sample.computeRegionParameters(physics);
  if (material->workFunction > 0.0) material->computeMollerInit(data.getElementEnergyTable());
  for (const ElementPtr& e : material->elements)
    if (!data.loadElement(*e)) throw quivex_error(ErrorCrossSectionFileMissing, "no cross-section data for " + formula);
  return *material;
}

}  // namespace bulk
