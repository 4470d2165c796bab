// ccsim: runs the console on standard input, or once per script file named on the command line,
// against a database device and a session controller. The exit status is the number of script
// files that could not be read (at most 255), or 1 when standard output could not be written.

#include <algorithm>
#include <fstream>
#include <iostream>

#include "db.h"
#include "oper.h"
#include "sc.h"

namespace {

// Runs one console on in, wired to both devices.
void run(std::istream& in, const CSessionCon& sc, const CDataBase& db) {
  COperMaint console(in, std::cout);
  console.assign(sc.getid(), db.getid());
  console.doit();
}

}  // namespace

int main(int argc, char* argv[]) {
  // The streams keep buffers of their own: each output line still goes out in one write.
  std::ios::sync_with_stdio(false);

  int failed = 0;
  {
    CDataBase db("local.db");
    CSessionCon sc;
    sc.assign(db.getid());
    if (argc <= 1) {
      run(std::cin, sc, db);
    } else {
      for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i]);
        // A directory opens without error but cannot be read: peek makes the first read, so that
        // a path that cannot be read is reported like one that cannot be opened.
        if (!file.is_open() || (file.peek(), file.bad())) {
          putline(std::cerr, {"Can't open file ", argv[i], " for read"});
          ++failed;
          continue;
        }
        run(file, sc, db);
      }
    }
  }

  std::cout.flush();
  if (!std::cout) {
    putline(std::cerr, {"ccsim: standard output could not be written: output was lost"});
    return failed > 0 ? std::min(failed, 255) : 1;
  }
  return std::min(failed, 255);
}
