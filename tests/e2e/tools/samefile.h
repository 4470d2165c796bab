/* Shared by the LD_PRELOAD tools that act on one chosen input. */

#ifndef CCSIM_TOOLS_SAMEFILE_H_
#define CCSIM_TOOLS_SAMEFILE_H_

#include <sys/stat.h>

/* Whether fd is open on the file at path; false when path is null or either cannot be looked at. */
static int samefile(int fd, const char* path) {
  struct stat want, have;
  return path && stat(path, &want) == 0 && fstat(fd, &have) == 0 && want.st_dev == have.st_dev &&
         want.st_ino == have.st_ino;
}

#endif /* CCSIM_TOOLS_SAMEFILE_H_ */
