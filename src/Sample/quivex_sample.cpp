/*
 * Holds a specimen made of an optional substrate and sample objects keyed by id, the regions their
 * sides bound, and an oct-tree of surface triangles that link back to regions. Region sides hold
 * raw pointers to objects, so copying, assignment, adoption and removal repoint or drop those
 * sides to keep them on objects this sample owns. New objects get the smallest free id and a
 * type-based name carrying the smallest unused number. computeRegionParameters fills per-element
 * constants and readies the tree before a run, while checkObjectValues and
 * checkSecondaryElectronElements check a sample beforehand.
 */
#include "Sample/quivex_sample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "Models/ElementEnergyTable.h"
#include "Models/PhysicsData.h"
#include "Options/OptionsPhysicModel.h"
#include "Base/ValueRange.h"

namespace {

// Prefix for generated object names; an unknown type gives an empty prefix, so such names start
// with the bare underscore.
const char* baseNameOfType(int32_t type) {
  switch (type) {
    case SampleObjectTypePlain:
      return "SampleObject";
    case SampleObjectTypePlane:
      return "Plane";
    case SampleObjectTypeBox:
      return "Box";
    case SampleObjectTypeSphere:
      return "Sphere";
    case SampleObjectTypeCone:
      return "Cone";
    case SampleObjectTypeCylindre:
      return "Cylindre";
    case SampleObjectTypeRoundRec:
      return "RoundRectangle";
    case SampleObjectTypeTruncatedPyramid:
      return "TruncatedPyramid";
    case SampleObjectTypeMesh:
      return "Mesh";
    case SampleObjectTypeSubstrate:
      return "Substrate";
    default:
      return "";
  }
}

// Mean ionisation potential (keV) of Berger and Seltzer.
double bergerSeltzerJ(double Z) { return 0.0588 / std::pow(Z, 0.19) + 0.00976 * Z; }

}  // namespace

// The default substrate is scaled to 1000 on each axis; the tree starts empty.
quivex_sample::quivex_sample() : tree(std::make_unique<OctTree>()) {
  substrate.scale = Vector3(1000.0, 1000.0, 1000.0);
}

// Members are initialised in declaration order, so the regions exist before the tree is copied,
// and the tree's lookup resolves region ids against this copy's regions, not other's.
quivex_sample::quivex_sample(const quivex_sample& other)
    : objects(other.objects),
      substrate(other.substrate),
      hasSubstrate(other.hasSubstrate),
      reservedSetting(other.reservedSetting),
      tilt(other.tilt),
      rotation(other.rotation),
      regions(other.regions),
      tree(std::make_unique<OctTree>(*other.tree, regionLookup())) {
  // Both maps hold the same ids in the same order.
  std::map<const SampleObject*, SampleObject*> translation;
  // The copied region sides still name other's objects; pairing the two maps entry by entry builds
  // the old-to-new pointer table.
  auto to = objects.begin();
  for (auto from = other.objects.begin(); from != other.objects.end() && to != objects.end(); ++from, ++to)
    translation[from->second.get()] = to->second.get();
  // Other's substrate is mapped only when in use; otherwise sides naming it become null in
  // repointSides.
  if (hasSubstrate) translation[&other.substrate] = &substrate;
  repointSides(translation);
}

quivex_sample& quivex_sample::operator=(const quivex_sample& other) {
  // Copy first: the source may be this sample, whose tree must outlive the copy.
  if (this == &other) return *this;
  // Copy, then adopt: if the copy throws, this sample is left unchanged.
  quivex_sample copy(other);
  adopt(copy);
  return *this;
}

quivex_sample::~quivex_sample() = default;

// Swapping objects and regions hands over the owned pointers, so sides keep naming the same heap
// objects, now owned here; the substrate is a value member and is copied, hence the loop that
// repoints sides naming source's substrate.
void quivex_sample::adopt(quivex_sample& source) {
  objects.swap(source.objects);
  substrate = source.substrate;
  hasSubstrate = source.hasSubstrate;
  reservedSetting = source.reservedSetting;
  tilt = source.tilt;
  rotation = source.rotation;
  regions.swap(source.regions);
  tree.swap(source.tree);
  for (auto& entry : regions)
    for (ObjectSide& side : entry.second->objectSides)
      if (side.object == &source.substrate) side.object = &substrate;
}

// A side whose object is not in the translation becomes null, so no side keeps an address from the
// source sample.
void quivex_sample::repointSides(const std::map<const SampleObject*, SampleObject*>& translation) {
  for (auto& entry : regions) {
    for (ObjectSide& side : entry.second->objectSides) {
      const auto found = translation.find(side.object);
      side.object = found != translation.end() ? found->second : nullptr;
    }
  }
}

// The lambda captures this, so each lookup reads the regions this sample holds at call time.
OctTree::RegionLookup quivex_sample::regionLookup() const {
  return [this](int32_t id) { return findRegion(id); };
}

void quivex_sample::clear() {
  regions.clear();
  objects.clear();
  substrate.polygons.clear();
  tree = std::make_unique<OctTree>();
}

