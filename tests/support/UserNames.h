#pragma once
// Users and groups as the programs name them: by the user database's name where it has
// one (a lab machine's accounts), else by the number.

#include <grp.h>
#include <pwd.h>

#include <string>

inline std::string userName(uid_t user) {
  const passwd* entry = ::getpwuid(user);
  return entry ? entry->pw_name : std::to_string(user);
}

inline std::string groupName(gid_t group) {
  const struct group* entry = ::getgrgid(group);
  return entry ? entry->gr_name : std::to_string(group);
}
