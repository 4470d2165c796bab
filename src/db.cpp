#include "db.h"

#include <string_view>
#include <utility>

#include "words.h"

CDataBase::CDataBase(std::string /*name*/) {}

CDataBase::~CDataBase() = default;

void CDataBase::receive(long sender, std::string message) {
  const std::string_view word = ccsim::firstword(message);
  if (word.empty()) {
    send(sender, "Sorry?");
    return;
  }
  // The message is this device's own, so the reply is made in its place, without a new string,
  // and " OK" goes on a byte at a time, which takes no call while the message has room for it.
  const auto begin = static_cast<std::size_t>(word.data() - message.data());
  const std::size_t end = begin + word.size();
  message.erase(end).erase(0, begin);
  for (const char c : {' ', 'O', 'K'}) message.push_back(c);
  send(sender, std::move(message));
}
