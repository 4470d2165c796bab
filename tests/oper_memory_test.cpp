// What the console holds of a huge line once it has run, or once it did not fit. This binary
// replaces the global operator new and delete to count the bytes allocated and to refuse one, so
// it has a process of its own.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "oper.h"
#include "testutil.h"

namespace {

std::size_t g_live = 0;  // bytes currently allocated through operator new

// When g_refused is not 0, the allocations of exactly that many bytes are counted in g_sized, and
// the one that makes the count g_refusedat fails.
std::size_t g_refused = 0;
std::size_t g_refusedat = 0;
std::size_t g_sized = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (g_refused != 0 && size == g_refused && ++g_sized == g_refusedat) throw std::bad_alloc();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  g_live += malloc_usable_size(p);
  return p;
}

void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_live -= malloc_usable_size(p);
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// How many bytes were allocated each time something happened.
std::vector<std::size_t> g_events;

// A device that notes the bytes allocated each time it is sent a message, and keeps nothing of
// the message.
class CMeter : public CMessageBus {
 public:
  void receive(long, std::string) override { g_events.push_back(g_live); }
};

// A stream buffer that notes the bytes allocated each time it is written to, and keeps nothing.
class CMeterBuf : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    g_events.push_back(g_live);
    return n;
  }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

TEST(ConsoleMemory, NothingOfAHugeLineIsHeldOnceItHasRun) {
  constexpr std::size_t kHuge = 8 << 20;
  constexpr std::size_t kMiB = 1 << 20;
  const std::string huge(kHuge, 'x');
  // An accepted line, a word that is no keyword, and white space only. Each is followed by a line
  // that is no command and one that is, whose error line and message are measured.
  for (const std::string& first : {"REG " + huge, "bad" + huge, std::string(kHuge, ' ')}) {
    SCOPED_TRACE(first.substr(0, 4));
    g_events.clear();
    g_events.reserve(8);
    CMeter meter;
    std::istringstream in(first + "\nnope 1\nREG 1\n");
    std::ostringstream out;
    CMeterBuf errbuf;
    std::streambuf* const cerr = std::cerr.rdbuf(&errbuf);
    const std::size_t before = g_live;
    {
      COperMaint console(in, out);
      console.assign(meter.getid(), meter.getid());
      console.doit();
    }
    std::cerr.rdbuf(cerr);
    ASSERT_GE(g_events.size(), 2u);
    // While the huge line runs: the kept line and the message sent, not the read buffer too.
    EXPECT_LT(g_events[0] - before, 2 * kHuge + kMiB);
    // While the next two run: less than a megabyte more than before the console.
    for (std::size_t i = g_events.size() - 2; i < g_events.size(); ++i) {
      EXPECT_LT(g_events[i] - before, kMiB) << "event " << i;
    }
  }
}

TEST(ConsoleMemory, ALineThatDidNotFitIsNeitherHeldNorCarriedOutLater) {
  // The line is read with one allocation of its size and a terminating null; the copy sent to the
  // device needs a second, which fails.
  const std::string line = "REG " + std::string(std::size_t{3} << 20, 'x');
  g_events.clear();
  g_events.reserve(8);
  CMeter meter;
  std::istringstream in(line + "\nREG 1\n");
  std::ostringstream out;
  const std::size_t before = g_live;
  COperMaint console(in, out);
  console.assign(meter.getid(), meter.getid());
  g_sized = 0;
  g_refusedat = 2;
  g_refused = line.size() + 1;
  console.doit();
  g_refused = 0;
  ASSERT_EQ(g_sized, 2u) << "the line did not fail where it is sent";
  EXPECT_TRUE(console.outofmemory());
  EXPECT_FALSE(console.devicefailed());
  EXPECT_LT(g_live - before, std::size_t{1} << 20);
  console.execute();
  EXPECT_TRUE(g_events.empty());
}

}  // namespace
