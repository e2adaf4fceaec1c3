#include "Simulation/SwapManagerThread.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <streambuf>
#include <vector>

#include <boost/crc.hpp>

#include "Base/StreamUtils.h"
#include "Platform/AvailableMemory.h"
#include "Platform/FileSizeLimit.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"
#include "Simulation/SwapFolder.h"
#include "Threads/LoggedExceptions.h"
#include "Threads/ThreadableItem.h"
#include "Base/Utilities.h"

namespace {

// Serves every request of a queue; the waiter, if the serve function has not already
// let it go, is set afterwards whatever happened, so no producer blocks for ever.
template <class T, class Serve>
void serveAll(RequestQueue<T>& queue, const char* what, Serve serve) {
  T* request = nullptr;
  EventFlag* waiter = nullptr;
  while (queue.pop(request, waiter)) {
    runLoggingExceptions(what, [&] { serve(request, waiter); });
    if (waiter) waiter->set();
  }
}

constexpr int kPrefetchesPerAnchor = 5;

// A swap file is one record: this magic, the payload's length (8 bytes) and its CRC-32
// (4 bytes), little-endian, then the payload as the group wrote it. A file that is
// short, longer, or altered in any byte does not read back.
constexpr char kRecordMagic[8] = {'Q', 'V', 'X', 'S', 'W', 'A', 'P', '1'};
static_assert(sizeof kRecordMagic + 12 == SwapManagerThread::kRecordHeaderBytes, "header layout");

std::string recordHeader(uint64_t length, uint32_t checksum) {
  char bytes[SwapManagerThread::kRecordHeaderBytes];
  std::memcpy(bytes, kRecordMagic, sizeof kRecordMagic);
  storeLittleEndian<4>(storeLittleEndian<8>(bytes + sizeof kRecordMagic, length), checksum);
  return std::string(bytes, sizeof bytes);
}

uint64_t loadLittleEndian(const unsigned char* at, std::size_t n) {
  uint64_t value = 0;
  for (std::size_t i = n; i > 0; --i) value = (value << 8) | at[i - 1];
  return value;
}

// Passes everything written on to the file, counting and checksumming it on the way,
// so that the payload is never held twice in memory.
class ChecksummedOutput : public std::streambuf {
 public:
  explicit ChecksummedOutput(std::streambuf* target) : target_(target) {}
  uint32_t checksum() const { return crc_.checksum(); }
  uint64_t length() const { return length_; }
  // The system's reason for the first write the file refused; 0 when none was refused
  // or none was given. Later calls on the failed stream set no reason of their own.
  int writeError() const { return writeError_; }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    errno = 0;
    const std::streamsize put = target_->sputn(text, n);
    if (put < n) keepWriteError();
    if (put > 0) {
      crc_.process_bytes(text, static_cast<std::size_t>(put));
      length_ += static_cast<uint64_t>(put);
    }
    return put;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    errno = 0;
    const int result = target_->pubsync();
    if (result != 0) keepWriteError();
    return result;
  }

 private:
  void keepWriteError() {
    if (writeError_ == 0) writeError_ = errno;
  }

  std::streambuf* target_;
  boost::crc_32_type crc_;
  uint64_t length_ = 0;
  int writeError_ = 0;
};

// Empty when the record in `in` (read from its start) is whole and intact; else what is
// wrong with it. The payload is checked before any of it is parsed, so that damaged
// bytes never size an allocation. Leaves `in` at the payload.
std::string checkRecord(std::istream& in) {
  unsigned char header[SwapManagerThread::kRecordHeaderBytes];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return "shorter than its header";
  if (std::memcmp(header, kRecordMagic, sizeof kRecordMagic) != 0) return "not a swap record";
  const uint64_t length = loadLittleEndian(header + sizeof kRecordMagic, 8);
  const uint32_t expected = static_cast<uint32_t>(loadLittleEndian(header + sizeof kRecordMagic + 8, 4));
  const int64_t remaining = bytesRemaining(in);
  if (remaining < 0 || static_cast<uint64_t>(remaining) != length)
    return "holds " + std::to_string(remaining) + " payload bytes instead of " + std::to_string(length);
  boost::crc_32_type crc;
  std::vector<char> chunk(1 << 16);
  for (uint64_t left = length; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(left, chunk.size()));
    if (!in.read(chunk.data(), static_cast<std::streamsize>(n))) return "could not be read to its end";
    crc.process_bytes(chunk.data(), n);
    left -= n;
  }
  if (crc.checksum() != expected) return "its checksum does not match its contents";
  in.seekg(SwapManagerThread::kRecordHeaderBytes);
  return in ? std::string() : std::string("cannot go back to its payload");
}

}  // namespace

