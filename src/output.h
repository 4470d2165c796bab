// Output lines: each line is handed to its stream whole, so that it reaches the file in one
// system call, and flushed at once.

#ifndef CCSIM_OUTPUT_H_
#define CCSIM_OUTPUT_H_

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string_view>
#include <typeinfo>

#include "fdstream.h"

namespace ccsim {

// Writes one line, made of pieces (anything a std::string_view can be made of) and a newline, to
// out and flushes it. On a descriptor stream buffer the line is one write(2), or one writev(2) of
// the pieces when it is long, so lines of several streams that share one file never interleave;
// no copy of a long line is made. A stream that is not good is left alone; a failed write sets
// badbit on it. Never throws.
template <typename... Pieces>
void putline(std::ostream& out, const Pieces&... pieces);

// Hands a composed line to buf and flushes it; returns whether all of it was written. A CWriteBuf
// keeps nothing to flush and is written straight, without the two virtual calls: the exact type
// test is a comparison, where a dynamic_cast would cost more than the line.
inline bool putcomposed(std::streambuf* buf, const char* line, std::size_t size) {
  if (typeid(*buf) == typeid(CWriteBuf)) {
    return static_cast<CWriteBuf*>(buf)->write(line, size) == size;
  }
  const auto n = static_cast<std::streamsize>(size);
  const bool put = buf->sputn(line, n) == n;
  return buf->pubsync() == 0 && put;
}

// Copies piece to end and moves end past it.
inline void compose(char*& end, std::string_view piece) {
  if (piece.empty()) return;
  std::memcpy(end, piece.data(), piece.size());
  end += piece.size();
}

// Writes a line too long to be composed on the stack and flushes it; returns whether all of it
// was written.
bool putlongline(std::streambuf* buf, const std::string_view* pieces, std::size_t count);

template <typename... Pieces>
void putline(std::ostream& out, const Pieces&... pieces) {
  if (!out.good()) return;
  if (std::ostream* tied = out.tie()) tied->flush();
  const std::size_t size = (std::string_view(pieces).size() + ... + 1);
  std::streambuf* buf = out.rdbuf();
  bool ok;
  try {
    char line[256];
    if (size <= sizeof line) {
      // Common lines are composed on the stack, each literal piece copied as such, and handed
      // over in one piece. A hardened build checks each copy of a piece whose size is known only
      // at run time against the end of the buffer.
      char* end = line;
      (compose(end, std::string_view(pieces)), ...);
      *end = '\n';
      ok = putcomposed(buf, line, size);
    } else {
      const std::string_view views[sizeof...(pieces) + 1] = {std::string_view(pieces)...};
      ok = putlongline(buf, views, sizeof...(pieces));
    }
  } catch (...) {
    // A stream buffer that cannot grow (a string buffer out of memory) loses the line.
    ok = false;
  }
  if (!ok) out.setstate(std::ios::badbit);
}

// Decimal text of n, as a standard stream writes a long, held in a small buffer that lives as
// long as this object.
class CDecimal {
 public:
  explicit CDecimal(long n);
  std::string_view view() const { return std::string_view(m_text, m_size); }

 private:
  char m_text[24];
  std::size_t m_size;
};

}  // namespace ccsim

#endif  // CCSIM_OUTPUT_H_
