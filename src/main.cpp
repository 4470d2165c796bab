// ccsim: runs the console on standard input, or once per script file named on the command line,
// against a database device and a session controller. The exit status is the number of inputs
// that could not be read in full, at most 255; standard input also counts when it could not be
// left at the first line not run. Where that number is 0 and standard output or standard error
// could not be written, the status is 1.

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
  COperMaint::CEnding ending;
  try {
    COperMaint console(in, std::cout);
    console.assign(sc.getid(), db.getid());
    console.doit();
    ending = console.ending();
  } catch (const std::bad_alloc&) {
    // doit lets no std::bad_alloc through, so only building the console gets here.
    reportnotrun(name);
    return false;
  }
  switch (ending) {
    case COperMaint::CEnding::kEndOfInput:
    case COperMaint::CEnding::kExit:
      return true;
    case COperMaint::CEnding::kReadFailed:
      putline(std::cerr, "ccsim: ", name, " could not be read: ", std::strerror(buf.error()));
      return false;
    case COperMaint::CEnding::kTooLong:
      putline(std::cerr, "ccsim: ", name, ": a line is too long to be held");
      return false;
    case COperMaint::CEnding::kOutOfRoom:
      putline(std::cerr, "ccsim: ", name, ": a device ran out of room while it handled a line");
      return false;
  }
  return false;
}

// Runs the consoles the arguments ask for; returns how many inputs could not be read in full.
int runinputs(int argc, char* argv[], const CSessionCon& sc, const CDataBase& db) {
  if (argc <= 1) {
    CReadBuf buf(STDIN_FILENO, g_readspace, sizeof g_readspace);
    const bool read = runinput(buf, "standard input", false, sc, db);
    // A shared standard input that can seek is left at the start of the first line not run, so
    // that the next reader gets the rest whole. Where the seek fails, the next reader would get
    // the wrong bytes, so that is a failure too.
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
  // error need no buffer: each line goes straight to its descriptor (see CWriteBuf::writeline).
  // Standard input and the scripts are read in large pieces, with failed reads told apart from the
  // end, each through a stream of its own.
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
