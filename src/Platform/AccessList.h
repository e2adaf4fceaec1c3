#pragma once
// A file's access list (POSIX ACL) as the kernel keeps it: the extended attribute
// "system.posix_acl_access" (a folder's defaults: "system.posix_acl_default"), a
// little-endian version, then entries of a tag, a permission and an id.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

extern const char* const kAccessListAttribute;
extern const char* const kDefaultListAttribute;

struct AccessEntry {
  enum Tag : std::uint16_t {
    kOwner = 0x01,
    kUser = 0x02,
    kOwningGroup = 0x04,
    kGroup = 0x08,
    kMask = 0x10,
    kOther = 0x20,
  };
  static constexpr std::uint32_t kNoId = 0xffffffffu;
  std::uint16_t tag;
  std::uint16_t perm;
  std::uint32_t id;
};

bool operator<(const AccessEntry& a, const AccessEntry& b);
bool operator==(const AccessEntry& a, const AccessEntry& b);

// Empty when the bytes are no access list this code knows.
std::vector<AccessEntry> decodeAccessList(const std::vector<unsigned char>& bytes);
std::vector<unsigned char> encodeAccessList(const std::vector<AccessEntry>& entries);

// The attribute name of the file at path (following links) or open at fd, as
// bytes; false with errno when it has none (ENODATA) or cannot be read.
bool readAttribute(const std::string& path, const char* name, std::vector<unsigned char>& bytes);
bool readAttribute(int fd, const char* name, std::vector<unsigned char>& bytes);

// The access list (or defaults) of the folder or file at path or open at fd; empty
// when there is none or the file system keeps none.
std::vector<AccessEntry> accessListOf(const std::string& path, const char* name);
std::vector<AccessEntry> accessListOf(int fd, const char* name);

}  // namespace Platform