// Objects and regions stay; the triangles and their region pointers go with the old tree.
void quivex_sample::releaseTriangles() { tree = std::make_unique<OctTree>(); }

int32_t quivex_sample::addObject(SampleObject* object) {
  // Ownership is taken before naming, so the object is freed if naming or the id search throws.
  ClonePtr<SampleObject> holder(object);
  object->name = makeUniqueObjectName(*object);
  const int32_t id = getFreeObjectId();
  objects[id] = std::move(holder);
  return id;
}

// Walks the ascending keys while they match the counter and returns the first gap: keys 0, 1, 3
// give 2; keys 1, 2 give 0; no keys give 0.
int32_t quivex_sample::getFreeObjectId() const {
  int32_t id = 0;
  for (const auto& entry : objects) {
    if (entry.first == id)
      ++id;
    else if (entry.first > id)
      break;
  }
  return id;
}

// Only names whose text up to the first underscore equals the type prefix count, and only the
// digits right after it are read, so Sphere_12a counts as 12.
std::string quivex_sample::makeUniqueObjectName(const SampleObject& object) const {
  const std::string base = std::string(baseNameOfType(object.type)) + "_";
  std::vector<long long> taken;
  for (const auto& entry : objects) {
    const std::string& name = entry.second->name;
    const std::string::size_type underscore = name.find('_');
    if (underscore == std::string::npos || underscore + 1 >= name.size()) continue;
    if (name.compare(0, underscore + 1, base) != 0) continue;
    std::string::size_type end = underscore + 1;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    if (end == underscore + 1) continue;
    // Runs too long for a number cannot be the next free one.
    if (end - underscore - 1 > 12) continue;
    taken.push_back(std::stoll(name.substr(underscore + 1, end - underscore - 1)));
  }
  // The sorted numbers are scanned for the first value missing from 0 upward; duplicates are
  // passed over because n only rises on a match: 0, 0, 1, 3 give 2, so the name is Sphere_2.
  std::sort(taken.begin(), taken.end());
  long long n = 0;
  for (long long value : taken)
    if (value == n) ++n;
  return base + std::to_string(n);
}

void quivex_sample::removeObjects(const std::vector<int32_t>& ids) {
  for (int32_t id : ids) {
    const auto found = objects.find(id);
    if (found == objects.end()) continue;
    // Sides are erased from every region, comparing by address, before the object is deleted.
    const SampleObject* removed = found->second.get();
    for (auto& entry : regions) {
      std::vector<ObjectSide>& sides = entry.second->objectSides;
      sides.erase(std::remove_if(sides.begin(), sides.end(),
                                 [removed](const ObjectSide& side) { return side.object == removed; }),
                  sides.end());
    }
    objects.erase(found);
  }
}

int32_t quivex_sample::findObjectId(const SampleObject* object) const {
  for (const auto& entry : objects)
    if (entry.second.get() == object) return entry.first;
  return -1;
}

// Returns a position, not the map key: with ids 0, 4 and 9, the object under id 9 gives 2.
unsigned quivex_sample::convertNameToId(const std::string& name) const {
  unsigned position = 0;
  for (const auto& entry : objects) {
    if (entry.second && entry.second->name == name) return position;
    ++position;
  }
  throw std::out_of_range("in quivex_sample::convertNameToId");
}

SampleObject* quivex_sample::getObject(int32_t id) const {
  const auto found = objects.find(id);
  return found != objects.end() ? found->second.get() : nullptr;
}

// Positions count in ascending id order; reaching one walks the map, linear in index.
Region_Info& quivex_sample::getRegion(size_t index) const {
  if (index >= regions.size())
    throw quivex_error(ErrorIndexOutOfRange, "Region index " + std::to_string(index) + " beyond the " +
                                                 std::to_string(regions.size()) + " regions of the sample");
  auto it = regions.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(index));
  return *it->second;
}

Region_Info* quivex_sample::findRegion(int32_t id) const {
  const auto found = regions.find(id);
  return found != regions.end() ? found->second.get() : nullptr;
}

// Colours go to regions by position in ascending id order; regions beyond the end of colors get
// random channels between 0 and 254/255. Always returns no error.
quivex_error quivex_sample::setRegionColors(const std::vector<Color>& colors) {
  size_t i = 0;
  for (auto& entry : regions) {
    Region_Info& region = *entry.second;
    if (i < colors.size()) {
      for (int c = 0; c < 3; ++c) region.color[c] = colors[i][c];
    } else {
      // Display colours only: the C library's generator, never the simulation's.
      for (int c = 0; c < 3; ++c) region.color[c] = (std::rand() % 255) / 255.0;
    }
    ++i;
  }
  return quivex_error(ErrorNone);
}

bool quivex_sample::checkSecondaryElectronElements(std::string& message) const {
  return checkSecondaryElectronElements(message, PhysicsData::instance().getElementEnergyTable());
}