SwapManagerThread::SwapManagerThread(SwapManager* manager, const std::string& swapFolder)
    : swapFolder_(swapFolder), manager_(manager) {
  ownItem_ = new ThreadableItem(this, false);
  if (ownItem_->start(0, -1) != 0) {
    manager_->markNeverServed();
    QUIVEX_LOG(1, "The swap manager could not be started: scan points stay in memory");
    closeQueues();
  }
}

SwapManagerThread::~SwapManagerThread() {
  ownItem_->stop(false);
  manager_->wakeFlag.set();
  delete ownItem_;  // waits for the service loop to end

  std::lock_guard<std::mutex> lock(folderMutex_);
  if (ownsFolder_ && !swapFolder_.empty()) SwapFolder::removeOwnFolder(swapFolder_);
}

int SwapManagerThread::execute(boost::any /*param*/) {
  SwapManager& m = *manager_;
  while (!ownItem_->isStopRequested()) {
    followMemory();
    {
      // Held across the three so that none of these requests arrives in between.
      std::lock_guard<std::recursive_mutex> lock(m.mutex);
      serveReleases();
      serveAll(m.removeItemQueue, "Swap remove", [this](SwappableItemStructAny* item, EventFlag*& waiter) {
        serveRemoveItem(item, waiter);
      });
      serveAll(m.unregisterGroupQueue, "Swap unregister",
               [this](SwappableItemGroupAny* group, EventFlag*&) { serveUnregisterGroup(group); });
    }
    serveAll(m.registerGroupQueue, "Swap register",
             [this](SwappableItemGroupAny* group, EventFlag*&) { serveRegisterGroup(group); });
    serveAll(m.addItemQueue, "Swap add", [this](SwappableItemStructAny* item, EventFlag*&) { serveAddItem(item); });
    serveAll(m.swapInQueue, "Swap in", [this](SwappableItemStructAny* item, EventFlag*& waiter) {
      // Releases posted before this request are served first: a holder that lets one
      // point go and takes the next then sees what writing the first one did (a full
      // disk), however the two requests fell into this loop.
      serveReleases();
      serveSwapIn(item, waiter);
    });
    runLoggingExceptions("Swap prefetch", [this] { prefetch(); });
    runLoggingExceptions("Swap free room", [this] { keepFreeRoom(); });
    m.wakeFlag.wait();
  }
  closeQueues();
  return 0;
}

void SwapManagerThread::closeQueues() {
  // Nobody serves the queues any more: let every waiting producer go.
  SwapManager& m = *manager_;
  m.releaseQueue.close();
  m.removeItemQueue.close();
  m.unregisterGroupQueue.close();
  m.registerGroupQueue.close();
  m.addItemQueue.close();
  m.swapInQueue.close();
}

void SwapManagerThread::setSwapFolder(const std::string& folder, bool ownsFolder) {
  std::lock_guard<std::mutex> lock(folderMutex_);
  swapFolder_ = folder;
  ownsFolder_ = ownsFolder;
  ++writeConditions_;
}

std::string SwapManagerThread::getSwapFolder() {
  std::lock_guard<std::mutex> lock(folderMutex_);
  return swapFolder_;
}

std::string SwapManagerThread::swapFilePrefix(int32_t groupId) { return "temp_" + std::to_string(groupId) + "_"; }

std::string SwapManagerThread::swapFilePath(const SwappableItemStructAny& item) {
  return joinPath(getSwapFolder(), swapFilePrefix(item.getGroupId()) + std::to_string(item.getItemId()) + ".tmp");
}

void SwapManagerThread::setBudget(int64_t bytes) {
  std::lock_guard<std::mutex> lock(budgetMutex_);
  budgetFixed_ = true;
  budget_.store(bytes);
}

int64_t SwapManagerThread::budgetFor(std::optional<uint64_t> room, int64_t usedBytes) {
  if (!room) return kDefaultBudget;
  const double whole = static_cast<double>(*room) + static_cast<double>(std::max<int64_t>(usedBytes, 0));
  return static_cast<int64_t>(std::min(whole / 2.0, static_cast<double>(kDefaultBudget)));
}

void SwapManagerThread::setMemoryRoomSource(std::function<std::optional<uint64_t>()> source) {
  std::lock_guard<std::mutex> lock(budgetMutex_);
  memoryRoom_ = std::move(source);
  lookAtRoomNow_.store(true);
  manager_->wakeFlag.set();
}

