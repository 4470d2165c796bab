// Small devices and helpers shared by the unit tests.

#ifndef CCSIM_TESTS_TESTUTIL_H_
#define CCSIM_TESTS_TESTUTIL_H_

#include <sys/socket.h>
#include <unistd.h>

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

// The records that arrive on the other end of a sequenced-packet socket while write writes to
// one end through a CWriteBuf: each record is what one system call wrote. None when there is no
// such socket.
template <typename Write>
std::vector<std::string> records(Write write) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) return {};
  {
    ccsim::CWriteBuf buf(fds[1]);
    write(buf);
  }
  close(fds[1]);
  std::vector<std::string> got;
  std::vector<char> record(1 << 16);
  for (ssize_t n; (n = recv(fds[0], record.data(), record.size(), 0)) > 0;) {
    got.emplace_back(record.data(), static_cast<std::size_t>(n));
  }
  close(fds[0]);
  return got;
}

#endif  // CCSIM_TESTS_TESTUTIL_H_
