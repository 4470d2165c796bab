#include "output.h"

#include <charconv>

namespace ccsim {

bool putlongline(std::streambuf* buf, const std::string_view* pieces, std::size_t count) {
  if (auto* fd = dynamic_cast<CWriteBuf*>(buf)) return fd->putline(pieces, count);
  bool put = true;
  for (std::size_t i = 0; put && i < count; ++i) {
    const auto n = static_cast<std::streamsize>(pieces[i].size());
    put = buf->sputn(pieces[i].data(), n) == n;
  }
  put = put && !std::streambuf::traits_type::eq_int_type(buf->sputc('\n'),
                                                         std::streambuf::traits_type::eof());
  return buf->pubsync() == 0 && put;
}

CDecimal::CDecimal(long n) {
  // Most ids have one digit.
  if (n >= 0 && n < 10) {
    m_text[0] = static_cast<char>('0' + n);
    m_size = 1;
    return;
  }
  m_size = static_cast<std::size_t>(std::to_chars(m_text, m_text + sizeof m_text, n).ptr - m_text);
}

}  // namespace ccsim
