// What the console holds of a huge line once it has run, or once it was too long to be held; and
// where CReadBuf::readline leaves a line whose string finds no memory at any of its allocations in
// turn. This binary replaces the global operator new and delete to count the bytes allocated and to
// refuse chosen ones, so it has a process of its own.

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <istream>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "fdstream.h"
#include "oper.h"
#include "tempfile.h"
#include "testutil.h"

namespace {

std::size_t g_live = 0;  // bytes currently allocated through operator new

// When g_refusefrom is not 0, every allocation of at least that many bytes fails, but for the
// first g_spare of them, and is counted in g_refusals.
std::size_t g_refusefrom = 0;
std::size_t g_spare = 0;
std::size_t g_refusals = 0;
// When not -1, a descriptor whose offset the first refusal moves back to the start of its file,
// as another reader of the same open file may, so that a seek back over a line would pass it.
int g_rewind = -1;

}  // namespace

void* operator new(std::size_t size) {
  if (g_refusefrom != 0 && size >= g_refusefrom && g_spare-- == 0) {
    g_spare = 0;
    ++g_refusals;
    if (g_rewind != -1) lseek(std::exchange(g_rewind, -1), 0, SEEK_SET);
    throw std::bad_alloc();
  }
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
  constexpr std::size_t kBig = 8 << 20;
  constexpr std::size_t kMiB = 1 << 20;
  const std::string huge(kBig, 'x');
  // An accepted line, a word that is no keyword, and white space only. Each is followed by a line
  // that is no command and one that is, whose error line and message are measured.
  for (const std::string& first : {"REG " + huge, "bad" + huge, std::string(kBig, ' ')}) {
    SCOPED_TRACE(first.substr(0, 4));
    g_events.clear();
    g_events.reserve(8);
    CMeter meter;
    std::istringstream in(first + "\nnope 1\nREG 1\n");
    std::ostringstream out;
    CMeterBuf errbuf;
    std::streambuf* const cerr = std::cerr.rdbuf(&errbuf);
    // What reading the line alone holds, however the library grows a string.
    std::size_t read = g_live;
    {
      std::istringstream alone(first + "\n");
      std::string line;
      std::getline(alone, line);
      read = g_live - read;
    }
    const std::size_t before = g_live;
    {
      COperMaint console(in, out);
      console.assign(meter.getid(), meter.getid());
      console.doit();
    }
    std::cerr.rdbuf(cerr);
    ASSERT_GE(g_events.size(), 2u);
    // While the huge line runs: the line as read, kept, and the message sent, not a copy of the
    // line as read too.
    EXPECT_LT(g_events[0] - before, read + kBig + kMiB);
    // While the next two run: less than 1 MiB more than before the console.
    for (std::size_t i = g_events.size() - 2; i < g_events.size(); ++i) {
      EXPECT_LT(g_events[i] - before, kMiB) << "event " << i;
    }
  }
}

