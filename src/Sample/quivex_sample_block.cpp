// The sample block of simulation and sample files.
#include <fstream>
#include <istream>
#include <ostream>

#include "Platform/Log.h"
#include "Sample/quivex_sample.h"
#include "SampleObjects/SampleObjectFactory.h"
#include "Base/StreamUtils.h"

namespace {

// Section tags, written and expected in this order: sample, substrate, objects, data, regions;
// *MAC appears only in blocks older than kVersionWithoutMac.
const char* const kSampleTag = "*QUIVEXSAMPLE";
const char* const kSubstrateTag = "*SUBSTRATE";
const char* const kObjectsTag = "*SAMPLEOBJECTS";
const char* const kDataTag = "*SAMPLEDATA";
const char* const kRegionsTag = "*REGIONDATA";
const char* const kMacTag = "*MAC";

// Block versions from which a field exists.
constexpr int32_t kVersionWithoutMac = 30107001;
// Blocks from this version store tilt and rotation after the reserved setting; for older ones the
// angles stay at zero.
constexpr int32_t kVersionWithAngles = 30108002;
// From this version each object record is followed by its id.
constexpr int32_t kVersionWithObjectIds = 30200002;

// The least bytes one stored object (type code, two empty strings, four vectors)
// or one region record (version, tag) can take.
constexpr int64_t kMinObjectBytes = 4 + 4 + 4 + 96;
// The least bytes a record can take, passed to checkCountFits: 108 for an object, 24 for a region.
constexpr int64_t kMinRegionBytes = 4 + 20;

quivex_error damaged(const std::string& what) { return quivex_error(ErrorInvalidStream, "sample block: " + what); }

// An object written without the marker reads with the unmarked default version; otherwise its
// version follows the marker.
int32_t readObjectVersion(std::istream& in) {
  if (!findTag(in, SampleObject::kMarker, SampleObject::kMarkerBytes)) return SampleObject::kUnmarkedObjectVersion;
  return readInt32(in);
}

}  // namespace

// Fields are written in the order readBody reads them; the tree flag is always 1, so every written
// block carries the tree.
quivex_error quivex_sample::write(std::ostream& out) {
  writeTag(out, kSampleTag);
  writeInt32(out, kCurrentFileVersion);

  writeTag(out, kSubstrateTag);
  writeInt32(out, hasSubstrate);
  substrate.write(out);

  writeTag(out, kObjectsTag);
  writeInt32(out, static_cast<int32_t>(objects.size()));
  for (const auto& entry : objects) {
    writeInt32(out, entry.second->type);
    entry.second->write(out);
    writeInt32(out, entry.first);
  }

  writeTag(out, kDataTag);
  writeInt32(out, reservedSetting);
  writeDouble(out, tilt);
  writeDouble(out, rotation);
  writeInt32(out, 1);
  tree->write(out);

  writeTag(out, kRegionsTag);
  writeInt32(out, static_cast<int32_t>(regions.size()));
  // Region records name objects through this table, with the substrate under -1.
  const ObjectIdTable table = makeObjectIdTable();
  for (const auto& entry : regions) entry.second->write(out, table);
  return quivex_error(ErrorNone);
}

quivex_error quivex_sample::read(std::ifstream& in) {
  if (!in.is_open()) return quivex_error(ErrorInvalidStream, "sample block: the file is not open");
  return readVersioned(in);
}

quivex_error quivex_sample::read(std::istream& in) { return readVersioned(in); }

quivex_error quivex_sample::readVersioned(std::istream& in) {
  if (!in) return damaged("the file ends before it");
  if (!readTag(in, kTagWidth, kSampleTag)) return tagNotFound(kSampleTag);
  const int32_t version = readInt32(in);
  if (!in) return damaged("version cut short");
  // The version is checked before any of the body is read: a version below kOldestBlockVersion
  // returns ErrorFileVersion with nothing changed.
  if (version < kOldestBlockVersion) return quivex_error(ErrorFileVersion);

  // A block that fails half way must not leave this sample half replaced.
  quivex_sample fresh;
  // The body goes into a fresh sample that this one takes over only on success, so a returned or
  // thrown error leaves this sample as it was.
  const quivex_error result = fresh.readBody(in, version);
  if (result.code != ErrorNone) return result;
  adopt(fresh);
  return result;
}

