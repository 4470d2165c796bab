// Stream buffers over file descriptors, for the program's standard streams and its scripts, and
// a guard that lends a standard stream such a buffer.

#ifndef CCSIM_FDSTREAM_H_
#define CCSIM_FDSTREAM_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ios>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

namespace ccsim {

// What a CReadBuf throws when a read of its descriptor fails. A std::istream that reads through
// the buffer catches it and goes bad, which is how a stream buffer tells an error from an end,
// and passes it on only where its exceptions() ask for badbit. CLineReader catches it too; a
// caller of CReadBuf::readline of its own meets it.
struct CReadFailure {};

// Reads a file descriptor through a buffer of its own, waiting while a non-blocking descriptor
// has nothing to give. A read that fails throws CReadFailure, which makes the std::istream
// reading through this buffer go bad, so that a line cut short by the failure is never taken for
// a whole line; error() then says why, and every later read that needs the descriptor fails the
// same way without trying it again. End of input is an end like any other. Like a stdio stream
// that is flushed or closed, sync() gives what was read ahead back to a descriptor that can seek.
class CReadBuf final : public std::streambuf {
 public:
  // Reads fd through the size bytes at space, which the caller keeps for as long as this object
  // lives, so that the buffer can be placed where a small stack does not have to hold it.
  // REQUIRES: size > 0.
  CReadBuf(int fd, char* space, std::size_t size);
  CReadBuf(const CReadBuf&) = delete;
  CReadBuf& operator=(const CReadBuf&) = delete;

  // The errno of the read that failed, or 0 while none has.
  int error() const { return m_error; }

  // Replaces line with the input up to the next newline, which is consumed. Returns false when
  // the input ends before a newline; line then holds what came before the end. A failed read
  // throws CReadFailure, as underflow does; a line that does not fit in memory throws
  // std::bad_alloc, and one longer than a string can hold std::length_error. Whatever it throws,
  // the buffer is left just past the bytes that line holds; unreadline goes back to its start.
  bool readline(std::string& line);
  // Goes back to the start of the line that readline last began, even when it did not finish, so
  // that the line is read again. A line that began before what the buffer holds is read again
  // from the descriptor; where it cannot be moved back (a pipe, or any lseek that fails), that
  // line is gone, and the input stays where it is. A descriptor that can seek but whose seek
  // failed is then not where it should be, and every sync after says so.
  void unreadline();

 protected:
  int_type underflow() override;
  // Moves the descriptor's offset back to just past the last byte taken from the buffer, and
  // drops the rest of the buffer. A descriptor that cannot seek (a pipe, a terminal) keeps its
  // buffer and the call succeeds. It fails, returning -1 with errno set by the seek that failed
  // and keeping the buffer, only when its seek fails for another reason, or unreadline's did.
  int sync() override;

 private:
  int m_fd;
  int m_error = 0;
  int m_seekerror = 0;  // the errno of unreadline's seek that failed on a descriptor that seeks
  // Where the line that readline last began starts, counted from the start of the data in the
  // buffer: negative when it began in data read before, which the buffer no longer holds. It falls
  // by all that is read after the line began, so it has 64 bits on every build.
  std::int64_t m_linestart = 0;
  char* m_space;
  std::size_t m_size;
};

// Hands everything it is given straight to a file descriptor, unbuffered, waiting while a
// non-blocking descriptor cannot take more. A write that fails loses the rest of the text.
class CWriteBuf final : public std::streambuf {
 public:
  explicit CWriteBuf(int fd);
  CWriteBuf(const CWriteBuf&) = delete;
  CWriteBuf& operator=(const CWriteBuf&) = delete;

  // The longest line, newline included, that writeline composes before writing it.
  static constexpr std::size_t kLine = 256;
  // The most pieces of a line that writeline writes with one system call, however long they are.
  static constexpr std::size_t kPieces = 15;

  // Writes text, with one write(2) unless the descriptor takes only part of it; returns how much
  // of text was written, which is all of it unless a write fails.
  std::size_t write(const char* text, std::size_t size);
  // Writes count pieces and a newline as one line: composed and written with one write(2) when
  // they come to fewer than kLine bytes, or else with one writev(2) of the pieces themselves;
  // more system calls only where the descriptor takes part of the line, or where a line too long
  // to be composed has more than kPieces pieces. Returns whether all of it was written.
  bool writeline(const std::string_view* pieces, std::size_t count);

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int_type overflow(int_type c) override;

 private:
  // Goes on writing text after its first write(2) returned put.
  std::size_t writerest(const char* text, std::size_t size, ssize_t put);
  // Writes a line too long to be composed, with writev(2).
  bool writepieces(const std::string_view* pieces, std::size_t count);

  int m_fd;
};

// Reads the lines of a stream, each up to and without its newline, and sets the state of the
// stream exactly as std::getline does: eofbit at the end, failbit when no byte of a line came
// before the end or a failed read, badbit at a failed read. When the stream reads through a
// CReadBuf, lines are taken straight from its buffer, which is faster than std::getline's way
// through the stream buffer's interface; there a failed read that the stream's exceptions() ask
// for throws std::ios_base::failure, where std::getline passes on the CReadFailure.
// REQUIRES: the stream keeps its buffer while this object lives.
class CLineReader {
 public:
  explicit CLineReader(std::istream& in);
  CLineReader(const CLineReader&) = delete;
  CLineReader& operator=(const CLineReader&) = delete;

  // Replaces line with the next line of the stream; returns whether a line was read. A line
  // longer than a string can hold throws std::length_error. Through a CReadBuf, a line that does
  // not fit in memory throws std::bad_alloc and leaves the buffer just past the bytes that line
  // holds, where a sync or the next call would go on as if a line began there: unread gives the
  // line back. Through any other buffer, std::getline takes that failure for a failed read and
  // sets badbit. Through a CReadBuf, the line that a failed read cuts short is given back as
  // unread gives it, so that a sync leaves the descriptor at its start; line holds what came
  // before the failure, as std::getline leaves it.
  bool next(std::string& line);
  // Puts the line last read, or the one that did not fit, back into a CReadBuf, so that the next
  // reader of the stream reads it again; another stream is left as it is.
  void unread();

 private:
  std::istream& m_in;
  CReadBuf* m_buf;  // null when the stream reads through any other buffer
};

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
