#pragma once
// Running a piece of a test as another user, as `setpriv` runs a program.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

// Runs what in a child process as user (with group and the supplementary groups given)
// when the test runs as root, who may write any file, as the test's own user when it
// does not, and returns the text it gave.
inline std::string asUser(uid_t user, gid_t group, const std::vector<gid_t>& groups,
                          const std::function<std::string()>& what) {
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    if (::geteuid() == 0 && (::setgroups(groups.size(), groups.data()) != 0 ||
                             ::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0))
      ::_exit(2);
    const std::string text = what();
    ::_exit(::write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(count));
  ::close(channel[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the user's process did not end well (status " + std::to_string(status) + ")";
  return text;
}
