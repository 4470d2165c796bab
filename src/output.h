// Output lines: each line is written and flushed as soon as it is complete, so that a program
// reading the output stays in step. A CWriteBuf is handed the line whole, to write as its
// writeline says; any other stream buffer is handed it piece by piece, then flushed.

#ifndef CCSIM_OUTPUT_H_
#define CCSIM_OUTPUT_H_

#include <charconv>
#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "fdstream.h"

namespace ccsim {

// Writes count pieces and a newline to buf as one line, and flushes it; returns whether all of it
// was written. A std::exception that a stream buffer other than a CWriteBuf throws counts as a
// failed write, and ends it: the rest of the line is not handed over, nor the buffer flushed.
// Anything else passes through. REQUIRES: buf is not null.
bool writeline(std::streambuf* buf, const std::string_view* pieces, std::size_t count);

// Writes one line, made of one to CWriteBuf::kPieces pieces (anything a std::string_view can be
// made of) and a newline, to out with writeline, first flushing the stream tied to out. A stream
// that is not good is left alone; a failed write sets badbit on it. REQUIRES: neither out nor any
// stream reached through tie() sets exceptions().
template <typename... Pieces>
void putline(std::ostream& out, const Pieces&... pieces) {
  static_assert(sizeof...(Pieces) <= CWriteBuf::kPieces,
                "more pieces than writeline hands one writev(2) with the newline");
  if (!out.good()) return;
  if (std::ostream* tied = out.tie()) tied->flush();
  const std::string_view views[] = {std::string_view(pieces)...};
  if (!writeline(out.rdbuf(), views, sizeof...(pieces))) out.setstate(std::ios::badbit);
}

// Decimal text of n, as a standard stream writes a long, held in a small buffer that lives as
// long as this object.
class CDecimal {
 public:
  explicit CDecimal(long n)
      : m_size(static_cast<std::size_t>(std::to_chars(m_text, m_text + sizeof m_text, n).ptr -
                                        m_text)) {}
  std::string_view view() const { return std::string_view(m_text, m_size); }

 private:
  char m_text[24];
  std::size_t m_size;
};

}  // namespace ccsim

#endif  // CCSIM_OUTPUT_H_
