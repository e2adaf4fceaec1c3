/*
 * Keeps an electron's path as owned collision points and moves it to and from binary records.
 * Points come from a per-thread free list: operator new reuses a kept block of exactly the point's
 * size, operator delete and deleteAll push freed blocks back up to kMaxRecycledPoints, and a
 * thread_local drain frees what is left when the thread ends. A trajectory owns its points through
 * raw pointers, so its copy members deep-copy, its move members hand the vector over, and
 * clearCollisions returns every point through deleteAll. write stores a fixed header and then all
 * points in one block; read parses the same layout and resolves region ids against the sample.
 */
#include "Results/electron_trajectory.h"

#include <istream>
#include <new>
#include <ostream>
#include <type_traits>
#include <utility>

#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "Base/StreamUtils.h"

namespace {
constexpr int32_t kOldestTrajectoryVersion = 3010205;
constexpr int32_t kLastVersionWithoutDirection = 30105011;

// Freed points kept per thread: a few long trajectories' worth, about 4 MB.
constexpr std::size_t kMaxRecycledPoints = 1 << 16;

struct RecycledBlock {
  RecycledBlock* next;
};

// Trivially destructible, so it stays usable while the thread's other objects are
// destroyed; the drain below empties it first and then closes it.
struct RecycledPoints {
  RecycledBlock* head;
  std::size_t count;
  bool closed;
};
thread_local RecycledPoints recycled = {nullptr, 0, false};

struct RecycledPointsDrain {
  // Written only to odr-use the thread_local, which constructs it and schedules its destructor;
  // nothing in this file reads the value.
  bool armed = false;
  ~RecycledPointsDrain() {
    recycled.closed = true;
    while (recycled.head) {
      RecycledBlock* block = recycled.head;
      recycled.head = block->next;
      ::operator delete(block);
    }
    recycled.count = 0;
  }
};
thread_local RecycledPointsDrain drain;

}  // namespace

void* trajectory_collision::operator new(std::size_t size) {
  // Only blocks of exactly this size are handed out, so any other size goes to the global heap;
  // the list is last-in first-out, so the block freed last comes back first.
  if (size == sizeof(trajectory_collision) && recycled.head) {
    RecycledBlock* block = recycled.head;
    recycled.head = block->next;
    --recycled.count;
    return block;
  }
  return ::operator new(size);
}

void trajectory_collision::operator delete(void* block, std::size_t size) noexcept {
  if (!block) return;
  // A block is kept only while this thread's list is open and holds fewer than 65536 blocks;
  // otherwise it goes back to the global heap.
  if (size == sizeof(trajectory_collision) && !recycled.closed && recycled.count < kMaxRecycledPoints) {
    // Touching the drain registers its destructor for this thread before the first
    // block is kept.
    drain.armed = true;
    auto* kept = static_cast<RecycledBlock*>(block);
    kept->next = recycled.head;
    recycled.head = kept;
    ++recycled.count;
    return;
  }
  ::operator delete(block);
}

void trajectory_collision::deleteAll(trajectory_collision* const* points, std::size_t n) noexcept {
  static_assert(std::is_trivially_destructible<trajectory_collision>::value, "points are released without a destructor");
  std::size_t i = 0;
  if (!recycled.closed && recycled.count < kMaxRecycledPoints) {
    drain.armed = true;
    // The same blocks in the same order as one delete after another would keep.
    // No more points than there is room for, so the loop tests only for nulls; a
    // point past them (when nulls were skipped) is kept by delete below if room remains.
    const std::size_t end = n < kMaxRecycledPoints - recycled.count ? n : kMaxRecycledPoints - recycled.count;
    // For example, with room for 2 and points {null, a, b, c, d}: end is 2, so only a is kept
    // here, then delete keeps b in the one slot left and frees c and d to the heap.
    RecycledBlock* head = recycled.head;
    std::size_t kept = 0;
    for (; i < end; ++i) {
      if (!points[i]) continue;
      auto* block = reinterpret_cast<RecycledBlock*>(points[i]);
      block->next = head;
      head = block;
      ++kept;
    }
    recycled.head = head;
    recycled.count += kept;
  }
  for (; i < n; ++i) delete points[i];
}

// Five doubles and two int32s, 48 bytes, which is kRecordSize, in the order read takes them back;
// a point without a region stores id -1.
char* trajectory_collision::store(char* at) const {
  at = storeDouble(at, x);
  at = storeDouble(at, y);
  at = storeDouble(at, z);
  at = storeDouble(at, energy);
  at = storeDouble(at, segmentLength);
  at = storeInt32(at, static_cast<int32_t>(type));
  return storeInt32(at, region ? region->regionId : -1);
}

quivex_error trajectory_collision::read(std::istream& in, const quivex_sample* sample, const Region_Info* vacuum) {
  readDouble(in, x);
  readDouble(in, y);
  readDouble(in, z);
  readDouble(in, energy);
  readDouble(in, segmentLength);
  int32_t kind = static_cast<int32_t>(type);
  readInt32(in, kind);
  type = static_cast<CollisionKind>(kind);
  const int32_t regionId = readInt32(in);
  // No sample, id -1, or an id the sample does not know all give the vacuum passed in.
  const Region_Info* found = (regionId != -1 && sample) ? sample->findRegion(regionId) : nullptr;
  region = found ? found : vacuum;
  return quivex_error(ErrorNone);
}