// A budget fixed at a gigabyte kept that much in memory under a limit that left less,
// and points failed for want of memory where writing more of them out would have served.
// Looked at again after a while, and as soon as the contents have grown by a tenth of
// the budget: the room can vanish at once (a new thread's allocator arena takes 64 MB of
// address space) while a fast run fills memory.
void SwapManagerThread::followMemory() {
  const int64_t now = Platform::monotonicMilliseconds();
  const int64_t used = getUsedBytes();
  if (!lookAtRoomNow_.exchange(false) && now - roomLookedAt_ < kBudgetRefreshMilliseconds &&
      used - usedWhenLooked_ <= getBudget() / 10)
    return;
  roomLookedAt_ = now;
  usedWhenLooked_ = used;
  int64_t budget = 0;
  std::optional<uint64_t> room;
  {
    std::lock_guard<std::mutex> lock(budgetMutex_);
    if (budgetFixed_) return;
    if (memoryRoom_) {
      room = memoryRoom_();
    } else {
      // What the allocator holds free counts: written-out contents free their memory
      // into it rather than back to the system, and the next contents take it again.
      room = Platform::availableMemoryBytes();
      if (room) *room += Platform::allocatorFreeBytes();
    }
    budget = budgetFor(room, used);
    budget_.store(budget);
  }
  if (std::abs(budget - budgetLogged_) > budgetLogged_ / 10) {
    QUIVEX_LOG(3, "Swap budget: " + std::to_string(budget) + " bytes (" + std::to_string(room.value_or(0)) +
                      " bytes of memory left)");
    budgetLogged_ = budget;
  }
}

int64_t SwapManagerThread::getBudget() const { return budget_.load(); }

int64_t SwapManagerThread::getUsedBytes() const { return usedBytes_.load(); }

bool SwapManagerThread::writeItemToFile(SwappableItemGroupAny& group, SwappableItemStructAny& item) {
  if (getSwapFolder().empty() || writeFailed_.load()) return false;  // swapping is off, or the disk refused
  const std::string path = swapFilePath(item);
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    failWriting(path, errno, item.memoryEstimate());
    return false;
  }
  bool written = false;
  out << recordHeader(0, 0);  // completed once the payload is known
  ChecksummedOutput checksummed(out.rdbuf());
  std::ostream payload(&checksummed);
  const bool threw =
      !runLoggingExceptions("Writing the swap file " + path, [&] { written = group.swapOutItem(payload, &item); });
  // An item with nothing to write leaves a file with an empty record, which the next
  // attempt overwrites.
  if (!threw && !written) return false;
  errno = 0;
  payload.flush();
  if (payload.fail()) out.setstate(std::ios::badbit);
  if (out.good()) {
    out.seekp(0);
    out << recordHeader(checksummed.length(), checksummed.checksum());
    out.seekp(0, std::ios::end);
    out.flush();
  }
  const int64_t size = out.good() ? static_cast<int64_t>(out.tellp()) : -1;
  out.close();
  // The payload's refused write says why (a file-size limit): the flush and close of the
  // failed stream after it set no reason, which read as a full disk.
  const int savedErrno = checksummed.writeError() != 0 ? checksummed.writeError() : errno;
  const int64_t room = testDiskRoom_.load();
  const bool full = room >= 0 && size >= 0 && testDiskUsed_ + size > room;
  if (threw || out.fail() || full) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (full || out.fail()) {
      const int code = full || savedErrno == 0 ? ENOSPC : savedErrno;
      failWriting(path, code, size > 0 ? size : item.memoryEstimate());
    } else {
      // The item could not give its contents; the disk is not at fault.
      QUIVEX_LOG(1, "The swap file " + path + " could not be written; the contents stay in memory");
    }
    return false;
  }
  testDiskUsed_ += size;
  const int64_t before = item.memoryEstimate();
  group.commitSwapOut(&item);
  addUsedBytes(item.memoryEstimate() - before);
  return true;
}

void SwapManagerThread::failWriting(const std::string& path, int error, int64_t needed) {
  std::string text = "the swap file " + path + " could not be written (" +
                     (error != 0 ? std::strerror(error) : "cannot create it") + "); it needed about " +
                     std::to_string(needed) + " bytes";
  const std::optional<std::uint64_t> limit = Platform::fileSizeLimit();
  std::error_code spaceError;
  const std::filesystem::space_info space = std::filesystem::space(getSwapFolder(), spaceError);
  if (error == EFBIG && limit)
    text += ", and the process may write at most " + std::to_string(*limit) + " bytes to a file (ulimit -f)";
  else if (!spaceError)
    text += ", " + std::to_string(space.available) + " bytes are free in " + getSwapFolder();
  QUIVEX_LOG(1, "Swapping stopped: " + text);
  std::lock_guard<std::mutex> lock(failureMutex_);
  if (writeFailure_.empty()) writeFailure_ = text;
  writeFailed_.store(true);
}

