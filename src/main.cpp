// ccsim: runs the console on standard input, or once per script file named on the command line,
// against a database device and a session controller. The exit status is the number of inputs
// that could not be read in full (at most 255), or 1 when standard output or standard error could
// not be written, or standard input could not be left at the first line not run.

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

// The buffer that standard input or the scripts are read through: a run reads one or the other,
// never both. It is not on the stack, so that the program runs with a small one, and it is made
// once, however many scripts run.
char g_readspace[1 << 16];

// How far a console got through its input.
enum class Outcome {
  kRead,          // to its end, or to EXIT
  kReadFailed,    // not to its end: a read failed
  kDidNotFit,     // not to its end: a line did not fit, in the memory available or in a string
  kDeviceFailed,  // not to its end: a device ran out of room, in memory or in a string, at a line
  kNotRun,        // not at all: there was no memory for the console
};

// Runs one console on in, wired to both devices.
Outcome runconsole(std::istream& in, const CSessionCon& sc, const CDataBase& db) {
  try {
    COperMaint console(in, std::cout);
    console.assign(sc.getid(), db.getid());
    console.doit();
    if (console.didnotfit()) return Outcome::kDidNotFit;
    if (console.devicefailed()) return Outcome::kDeviceFailed;
  } catch (const std::bad_alloc&) {
    // doit lets no want of room through, so only building the console gets here.
    return Outcome::kNotRun;
  }
  return in.bad() ? Outcome::kReadFailed : Outcome::kRead;
}

void reportopen(const char* path) { putline(std::cerr, "Can't open file ", path, " for read"); }

void reportnotrun(const char* name) {
  putline(std::cerr, "ccsim: ", name, " was not run: out of memory");
}

// Runs one console on what buf reads, and says on standard error why the input called name was
// not read to its end; returns whether it was. A script that cannot be read at all is reported as
// one that cannot be opened, and runs no console.
bool runinput(CReadBuf& buf, const char* name, bool isscript, const CSessionCon& sc,
              const CDataBase& db) {
  std::istream in(&buf);
  if (isscript) {
    // A directory opens without error but cannot be read: the first read is made here, before
    // the console takes an id.
    in.peek();
    if (in.bad()) {
      reportopen(name);
      return false;
    }
  }
  switch (runconsole(in, sc, db)) {
    case Outcome::kRead:
      return true;
    case Outcome::kReadFailed:
      putline(std::cerr, "ccsim: ", name, " could not be read: ", std::strerror(buf.error()));
      return false;
    case Outcome::kDidNotFit:
      putline(std::cerr, "ccsim: ", name, ": a line is too long to be held");
      return false;
    case Outcome::kDeviceFailed:
      putline(std::cerr, "ccsim: ", name, ": a device ran out of room while it handled a line");
      return false;
    case Outcome::kNotRun:
      reportnotrun(name);
      return false;
  }
  return false;
}

// Runs the consoles the arguments ask for; returns how many inputs could not be read in full.
int runinputs(int argc, char* argv[], const CSessionCon& sc, const CDataBase& db) {
  if (argc <= 1) {
    CReadBuf buf(STDIN_FILENO, g_readspace, sizeof g_readspace);
    const bool read = runinput(buf, "standard input", false, sc, db);
    // As a stdio stream does when it is closed: a shared standard input that can seek is left at
    // the start of the first line not run, so that the next reader gets the rest whole. Where the
    // seek fails, the next reader would get the wrong bytes, so that is a failure too.
    if (buf.pubsync() != 0) {
      putline(std::cerr, "ccsim: standard input could not be left at the first line not run: ",
              std::strerror(errno));
      return 1;
    }
    return read ? 0 : 1;
  }
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    const int fd = ::open(argv[i], O_RDONLY);
    if (fd < 0) {
      reportopen(argv[i]);
      ++failed;
      continue;
    }
    CReadBuf buf(fd, g_readspace, sizeof g_readspace);
    if (!runinput(buf, argv[i], true, sc, db)) ++failed;
    ::close(fd);
  }
  return failed;
}

// Builds the two devices and runs the inputs against them; returns how many inputs could not be
// read in full.
int runall(int argc, char* argv[]) {
  try {
    CDataBase db("local.db");
    CSessionCon sc;
    sc.assign(db.getid());
    return runinputs(argc, argv, sc, db);
  } catch (const std::bad_alloc&) {
    // Every console catches its own failures, so only building the devices gets here, before
    // any input has run.
    if (argc <= 1) {
      reportnotrun("standard input");
      return 1;
    }
    for (int i = 1; i < argc; ++i) reportnotrun(argv[i]);
    return argc - 1;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  // Every output line is handed over whole and flushed at once, so standard output and standard
  // error need no buffer: each line goes straight to its descriptor in one system call. Standard
  // input and the scripts are read in large pieces, with failed reads told apart from the end,
  // each through a stream of its own.
  ccsim::CWriteBuf stdoutbuf(STDOUT_FILENO);
  ccsim::CWriteBuf stderrbuf(STDERR_FILENO);
  ccsim::CRedirect redirectcout(std::cout, &stdoutbuf);
  ccsim::CRedirect redirectcerr(std::cerr, &stderrbuf);
  // Standard output keeps nothing back, so nothing needs flushing before standard error is
  // written.
  std::cerr.tie(nullptr);

  int failed = std::min(runall(argc, argv), 255);
  if (!std::cout) {
    putline(std::cerr, "ccsim: standard output could not be written: output was lost");
  }
  // Lost output is a failure too; standard error has no other place to say so.
  if (failed == 0 && (!std::cout || !std::cerr)) failed = 1;
  return failed;
}
