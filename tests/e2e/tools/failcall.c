/* Loaded with LD_PRELOAD, fails one call of one descriptor in one way (PART fails the next one
 * too), so that a test can run a workload once per call, failing that call, and check the same
 * invariant after each run.
 *
 *   FAILCALL_FD=FD       the descriptor, or else
 *   FAILCALL_PATH=PATH   whatever descriptor has this file open
 *   FAILCALL_CALLS=LIST  the calls of it that are counted, among read, write, writev, poll and
 *                        lseek, separated by commas
 *   FAILCALL_AT=K        the K-th call counted fails (1 for the first; 0, or none given, for none)
 *   FAILCALL_WAY=WAY     how it fails:
 *                          EIO, ENOSPC, EPIPE, ENOMEM, EINVAL  with that error, which ends the work
 *                          EINTR   as if a signal had come, so the call is to be made again
 *                          EAGAIN  as a non-blocking descriptor that is not ready does
 *                          SHORT   it moves half of what it would have moved, at least one byte
 *                                  (a read does so only on a descriptor that can seek)
 *                          PART    as SHORT, and the next call counted fails with EIO
 *   FAILCALL_WAIT=1      (set to anything) each read, write and writev of the descriptor first
 *                        fails with EAGAIN, so that the program waits in poll(2) before each one
 *   FAILCALL_LOG=PATH    a file to which the error of each failure made is appended, one a line
 *                        (SHORT or PART for a call that moved part); left alone while none is made
 *
 * The first try of a call that FAILCALL_WAIT sends to wait is not counted; the poll that follows
 * is, where FAILCALL_CALLS lists poll. Every other call goes through unchanged. */

#define _GNU_SOURCE
/* The fortified headers define read inline, which a definition of its own cannot follow. */
#undef _FORTIFY_SOURCE
/* Both entry points of lseek are defined here, whatever width the program's off_t has. */
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include "iovec.h"
#include "samefile.h"

static long counted; /* the calls counted so far */
static int failnext; /* whether the next call counted fails with EIO, after PART */
static int waited;   /* whether the call now being made has waited (FAILCALL_WAIT) */

/* The function that name has after this library, looked up once. */
#define NEXT(name)                      \
  static __typeof__(&name) next_##name; \
  if (!next_##name) *(void**)&next_##name = dlsym(RTLD_NEXT, #name)

static int chosen(int fd) {
  const char* number = getenv("FAILCALL_FD");
  return number ? fd == atoi(number) : samefile(fd, getenv("FAILCALL_PATH"));
}

/* Whether call is among those counted. */
static int listed(const char* call) {
  const char* list = getenv("FAILCALL_CALLS");
  const size_t size = strlen(call);
  for (const char* p = list; p && *p;) {
    const char* end = strchr(p, ',');
    if (!end) end = p + strlen(p);
    if ((size_t)(end - p) == size && strncmp(p, call, size) == 0) return 1;
    p = *end ? end + 1 : end;
  }
  return 0;
}

static void note(const char* what) {
  const char* path = getenv("FAILCALL_LOG");
  if (!path) return;
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const size_t size = strlen(what);
  char line[32];
  memcpy(line, what, size);
  line[size] = '\n';
  NEXT(write);
  while (next_write(fd, line, size + 1) < 0 && errno == EINTR) {
  }
  close(fd);
}

/* What a call of fd is to do: 0 go through, -1 fail with errno set, 1 move part. */
static int fate(int fd, const char* call) {
  if (!chosen(fd)) return 0;
  if (getenv("FAILCALL_WAIT") && strcmp(call, "poll") != 0 && strcmp(call, "lseek") != 0) {
    /* Every other call of a waiting kind is sent to poll first. */
    waited = !waited;
    if (waited) {
      errno = EAGAIN;
      return -1;
    }
  }
  if (!listed(call)) return 0;
  ++counted;
  if (failnext) {
    failnext = 0;
    note("EIO");
    errno = EIO;
    return -1;
  }
  const char* at = getenv("FAILCALL_AT");
  if (!at || counted != atol(at)) return 0;
  const char* way = getenv("FAILCALL_WAY");
  if (!way) way = "EIO";
  if (strcmp(way, "SHORT") == 0 || strcmp(way, "PART") == 0) {
    failnext = way[0] == 'P';
    note(way);
    return 1;
  }
  static const struct {
    const char* name;
    int err;
  } errors[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EPIPE", EPIPE},  {"ENOMEM", ENOMEM},
                {"EINVAL", EINVAL}, {"EINTR", EINTR},   {"EAGAIN", EAGAIN}};
  for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i) {
    if (strcmp(way, errors[i].name) == 0) {
      note(way);
      errno = errors[i].err;
      return -1;
    }
  }
  abort(); /* a way this library does not know */
}

/* Half of count, at least one. */
static size_t half(size_t count) { return count > 1 ? count / 2 : count; }

ssize_t read(int fd, void* buf, size_t count) {
  NEXT(read);
  const int what = fate(fd, "read");
  if (what < 0) return -1;
  ssize_t got = next_read(fd, buf, count);
  if (what > 0 && got > 1) {
    /* Half of what the read gave, and the rest given back to the file for the next read. */
    NEXT(lseek64);
    if (next_lseek64(fd, -(got - got / 2), SEEK_CUR) >= 0) got /= 2;
  }
  return got;
}

ssize_t write(int fd, const void* buf, size_t count) {
  NEXT(write);
  const int what = fate(fd, "write");
  if (what < 0) return -1;
  return next_write(fd, buf, what > 0 ? half(count) : count);
}

ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
  NEXT(writev);
  const int what = fate(fd, "writev");
  if (what < 0) return -1;
  if (what == 0) return next_writev(fd, iov, iovcnt);
  /* The first half of the bytes of the pieces, which may end inside any one. */
  struct iovec cut[IOVCUT_MAX];
  return next_writev(fd, cut, iovcut(cut, iov, iovcnt, half(iovsize(iov, iovcnt))));
}

int poll(struct pollfd* fds, nfds_t nfds, int timeout) {
  NEXT(poll);
  for (nfds_t i = 0; i < nfds; ++i) {
    if (fate(fds[i].fd, "poll") < 0) return -1;
  }
  return next_poll(fds, nfds, timeout);
}

off64_t lseek64(int fd, off64_t offset, int whence) {
  NEXT(lseek64);
  if (fate(fd, "lseek") < 0) return -1;
  return next_lseek64(fd, offset, whence);
}

/* A program built with a 32-bit off_t calls lseek; the offsets of the tests' files fit in one. */
off_t lseek(int fd, off_t offset, int whence) { return (off_t)lseek64(fd, offset, whence); }
