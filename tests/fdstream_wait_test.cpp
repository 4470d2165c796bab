// How the stream buffers wait on a non-blocking descriptor that is not ready, and what they make
// of each of their system calls on a descriptor failing in turn: with an error that ends the work,
// interrupted by a signal, finding the descriptor not ready, its wait in poll(2) interrupted or
// failing, or moving part of what it was asked before the next call fails. This binary replaces
// read(2), write(2), writev(2) and poll(2) to count the calls on one descriptor, to make any of
// them fail, and to count those that find it not ready, so it has a process of its own.

// The fortified headers define read and poll inline, which a definition of its own cannot follow.
#undef _FORTIFY_SOURCE

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fdstream.h"

namespace {

// The descriptor watched, or -1; what makes it ready; and how often a read or write of it found it
// not ready. It is made ready the first time the program polls it, or else, so that a wait that
// never polls ends too, once it has been found not ready kSpins times.
int g_fd = -1;
std::function<void()> g_makeready;
int g_notready = 0;
constexpr int kSpins = 1000;

// Faults of the calls on the watched descriptor, its reads, writes, writevs and polls, which
// g_calls counts from 1. From the g_failat-th call on (none where it is 0), each call takes the
// next of g_steps in place of its own work while any is left: an errno to fail with, or kPart, to
// move only part of what it is asked, as a pipe with little room or a signal may leave it (a poll
// has no part, and does its own work). g_ended says whether a call failed with an errno that ends
// the work, any but EINTR and EAGAIN; g_moved counts the bytes that the calls on it moved.
constexpr int kPart = 0;
constexpr int kOwn = -1;  // no step: the call does its own work
int g_calls = 0;
int g_failat = 0;
std::vector<int> g_steps;
std::size_t g_step = 0;
bool g_ended = false;
std::size_t g_moved = 0;

// Forgets the descriptor watched, and all that goes with it.
void unwatch() {
  g_fd = -1;
  g_makeready = nullptr;
  g_notready = 0;
  g_calls = 0;
  g_failat = 0;
  g_steps.clear();
  g_step = 0;
  g_ended = false;
  g_moved = 0;
}

void makeready() {
  if (!g_makeready) return;
  const int err = errno;
  std::exchange(g_makeready, nullptr)();
  errno = err;
}

// Counts a call on fd, and gives the step that it is to take, or kOwn.
int nextstep(int fd) {
  if (fd != g_fd) return kOwn;
  ++g_calls;
  if (g_failat == 0 || g_calls < g_failat || g_step == g_steps.size()) return kOwn;
  return g_steps[g_step++];
}

// What a call that fails with err returns.
long fail(int err) {
  if (err != EINTR && err != EAGAIN) g_ended = true;
  errno = err;
  return -1;
}

// How many of size bytes a call that moves part of them moves: fewer, unless there is one.
std::size_t part(std::size_t size) { return size > 1 ? size / 2 : size; }

void counted(int fd, long result) {
  if (fd != g_fd) return;
  if (result > 0) g_moved += static_cast<std::size_t>(result);
  if (result < 0 && errno == EAGAIN && ++g_notready == kSpins) makeready();
}

// Makes fd non-blocking.
void nonblocking(int fd) { ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0); }

// A read(2) or write(2), the system call number says which, that takes the next step of fd.
long transfer(long number, int fd, const void* buf, std::size_t count) {
  const int step = nextstep(fd);
  const long moved =
      step > 0 ? fail(step) : syscall(number, fd, buf, step == kPart ? part(count) : count);
  counted(fd, moved);
  return moved;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count) {
  return transfer(SYS_read, fd, buf, count);
}

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
  return transfer(SYS_write, fd, buf, count);
}

extern "C" ssize_t writev(int fd, const iovec* iov, int iovcnt) {
  const int step = nextstep(fd);
  long put;
  if (step > 0) {
    put = fail(step);
  } else if (step == kPart) {
    // The buffers cut short to part of what they hold together.
    std::size_t total = 0;
    for (int i = 0; i < iovcnt; ++i) total += iov[i].iov_len;
    std::vector<iovec> cut;
    for (std::size_t left = part(total), i = 0; left > 0; ++i) {
      cut.push_back({iov[i].iov_base, std::min(left, iov[i].iov_len)});
      left -= cut.back().iov_len;
    }
    put = syscall(SYS_writev, fd, cut.data(), static_cast<int>(cut.size()));
  } else {
    put = syscall(SYS_writev, fd, iov, iovcnt);
  }
  counted(fd, put);
  return put;
}

extern "C" int poll(pollfd* fds, nfds_t nfds, int timeout) {
  int step = kOwn;
  for (nfds_t i = 0; i < nfds; ++i) {
    if (fds[i].fd == g_fd) {
      makeready();
      step = nextstep(g_fd);
    }
  }
  if (step > 0) return static_cast<int>(fail(step));
  return static_cast<int>(syscall(SYS_poll, fds, nfds, timeout));
}

