#include "sc.h"

#include <charconv>
#include <string_view>

#include "words.h"

namespace {

using ccsim::firstword;
using ccsim::iswhite;

// Skips white space at the front of text.
std::string_view skipwhite(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && iswhite(text[n])) ++n;
  return text.substr(n);
}

// Reads a decimal long, with an optional sign, after any white space at the front of text, and
// consumes it. Fails when there are no digits or the number is out of range of long.
bool readid(std::string_view& text, long* id) {
  text = skipwhite(text);
  // from_chars takes a minus sign but not a plus sign, so a plus sign is stepped over here.
  const std::size_t start = !text.empty() && text[0] == '+' ? 1 : 0;
  const std::size_t digit = start == 0 && !text.empty() && text[0] == '-' ? 1 : start;
  if (digit >= text.size() || text[digit] < '0' || text[digit] > '9') return false;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), *id);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

// Reads the next word of text and consumes it; empty when there is none.
std::string_view readword(std::string_view& text) {
  const std::string_view word = firstword(text);
  text.remove_prefix(static_cast<std::size_t>(word.data() + word.size() - text.data()));
  return word;
}

}  // namespace

CSessionCon::CSessionCon() : m_dbid(0) {}

CSessionCon::~CSessionCon() = default;

void CSessionCon::assign(long dbid) { m_dbid = dbid; }

void CSessionCon::receive(std::string message) {
  std::string_view rest = message;
  long id = 0;
  if (!readid(rest, &id)) return;
  const std::string_view command = readword(rest);
  const std::string_view argument = readword(rest);
  if (command.empty() || argument.empty()) {
    send(id, "SC: bad parameters");
  } else if (command == "CALL") {
    send(id, "SC: call initiated: " + std::string(argument));
  } else if (command == "DISC") {
    send(id, "SC: active call cleared" + std::string(argument));
  }
}
