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

CDecimal::CDecimal(long n) {
  m_size = static_cast<std::size_t>(std::to_chars(m_text, m_text + sizeof m_text, n).ptr - m_text);
}
