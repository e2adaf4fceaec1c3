/* Preloaded (LD_PRELOAD) into a program to make each naming of a file it made (linkat,
   as a save names its temporary) take SLOW_NAMING_SHIM_MS milliseconds longer, as on a
   slow network file system: it opens the window in which two saves meet. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <time.h>

typedef int (*linkat_function)(int, const char*, int, const char*, int);

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  const char* given = getenv("SLOW_NAMING_SHIM_MS");
  const long milliseconds = given ? strtol(given, NULL, 10) : 0;
  if (milliseconds > 0) {
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }
  linkat_function real = (linkat_function)dlsym(RTLD_NEXT, "linkat");
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  return real(fromFolder, from, toFolder, to, flags);
}