// An element whose valence count, truncated to int, is -1 in the table is refused; the heading is
// written once, before the first refused element, and message is set only on failure.
bool quivex_sample::checkSecondaryElectronElements(std::string& message, const ElementEnergyTable& table) const {
  std::ostringstream text;
  bool failed = false;
  for (const auto& entry : regions) {
    for (const ElementPtr& element : entry.second->elements) {
      const double valence = table.valenceElectrons(element->atomicNumber);
      if (static_cast<int>(valence) != -1) continue;
      if (!failed) {
        text << "One or more elements you chose cannot be simulated with secondary electrons."
             << "For more information, see the file int/numlist.dat."
             << "\nElement : ";
        failed = true;
      }
      text << "\n"
           << element->symbolText() << " :"
           << " nb of valence electrons=" << valence;
    }
  }
  if (!failed) return true;
  message = text.str();
  return false;
}

// Order matters: every element's J is set before KMonsel reads it, cell bounds come before
// triangle edges, and region links are set last.
void quivex_sample::computeRegionParameters(const OptionsPhysicModel& options) {
  for (auto& entry : regions) {
    Region_Info& region = *entry.second;
    for (const ElementPtr& element : region.elements) {
      // ZFWtOverA and FWtOverA divide by atomicWeight, which must be nonzero.
      const double Z = element->atomicNumber;
      const double w = element->FWt;
      const double A = element->atomicWeight;
      element->ZFWtOverA = Z * w / A;
      element->FWtOverA = w / A;
      // With the default model, elements below Z = 13 take 11.5 Z eV given in keV (Z = 6 gives
      // 0.069), and heavier ones use Berger and Seltzer (Z = 29 gives about 0.314).
      switch (options.ionisationPotentialModel) {
        case IonisationPotentialBergerSeltzer:
          element->J = bergerSeltzerJ(Z);
          break;
        case IonisationPotentialPH:
          element->J = evaluateTwoRangeFit(Z);
          break;
        default:
          element->J = Z < 13.0 ? 11.5 * Z * 0.001 : bergerSeltzerJ(Z);
          break;
      }
      element->KGauvin = 0.734 * std::pow(Z, 0.037);
    }
    for (const ElementPtr& element : region.elements)
      element->KMonsel = 0.8576 - (region.workFunction + 0.001) / element->J;
    region.computeMollerInit();
  }
  // Bounds and edges are recomputed here because buildAreas turns vertices and normals but leaves
  // edge vectors as they were.
  tree->root().computeBounds();
  std::vector<CTriangle*> triangles;
  tree->getTriangles(triangles);
  for (CTriangle* t : triangles) t->computeEdges();
  linkTriangleRegions();
}

std::string sampleObjectRefusal(const SampleObject& object) {
  // The limits first: they name the value and what is allowed, a not finite one too.
  const std::string invalid = object.findInvalidValue();
  // An empty string means the object can be built.
  if (!invalid.empty()) return invalid;
  const std::string field = object.findUnusableField();
  if (!field.empty()) return "The sample object " + object.name + " cannot be built: its " + field + " is not usable.";
  return std::string();
}

// The substrate first, only when used, then the objects in ascending id order; message keeps the
// last check's text, empty when nothing is refused.
const SampleObject* quivex_sample::findRefusedObject(std::string& message) const {
  message.clear();
  if (hasSubstrate) message = sampleObjectRefusal(substrate);
  if (!message.empty()) return &substrate;
  for (const auto& entry : objects) {
    message = sampleObjectRefusal(*entry.second);
    if (!message.empty()) return entry.second.get();
  }
  return nullptr;
}

bool quivex_sample::checkObjectValues(std::string& message) const {
  if (findRefusedObject(message)) return false;
  // A turn by such an angle leaves no vertex where it can be tracked.
  const std::pair<const char*, double> angles[] = {{"Y", tilt}, {"Z", rotation}};
  for (const auto& [axis, angle] : angles) {
    if (std::isfinite(angle)) continue;
    message = invalidValueText(std::string("sample rotation about the ") + axis + " axis", angle,
                               ValueRange::finite("degrees"));
    return false;
  }
  // Regions are checked after the objects and angles; the first region without a usable density
  // sets the message.
  for (const auto& entry : regions) {
    const Region_Info& region = *entry.second;
    if (region.hasUsableDensity()) continue;
    message = invalidValueText("density of the region " + region.name, region.density,
                               Region_Composition::usableDensity());
    return false;
  }
  return true;
}

ObjectIdTable quivex_sample::makeObjectIdTable() const {
  ObjectIdTable table;
  // Regions name the substrate too, though it is not in the object map; object ids
  // are never negative, so -1 is free for it.
  table.push_back({const_cast<Substrate*>(&substrate), -1, substrate.name});
  for (const auto& entry : objects) table.push_back({entry.second.get(), entry.first, entry.second->name});
  return table;
}

// Each value is searched for in destination, so the cost grows with the product of both sizes;
// first occurrences keep their order.
void appendUnique(const std::vector<int32_t>& source, std::vector<int32_t>& destination) {
  for (int32_t value : source)
    if (std::find(destination.begin(), destination.end(), value) == destination.end()) destination.push_back(value);
}
