// Word scanning for command lines and messages. White space is exactly space, tab, newline,
// vertical tab, form feed and carriage return, whatever the locale; every other byte belongs to a
// word.

#ifndef CCSIM_WORDS_H_
#define CCSIM_WORDS_H_

#include <cstddef>
#include <string_view>

namespace ccsim {

inline bool iswhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The first word of text, after any leading white space; empty when text has no word. The result
// points into text.
inline std::string_view firstword(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && iswhite(text[begin])) ++begin;
  std::size_t end = begin;
  while (end < text.size() && !iswhite(text[end])) ++end;
  return text.substr(begin, end - begin);
}

}  // namespace ccsim

#endif  // CCSIM_WORDS_H_
