// Small devices and helpers shared by the unit tests.

#ifndef CCSIM_TESTS_TESTUTIL_H_
#define CCSIM_TESTS_TESTUTIL_H_

#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fdstream.h"
#include "mesbus.h"

// A bus device that records every message it is sent, and can answer each one with a fixed reply.
class CRecorder : public CMessageBus {
 public:
  explicit CRecorder(std::string reply = "") : m_reply(std::move(reply)) {}

  void receive(long sender, std::string message) override {
    m_got.emplace_back(sender, std::move(message));
    if (!m_reply.empty()) send(sender, m_reply);
  }

  const std::vector<std::pair<long, std::string>>& got() const { return m_got; }
  void clear() { m_got.clear(); }

 private:
  std::string m_reply;
  std::vector<std::pair<long, std::string>> m_got;
};

// Sends a stream's output to a string while it lives.
class CCapture {
 public:
  explicit CCapture(std::ostream& stream) : m_redirect(stream, m_text.rdbuf()) {}

  std::string text() const { return m_text.str(); }

 private:
  std::ostringstream m_text;
  ccsim::CRedirect m_redirect;  // made after m_text and undone before it goes
};

// What printrouter lists: the devices that exist.
inline std::string router() {
  CCapture out(std::cout);
  CMessageBus::printrouter();
  return out.text();
}

// The id that the next device constructed will get.
inline long nextid() {
  CMessageBus probe;
  return probe.getid() + 1;
}

#endif  // CCSIM_TESTS_TESTUTIL_H_
