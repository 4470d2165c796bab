// Stream buffers over file descriptors, for the program's standard streams and its scripts, and
// a guard that lends a standard stream such a buffer.

#ifndef CCSIM_FDSTREAM_H_
#define CCSIM_FDSTREAM_H_

#include <cstddef>
#include <ios>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

namespace ccsim {

// Reads a file descriptor through a buffer of its own, waiting while a non-blocking descriptor
// has nothing to give. A read that fails makes the std::istream reading through this buffer go
// bad, so that a line cut short by the failure is never taken for a whole line; error() then
// says why. End of input is an end like any other.
class CReadBuf final : public std::streambuf {
 public:
  explicit CReadBuf(int fd);
  CReadBuf(const CReadBuf&) = delete;
  CReadBuf& operator=(const CReadBuf&) = delete;

  // The errno of the read that failed, or 0 while none has.
  int error() const { return m_error; }

  // Replaces line with the input up to the next newline, which is consumed. Returns false when
  // the input ends before a newline; line then holds what came before the end. A failed read
  // throws, as underflow does.
  bool readline(std::string& line);

 protected:
  int_type underflow() override;

 private:
  int m_fd;
  int m_error = 0;
  char m_buf[1 << 16];
};

// Hands everything it is given straight to a file descriptor, unbuffered, waiting while a
// non-blocking descriptor cannot take more. A write that fails loses the rest of the text.
class CWriteBuf final : public std::streambuf {
 public:
  explicit CWriteBuf(int fd);
  CWriteBuf(const CWriteBuf&) = delete;
  CWriteBuf& operator=(const CWriteBuf&) = delete;

  // Writes count pieces and a newline with one writev(2), and more only where the descriptor took
  // part of them. Returns whether all of it was written.
  bool putline(const std::string_view* pieces, std::size_t count);

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int_type overflow(int_type c) override;

 private:
  int m_fd;
};

// Reads the next line of in, up to and without its newline, and sets the state of in exactly as
// std::getline(in, line) does; straight from the buffer, and so several times faster, when in
// reads through a CReadBuf. Returns whether a line was read.
bool readline(std::istream& in, std::string& line);

// Gives a standard stream a stream buffer for as long as this object lives.
class CRedirect {
 public:
  CRedirect(std::ios& stream, std::streambuf* buf);
  ~CRedirect();
  CRedirect(const CRedirect&) = delete;
  CRedirect& operator=(const CRedirect&) = delete;

 private:
  std::ios& m_stream;
  std::streambuf* m_saved;
};

}  // namespace ccsim

#endif  // CCSIM_FDSTREAM_H_
