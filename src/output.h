// Output lines: each line is handed to its stream whole, so that it reaches the file in one
// system call, and flushed at once.

#ifndef CCSIM_OUTPUT_H_
#define CCSIM_OUTPUT_H_

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string_view>

namespace ccsim {

// Writes one line, made of pieces and a newline, to out and flushes it. On a descriptor stream
// buffer the line is one write(2), or one writev(2) of the pieces when it is long, so lines of
// several streams that share one file never interleave; no copy of a long line is made. A stream
// that is not good is left alone; a failed write sets badbit on it. Never throws.
void putline(std::ostream& out, std::initializer_list<std::string_view> pieces);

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