// Hands out a first text, then a second, and from the second on refuses every allocation of at
// least the size given: whatever is made of the first text is made before that.
class CTwoPartBuf : public std::streambuf {
 public:
  CTwoPartBuf(std::string first, std::string second, std::size_t refusefrom)
      : m_parts{std::move(first), std::move(second)}, m_refusefrom(refusefrom) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (m_next == 2) return traits_type::eof();
    if (m_next == 1) g_refusefrom = m_refusefrom;
    std::string& part = m_parts[m_next++];
    setg(part.data(), part.data(), part.data() + part.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string m_parts[2];
  std::size_t m_refusefrom;
  int m_next = 0;
};

TEST(ConsoleMemory, ALineTooLongToBeHeldIsNeitherHeldNorCarriedOutLater) {
  // The line is read whole before its newline, which comes with the next part; from then on, the
  // copy of the line for the device finds no memory.
  const std::string line = "REG " + std::string(std::size_t{3} << 20, 'x');
  g_events.clear();
  g_events.reserve(8);
  CMeter meter;
  CTwoPartBuf buf(line, "\nREG 1\n", line.size());
  std::istream in(&buf);
  std::ostringstream out;
  const std::size_t before = g_live;
  COperMaint console(in, out);
  console.assign(meter.getid(), meter.getid());
  g_refusals = 0;
  console.doit();
  g_refusefrom = 0;
  ASSERT_EQ(g_refusals, 1u) << "the line did not fail where it is sent, and there only";
  EXPECT_EQ(console.ending(), COperMaint::CEnding::kTooLong);
  EXPECT_LT(g_live - before, std::size_t{1} << 20);
  console.execute();
  EXPECT_TRUE(g_events.empty());
  // Only a CReadBuf unreads a line, so the console has stopped: with memory to spare again, a
  // second doit reads nothing and keeps the ending.
  console.doit();
  EXPECT_EQ(console.ending(), COperMaint::CEnding::kTooLong);
  EXPECT_TRUE(g_events.empty());
}

TEST(ConsoleMemory, ALaterDoitRunsALineTooLongToBeHeldOnceThereIsRoom) {
  // Read through a CReadBuf, the line is unread, so that the file is left at its start and the
  // next doit begins with it.
  const std::string line = "REG " + std::string(std::size_t{3} << 20, 'x');
  CTempFile file("REG 1\n" + line + "\nREG 2\n");
  std::vector<char> space(4096);
  ccsim::CReadBuf buf(file.fd(), space.data(), space.size());
  std::istream in(&buf);
  std::ostringstream out;
  CMeter meter;
  COperMaint console(in, out);
  console.assign(meter.getid(), meter.getid());
  g_events.clear();
  g_events.reserve(8);
  g_refusefrom = std::size_t{1} << 20;
  console.doit();
  g_refusefrom = 0;
  EXPECT_EQ(console.ending(), COperMaint::CEnding::kTooLong);
  // The command line, REG 1 before the line, is forgotten, so execute sends nothing.
  console.execute();
  EXPECT_EQ(g_events.size(), 1u);
  EXPECT_EQ(buf.pubsync(), 0);
  EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), 6);
  console.doit();
  EXPECT_EQ(console.ending(), COperMaint::CEnding::kEndOfInput);
  EXPECT_EQ(g_events.size(), 3u);
}

