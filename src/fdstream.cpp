#include "fdstream.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <typeinfo>

namespace ccsim {

namespace {

// Whether a call on fd that failed with errno err is to be made again: at once after a signal,
// and on a non-blocking descriptor once fd is ready for events.
bool retry(int err, int fd, short events) {
  if (err == EINTR) return true;
  if (err != EAGAIN && err != EWOULDBLOCK) return false;
  pollfd p{fd, events, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, -1);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// Copies size bytes from from to to, as memcpy does. Most pieces of an output line are short, and a
// call of memcpy takes longer than copying them: a piece of 4 to 32 bytes is moved by two copies of
// a fixed size that overlap, and one of 1 to 3 bytes by three copies of a single byte (its first,
// middle and last, which may coincide), all of which the compiler makes inline. Only the bytes of
// the piece are read and only its place is written, so the caller's room check bounds every copy.
void copypiece(char* to, const char* from, std::size_t size) {
  if (size >= 16) {
    if (size > 32) {
      std::memcpy(to, from, size);
      return;
    }
    std::memcpy(to, from, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size != 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

}  // namespace

CReadBuf::CReadBuf(int fd, char* space, std::size_t size)
    : m_fd(fd), m_space(space), m_size(size) {}

CReadBuf::int_type CReadBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // A descriptor that failed is not tried again, and what comes after what the buffer holds is not
  // taken for an end.
  if (m_error != 0) throw CReadFailure();
  for (;;) {
    const ssize_t got = ::read(m_fd, m_space, m_size);
    if (got > 0) {
      m_linestart -= egptr() - eback();
      setg(m_space, m_space, m_space + got);
      return traits_type::to_int_type(*gptr());
    }
    if (got == 0) return traits_type::eof();
    const int err = errno;
    if (!retry(err, m_fd, POLLIN)) {
      m_error = err;
      throw CReadFailure();
    }
  }
}

int CReadBuf::sync() {
  // The descriptor is not where unreadline was to leave it, and stays so.
  if (m_seekerror != 0) {
    errno = m_seekerror;
    return -1;
  }
  const off_t ahead = egptr() - gptr();
  if (ahead == 0) return 0;
  if (::lseek(m_fd, -ahead, SEEK_CUR) < 0) return errno == ESPIPE ? 0 : -1;
  m_linestart -= gptr() - eback();
  setg(m_space, m_space, m_space);
  return 0;
}

bool CReadBuf::unreadline() {
  if (m_linestart >= 0) {
    setg(eback(), eback() + m_linestart, egptr());
    return true;
  }
  // The line began in data read before the buffer's, so the descriptor seeks back over the line
  // and what is ahead of it, and the buffer is emptied.
  if (::lseek(m_fd, m_linestart - (egptr() - eback()), SEEK_CUR) < 0) {
    if (errno != ESPIPE) m_seekerror = errno;
    return false;
  }
  m_linestart = 0;
  setg(m_space, m_space, m_space);
  return true;
}

bool CReadBuf::readline(std::string& line) {
  m_linestart = gptr() - eback();
  line.clear();
  for (;;) {
    if (gptr() == egptr() && traits_type::eq_int_type(underflow(), traits_type::eof())) {
      return false;
    }
    char* const begin = gptr();
    const auto size = static_cast<std::size_t>(egptr() - begin);
    char* const newline = static_cast<char*>(std::memchr(begin, '\n', size));
    if (newline != nullptr) {
      line.append(begin, static_cast<std::size_t>(newline - begin));
      setg(eback(), newline + 1, egptr());
      return true;
    }
    line.append(begin, size);
    setg(eback(), egptr(), egptr());
  }
}

CLineReader::CLineReader(std::istream& in) : m_in(in), m_buf(nullptr) {
  // CReadBuf is final, so the exact type test finds every one.
  std::streambuf* const buf = in.rdbuf();
  if (typeid(*buf) == typeid(CReadBuf)) m_buf = static_cast<CReadBuf*>(buf);
}

bool CLineReader::next(std::string& line) {
  // A stream that is not good reads nothing, as std::getline's sentry has it; so std::getline
  // below is given only a good stream, and a line it leaves at the most a string holds was read.
  if (!m_in.good()) {
    m_in.setstate(std::ios::failbit);
    return false;
  }
  if (m_buf == nullptr) {
    if (std::getline(m_in, line)) return true;
    // std::getline stops at the most that a string can hold and fails, with neither an end nor
    // an error.
    if (!m_in.eof() && !m_in.bad() && line.size() == line.max_size()) {
      throw std::length_error("a line longer than a string can hold");
    }
    return false;
  }
  // The rest of what std::getline's sentry does: a stream tied to an output stream flushes it
  // first. This copy costs fewer instructions a line than std::istream::sentry.
  if (std::ostream* tied = m_in.tie()) tied->flush();
  std::ios::iostate state = std::ios::goodbit;
  try {
    if (!m_buf->readline(line)) state = std::ios::eofbit;
  } catch (const CReadFailure&) {
    // The line was not read to its end, so it is unread for the next reader to have whole.
    m_buf->unreadline();
    state = std::ios::badbit;
  }
  // As std::getline does, a line of which no byte was read is a failure as well.
  if (line.empty() && state != std::ios::goodbit) state |= std::ios::failbit;
  if (state != std::ios::goodbit) m_in.setstate(state);
  return (state & (std::ios::failbit | std::ios::badbit)) == 0;
}

bool CLineReader::unread() {
  if (m_buf == nullptr || !m_buf->unreadline()) return false;
  // The input is no longer at its end.
  m_in.clear(m_in.rdstate() & ~std::ios::eofbit);
  return true;
}

CWriteBuf::CWriteBuf(int fd) : m_fd(fd) {}

std::size_t CWriteBuf::write(const char* text, std::size_t size) {
  const ssize_t put = ::write(m_fd, text, size);
  return static_cast<std::size_t>(put) == size ? size : writerest(text, size, put);
}

std::size_t CWriteBuf::writerest(const char* text, std::size_t size, ssize_t put) {
  std::size_t done = 0;
  for (;;) {
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put == 0 || !retry(errno, m_fd, POLLOUT)) {
      return done;
    }
    if (done == size) return done;
    put = ::write(m_fd, text + done, size - done);
  }
}

bool CWriteBuf::writeline(const std::string_view* pieces, std::size_t count) {
  // Each piece is copied only when it leaves room for the newline; one that does not goes with
  // the whole line to writepieces, before anything of the line is written.
  char line[kLine];
  char* end = line;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t size = pieces[i].size();
    if (size >= static_cast<std::size_t>(line + sizeof line - end)) {
      return writepieces(pieces, count);
    }
    copypiece(end, pieces[i].data(), size);
    end += size;
  }
  *end++ = '\n';
  const auto size = static_cast<std::size_t>(end - line);
  // The first write(2) is made here, not through write: the compiler makes faster code of it.
  const ssize_t put = ::write(m_fd, line, size);
  return static_cast<std::size_t>(put) == size || writerest(line, size, put) == size;
}

std::streamsize CWriteBuf::xsputn(const char* s, std::streamsize n) {
  return static_cast<std::streamsize>(write(s, static_cast<std::size_t>(n)));
}

CWriteBuf::int_type CWriteBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

bool CWriteBuf::writepieces(const std::string_view* pieces, std::size_t count) {
  // The text is the pieces and then the newline; next is the index of the first piece that is
  // not yet written in full, skip the part of it that is.
  const std::size_t total = count + 1;
  const auto piece = [&](std::size_t i) { return i < count ? pieces[i] : std::string_view("\n"); };
  std::size_t next = 0;
  std::size_t skip = 0;
  while (next < total) {
    iovec iov[kPieces + 1];
    int n = 0;
    for (std::size_t i = next; i < total && n < static_cast<int>(std::size(iov)); ++i) {
      const std::string_view text = piece(i).substr(i == next ? skip : 0);
      if (!text.empty()) iov[n++] = {const_cast<char*>(text.data()), text.size()};
    }
    const ssize_t put = ::writev(m_fd, iov, n);
    if (put <= 0) {
      if (put == 0 || !retry(errno, m_fd, POLLOUT)) return false;
      continue;
    }
    for (auto left = static_cast<std::size_t>(put); next < total;) {
      const std::size_t rest = piece(next).size() - skip;
      if (left < rest) {
        skip += left;
        break;
      }
      left -= rest;
      ++next;
      skip = 0;
    }
  }
  return true;
}

CRedirect::CRedirect(std::ios& stream, std::streambuf* buf)
    : m_stream(stream), m_saved(stream.rdbuf(buf)) {}

CRedirect::~CRedirect() { m_stream.rdbuf(m_saved); }

}  // namespace ccsim
