/*
 * Converts between the kernel's byte form of a POSIX access list and AccessEntry values, and reads
 * the attribute holding it from a path or an open descriptor. The byte form is a 4-byte version 2,
 * then 8 bytes per entry, all little-endian, and encodeAccessList writes exactly what
 * decodeAccessList accepts. Reading runs readAttribute, then readThrough, then decodeAccessList.
 * accessListOf chains these and answers any failure with an empty list.
 */
#include "Platform/AccessList.h"

#include <sys/xattr.h>

#include <cerrno>
#include <functional>
#include <tuple>

namespace Platform {

const char* const kAccessListAttribute = "system.posix_acl_access";
const char* const kDefaultListAttribute = "system.posix_acl_default";

namespace {

constexpr std::uint32_t kListVersion = 2;

// The last byte is shifted in first: bytes 02 00 00 00 give 2.
std::uint32_t little(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// The low byte is written first, matching little.
void putLittle(std::vector<unsigned char>& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// An attribute read through get (getxattr or fgetxattr), growing the buffer while the
// attribute grows under it.
bool readThrough(const std::function<ssize_t(void*, std::size_t)>& get, std::vector<unsigned char>& bytes) {
  bytes.resize(256);
  // The first try uses 256 bytes. On ERANGE the size is asked with a null buffer and the read is
  // retried with one byte to spare. After four tries, or any other error, the buffer is cleared
  // and errno is left from the failing call.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = get(bytes.data(), bytes.size());
    if (size >= 0) {
      bytes.resize(static_cast<std::size_t>(size));
      return true;
    }
    if (errno != ERANGE) break;
    const ssize_t needed = get(nullptr, 0);
    if (needed < 0) break;
    bytes.resize(static_cast<std::size_t>(needed) + 1);
  }
  bytes.clear();
  return false;
}

}  // namespace

// Entries are ordered by tag and then id; perm plays no part in the order, though == compares it.
bool operator<(const AccessEntry& a, const AccessEntry& b) { return std::tie(a.tag, a.id) < std::tie(b.tag, b.id); }

bool operator==(const AccessEntry& a, const AccessEntry& b) {
  return a.tag == b.tag && a.perm == b.perm && a.id == b.id;
}

std::vector<AccessEntry> decodeAccessList(const std::vector<unsigned char>& bytes) {
  std::vector<AccessEntry> entries;
  // 28 bytes (4 + 3 × 8) with version 2 give three entries. 27 bytes, or any other version, give
  // none.
  if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0 || little(bytes.data(), 4) != kListVersion) return entries;
  for (std::size_t at = 4; at < bytes.size(); at += 8)
    entries.push_back({static_cast<std::uint16_t>(little(&bytes[at], 2)),
                       static_cast<std::uint16_t>(little(&bytes[at + 2], 2)), little(&bytes[at + 4], 4)});
  return entries;
}

std::vector<unsigned char> encodeAccessList(const std::vector<AccessEntry>& entries) {
  std::vector<unsigned char> bytes;
  putLittle(bytes, kListVersion, 4);
  for (const AccessEntry& entry : entries) {
    putLittle(bytes, entry.tag, 2);
    putLittle(bytes, entry.perm, 2);
    putLittle(bytes, entry.id, 4);
  }
  return bytes;
}

bool readAttribute(const std::string& path, const char* name, std::vector<unsigned char>& bytes) {
  return readThrough([&](void* into, std::size_t size) { return ::getxattr(path.c_str(), name, into, size); },
                     bytes);
}

bool readAttribute(int fd, const char* name, std::vector<unsigned char>& bytes) {
  return readThrough([&](void* into, std::size_t size) { return ::fgetxattr(fd, name, into, size); }, bytes);
}

std::vector<AccessEntry> accessListOf(const std::string& path, const char* name) {
  std::vector<unsigned char> bytes;
  return readAttribute(path, name, bytes) ? decodeAccessList(bytes) : std::vector<AccessEntry>();
}

std::vector<AccessEntry> accessListOf(int fd, const char* name) {
  std::vector<unsigned char> bytes;
  return readAttribute(fd, name, bytes) ? decodeAccessList(bytes) : std::vector<AccessEntry>();
}

}  // namespace Platform