quivex_error quivex_sample::readBody(std::istream& in, int32_t version) {
  // Empties this sample; called through readVersioned it is the fresh one, so nothing is lost.
  clear();

  if (!readTag(in, kTagWidth, kSubstrateTag)) return tagNotFound(kSubstrateTag);
  readInt32(in, hasSubstrate);
  if (!in) return damaged("substrate flag cut short");
  const int32_t substrateVersion = readObjectVersion(in);
  substrate.read(in, substrateVersion);
  if (!in) return damaged("substrate record cut short");

  if (!readTag(in, kTagWidth, kObjectsTag)) return tagNotFound(kObjectsTag);
  const int32_t objectCount = readInt32(in);
  if (!in) return damaged("object count cut short");
  checkCountFits(in, objectCount, kMinObjectBytes, "sample object");
  for (int32_t i = 0; i < objectCount; ++i) {
    const int32_t type = readInt32(in);
    if (!in) return damaged("object type cut short");
    ClonePtr<SampleObject> object(createSampleObject(type));
    const int32_t objectVersion = readObjectVersion(in);
    object->read(in, objectVersion);
    if (!in) return damaged("object record cut short");
    // Blocks without stored ids give the objects 0, 1, 2 and so on, in stored order.
    if (version >= kVersionWithObjectIds) {
      const int32_t id = readInt32(in);
      if (!in) return damaged("object id cut short");
      // Ids must be non-negative, since -1 names the substrate in the region table, and unique.
      if (id < 0 || objects.count(id)) return damaged("object id " + std::to_string(id) + " negative or repeated");
      objects[id] = std::move(object);
    } else {
      // Older blocks keep the stored names: their regions find objects by name.
      objects[getFreeObjectId()] = std::move(object);
    }
  }

  // The *MAC section holds one integer, which is read and discarded.
  if (version < kVersionWithoutMac) {
    if (!readTag(in, kTagWidth, kMacTag)) return tagNotFound(kMacTag);
    readInt32(in);
    if (!in) return damaged("section *MAC cut short");
  }

  if (!readTag(in, kTagWidth, kDataTag)) return tagNotFound(kDataTag);
  readInt32(in, reservedSetting);
  if (version >= kVersionWithAngles) {
    readDouble(in, tilt);
    readDouble(in, rotation);
  }
  // A zero flag leaves the tree empty.
  const int32_t hasTree = readInt32(in);
  if (!in) return damaged("sample data cut short");
  if (hasTree != 0) {
    const quivex_error treeRead = tree->read(in);
    if (treeRead.code != ErrorNone) return treeRead;
  }

  if (!readTag(in, kTagWidth, kRegionsTag)) return tagNotFound(kRegionsTag);
  const int32_t regionCount = readInt32(in);
  if (!in) return damaged("region count cut short");
  checkCountFits(in, regionCount, kMinRegionBytes, "region");
  // Built after every object is read, so region records can resolve their objects by id.
  const ObjectIdTable table = makeObjectIdTable();
  for (int32_t i = 0; i < regionCount; ++i) {
    const int32_t regionVersion = readInt32(in);
    if (!in) return damaged("region version cut short");
    // Unlike the other checks this throws; readVersioned does not catch it and never reaches
    // adopt, so this sample is unchanged.
    if (regionVersion < kOldestBlockVersion) throw quivex_error(ErrorFileVersion);
    ClonePtr<Region_Info> region(new Region_Info());
    region->read_3131(in, table, regionVersion);
    const int32_t id = region->regionId;
    // A repeated id is refused instead of replacing the earlier region.
    if (regions.count(id)) return damaged("region id " + std::to_string(id) + " repeated");
    regions[id] = std::move(region);
  }

  // Resolve by lookup only: an id no region holds leaves that side without region.
  bool unresolved = false;
  std::vector<CTriangle*> triangles;
  tree->getTriangles(triangles);
  // Region id 0 means no region; any other id that findRegion misses leaves a null pointer and is
  // logged once after the loop.
  for (CTriangle* t : triangles) {
    t->regionA = findRegion(t->regionIdA);
    t->regionB = findRegion(t->regionIdB);
    if ((!t->regionA && t->regionIdA != 0) || (!t->regionB && t->regionIdB != 0)) unresolved = true;
  }
  if (unresolved) QUIVEX_LOG(1, "Sample block: triangles name regions the block does not hold; those sides have none");
  return quivex_error(ErrorNone);
}
