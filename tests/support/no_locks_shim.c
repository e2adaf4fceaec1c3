/* Preloaded (LD_PRELOAD) into a program to give it a file system without locks, as a
   network file system without its lock service is: every record lock call fails with
   ENOLCK, and every other fcntl call goes to the C library's own. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>

typedef int (*fcntl_function)(int, int, ...);

static int locks(int command) {
  return command == F_SETLK || command == F_SETLKW || command == F_GETLK || command == F_OFD_SETLK ||
         command == F_OFD_SETLKW || command == F_OFD_GETLK;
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
