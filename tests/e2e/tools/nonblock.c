/* Sets O_NONBLOCK on descriptors, then runs a command with them:
 *   nonblock FD... -- COMMAND [ARGUMENT...] */

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
  int i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    const int fd = atoi(argv[i]);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
      perror("nonblock");
      return 127;
    }
  }
  if (i + 1 >= argc) {
    fputs("usage: nonblock FD... -- COMMAND [ARGUMENT...]\n", stderr);
    return 127;
  }
  execvp(argv[i + 1], argv + i + 1);
  perror("nonblock");
  return 127;
}
