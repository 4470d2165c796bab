#include "mesbus.h"

#include <charconv>
#include <iostream>

long CMessageBus::sm_busid = 0;
std::map<long, CMessageBus*> CMessageBus::sm_router;

CMessageBus::CMessageBus() : m_id(sm_busid++) { sm_router[m_id] = this; }

CMessageBus::~CMessageBus() { sm_router.erase(m_id); }

long CMessageBus::getid() const { return m_id; }

std::string CMessageBus::getsid() const { return std::string(CDecimal(m_id).view()); }

bool CMessageBus::send(long to, const std::string& message) {
  auto it = sm_router.find(to);
  if (it == sm_router.end()) return false;
  it->second->receive(m_id, message);
  return true;
}

void CMessageBus::receive(long sender, const std::string& message) {
  putline(std::cout, {"Device id = ", CDecimal(m_id).view(), ", sender = ", CDecimal(sender).view(),
                      ", received = ", message});
}

void CMessageBus::printrouter() {
  for (const auto& [id, device] : sm_router) std::cout << id << '\t' << device << std::endl;
}

std::string_view firstword(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && iswhite(text[begin])) ++begin;
  std::size_t end = begin;
  while (end < text.size() && !iswhite(text[end])) ++end;
  return text.substr(begin, end - begin);
}

void putline(std::ostream& out, std::initializer_list<std::string_view> pieces) {
  std::ostream::sentry ready(out);
  if (!ready) return;
  std::streambuf* buf = out.rdbuf();
  bool ok = true;
  for (std::string_view piece : pieces) {
    const auto size = static_cast<std::streamsize>(piece.size());
    ok = ok && buf->sputn(piece.data(), size) == size;
  }
  ok = ok && buf->sputc('\n') != std::streambuf::traits_type::eof() && buf->pubsync() == 0;
  if (!ok) out.setstate(std::ios::badbit);
}

CDecimal::CDecimal(long n) {
  m_size = static_cast<std::size_t>(std::to_chars(m_text, m_text + sizeof m_text, n).ptr - m_text);
}
