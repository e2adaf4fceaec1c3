/* Preloaded (LD_PRELOAD) into a program to hold back one exclusive lock it takes of a
   save's named temporary ("NAME.tmp<pid>_<n>", as a save makes one where the file system
   has no nameless files) until a test lets it go on, as a slow or busy machine may delay
   it: it opens the window between the temporary's making and its lock. The
   HELD_TEMPORARY_LOCK_NTH-th such lock (the first when unset) is held: the pipe named in
   HELD_TEMPORARY_LOCK_PIPE hears a byte once there, then the lock waits until the pipe's
   next writer closes it (as tests/support/HeldSave.h drives it). */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

typedef int (*flock_function)(int, int);

static int locks_seen = 0;

/* Whether fd is open on a file whose name holds a save's temporary mark. */
static int is_temporary(int fd) {
  char link[64];
  char name[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, name, sizeof name - 1);
  if (length <= 0) return 0;
  name[length] = '\0';
  const char* slash = strrchr(name, '/');
  return strstr(slash ? slash : name, ".tmp") != NULL;
}

static void hold(const char* pipe) {
  int fd = open(pipe, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  const int said = write(fd, "h", 1) == 1;
  close(fd);
  fd = said ? open(pipe, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) return;
  for (char byte = 0;;) {
    const ssize_t count = read(fd, &byte, 1);
    if (count == 0 || (count < 0 && errno != EINTR)) break;
  }
  close(fd);
}

int flock(int fd, int operation) {
  const char* pipe = getenv("HELD_TEMPORARY_LOCK_PIPE");
  if (pipe && *pipe && (operation & LOCK_EX) && is_temporary(fd)) {
    const char* nth = getenv("HELD_TEMPORARY_LOCK_NTH");
    if (++locks_seen == (nth && *nth ? atoi(nth) : 1)) hold(pipe);
  }
  flock_function real = (flock_function)dlsym(RTLD_NEXT, "flock");
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  return real(fd, operation);
}