TEST(ConsoleMemory, ALaterDoitRunsALineTooLongToBeHeldWholeOrNotAtAll) {
  // The line is read through 16 bytes at a time until the string that holds it cannot grow, which
  // leaves the input inside it: just before CALL 9 TAIL, with the library's growth of a string. A
  // buffer of 4096 bytes holds the whole line. A file that seeks and a buffer that holds the line's
  // start unread it, and a later doit runs it whole; a pipe, and a file whose seek fails, cannot,
  // and no later doit runs any part of it.
  const std::string line = std::string(48, 'x') + "CALL 9 TAIL" + std::string(21, 'y');
  const std::string input = line + "\nREG 2\nEXIT\nREG 3\n";
  const struct {
    const char* name;
    bool pipe, seekfails;
    std::size_t space;
    bool unread;
  } cases[] = {{"a file that seeks", false, false, 16, true},
               {"a pipe whose buffer holds the line", true, false, 4096, true},
               {"a pipe", true, false, 16, false},
               {"a file whose seek fails", false, true, 16, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTempFile file(input);
    int fds[2] = {file.fd(), -1};
    if (c.pipe) {
      ASSERT_EQ(pipe(fds), 0);
      ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
      close(fds[1]);
    }
    std::vector<char> space(c.space);
    ccsim::CReadBuf buf(fds[0], space.data(), space.size());
    std::istream in(&buf);
    std::ostringstream out;
    CRecorder device;
    CCapture cout(std::cout);
    CCapture cerr(std::cerr);
    const long id = nextid();
    COperMaint console(in, out);
    console.assign(device.getid(), device.getid());
    if (c.seekfails) g_rewind = fds[0];
    g_refusefrom = 64;
    console.doit();
    g_refusefrom = 0;
    g_rewind = -1;
    EXPECT_EQ(console.ending(), COperMaint::CEnding::kTooLong);
    EXPECT_TRUE(in.good());
    console.doit();
    if (c.unread) {
      EXPECT_EQ(console.ending(), COperMaint::CEnding::kExit);
      EXPECT_EQ(device.got(), (std::vector<std::pair<long, std::string>>{{id, "REG 2"}}));
      EXPECT_EQ(cerr.text(), line.substr(0, 52) + ": command not found\n");
      EXPECT_EQ(cout.text(), "Exiting on user request\n");
    } else {
      EXPECT_EQ(console.ending(), COperMaint::CEnding::kTooLong);
      EXPECT_TRUE(device.got().empty());
      EXPECT_EQ(cerr.text() + cout.text(), "");
    }
    if (c.pipe) close(fds[0]);
  }
}

TEST(ConsoleMemory, ALastLineWithoutANewlineThatIsUnreadRunsInALaterDoit) {
  // The line is read whole up to the end of the input, then its copy for the device finds no
  // memory; unread, it is no longer at the end, and the next doit runs it.
  const std::string line = "REG " + std::string(200, 'x');
  CTempFile file("REG 1\n" + line);
  std::vector<char> space(4096);
  ccsim::CReadBuf buf(file.fd(), space.data(), space.size());
  std::istream in(&buf);
  std::ostringstream out;
  CRecorder device;
  const long id = nextid();
  COperMaint console(in, out);
  console.assign(device.getid(), device.getid());
  g_refusefrom = line.size();
  g_spare = 1;
  g_refusals = 0;
  console.doit();
  g_refusefrom = 0;
  ASSERT_EQ(g_refusals, 1u);
  EXPECT_EQ(console.ending(), COperMaint::CEnding::kTooLong);
  console.doit();
  EXPECT_EQ(console.ending(), COperMaint::CEnding::kEndOfInput);
  EXPECT_EQ(device.got(), (std::vector<std::pair<long, std::string>>{{id, "REG 1"}, {id, line}}));
}

// A device that throws std::runtime_error for every message.
class CBroken : public CMessageBus {
 public:
  void receive(long, std::string) override { throw std::runtime_error("broken"); }
};

TEST(ConsoleMemory, ADoitThatLetsAFailureThroughLeavesTheEndingOfTheDoitBefore) {
  // The first doit ends as kTooLong with the line unread, which the next one runs.
  const std::string line = "REG " + std::string(200, 'x');
  CTempFile file(line + "\n");
  std::vector<char> space(4096);
  ccsim::CReadBuf buf(file.fd(), space.data(), space.size());
  std::istream in(&buf);
  std::ostringstream out;
  CBroken device;
  COperMaint console(in, out);
  console.assign(device.getid(), device.getid());
  g_refusefrom = line.size();
  console.doit();
  g_refusefrom = 0;
  EXPECT_EQ(console.ending(), COperMaint::CEnding::kTooLong);
  EXPECT_THROW(console.doit(), std::runtime_error);
  EXPECT_EQ(console.ending(), COperMaint::CEnding::kTooLong);
}

TEST(ConsoleMemory, AConsoleWithNoMemoryThrowsBadAllocAndLeavesNoDevice) {
  // No memory at all, and none past the console's entry in the router.
  for (const std::size_t spare : {0, 1}) {
    SCOPED_TRACE(spare);
    std::istringstream in;
    std::ostringstream out;
    const std::string before = router();
    g_refusefrom = 1;
    g_spare = spare;
    EXPECT_THROW(COperMaint(in, out), std::bad_alloc);
    g_refusefrom = 0;
    g_spare = 0;
    EXPECT_EQ(router(), before);
  }
}

TEST(ConsoleMemory, ALineStdGetlineFindsNoMemoryForDoesNotRunAndStopsTheConsole) {
  // On a stream buffer other than a CReadBuf, the line grows past what may be allocated while it
  // is read, which std::getline takes for a failed read. The line cannot be unread, so once the
  // stream is cleared, neither its rest nor the line after it runs.
  const std::string part(std::size_t{1} << 20, 'x');
  CMeter meter;
  CTwoPartBuf buf("REG " + part, part + "\nREG 1\n", part.size());
  std::istream in(&buf);
  std::ostringstream out;
  COperMaint console(in, out);
  console.assign(meter.getid(), meter.getid());
  g_events.clear();
  console.doit();
  g_refusefrom = 0;
  EXPECT_TRUE(in.bad());
  EXPECT_EQ(console.ending(), COperMaint::CEnding::kReadFailed);
  in.clear();
  console.doit();
  EXPECT_EQ(console.ending(), COperMaint::CEnding::kReadFailed);
  EXPECT_TRUE(g_events.empty());
}

TEST(ConsoleMemory, ExecuteLetsAFailedCopyOfTheLineThrough) {
  CMeter meter;
  std::istringstream in;
  std::ostringstream out;
  COperMaint console(in, out);
  console.assign(meter.getid(), meter.getid());
  const std::string line = "REG " + std::string(100, 'x');
  ASSERT_TRUE(console.parse(line));
  g_events.clear();
  g_refusefrom = line.size();
  EXPECT_THROW(console.execute(), std::bad_alloc);
  g_refusefrom = 0;
  EXPECT_TRUE(g_events.empty());
}

// Refuses every allocation but the first g_spare while it lives.
class CNoMemory {
 public:
  CNoMemory() { g_refusefrom = 1; }
  ~CNoMemory() { g_refusefrom = 0; }
  CNoMemory(const CNoMemory&) = delete;
  CNoMemory& operator=(const CNoMemory&) = delete;
};

TEST(ReadBufMemory, ALineWhoseStringFindsNoMemoryIsReadOnFromWhereItStopped) {
  // Lines of every length up to 100 bytes, and a few around longer multiples of the space, read
  // through 16 bytes: they begin and end at every place in it, and a line's string grows several
  // times as it is read. The bytes differ along each line, so that a piece read twice or skipped
  // shows; the last line has no newline.
  constexpr std::size_t kSpace = 16;
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 100; ++size) sizes.push_back(size);
  for (std::size_t size : {255, 256, 257, 1023, 1024, 1025, 40}) sizes.push_back(size);
  std::vector<std::string> lines;
  std::string text;
  for (std::size_t size : sizes) {
    std::string line;
    for (std::size_t i = 0; i < size; ++i) line += static_cast<char>('!' + (i + size) % 90);
    text += line + "\n";
    lines.push_back(std::move(line));
  }
  text.pop_back();
  CTempFile file(text);
  // Each run reads every line, each into a string of its own, and the k-th allocation of the run
  // fails; once one has, there is memory again. The runs end with one where none fails.
  for (std::size_t k = 1;; ++k) {
    ASSERT_LT(k, 10000u) << "a run that never ends without a failure";
    SCOPED_TRACE("allocation " + std::to_string(k));
    ASSERT_EQ(lseek(file.fd(), 0, SEEK_SET), 0);
    char space[kSpace];
    ccsim::CReadBuf buf(file.fd(), space, sizeof space);
    g_spare = k - 1;
    bool failed = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool newline = i + 1 < lines.size();
      std::string line;
      bool read;
      try {
        std::optional<CNoMemory> nomemory;
        if (!failed) nomemory.emplace();
        read = buf.readline(line);
      } catch (const std::bad_alloc&) {
        ASSERT_FALSE(failed);
        failed = true;
        // The buffer was left just past what the line holds, so the next readline reads the rest.
        const std::string held = line;
        read = buf.readline(line);
        line = held + line;
      }
      EXPECT_EQ(read, newline) << "line " << i;
      EXPECT_EQ(line, lines[i]) << "line " << i;
    }
    std::string line;
    EXPECT_FALSE(buf.readline(line));
    EXPECT_EQ(line, "");
    if (!failed) break;
  }
  g_spare = 0;
}

}  // namespace
