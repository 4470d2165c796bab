/* The floor for ccsim's throughput: reads a script with read(2) in 64 KiB blocks, finds each line
 * with memchr, routes it by its first word and writes each output line, composed with memcpy,
 * with a single write(2), exactly as ccsim prints it for one console (id 2) with the database at
 * id 0 and the session controller at id 1. No stdio.  Usage: ccsim_baseline SCRIPT */

#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 1 << 16 };

static const unsigned char kWhite[256] = {
    ['\t'] = 1, ['\n'] = 1, ['\v'] = 1, ['\f'] = 1, ['\r'] = 1, [' '] = 1};

static int iswhite(char c) { return kWhite[(unsigned char)c]; }

static char small[256];
static char* big;
static size_t bigcap;

/* Writes the concatenation of the pieces and a newline to fd, in one write. */
static void emit(int fd, const char* a, size_t na, const char* b, size_t nb, const char* c,
                 size_t nc) {
  size_t n = na + nb + nc + 1;
  char* out = small;
  if (n > sizeof small) {
    if (n > bigcap) {
      bigcap = n * 2;
      big = realloc(big, bigcap);
      if (!big) abort();
    }
    out = big;
  }
  memcpy(out, a, na);
  memcpy(out + na, b, nb);
  memcpy(out + na + nb, c, nc);
  out[n - 1] = '\n';
  if (write(fd, out, n) != (ssize_t)n) exit(1);
}

#define S(lit) lit, sizeof(lit) - 1

/* Runs one line, without its newline; returns 0 after EXIT. */
static int runline(const char* line, size_t len) {
  size_t b = 0;
  while (b < len && iswhite(line[b])) ++b;
  size_t e = b;
  while (e < len && !iswhite(line[e])) ++e;
  const char* w = line + b;
  size_t n = e - b;
  if (n == 0) return 1;
  if ((n == 3 && !memcmp(w, "REG", 3)) || (n == 5 && !memcmp(w, "UNREG", 5)) ||
      (n == 4 && !memcmp(w, "LREG", 4))) {
    emit(1, S("OperMaint output from 0, message: "), w, n, S(" OK"));
  } else if (n == 4 && (!memcmp(w, "CALL", 4) || !memcmp(w, "DISC", 4) || !memcmp(w, "LACT", 4))) {
    emit(1, S("Device id = 1, sender = 2, received = "), line, len, "", 0);
  } else if (n == 4 && !memcmp(w, "EXIT", 4)) {
    emit(1, S("Exiting on user request"), "", 0, "", 0);
    return 0;
  } else {
    emit(2, w, n, S(": command not found"), "", 0);
  }
  return 1;
}

int main(int argc, char** argv) {
  int fd = argc > 1 ? open(argv[1], O_RDONLY) : 0;
  if (fd < 0) return 1;
  static char block[kBlock];
  char* carry = NULL; /* the start of a line that runs past the end of a block */
  size_t carried = 0, carrycap = 0;
  ssize_t got;
  while ((got = read(fd, block, sizeof block)) > 0) {
    const char* p = block;
    const char* end = block + got;
    const char* nl;
    while ((nl = memchr(p, '\n', (size_t)(end - p))) != NULL) {
      const char* line = p;
      size_t len = (size_t)(nl - p);
      if (carried > 0) {
        if (carried + len > carrycap) {
          carrycap = (carried + len) * 2;
          carry = realloc(carry, carrycap);
          if (!carry) abort();
        }
        memcpy(carry + carried, p, len);
        line = carry;
        len += carried;
        carried = 0;
      }
      if (!runline(line, len)) goto done;
      p = nl + 1;
    }
    size_t rest = (size_t)(end - p);
    if (carried + rest > carrycap) {
      carrycap = (carried + rest) * 2;
      carry = realloc(carry, carrycap);
      if (!carry) abort();
    }
    if (rest > 0) memcpy(carry + carried, p, rest);
    carried += rest;
  }
  if (got < 0) return 1;
  if (carried > 0) runline(carry, carried);
done:
  free(carry);
  free(big);
  return 0;
}
