// Stream buffers over file descriptors, for the program's standard streams and its scripts; a
// reader of lines that takes them straight from such a buffer; and a guard that gives a stream
// another buffer for a while.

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

// What a CReadBuf throws where a read of its descriptor fails; a std::istream reading through it
// then goes bad, which is how a stream buffer tells an error from an end.
struct CReadFailure {};

// Reads a file descriptor through space that the caller lends it, waiting while a non-blocking
// descriptor has nothing to give. A read that fails throws CReadFailure, so that a line cut short
// is never taken for a whole one; error() then says why, and every later read that needs the
// descriptor fails so without trying it again.
class CReadBuf final : public std::streambuf {
 public:
  // Reads fd through the size bytes at space, which the caller keeps while this object lives.
  // REQUIRES: size > 0.
  CReadBuf(int fd, char* space, std::size_t size);
  CReadBuf(const CReadBuf&) = delete;
  CReadBuf& operator=(const CReadBuf&) = delete;

  // The errno of the read that failed, or 0 while none has.
  int error() const { return m_error; }

  // Replaces line with the input up to the next newline, which is consumed; returns false when
  // the input ends first, line holding what came before the end. A failed read throws
  // CReadFailure, and a line too long to be held std::bad_alloc (no memory for it) or
  // std::length_error (more than a string holds); the buffer is then left just past the bytes
  // that line holds.
  bool readline(std::string& line);
  // Unreads the line that readline last began, whole or not, so that the next read starts at it;
  // returns whether it did. A line that began before what the buffer holds is unread by seeking
  // the descriptor back; where that seek fails, or the descriptor cannot seek, the input stays
  // where it is (see sync). REQUIRES: readline has been called.
  bool unreadline();

 protected:
  int_type underflow() override;
  // Leaves a descriptor that can seek where a flushed input stream leaves it, just past what was
  // consumed, and drops what was read ahead; one that cannot seek (a pipe, a terminal) keeps it in
  // the buffer. Returns -1 with errno set, keeping the buffer, where the seek fails for another
  // reason, and for good once a seek of unreadline has failed so.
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
  // The most non-empty pieces that writeline hands one writev(2) with the newline.
  static constexpr std::size_t kPieces = 15;

  // Writes text with one write(2), or more where writeline would for a line it composes; returns
  // how much of text was written, which is all of it unless a write fails.
  std::size_t write(const char* text, std::size_t size);
  // Writes count pieces and a newline as one line, with one write(2) where it is at most kLine
  // bytes, else one writev(2); more only where the descriptor takes part of the line, is
  // interrupted or must be waited on, or where a longer line has more than kPieces pieces. Returns
  // whether all of it was written. Other writers to the same pipe never split a line of up to
  // PIPE_BUF bytes and kPieces pieces.
  bool writeline(const std::string_view* pieces, std::size_t count);

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int_type overflow(int_type c) override;

 private:
  // Goes on writing text after its first write(2) returned put.
  std::size_t writerest(const char* text, std::size_t size, ssize_t put);
  // Writes a line whose pieces come to kLine bytes or more, with writev(2).
  bool writepieces(const std::string_view* pieces, std::size_t count);

  int m_fd;
};

// Reads the lines of a stream as std::getline does, leaving the state bits and the line that it
// leaves. A CReadBuf's lines are taken straight from its buffer, which is faster, and differ in two
// ways: the line that a failed read cuts short is unread where the buffer can unread it, and a line
// too long to be held leaves the stream good, where std::getline sets badbit or failbit. REQUIRES:
// the process has one thread; the stream has a buffer, which it keeps while this object lives;
// neither it nor any stream reached through tie() sets exceptions().
class CLineReader {
 public:
  explicit CLineReader(std::istream& in);
  CLineReader(const CLineReader&) = delete;
  CLineReader& operator=(const CLineReader&) = delete;

  // Replaces line with the next line; returns whether one was read. A line longer than a string
  // can hold throws std::length_error; one with no memory for it throws std::bad_alloc from a
  // CReadBuf, and from any other buffer makes the stream bad, as std::getline does.
  bool next(std::string& line);
  // Unreads the line that the last next read or found too long to be held, where it came from a
  // CReadBuf, and clears eofbit, as std::istream::unget does; returns whether it did, leaving any
  // other stream as it is. REQUIRES: that next read a line or threw.
  bool unread();

 private:
  std::istream& m_in;
  CReadBuf* m_buf;  // null when the stream reads through any other buffer
};

// Gives a stream a stream buffer while this object lives; giving it and giving the stream's own
// back each clear the stream's state, as std::ios::rdbuf does. REQUIRES: neither buffer is null.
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