namespace {

class WaitTest : public ::testing::Test {
 protected:
  WaitTest() { EXPECT_EQ(pipe(m_fds), 0); }
  ~WaitTest() override {
    unwatch();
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

// The ways that the calls on a descriptor fail, from one call on: the steps they take in turn,
// and the errno that a CReadBuf then keeps, which is 0 where the work goes on. A wait in poll that
// fails leaves the errno of the read that waited, EAGAIN.
const struct CWay {
  const char* name;
  std::vector<int> steps;
  int error;
} kWays[] = {
    {"EIO", {EIO}, EIO},
    {"ENOSPC", {ENOSPC}, ENOSPC},
    {"EPIPE", {EPIPE}, EPIPE},
    {"EINTR", {EINTR}, 0},
    {"EAGAIN", {EAGAIN}, 0},
    {"EAGAIN and a poll interrupted", {EAGAIN, EINTR}, 0},
    {"EAGAIN and a poll interrupted twice", {EAGAIN, EINTR, EINTR}, 0},
    {"EAGAIN and a poll that fails", {EAGAIN, ENOMEM}, EAGAIN},
    {"part", {kPart}, 0},
    {"part, twice", {kPart, kPart}, 0},
    {"part, then EINTR", {kPart, EINTR}, 0},
    {"part, then EAGAIN", {kPart, EAGAIN}, 0},
    {"part, then EIO", {kPart, EIO}, EIO},
};

// Watches fd while it lives, its calls failing from the failat-th on as way says, and then
// forgets it.
class CWatch {
 public:
  CWatch(int fd, int failat, const CWay* way) {
    g_fd = fd;
    g_failat = failat;
    if (way != nullptr) g_steps = way->steps;
  }
  ~CWatch() { unwatch(); }
  CWatch(const CWatch&) = delete;
  CWatch& operator=(const CWatch&) = delete;
};

// Everything that can still be read from fd, which is then closed.
std::string drain(int fd) {
  std::string text;
  char chunk[4096];
  for (long got; (got = syscall(SYS_read, fd, chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

// What a workload that writes through a CWriteBuf made of its run: how much it says that it
// wrote, the calls it made on the descriptor, whether a fault ended it, and what arrived.
struct CWriteRun {
  std::size_t told;
  int calls;
  bool ended;
  std::string arrived;
};

// Runs work on a CWriteBuf over the non-blocking end of a pipe, with room for all it writes,
// whose calls fail from the failat-th on as way says.
CWriteRun runwrite(const std::function<std::size_t(ccsim::CWriteBuf&)>& work, int failat,
                   const CWay* way) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  nonblocking(fds[1]);
  CWriteRun run;
  {
    CWatch watch(fds[1], failat, way);
    ccsim::CWriteBuf buf(fds[1]);
    run.told = work(buf);
    run.calls = g_calls;
    run.ended = g_ended;
  }
  close(fds[1]);
  run.arrived = drain(fds[0]);
  return run;
}

bool startswith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

TEST(WriteBufFaults, SaysAllWasWrittenExactlyWhereAllArrivedWhicheverCallFails) {
  // A line composed and written with one write(2); one of more than kLine bytes and more pieces
  // than one writev(2) takes, one of them empty, where a call that moves half of what it is asked
  // stops inside a piece; one of a single long piece, where two such calls in turn stop inside it;
  // text handed to write; and a stream, whose newline goes through overflow. The bytes differ
  // along each, so that a piece written twice or not at all shows.
  const std::string_view shortline[] = {"Device id = ", "1", ", received = ", "CALL 2"};
  const std::string shortwhole = "Device id = 1, received = CALL 2\n";
  std::vector<std::string> texts;
  std::string longwhole;
  for (std::size_t i = 0; i < ccsim::CWriteBuf::kPieces + 2; ++i) {
    texts.push_back(std::string(i == 5 ? 0 : 20 + i % 5, static_cast<char>('a' + i)));
    longwhole += texts.back();
  }
  longwhole += '\n';
  ASSERT_GT(longwhole.size(), ccsim::CWriteBuf::kLine);
  const std::vector<std::string_view> longline(texts.begin(), texts.end());
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('!' + i % 90);
  const std::string_view onepiece[] = {text};
  const std::string onepiecewhole = text + "\n";
  const std::string streamwhole = "plain 42\n";
  // What each says it wrote: write the bytes it returns, the others all or nothing.
  const struct {
    const char* name;
    const std::string& whole;
    bool counts;
    std::function<std::size_t(ccsim::CWriteBuf&)> work;
  } workloads[] = {
      {"a short line", shortwhole, false,
       [&](ccsim::CWriteBuf& buf) {
         return buf.writeline(shortline, std::size(shortline)) ? shortwhole.size() : 0;
       }},
      {"a long line", longwhole, false,
       [&](ccsim::CWriteBuf& buf) {
         return buf.writeline(longline.data(), longline.size()) ? longwhole.size() : 0;
       }},
      {"a long line of one piece", onepiecewhole, false,
       [&](ccsim::CWriteBuf& buf) {
         return buf.writeline(onepiece, 1) ? onepiecewhole.size() : 0;
       }},
      {"write", text, true,
       [&](ccsim::CWriteBuf& buf) { return buf.write(text.data(), text.size()); }},
      {"a stream", streamwhole, false,
       [&](ccsim::CWriteBuf& buf) {
         std::ostream out(&buf);
         out << "plain " << 42;
         out.put('\n');
         return out.good() ? streamwhole.size() : 0;
       }},
  };
  for (const auto& w : workloads) {
    SCOPED_TRACE(w.name);
    const CWriteRun clean = runwrite(w.work, 0, nullptr);
    ASSERT_EQ(clean.told, w.whole.size());
    ASSERT_EQ(clean.arrived, w.whole);
    for (int k = 1; k <= clean.calls; ++k) {
      for (const CWay& way : kWays) {
        SCOPED_TRACE(std::string(way.name) + " from call " + std::to_string(k));
        const CWriteRun run = runwrite(w.work, k, &way);
        const bool all = run.told == w.whole.size();
        EXPECT_EQ(all, run.arrived == w.whole);
        EXPECT_EQ(all, !run.ended);
        EXPECT_TRUE(startswith(w.whole, run.arrived)) << run.arrived;
        if (w.counts) {
          EXPECT_EQ(run.told, run.arrived.size());
        }
      }
    }
  }
}

// What a CLineReader read through a CReadBuf in its run: the lines, the stream's state after the
// last, the buffer's error(), the bytes that the reads moved, the calls made on the descriptor,
// whether a fault ended it, and where the stream went bad, whether a read after it was cleared
// failed so again without a call on the descriptor.
struct CReadRun {
  std::vector<std::string> lines;
  std::ios::iostate state;
  int error;
  std::size_t moved;
  int calls;
  bool ended;
  bool failsagain = false;
};

// Reads input through 8 bytes of a CReadBuf, from the non-blocking end of a pipe that holds all of
// it, whose calls fail from the failat-th on as way says.
CReadRun runread(const std::string& input, int failat, const CWay* way) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  EXPECT_EQ(syscall(SYS_write, fds[1], input.data(), input.size()),
            static_cast<long>(input.size()));
  close(fds[1]);
  nonblocking(fds[0]);
  CReadRun run;
  {
    CWatch watch(fds[0], failat, way);
    char space[8];
    ccsim::CReadBuf buf(fds[0], space, sizeof space);
    std::istream in(&buf);
    ccsim::CLineReader reader(in);
    for (std::string line; reader.next(line);) run.lines.push_back(line);
    run.state = in.rdstate();
    run.error = buf.error();
    run.moved = g_moved;
    run.calls = g_calls;
    run.ended = g_ended;
    if (in.bad()) {
      in.clear();
      std::string line;
      run.failsagain = !reader.next(line) && in.bad() && g_calls == run.calls;
    }
  }
  close(fds[0]);
  return run;
}

TEST(ReadBufFaults, GivesTheInputsFirstLinesAndKeepsTheErrnoWhicheverReadFails) {
  // Lines shorter and longer than the space, an empty one, and a last one without a newline.
  const std::vector<std::string> lines = {
      "REG 1", "CALL 22", "", "Device id = 1, received = CALL 2", "0123456789abcdefghij", "last"};
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  input.pop_back();
  const CReadRun clean = runread(input, 0, nullptr);
  ASSERT_EQ(clean.lines, lines);
  for (int k = 1; k <= clean.calls; ++k) {
    for (const CWay& way : kWays) {
      SCOPED_TRACE(std::string(way.name) + " from call " + std::to_string(k));
      const CReadRun run = runread(input, k, &way);
      EXPECT_EQ(run.error, run.ended ? way.error : 0);
      if (!run.ended) {
        EXPECT_EQ(run.lines, lines);
        EXPECT_EQ(run.state, std::ios::eofbit | std::ios::failbit);
        continue;
      }
      // Every line whose newline was read came before the read that failed; the line it cut
      // short is not given.
      const std::string moved = input.substr(0, run.moved);
      const auto read = static_cast<std::size_t>(std::count(moved.begin(), moved.end(), '\n'));
      EXPECT_EQ(run.lines, std::vector<std::string>(lines.begin(), lines.begin() + read));
      EXPECT_EQ(run.state & ~std::ios::failbit, std::ios::badbit);
      EXPECT_TRUE(run.failsagain);
    }
  }
}

}  // namespace
