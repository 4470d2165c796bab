#include "output.h"

#include <exception>
#include <typeinfo>

#include "fdstream.h"

namespace ccsim {

namespace {

// Writes the line through the interface of any stream buffer: each piece and a newline, then a
// flush.
bool sputline(std::streambuf* buf, const std::string_view* pieces, std::size_t count) {
  using traits = std::streambuf::traits_type;
  try {
    bool put = true;
    for (std::size_t i = 0; put && i < count; ++i) {
      const auto n = static_cast<std::streamsize>(pieces[i].size());
      put = buf->sputn(pieces[i].data(), n) == n;
    }
    put = put && !traits::eq_int_type(buf->sputc('\n'), traits::eof());
    return buf->pubsync() == 0 && put;
  } catch (const std::exception&) {
    // A stream buffer that cannot grow (a string buffer with no memory) loses the line.
    return false;
  }
}

}  // namespace

bool writeline(std::streambuf* buf, const std::string_view* pieces, std::size_t count) {
  // CWriteBuf is final, so the exact type test finds every one.
  if (typeid(*buf) == typeid(CWriteBuf))
    return static_cast<CWriteBuf*>(buf)->writeline(pieces, count);
  return sputline(buf, pieces, count);
}

}  // namespace ccsim
