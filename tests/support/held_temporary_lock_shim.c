/* Preloaded (LD_PRELOAD) into a program to hold back one lock it takes of a save's named
   temporary ("NAME.tmp<pid>_<n>", as a save makes one where the file system has no
   nameless files, and as the check before a save makes its trial) to hold it, until a
   test lets it go on, as a slow or busy machine may delay it: it opens the window between
   the temporary's making and its lock. Only the locks of a temporary open for writing
   count, the maker's: a clean-up looks at others' through a descriptor for reading. The
   HELD_TEMPORARY_LOCK_NTH-th such lock (the first when unset) is held: the pipe named in
   HELD_TEMPORARY_LOCK_PIPE hears a byte once there, then the lock waits until the pipe's
   next writer closes it (as tests/support/HeldSave.h drives it). With
   HELD_TEMPORARY_LOCK_AFTER=1 the lock is taken first, and the program then waits
   holding it. */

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

static int real_flock(int fd, int operation) {
  flock_function real = (flock_function)dlsym(RTLD_NEXT, "flock");
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  return real(fd, operation);
}

int flock(int fd, int operation) {
  const char* pipe = getenv("HELD_TEMPORARY_LOCK_PIPE");
  if (pipe && *pipe && (operation & (LOCK_EX | LOCK_SH)) && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR &&
      is_temporary(fd)) {
    const char* nth = getenv("HELD_TEMPORARY_LOCK_NTH");
    const char* after = getenv("HELD_TEMPORARY_LOCK_AFTER");
    if (++locks_seen == (nth && *nth ? atoi(nth) : 1)) {
      if (!(after && strcmp(after, "1") == 0)) {
        hold(pipe);
      } else {
        const int taken = real_flock(fd, operation);
        const int error = errno;
        hold(pipe);
        errno = error;
        return taken;
      }
    }
  }
  return real_flock(fd, operation);
}
