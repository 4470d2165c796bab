/* Shared by the LD_PRELOAD tools that cut a writev(2) short. */

#ifndef CCSIM_TOOLS_IOVEC_H_
#define CCSIM_TOOLS_IOVEC_H_

#include <stddef.h>
#include <sys/uio.h>

/* The most buffers that iovcut gives. */
#define IOVCUT_MAX 64

/* The bytes that the count buffers at iov hold together. */
static size_t iovsize(const struct iovec* iov, int count) {
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += iov[i].iov_len;
  return total;
}

/* Puts in cut, which has room for IOVCUT_MAX, the first of the count buffers at iov cut down to
 * their first size bytes, which may end inside any one; returns how many it put. */
static int iovcut(struct iovec* cut, const struct iovec* iov, int count, size_t size) {
  int n = 0;
  for (int i = 0; i < count && n < IOVCUT_MAX && size > 0; ++i) {
    cut[n] = iov[i];
    if (cut[n].iov_len > size) cut[n].iov_len = size;
    size -= cut[n].iov_len;
    ++n;
  }
  return n;
}

#endif /* CCSIM_TOOLS_IOVEC_H_ */