std::string SwapManagerThread::writeFailure() const {
  std::lock_guard<std::mutex> lock(failureMutex_);
  return writeFailure_;
}

void SwapManagerThread::clearWriteFailure() {
  std::lock_guard<std::mutex> lock(failureMutex_);
  writeFailure_.clear();
  writeFailed_.store(false);
  ++writeConditions_;
}

void SwapManagerThread::setRemovalHookForTesting(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(removalHookMutex_);
  removalHook_ = std::move(hook);
}

void SwapManagerThread::limitDiskRoomForTesting(int64_t bytes) {
  testDiskRoom_.store(bytes);
  ++writeConditions_;
}

bool SwapManagerThread::readItemFromFile(SwappableItemGroupAny& group, SwappableItemStructAny& item) {
  const std::string path = swapFilePath(item);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    QUIVEX_LOG(1, "Cannot open the swap file " + path);
    item.setSwapInError(quivex_error(ErrorFileOpen, "the swap file " + path + " could not be opened"));
    return false;
  }
  const std::string damage = checkRecord(in);
  if (!damage.empty()) {
    QUIVEX_LOG(1, "The swap file " + path + " could not be read back (" + damage + "); it is kept");
    item.setSwapInError(quivex_error(ErrorInvalidStream, "the swap file " + path + " is damaged (" + damage + ")"));
    return false;
  }
  const int64_t before = item.memoryEstimate();
  // Kept for the holder waiting on this item.
  quivex_error failure(ErrorInvalidStream, "the swap file " + path + " is damaged (its contents do not read back)");
  const bool read = runLoggingExceptions("Reading the swap file " + path, [&] {
    try {
      group.swapInItem(in, &item);
    } catch (const quivex_error& error) {
      failure = quivex_error(error.code, "the swap file " + path + " could not be read back (" +
                                             (error.detail.empty() ? getErrorMessage(error) : error.detail) + ")");
      throw;
    } catch (const std::bad_alloc&) {
      failure = quivex_error(ErrorMemoryAllocation, "the swap file " + path + " could not be read back (no memory)");
      throw;
    } catch (const std::exception& error) {
      failure = quivex_error(ErrorFileRead, "the swap file " + path + " could not be read back (" + error.what() + ")");
      throw;
    } catch (...) {
      failure = quivex_error(ErrorFileRead, "the swap file " + path + " could not be read back");
      throw;
    }
  });
  addUsedBytes(item.memoryEstimate() - before);
  if (!read || in.fail() || !item.isInMemory()) {
    QUIVEX_LOG(1, "The swap file " + path + " could not be read back; it is kept");
    item.setSwapInError(failure);
    return false;
  }
  item.setSwapInError(quivex_error());
  in.close();
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) QUIVEX_LOG(1, "Cannot delete the swap file " + path + ": " + error.message());
  return true;
}

void SwapManagerThread::swapOut(int64_t bytes) {
  // Walking every item of every group on each release, for writes that are no longer
  // tried, would take minutes on a large scan.
  if (writeFailed_.load()) return;
  const int64_t start = getUsedBytes();
  // The groups may reorder the list while writing; walk a copy, once.
  const std::vector<SwappableItemGroupAny*> groups(recency_.begin(), recency_.end());
  for (SwappableItemGroupAny* group : groups) {
    const int64_t freed = start - getUsedBytes();
    if (freed >= bytes) break;
    group->swapOutAll(bytes - freed);
  }
}

void SwapManagerThread::swapOutExcess() {
  followMemory();
  const int64_t used = getUsedBytes();
  const int64_t budget = getBudget();
  if (used >= budget) swapOut(used - budget);
}

SwappableItemGroupAny* SwapManagerThread::groupOf(const SwappableItemStructAny* item) {
  const auto it = groups_.find(item->getGroupId());
  return it == groups_.end() ? nullptr : it->second;
}

void SwapManagerThread::moveToBack(SwappableItemGroupAny* group) {
  recency_.remove(group);
  recency_.push_back(group);
}

void SwapManagerThread::serveReleases() {
  serveAll(manager_->releaseQueue, "Swap release",
           [this](SwappableItemStructAny* item, EventFlag*&) { serveRelease(item); });
}

