/* Preloaded (LD_PRELOAD) into a program to make each naming of a file it made (linkat,
   as a save names its temporary) take SLOW_NAMING_SHIM_MS milliseconds longer, as on a
   slow network file system: it opens the window in which two saves meet. Each plain
   rename (renameat2 without flags, as a save puts its temporary in place where the file
   system cannot exchange two names) takes SLOW_RENAMING_SHIM_MS longer, as where the
   file system's own program is busy: a refused exchange is answered at once. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef int (*linkat_function)(int, const char*, int, const char*, int);
typedef int (*renameat2_function)(int, const char*, int, const char*, unsigned int);

/* Sleeps for as many milliseconds as the environment variable says. */
static void pauseFor(const char* variable) {
  const char* given = getenv(variable);
  const long milliseconds = given ? strtol(given, NULL, 10) : 0;
  if (milliseconds > 0) {
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  pauseFor("SLOW_NAMING_SHIM_MS");
  linkat_function real = (linkat_function)dlsym(RTLD_NEXT, "linkat");
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  return real(fromFolder, from, toFolder, to, flags);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
  if (flags == 0) pauseFor("SLOW_RENAMING_SHIM_MS");
  renameat2_function real = (renameat2_function)dlsym(RTLD_NEXT, "renameat2");
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  return real(fromFolder, from, toFolder, to, flags);
}