electron_trajectory::electron_trajectory(const electron_trajectory& other)
    : flags(other.flags), u(other.u), v(other.v), w(other.w), order(other.order) {
  collisions.reserve(other.collisions.size());
  for (const trajectory_collision* c : other.collisions) collisions.push_back(new trajectory_collision(*c));
}

electron_trajectory& electron_trajectory::operator=(const electron_trajectory& other) {
  if (this != &other) {
    // Copy first, then move into place: if copying throws, this trajectory is left as it was.
    electron_trajectory copy(other);
    *this = std::move(copy);
  }
  return *this;
}

electron_trajectory::electron_trajectory(electron_trajectory&& other) noexcept
    : collisions(std::move(other.collisions)), flags(other.flags), u(other.u), v(other.v), w(other.w),
      order(other.order) {
  // Left explicitly empty so the source's destructor deletes none of the points now owned here.
  other.collisions.clear();
}

electron_trajectory& electron_trajectory::operator=(electron_trajectory&& other) noexcept {
  if (this != &other) {
    // This trajectory's own points are freed first; overwriting the vector would lose them.
    clearCollisions();
    collisions = std::move(other.collisions);
    other.collisions.clear();
    flags = other.flags;
    u = other.u;
    v = other.v;
    w = other.w;
    order = other.order;
  }
  return *this;
}

void electron_trajectory::clearCollisions() {
  trajectory_collision::deleteAll(collisions.data(), collisions.size());
  collisions.clear();
}

void electron_trajectory::write(std::ostream& out) const {
  writeInt32(out, kCurrentFileVersion);
  // Each flag is its own int32 holding the bit or 0: flags 0x105 writes 1, 0, 4, 0, 0, 0x100, and
  // read ORs the first five and sets the display bit from the nonzero sixth, giving 0x105 back.
  for (int32_t bit : {TrajectoryBackscattered, TrajectoryTransmitted, TrajectoryDetected, TrajectorySecondary,
                      TrajectoryInsideBox, TrajectoryDisplayed})
    writeInt32(out, flags & bit);
  writeInt32(out, order);
  writeDouble(out, u);
  writeDouble(out, v);
  writeDouble(out, w);
  writeTag(out, "NbElec");
  writeInt32(out, static_cast<int32_t>(collisions.size()));
  // The points in one block: a kept trajectory has hundreds, at seven fields each.
  std::vector<char> block(collisions.size() * trajectory_collision::kRecordSize);
  char* at = block.data();
  // store returns the next free byte, so records lie end to end in path order; 300 points make one
  // 14400-byte write.
  for (const trajectory_collision* c : collisions) at = c->store(at);
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

quivex_error electron_trajectory::read(std::istream& in, const quivex_sample* sample, const Region_Info* vacuum) {
  const int32_t version = readInt32(in);
  // A version cut short holds leftover bytes: the file ends there, whatever they say.
  if (!in) return quivex_error(ErrorInvalidStream, "trajectory record: truncated version");
  if (version < kOldestTrajectoryVersion)
    return quivex_error(ErrorFileVersion, "trajectory record version " + std::to_string(version));
  int32_t readFlags = 0;
  for (int i = 0; i < 5; ++i) readFlags |= readInt32(in);
  if (readInt32(in) != 0) readFlags |= TrajectoryDisplayed;
  flags = readFlags;
  readInt32(in, order);
  // Records up to this version carry no direction; u, v and w then keep the values they held
  // before the call.
  if (version > kLastVersionWithoutDirection) {
    readDouble(in, u);
    readDouble(in, v);
    readDouble(in, w);
  }
  expectTag(in, kTagWidth, "NbElec");
  const int32_t count = readInt32(in);
  // The count is checked before the old points are freed, so an impossible count throws with the
  // existing points still in place.
  checkCountFits(in, count, trajectory_collision::kRecordSize, "collision");
  clearCollisions();
  collisions.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    // Added before it is read, so a partly read point is still owned and freed with the
    // trajectory.
    auto* collision = new trajectory_collision;
    collisions.push_back(collision);
    const quivex_error result = collision->read(in, sample, vacuum);
    if (result.code != ErrorNone) return result;
  }
  return quivex_error(ErrorNone);
}

double maxOverNonEmptyEntries(const electron_trajectory& trajectory) {
  // Starting from 0 means points at negative z never raise the result.
  double deepest = 0;
  for (const trajectory_collision* c : trajectory.collisions)
    if (c->region && !c->region->elements.empty() && c->z > deepest) deepest = c->z;
  return deepest;
}

const Region_Info* vacuumRegion() {
  // Never destroyed: trajectories kept by other static objects may point at it at exit.
  static const Region_Info* vacuum = [] {
    auto* region = new Region_Info;
    region->name = "VAC";
    region->regionId = -1;
    region->workFunction = 0;
    return region;
  }();
  return vacuum;
}