void SwapManagerThread::serveRelease(SwappableItemStructAny* item) {
  if (item->removeLock() > 0) return;
  SwappableItemGroupAny* group = groupOf(item);
  if (!group) return;
  group->letGo(item);
  moveToBack(group);
  const int64_t before = item->memoryEstimate();
  item->updateMemorySize();
  const int64_t change = item->memoryEstimate() - before;
  addUsedBytes(change);
  group->setUsedBytes(group->getUsedBytes() + change);
  swapOutExcess();
}

void SwapManagerThread::serveRemoveItem(SwappableItemStructAny* item, EventFlag*& waiter) {
  if (item == prefetchAnchor_) prefetchAnchor_ = nullptr;
  SwappableItemGroupAny* group = groupOf(item);
  if (!group) {
    QUIVEX_LOG(1, "Swap remove: item " + std::to_string(item->getItemId()) + " belongs to no registered group");
    return;
  }
  {
    std::lock_guard<std::mutex> lock(removalHookMutex_);
    if (removalHook_) removalHook_();
  }
  // An item going away is not read back, only its file deleted: reading a large scan's
  // gigabytes back just to free them held its close for half a minute.
  if (!item->isInMemory()) {
    const std::string path = swapFilePath(*item);
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) QUIVEX_LOG(1, "Cannot delete the swap file " + path + ": " + error.message());
  }
  addUsedBytes(-item->memoryEstimate());
  group->removeItem(item);
  moveToBack(group);
  if (waiter) {
    waiter->set();
    waiter = nullptr;
  }
}

void SwapManagerThread::serveUnregisterGroup(SwappableItemGroupAny* group) {
  const auto it = groups_.find(group->getId());
  if (it != groups_.end() && it->second == group) groups_.erase(it);
  recency_.remove(group);
  if (prefetchAnchor_ && prefetchAnchor_->getGroupId() == group->getId()) prefetchAnchor_ = nullptr;
}

void SwapManagerThread::serveRegisterGroup(SwappableItemGroupAny* group) {
  addUsedBytes(group->getUsedBytes());
  ++lastGroupId_;
  groups_[lastGroupId_] = group;
  moveToBack(group);
  group->setIdOnItems(lastGroupId_);
}

void SwapManagerThread::serveAddItem(SwappableItemStructAny* item) {
  SwappableItemGroupAny* group = groupOf(item);
  if (!group) {
    QUIVEX_LOG(1, "Swap add: item " + std::to_string(item->getItemId()) + " belongs to no registered group");
    return;
  }
  group->addItem(item);
  addUsedBytes(item->memoryEstimate());
  moveToBack(group);
}

void SwapManagerThread::serveSwapIn(SwappableItemStructAny* item, EventFlag*& waiter) {
  item->addLock();
  const bool wasOut = !item->isInMemory();
  if (wasOut) {
    if (SwappableItemGroupAny* group = groupOf(item)) {
      readItemFromFile(*group, *item);
    } else {
      QUIVEX_LOG(1, "Swap in: item " + std::to_string(item->getItemId()) + " belongs to no registered group");
      item->setSwapInError(ErrorGeneric);
    }
  }
  if (waiter) {  // the producer goes on while room is made for what came back
    waiter->set();
    waiter = nullptr;
  }
  if (wasOut) swapOutExcess();
  prefetchAnchor_ = item;
  prefetchCount_ = 0;
}

void SwapManagerThread::prefetch() {
  while (prefetchAnchor_ && prefetchCount_ < kPrefetchesPerAnchor && !manager_->wakeFlag.isSet()) {
    SwappableItemGroupAny* group = groupOf(prefetchAnchor_);
    if (!group) {
      prefetchAnchor_ = nullptr;
      break;
    }
    group->swapInFromFile(prefetchAnchor_, prefetchCount_);
    swapOutExcess();
    ++prefetchCount_;
  }
}

void SwapManagerThread::keepFreeRoom() {
  if (writeFailed_.load()) return;  // as in swapOut
  const std::vector<SwappableItemGroupAny*> groups(recency_.begin(), recency_.end());
  auto group = groups.begin();
  while (group != groups.end() && !manager_->wakeFlag.isSet()) {
    const int64_t budget = getBudget();
    const int64_t used = getUsedBytes();
    if (budget - used >= budget / 10) break;
    // A group that frees nothing even though it wrote must not hold the loop for ever.
    if (!(*group)->swapOutUntilUnderLimit() || getUsedBytes() >= used) ++group;
  }
}
