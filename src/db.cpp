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
  // The message is this device's own, so the reply is made in its place.
  const auto begin = static_cast<std::size_t>(word.data() - message.data());
  message.erase(begin + word.size()).erase(0, begin) += " OK";
  send(sender, std::move(message));
}
