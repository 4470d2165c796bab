/* Loaded with LD_PRELOAD, makes read(2) fail with EIO once one chosen input has given a chosen
 * number of bytes, as a failing disk or network file system does part-way through a file.
 *
 *   FAILREAD_AFTER=N     the bytes the input gives before its reads fail (0: the first read fails)
 *   FAILREAD_FD=FD       the input is this descriptor, or else
 *   FAILREAD_PATH=PATH   the input is whatever descriptor has this file open
 *
 * Reads of every other descriptor go through unchanged. */

#define _GNU_SOURCE
/* The fortified headers define read inline, which a definition of its own cannot follow. */
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include "samefile.h"

static long long given;

static int chosen(int fd) {
  const char* number = getenv("FAILREAD_FD");
  return number ? fd == atoi(number) : samefile(fd, getenv("FAILREAD_PATH"));
}

ssize_t read(int fd, void* buf, size_t count) {
  static ssize_t (*next)(int, void*, size_t);
  /* The way POSIX gives of turning dlsym's result into a function pointer. */
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "read");
  if (!chosen(fd)) return next(fd, buf, count);
  const char* after = getenv("FAILREAD_AFTER");
  const long long limit = after ? atoll(after) : 0;
  if (given >= limit) {
    errno = EIO;
    return -1;
  }
  if ((long long)count > limit - given) count = (size_t)(limit - given);
  const ssize_t got = next(fd, buf, count);
  if (got > 0) given += got;
  return got;
}
