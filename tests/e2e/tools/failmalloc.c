/* Loaded with LD_PRELOAD, makes malloc(3) fail as it does when memory is exhausted: every request
 * for fewer than 4096 bytes fails with ENOMEM. Larger ones, such as the buffer that the C++
 * runtime sets aside at start for throwing std::bad_alloc, are still given.
 *
 *   FAILMALLOC_PATH=PATH   fail only while a descriptor open on this file has been read from:
 *                          from its first read until it is closed
 *
 * Without FAILMALLOC_PATH, requests fail from the start. */

#define _GNU_SOURCE
/* The fortified headers define read inline, which a definition of its own cannot follow. */
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include "samefile.h"

extern void* __libc_malloc(size_t size);

static int failing = -1; /* the descriptor whose reads turned failing on, or -1 */

void* malloc(size_t size) {
  if (size < 4096 && (failing >= 0 || !getenv("FAILMALLOC_PATH"))) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}

ssize_t read(int fd, void* buf, size_t count) {
  static ssize_t (*next)(int, void*, size_t);
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "read");
  if (failing < 0 && samefile(fd, getenv("FAILMALLOC_PATH"))) failing = fd;
  return next(fd, buf, count);
}

int close(int fd) {
  static int (*next)(int);
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "close");
  if (fd == failing) failing = -1;
  return next(fd);
}
