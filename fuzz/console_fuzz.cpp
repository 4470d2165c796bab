// Feeds arbitrary bytes, as a script, to a console wired to the database device and the session
// controller, and checks what must always hold: nothing crashes or goes undefined; every line
// printed has one of the program's shapes, in exactly the order the script calls for; a console
// reads nothing after EXIT; and the router holds the same devices before and after a console.
// Each script is read both through a string stream and through the descriptor buffer.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "db.h"
#include "fdstream.h"
#include "oper.h"
#include "sc.h"
#include "testutil.h"

namespace {

// What a console with the given id prints for a script, and how many bytes of it it reads,
// worked out independently of the console's own code.
struct Transcript {
  std::string out, err;
  std::size_t read = 0;
};

Transcript expect(std::string_view script, long id) {
  constexpr std::string_view white(" \t\n\v\f\r", 6);
  Transcript t;
  std::size_t pos = 0;
  while (pos < script.size()) {
    const std::size_t newline = script.find('\n', pos);
    const std::size_t end = newline == std::string_view::npos ? script.size() : newline;
    const std::string_view line = script.substr(pos, end - pos);
    pos = t.read = newline == std::string_view::npos ? script.size() : newline + 1;
    const std::size_t first = line.find_first_not_of(white);
    if (first == std::string_view::npos) continue;
    const std::string_view word = line.substr(first, line.find_first_of(white, first) - first);
    const std::string w(word);
    if (w == "REG" || w == "UNREG" || w == "LREG") {
      t.out += "OperMaint output from 0, message: " + w + " OK\n";
    } else if (w == "CALL" || w == "DISC" || w == "LACT") {
      t.out += "Device id = 1, sender = " + std::to_string(id) + ", received = ";
      t.out += line;
      t.out += '\n';
    } else if (w == "EXIT") {
      t.out += "Exiting on user request\n";
      break;
    } else {
      t.err += w + ": command not found\n";
    }
  }
  return t;
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::cerr << "console fuzz: " << what << '\n';
    std::abort();
  }
}

// Runs a console with the next id over in, wired to the two devices; read is how many bytes of the
// input it took, worked out once the console is gone.
template <typename Consumed>
Transcript runconsole(std::istream& in, const CSessionCon& sc, const CDataBase& db, long* id,
                      Consumed consumed) {
  Transcript got;
  CCapture out(std::cout);
  CCapture err(std::cerr);
  *id = nextid();
  {
    COperMaint console(in, std::cout);
    console.assign(sc.getid(), db.getid());
    console.doit();
  }
  got.out = out.text();
  got.err = err.text();
  got.read = consumed();
  return got;
}

void compare(const Transcript& got, const Transcript& want, const char* how) {
  if (got.out != want.out || got.err != want.err || got.read != want.read) {
    std::cerr << "console fuzz: reading " << how << ", the "
              << (got.out != want.out   ? "standard output"
                  : got.err != want.err ? "standard error"
                                        : "part of the input read")
              << " differs from the expected transcript\n";
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CDataBase db("local.db");
  static CSessionCon sc;
  static const int fd = memfd_create("script", 0);
  sc.assign(db.getid());
  check(db.getid() == 0 && sc.getid() == 1, "the devices have ids 0 and 1");
  check(fd >= 0, "a memory file can be made");

  const std::string script(reinterpret_cast<const char*>(data), size);
  const std::string before = router();
  long id = 0;

  // Through a string stream, which the console reads with std::getline.
  std::istringstream text(script);
  const Transcript got = runconsole(text, sc, db, &id, [&] {
    return text.eof() ? size : static_cast<std::size_t>(text.tellg());
  });
  compare(got, expect(script, id), "a string stream");

  // Through the program's own descriptor buffer, which the console reads straight from. It is
  // small here, so that short scripts have lines that run across it and are read in pieces.
  check(ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == static_cast<ssize_t>(size) &&
            lseek(fd, 0, SEEK_SET) == 0,
        "the script can be written to the memory file");
  static char space[13];
  ccsim::CReadBuf buf(fd, space, sizeof space);
  std::istream file(&buf);
  const Transcript viafd = runconsole(file, sc, db, &id, [&] {
    return static_cast<std::size_t>(lseek(fd, 0, SEEK_CUR) - buf.in_avail());
  });
  compare(viafd, expect(script, id), "a descriptor");

  check(router() == before, "the router changed");
  return 0;
}
