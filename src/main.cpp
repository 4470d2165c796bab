// ccsim: runs the console on standard input, or once per script file named on the command line,
// against a database device and a session controller. The exit status is the number of script
// files that could not be read (at most 255), or 1 when standard output could not be written.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iostream>

#include "db.h"
#include "oper.h"
#include "sc.h"

namespace {

// An unbuffered stream buffer that hands everything it is given to a file descriptor at once.
class CWriteBuf : public std::streambuf {
 public:
  explicit CWriteBuf(int fd) : m_fd(fd) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::streamsize done = 0;
    while (done < n) {
      const ssize_t put = ::write(m_fd, s + done, static_cast<std::size_t>(n - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      done += put;
    }
    return done;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

 private:
  int m_fd;
};

// A stream buffer that reads a file descriptor through a buffer of its own.
class CReadBuf : public std::streambuf {
 public:
  explicit CReadBuf(int fd) : m_fd(fd) {}

 protected:
  int_type underflow() override {
    if (gptr() == egptr()) {
      ssize_t got;
      do {
        got = ::read(m_fd, m_buf, sizeof m_buf);
      } while (got < 0 && errno == EINTR);
      if (got <= 0) return traits_type::eof();
      setg(m_buf, m_buf, m_buf + got);
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  int m_fd;
  char m_buf[1 << 16];
};

// Gives a standard stream a stream buffer for as long as this object lives.
class CRedirect {
 public:
  CRedirect(std::ios& stream, std::streambuf* buf) : m_stream(stream), m_saved(stream.rdbuf(buf)) {}
  ~CRedirect() { m_stream.rdbuf(m_saved); }
  CRedirect(const CRedirect&) = delete;
  CRedirect& operator=(const CRedirect&) = delete;

 private:
  std::ios& m_stream;
  std::streambuf* m_saved;
};

// Runs one console on in, wired to both devices.
void runconsole(std::istream& in, const CSessionCon& sc, const CDataBase& db) {
  COperMaint console(in, std::cout);
  console.assign(sc.getid(), db.getid());
  console.doit();
}

// Runs the consoles the arguments ask for; returns how many scripts could not be read.
int runall(int argc, char* argv[]) {
  CDataBase db("local.db");
  CSessionCon sc;
  sc.assign(db.getid());
  if (argc <= 1) {
    runconsole(std::cin, sc, db);
    return 0;
  }
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i]);
    // A directory opens without error but cannot be read: peek makes the first read, so that a
    // path that cannot be read is reported like one that cannot be opened.
    if (!file.is_open() || (file.peek(), file.bad())) {
      putline(std::cerr, {"Can't open file ", argv[i], " for read"});
      ++failed;
      continue;
    }
    runconsole(file, sc, db);
  }
  return failed;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Every output line is composed whole and flushed at once, so standard output and standard
  // error need no buffer: each line goes straight to its descriptor in one write. Standard input
  // is read in large pieces rather than a character at a time through C's stdio.
  CWriteBuf out(STDOUT_FILENO);
  CWriteBuf err(STDERR_FILENO);
  CReadBuf in(STDIN_FILENO);
  CRedirect cout(std::cout, &out);
  CRedirect cerr(std::cerr, &err);
  CRedirect cin(std::cin, &in);

  const int failed = runall(argc, argv);
  if (!std::cout) {
    putline(std::cerr, {"ccsim: standard output could not be written: output was lost"});
    return failed > 0 ? std::min(failed, 255) : 1;
  }
  return std::min(failed, 255);
}
