/* Preloaded (LD_PRELOAD) into a program to give it a file system without locks, as a
   network file system without its lock service is: every flock and record lock call
   fails with ENOLCK, and every other fcntl call goes to the C library's own. With
   NO_LOCKS_SHIM_ANSWERS_QUERIES set, the calls that ask whether a file is locked are
   answered (nobody holds a lock, since nobody can take one), as some FUSE file systems
   answer them while they refuse to take a lock. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>

typedef int (*fcntl_function)(int, int, ...);

static int locks(int command) {
  if (command == F_GETLK || command == F_OFD_GETLK) return getenv("NO_LOCKS_SHIM_ANSWERS_QUERIES") == NULL;
  return command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK || command == F_OFD_SETLKW;
}

/* Every fcntl command takes one argument at most, an integer or a pointer: passed on as
   a word, which holds either. */
static int passOn(const char* name, int fd, int command, uintptr_t argument) {
  if (locks(command)) {
    errno = ENOLCK;
    return -1;
  }
  fcntl_function real = (fcntl_function)dlsym(RTLD_NEXT, name);
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  return real(fd, command, argument);
}

int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  const uintptr_t argument = va_arg(arguments, uintptr_t);
  va_end(arguments);
  return passOn("fcntl", fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  const uintptr_t argument = va_arg(arguments, uintptr_t);
  va_end(arguments);
  return passOn("fcntl64", fd, command, argument);
}

int flock(int fd, int operation) {
  (void)fd;
  (void)operation;
  errno = ENOLCK;
  return -1;
}
