/* Loaded with LD_PRELOAD, makes lseek(2) of one chosen descriptor fail with EINVAL, as it does
 * where another process has moved a shared offset back past where a seek would go.
 *
 *   FAILSEEK_FD=FD       the descriptor
 *
 * Seeks of every other descriptor go through unchanged. */

#define _GNU_SOURCE
/* Both entry points are defined here, whatever width the program's off_t has. */
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

off64_t lseek64(int fd, off64_t offset, int whence) {
  static off64_t (*next)(int, off64_t, int);
  /* The way POSIX gives of turning dlsym's result into a function pointer. */
  if (!next) *(void**)&next = dlsym(RTLD_NEXT, "lseek64");
  const char* chosen = getenv("FAILSEEK_FD");
  if (chosen && fd == atoi(chosen)) {
    errno = EINVAL;
    return -1;
  }
  return next(fd, offset, whence);
}

/* A program built with a 32-bit off_t calls lseek; the offsets of the tests' files fit in one. */
off_t lseek(int fd, off_t offset, int whence) { return (off_t)lseek64(fd, offset, whence); }
