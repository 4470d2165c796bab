/*
 * Ties each device's entry in a shared id-to-pointer map to its lifetime; the map does not own the
 * devices.
 */
#include "mesbus.h"

#include <iostream>
#include <sstream>

#include "output.h"

using ccsim::CDecimal;

// Ids count up from 0 and are not reused, so a send to a destroyed device's id cannot reach a
// newer one.
long CMessageBus::sm_busid = 0;
std::map<long, CMessageBus*> CMessageBus::sm_router;

CMessageBus::CMessageBus() : m_id(sm_busid++) { sm_router[m_id] = this; }

CMessageBus::~CMessageBus() { sm_router.erase(m_id); }

long CMessageBus::getid() const { return m_id; }

std::string CMessageBus::getsid() const { return std::string(CDecimal(m_id).view()); }

void CMessageBus::receive(long sender, std::string message) {
  // The CDecimal temporaries live until this statement ends, so their views outlast the putline
  // call.
  ccsim::putline(std::cout, "Device id = ", CDecimal(m_id).view(),
                 ", sender = ", CDecimal(sender).view(), ", received = ", message);
}

void CMessageBus::printrouter() {
  for (const auto& [id, device] : sm_router) {
    // The address as a standard stream formats a pointer; the line goes out whole, as every other.
    std::ostringstream address;
    address << static_cast<const void*>(device);
    ccsim::putline(std::cout, CDecimal(id).view(), "\t", address.str());
  }
}
