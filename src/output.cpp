#include "output.h"

#include <algorithm>
#include <charconv>

#include "fdstream.h"

namespace ccsim {

void putline(std::ostream& out, std::initializer_list<std::string_view> pieces) {
  if (!out.good()) return;
  if (std::ostream* tied = out.tie()) tied->flush();
  std::size_t size = 1;
  for (std::string_view piece : pieces) size += piece.size();
  std::streambuf* buf = out.rdbuf();
  bool ok = true;
  try {
    char line[256];
    if (size <= sizeof line) {
      // Common lines are composed on the stack and handed over in one piece.
      char* end = line;
      for (std::string_view piece : pieces) end = std::copy(piece.begin(), piece.end(), end);
      *end = '\n';
      ok = buf->sputn(line, static_cast<std::streamsize>(size)) ==
           static_cast<std::streamsize>(size);
    } else if (auto* fd = dynamic_cast<CWriteBuf*>(buf)) {
      ok = fd->putline(pieces);
    } else {
      for (std::string_view piece : pieces) {
        const auto n = static_cast<std::streamsize>(piece.size());
        ok = ok && buf->sputn(piece.data(), n) == n;
      }
      ok = ok && !std::streambuf::traits_type::eq_int_type(buf->sputc('\n'),
                                                           std::streambuf::traits_type::eof());
    }
    ok = buf->pubsync() == 0 && ok;
  } catch (...) {
    // A stream buffer that cannot grow (a string buffer out of memory) loses the line.
    ok = false;
  }
  if (!ok) out.setstate(std::ios::badbit);
}

CDecimal::CDecimal(long n) {
  m_size = static_cast<std::size_t>(std::to_chars(m_text, m_text + sizeof m_text, n).ptr - m_text);
}

}  // namespace ccsim
