/* Loaded with LD_PRELOAD, makes every read(2), write(2) and writev(2) of the program as awkward as
 * POSIX allows: each call in turn fails with EINTR, as if a signal had come, and the next one
 * moves at most SHORTIO_MAX bytes (default 1), so that every line is read and written in pieces.
 * A program that gives up on EINTR, or writes a piece twice or not at all, shows it in its output.
 */

#define _GNU_SOURCE
/* The fortified headers define read inline, which a definition of its own cannot follow. */
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include "iovec.h"

static int interrupted; /* whether the last call failed with EINTR */

/* Whether this call is to fail with EINTR; every other one does. */
static int interrupt(void) {
  interrupted = !interrupted;
  if (interrupted) errno = EINTR;
  return interrupted;
}

static size_t most(size_t count) {
  const char* max = getenv("SHORTIO_MAX");
  const size_t limit = max ? (size_t)atoll(max) : 1;
  return count < limit ? count : limit;
}

ssize_t read(int fd, void* buf, size_t count) {
  static ssize_t (*next)(int, void*, size_t);
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "read");
  if (count > 0 && interrupt()) return -1;
  return next(fd, buf, most(count));
}

ssize_t write(int fd, const void* buf, size_t count) {
  static ssize_t (*next)(int, const void*, size_t);
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "write");
  if (count > 0 && interrupt()) return -1;
  return next(fd, buf, most(count));
}

/* Writes no more than the first SHORTIO_MAX bytes of the pieces, which may end inside any one. */
ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
  static ssize_t (*next)(int, const struct iovec*, int);
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "writev");
  const size_t total = iovsize(iov, iovcnt);
  if (total == 0) return next(fd, iov, iovcnt);
  if (interrupt()) return -1;
  struct iovec cut[IOVCUT_MAX];
  return next(fd, cut, iovcut(cut, iov, iovcnt, most(total)));
}
