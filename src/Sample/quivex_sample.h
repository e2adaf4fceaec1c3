#pragma once
// The specimen: substrate, sample objects by id, the regions their surfaces
// enclose, the two angles turning the whole sample, and the oct-tree of all
// surface triangles the transport walks through.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Base/ClonePtr.h"
#include "SampleObjects/ObjectIdTable.h"
#include "Sample/OctTree.h"
#include "SampleObjects/Region_Info.h"
#include "SampleObjects/Substrate.h"
#include "SampleObjects/SampleObject.h"
#include "Base/quivex_error.h"

class ElementEnergyTable;
class OptionsPhysicModel;

class quivex_sample {
 public:
  using ObjectMap = std::map<int32_t, ClonePtr<SampleObject>>;
  using RegionMap = std::map<int32_t, ClonePtr<Region_Info>>;
  using Color = std::array<double, 3>;

  // Oldest block version the reader accepts.
  static constexpr int32_t kOldestBlockVersion = 3010301;

  quivex_sample();
  quivex_sample(const quivex_sample& other);
  quivex_sample& operator=(const quivex_sample& other);
  ~quivex_sample();

  // Deletes objects, regions and the substrate's outlines and empties the tree;
  // the flags, the angles and the substrate's other fields stay.
  void clear();

  // Takes ownership, names the object uniquely and stores it under the smallest
  // free id, which it returns.
  int32_t addObject(SampleObject* object);
  int32_t getFreeObjectId() const;
  std::string makeUniqueObjectName(const SampleObject& object) const;
  // Deletes the objects of those ids and drops their sides from every region, so
  // no region keeps the address of a deleted object.
  void removeObjects(const std::vector<int32_t>& ids);
  // Id of that very object, or -1.
  int32_t findObjectId(const SampleObject* object) const;
  SampleObject* getObject(int32_t id) const;
  // Position, in ascending id order, of the first object named exactly name;
  // throws std::out_of_range when no object bears it. Positions designate the
  // corresponding objects in every copy of the sample.
  unsigned convertNameToId(const std::string& name) const;

  // The region at position index in ascending id order; throws code 12 past the end.
  Region_Info& getRegion(size_t index) const;
  size_t getRegionCount() const { return regions.size(); }
  // The region of that id, or null; never inserts.
  Region_Info* findRegion(int32_t id) const;

  quivex_error setRegionColors(const std::vector<Color>& colors);
  // True when every element can be simulated with secondary electrons; otherwise
  // false and the message lists the elements that cannot.
  bool checkSecondaryElectronElements(std::string& message) const;
  bool checkSecondaryElectronElements(std::string& message, const ElementEnergyTable& table) const;
  // Per-element constants, then cell bounds, triangle edges and region links:
  // required before a run.
  void computeRegionParameters(const OptionsPhysicModel& options);
  // False, with the object and field named in the message, when an object holds a
  // value the geometry cannot use or no solid can have, the sample is turned by an
  // angle that is not a finite number, or a region with elements has no positive
  // density.
  bool checkObjectValues(std::string& message) const;
  // The first object checkObjectValues refuses (the substrate when it is used, then
  // the objects by id), with the refusal in message; null, message empty, when every
  // object can be built.
  const SampleObject* findRefusedObject(std::string& message) const;

  // Regions, triangles and tree, turned by tilt and rotation; the tree is built once.
  // Refused, with the sample's regions and an empty tree, when the triangles and tree
  // would not fit in memory (OctTree::memoryRefusal of plannedTriangleCount), before
  // any triangle is made.
  quivex_error generateRegions();
  // The same without the turn.
  quivex_error generate_areas_();
  // Frees the triangles and the tree a generation made, keeping objects and regions:
  // the next generateRegions makes them again.
  void releaseTriangles();
  // The triangles a generation would make, from the substrate's and the objects' own
  // counts (SampleObject::plannedTriangleCount).
  size_t plannedTriangleCount() const;
  // Stores the angles, then generateRegions.
  quivex_error applyTiltAndRotation(double tiltAngle, double rotationAngle);
  Region_Info* createRegion(const ObjectSide& side, int32_t id);
  Region_Info* createRegionFrom(const ObjectSide& side, const Region_Info& old, int32_t id);
  static Region_Info* findRegionOfSide(const RegionMap& map, const ObjectSide& side);
  // Merges a into b; a is deleted.
  void mergeRegions(Region_Info* a, Region_Info* b);
  void unmergeRegion(Region_Info* region);
  void splitOffSide(Region_Info* region, const ObjectSide& side);
  void linkTriangleRegions();

  // The sample block.
  quivex_error write(std::ostream& out);
  // Replaces this sample by the stored one only when the whole block reads; on an
  // error (returned or thrown) the sample is left as it was.
  quivex_error read(std::istream& in);
  quivex_error read(std::ifstream& in);
  quivex_error readVersioned(std::istream& in);
  quivex_error readBody(std::istream& in, int32_t version);

  // The table region records use: the substrate under -1, then the object map.
  ObjectIdTable makeObjectIdTable() const;

  ObjectMap objects;
  Substrate substrate;
  int32_t hasSubstrate = 0;
  int32_t reservedSetting = 20;
  double tilt = 0.0;
  double rotation = 0.0;
  RegionMap regions;
  std::unique_ptr<OctTree> tree;

 private:
  OctTree::RegionLookup regionLookup() const;
  // Regions, triangles (turned by tilt and rotation when turned is set) and tree.
  quivex_error buildAreas(bool turned);
  // Region for a side at a build: carried over from the old region holding it.
  Region_Info* regionForSide(const ObjectSide& side, const RegionMap& old, int32_t id);
  void restoreMerges(const RegionMap& old);
  // Takes everything of source (a sample built just for this), keeping the region
  // sides that name source's substrate pointed at this one's.
  void adopt(quivex_sample& source);
  // Replaces the object of every region side through the translation.
  void repointSides(const std::map<const SampleObject*, SampleObject*>& translation);
};


// Why a run refuses this object (checkObjectValues asks it of every object): a field
// the geometry cannot use or a value no solid can have, named in the message; empty
// when the object can be built. The object editors ask it of the edited values.
std::string sampleObjectRefusal(const SampleObject& object);

// Appends to destination, in order, each value of source it does not hold yet.
void appendUnique(const std::vector<int32_t>& source, std::vector<int32_t>& destination);
