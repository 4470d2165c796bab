// ccsim: runs the console on standard input, or once per script file named on the command line,
// against a database device and a session controller. The exit status is the number of inputs
// that could not be read in full (at most 255), or 1 when standard output could not be written.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>

#include "db.h"
#include "fdstream.h"
#include "oper.h"
#include "output.h"
#include "sc.h"

namespace {

using ccsim::CReadBuf;
using ccsim::putline;

// Runs one console on in, wired to both devices. Returns false when the input could not be read
// to its end: a read failed, or a line did not fit in the memory available.
bool runconsole(std::istream& in, const CSessionCon& sc, const CDataBase& db) {
  // The console catches what its lines need; building the console itself allocates too.
  try {
    COperMaint console(in, std::cout);
    console.assign(sc.getid(), db.getid());
    console.doit();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return !in.bad();
}

void reportopen(const char* path) { putline(std::cerr, "Can't open file ", path, " for read"); }

// Says on standard error why the input called name could not be run to its end.
void reportcut(const char* name, const CReadBuf& buf) {
  if (buf.error() != 0) {
    putline(std::cerr, "ccsim: ", name, " could not be read: ", std::strerror(buf.error()));
  } else {
    putline(std::cerr, "ccsim: ", name, ": a line does not fit in the memory available");
  }
}

// Runs the consoles the arguments ask for; returns how many inputs could not be read in full.
int runall(int argc, char* argv[], CReadBuf& stdinbuf) {
  CDataBase db("local.db");
  CSessionCon sc;
  sc.assign(db.getid());
  if (argc <= 1) {
    if (runconsole(std::cin, sc, db)) return 0;
    reportcut("standard input", stdinbuf);
    return 1;
  }
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    const int fd = ::open(argv[i], O_RDONLY);
    if (fd < 0) {
      reportopen(argv[i]);
      ++failed;
      continue;
    }
    CReadBuf buf(fd);
    std::istream file(&buf);
    // A directory opens without error but cannot be read: peek makes the first read, so that a
    // path that cannot be read is reported like one that cannot be opened.
    file.peek();
    if (file.bad()) {
      reportopen(argv[i]);
      ++failed;
    } else if (!runconsole(file, sc, db)) {
      reportcut(argv[i], buf);
      ++failed;
    }
    ::close(fd);
  }
  return failed;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Every output line is handed over whole and flushed at once, so standard output and standard
  // error need no buffer: each line goes straight to its descriptor in one system call. Standard
  // input and the scripts are read in large pieces, with failed reads told apart from the end.
  ccsim::CWriteBuf out(STDOUT_FILENO);
  ccsim::CWriteBuf err(STDERR_FILENO);
  CReadBuf in(STDIN_FILENO);
  ccsim::CRedirect cout(std::cout, &out);
  ccsim::CRedirect cerr(std::cerr, &err);
  ccsim::CRedirect cin(std::cin, &in);
  // Standard output keeps nothing back, so nothing needs flushing before standard error is
  // written or standard input read.
  std::cerr.tie(nullptr);
  std::cin.tie(nullptr);

  int failed;
  try {
    failed = runall(argc, argv, in);
  } catch (const std::bad_alloc&) {
    // Only building the two devices can get here; every input catches its own failures.
    putline(std::cerr, "ccsim: out of memory");
    failed = 1;
  }
  if (!std::cout) {
    putline(std::cerr, "ccsim: standard output could not be written: output was lost");
    return failed > 0 ? std::min(failed, 255) : 1;
  }
  return std::min(failed, 255);
}
