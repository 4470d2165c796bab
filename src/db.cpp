#include "db.h"

CDataBase::CDataBase(std::string /*name*/) {}

CDataBase::~CDataBase() = default;

void CDataBase::receive(long sender, const std::string& message) {
  const std::string_view word = firstword(message);
  if (word.empty()) {
    send(sender, "Sorry?");
    return;
  }
  send(sender, std::string(word).append(" OK"));
}
