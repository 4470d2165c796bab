/* The floor for ccsim's throughput: reads a script, routes each line by its first word and writes
 * each output line with a single write(2), exactly as ccsim prints it for one console (id 2) with
 * the database at id 0 and the session controller at id 1.  Usage: ccsim_baseline SCRIPT */

#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int iswhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

static char* out;
static size_t outcap;

/* Writes the concatenation of the pieces and a newline to fd, in one write. */
static void emit(int fd, const char* a, size_t na, const char* b, size_t nb, const char* c,
                 size_t nc) {
  size_t n = na + nb + nc + 1;
  if (n > outcap) {
    outcap = n * 2;
    out = realloc(out, outcap);
    if (!out) abort();
  }
  memcpy(out, a, na);
  memcpy(out + na, b, nb);
  memcpy(out + na + nb, c, nc);
  out[n - 1] = '\n';
  if (write(fd, out, n) < 0) exit(1);
}

#define S(lit) lit, sizeof(lit) - 1

int main(int argc, char** argv) {
  FILE* in = argc > 1 ? fopen(argv[1], "r") : stdin;
  if (!in) return 1;
  char* line = NULL;
  size_t cap = 0;
  ssize_t len;
  while ((len = getline(&line, &cap, in)) > 0) {
    if (line[len - 1] == '\n') --len;
    ssize_t b = 0;
    while (b < len && iswhite(line[b])) ++b;
    ssize_t e = b;
    while (e < len && !iswhite(line[e])) ++e;
    const char* w = line + b;
    size_t n = (size_t)(e - b);
    if (n == 0) continue;
    if ((n == 3 && !memcmp(w, "REG", 3)) || (n == 5 && !memcmp(w, "UNREG", 5)) ||
        (n == 4 && !memcmp(w, "LREG", 4))) {
      emit(1, S("OperMaint output from 0, message: "), w, n, S(" OK"));
    } else if (n == 4 &&
               (!memcmp(w, "CALL", 4) || !memcmp(w, "DISC", 4) || !memcmp(w, "LACT", 4))) {
      emit(1, S("Device id = 1, sender = 2, received = "), line, (size_t)len, "", 0);
    } else if (n == 4 && !memcmp(w, "EXIT", 4)) {
      emit(1, S("Exiting on user request"), "", 0, "", 0);
      break;
    } else {
      emit(2, w, n, S(": command not found"), "", 0);
    }
  }
  free(line);
  free(out);
  return 0;
}
