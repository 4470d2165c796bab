// How the stream buffers wait on a non-blocking descriptor that is not ready. This binary replaces
// read(2), write(2) and poll(2) to count the calls that find one descriptor not ready, so it has a
// process of its own.

// The fortified headers define read and poll inline, which a definition of its own cannot follow.
#undef _FORTIFY_SOURCE

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <utility>

#include "fdstream.h"

namespace {

// The descriptor watched, or -1; what makes it ready; and how often a read or write of it found it
// not ready. It is made ready the first time the program polls it, or else, so that a wait that
// never polls ends too, once it has been found not ready kSpins times.
int g_fd = -1;
std::function<void()> g_makeready;
int g_notready = 0;
constexpr int kSpins = 1000;

void makeready() {
  if (!g_makeready) return;
  const int err = errno;
  std::exchange(g_makeready, nullptr)();
  errno = err;
}

void counted(int fd, long result) {
  if (fd == g_fd && result < 0 && errno == EAGAIN && ++g_notready == kSpins) makeready();
}

// Makes fd non-blocking.
void nonblocking(int fd) { ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0); }

}  // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count) {
  const long got = syscall(SYS_read, fd, buf, count);
  counted(fd, got);
  return got;
}

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
  const long put = syscall(SYS_write, fd, buf, count);
  counted(fd, put);
  return put;
}

extern "C" int poll(pollfd* fds, nfds_t nfds, int timeout) {
  for (nfds_t i = 0; i < nfds; ++i) {
    if (fds[i].fd == g_fd) makeready();
  }
  return static_cast<int>(syscall(SYS_poll, fds, nfds, timeout));
}

namespace {

class WaitTest : public ::testing::Test {
 protected:
  WaitTest() { EXPECT_EQ(pipe(m_fds), 0); }
  ~WaitTest() override {
    g_fd = -1;
    g_makeready = nullptr;
    g_notready = 0;
    close(m_fds[0]);
    close(m_fds[1]);
  }

  int m_fds[2];
};

TEST_F(WaitTest, AReadOfAnEmptyNonBlockingDescriptorWaitsInPoll) {
  nonblocking(m_fds[0]);
  g_fd = m_fds[0];
  g_makeready = [this] { ASSERT_EQ(syscall(SYS_write, m_fds[1], "REG 1\n", 6), 6); };
  char space[64];
  ccsim::CReadBuf buf(m_fds[0], space, sizeof space);
  std::istream in(&buf);
  std::string line;
  EXPECT_TRUE(ccsim::CLineReader(in).next(line));
  EXPECT_EQ(line, "REG 1");
  EXPECT_LE(g_notready, 2);
}

TEST_F(WaitTest, AWriteToAFullNonBlockingDescriptorWaitsInPoll) {
  nonblocking(m_fds[0]);
  nonblocking(m_fds[1]);
  const std::string block(4096, 'x');
  while (syscall(SYS_write, m_fds[1], block.data(), block.size()) > 0) {
  }
  g_fd = m_fds[1];
  g_makeready = [this] {
    char chunk[4096];
    while (syscall(SYS_read, m_fds[0], chunk, sizeof chunk) > 0) {
    }
  };
  ccsim::CWriteBuf buf(m_fds[1]);
  const std::string_view line[] = {"REG OK"};
  EXPECT_TRUE(buf.writeline(line, 1));
  EXPECT_LE(g_notready, 2);
  char got[8] = {};
  EXPECT_EQ(syscall(SYS_read, m_fds[0], got, sizeof got), 7);
  EXPECT_STREQ(got, "REG OK\n");
}

}  // namespace
