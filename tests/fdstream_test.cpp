#include "fdstream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <istream>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "output.h"
#include "tempfile.h"
#include "testutil.h"

namespace {

using ccsim::CReadBuf;
using ccsim::CWriteBuf;

// The size of the buffer that the program reads its inputs through.
constexpr std::size_t kSpace = 1 << 16;

// Everything that can still be read from fd, which is then closed.
std::string drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(got));
  close(fd);
  return text;
}

TEST(WriteBuf, WritelineWritesEveryPieceAndANewline) {
  const std::string big(20000, 'b');
  const std::string_view some[] = {"a", "", big, "z"};
  // More pieces than one system call is given at a time, some of them empty.
  const std::string_view twelve[] = {"0", "1", "", "3", "4", "5", "", "7", "8", "9", "", "b"};
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    CWriteBuf buf(fds[1]);
    EXPECT_TRUE(buf.writeline(nullptr, 0));
    EXPECT_TRUE(buf.writeline(some, std::size(some)));
    EXPECT_TRUE(buf.writeline(twelve, std::size(twelve)));
    // Through a stream, a line too long to be composed first arrives whole as well.
    std::ostream out(&buf);
    ccsim::putline(out, "Device id = 1, received = ", big);
    out << "plain " << 42 << std::endl;
    EXPECT_TRUE(out.good());
  }
  close(fds[1]);
  EXPECT_EQ(drain(fds[0]),
            "\na" + big + "z\n01345789b\nDevice id = 1, received = " + big + "\nplain 42\n");
}

TEST(WriteBuf, WritelineWritesLinesOfEverySizeAroundItsComposingBuffer) {
  // Lines that fill the buffer but for the newline, fill it exactly, or pass it by a byte or more,
  // as one piece and as three, the last of which reaches the size; bytes that differ along each
  // line show a piece copied from or to the wrong place.
  std::string text;
  for (std::size_t i = 0; i < CWriteBuf::kLine + 2; ++i) text += static_cast<char>('!' + i % 90);
  std::string expected;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  constexpr std::size_t kLine = CWriteBuf::kLine;
  // Every size up to 40, which holds every size class of the copies of a piece (none, 1 to 3, 4 to
  // 7, 8 to 15, 16 to 32 bytes, and more), then the sizes around the buffer.
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 40; ++size) sizes.push_back(size);
  for (std::size_t size = kLine - 2; size <= kLine + 2; ++size) sizes.push_back(size);
  {
    CWriteBuf buf(fds[1]);
    for (std::size_t size : sizes) {
      const std::string_view line = std::string_view(text).substr(0, size);
      const std::string_view one[] = {line};
      const std::string_view three[] = {line.substr(0, size / 3), line.substr(size / 3, 1),
                                        line.substr(std::min(size, size / 3 + 1))};
      EXPECT_TRUE(buf.writeline(one, std::size(one))) << size;
      EXPECT_TRUE(buf.writeline(three, std::size(three))) << size;
      expected += std::string(line) + "\n" + std::string(line) + "\n";
    }
  }
  close(fds[1]);
  EXPECT_EQ(drain(fds[0]), expected);
}

TEST(WriteBuf, WritesEachTextAndEachLineOfUpToKPiecesWithOneSystemCall) {
  const std::string text(5000, 't');
  const std::string_view shortline[] = {"Device id = ", "1", ", received = ", "CALL 2"};
  EXPECT_EQ(records([&](CWriteBuf& buf) {
              EXPECT_EQ(buf.write(text.data(), text.size()), text.size());
              EXPECT_TRUE(buf.writeline(shortline, std::size(shortline)));
            }),
            (std::vector<std::string>{text, "Device id = 1, received = CALL 2\n"}));
  // Pieces of 40 bytes, so the line is too long to be composed and goes out with writev.
  std::vector<std::string> texts;
  for (std::size_t i = 0; i <= CWriteBuf::kPieces; ++i) {
    texts.push_back(std::string(40, static_cast<char>('a' + i)));
  }
  const std::vector<std::string_view> pieces(texts.begin(), texts.end());
  std::string line;
  for (std::size_t i = 0; i < CWriteBuf::kPieces; ++i) line += texts[i];
  EXPECT_EQ(records([&](CWriteBuf& buf) {
              EXPECT_TRUE(buf.writeline(pieces.data(), CWriteBuf::kPieces));
            }),
            std::vector<std::string>{line + "\n"});
  // So does putline, which takes no more pieces.
  static_assert(CWriteBuf::kPieces == 15, "the line below has as many pieces as one call takes");
  const std::string& p = texts[0];
  EXPECT_EQ(records([&](CWriteBuf& buf) {
              std::ostream out(&buf);
              ccsim::putline(out, p, p, p, p, p, p, p, p, p, p, p, p, p, p, p);
            }),
            std::vector<std::string>{std::string(15 * 40, 'a') + "\n"});
  // One piece more takes a second call, and nothing of the line is lost.
  std::vector<std::string> more =
      records([&](CWriteBuf& buf) { EXPECT_TRUE(buf.writeline(pieces.data(), pieces.size())); });
  EXPECT_EQ(more.size(), 2u);
  std::string joined;
  for (const std::string& record : more) joined += record;
  EXPECT_EQ(joined, line + texts.back() + "\n");
}

TEST(WriteBuf, WritesEverythingToANonBlockingPipeThatIsFull) {
  std::string text;
  for (int i = 0; i < 300000; ++i) text += static_cast<char>('a' + i % 23);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  // The reader is another process, so the pipe fills up and the writes are cut short or refused
  // until it has read; it checks what arrived.
  const std::string want = text + text.substr(0, 100) + "\n";
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    close(fds[1]);
    _exit(drain(fds[0]) == want ? 0 : 1);
  }
  close(fds[0]);
  {
    CWriteBuf buf(fds[1]);
    std::ostream out(&buf);
    out << text;
    EXPECT_EQ(buf.write(text.data(), 100), 100u);
    ccsim::putline(out, "");
    EXPECT_TRUE(out.good());
  }
  close(fds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(WriteBuf, AFailedWriteIsReported) {
  const int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  CWriteBuf buf(fd);
  const std::string text(1000, 'x');
  const std::string_view line[] = {text};
  EXPECT_FALSE(buf.writeline(line, 1));
  for (std::size_t size : {10u, 1000u}) {
    std::ostream out(&buf);
    ccsim::putline(out, std::string(size, 'x'));
    EXPECT_TRUE(out.bad()) << size;
  }
  // One character at a time, through the stream buffer's interface.
  std::ostream out(&buf);
  out.put('x');
  EXPECT_TRUE(out.bad());
  close(fd);
}

// The lines a reader takes from a stream, and the stream's state after the last one.
struct CReading {
  std::vector<std::string> lines;
  std::ios::iostate state;
  bool operator==(const CReading& o) const { return lines == o.lines && state == o.state; }
};

// What a CLineReader takes from in.
CReading readall(std::istream& in) {
  ccsim::CLineReader reader(in);
  CReading r;
  std::string line;
  while (reader.next(line)) r.lines.push_back(line);
  r.state = in.rdstate();
  return r;
}

TEST(LineReader, ReadsAsStdGetlineDoes) {
  const std::string inputs[] = {
      "",
      "\n",
      "a",
      "a\n",
      "a\nb",
      "\n\n\n",
      "x\r\n\ry",
      "  REG 1 ",
      "\nlast\n\n",
      std::string("\0\n\0", 3),
      std::string(70000, 'L') + "\nend",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 20));
    std::istringstream reference(input);
    CReading want;
    for (std::string line; std::getline(reference, line);) want.lines.push_back(line);
    want.state = reference.rdstate();
    CTempFile file(input);
    char space[kSpace];
    CReadBuf buf(file.fd(), space, sizeof space);
    std::istream in(&buf);
    EXPECT_EQ(readall(in), want);
    // Any other stream buffer is read by std::getline itself.
    std::istringstream other(input);
    EXPECT_EQ(readall(other), want);
  }
}

// A descriptor that gives text and then fails every read with EIO: the master side of a terminal
// whose other side has been written to and closed.
class CFailingInput {
 public:
  explicit CFailingInput(const std::string& text) : m_fd(posix_openpt(O_RDWR | O_NOCTTY)) {
    EXPECT_GE(m_fd, 0);
    EXPECT_EQ(grantpt(m_fd), 0);
    EXPECT_EQ(unlockpt(m_fd), 0);
    const int other = open(ptsname(m_fd), O_RDWR | O_NOCTTY);
    EXPECT_GE(other, 0);
    // Raw, so that the text arrives as it was written.
    termios mode{};
    EXPECT_EQ(tcgetattr(other, &mode), 0);
    cfmakeraw(&mode);
    EXPECT_EQ(tcsetattr(other, TCSANOW, &mode), 0);
    EXPECT_EQ(write(other, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(other);
  }
  ~CFailingInput() { close(m_fd); }
  CFailingInput(const CFailingInput&) = delete;
  CFailingInput& operator=(const CFailingInput&) = delete;
  int fd() const { return m_fd; }

 private:
  int m_fd;
};

TEST(LineReader, AFailedReadLeavesTheStateAndTheLineStdGetlineLeaves) {
  // The read fails before any byte of a line, part-way through one, and after a whole line.
  for (const std::string text : {"", "REG 1\nCA", "REG 1\n"}) {
    SCOPED_TRACE(text);
    CFailingInput reference(text), input(text);
    char referencespace[kSpace], space[kSpace];
    CReadBuf referencebuf(reference.fd(), referencespace, sizeof referencespace);
    CReadBuf buf(input.fd(), space, sizeof space);
    std::istream referencein(&referencebuf), in(&buf);
    CReading want;
    std::string wantlast;
    while (std::getline(referencein, wantlast)) want.lines.push_back(wantlast);
    want.state = referencein.rdstate();
    ASSERT_TRUE(referencein.bad());
    ccsim::CLineReader reader(in);
    CReading got;
    std::string last;
    while (reader.next(last)) got.lines.push_back(last);
    got.state = in.rdstate();
    EXPECT_EQ(got, want);
    EXPECT_EQ(last, wantlast);
    EXPECT_EQ(buf.error(), EIO);
    // The line cut short was unread: the next read comes as far as before and fails again.
    in.clear();
    EXPECT_FALSE(reader.next(last));
    EXPECT_EQ(last, wantlast);
    EXPECT_TRUE(in.bad());
  }
}

// A stream buffer that gives size bytes of x without holding them, and then ends.
class CGenerator : public std::streambuf {
 public:
  explicit CGenerator(std::size_t size) : m_left(size) { m_chunk.fill('x'); }

 protected:
  int_type underflow() override {
    if (m_left == 0) return traits_type::eof();
    const std::size_t n = std::min(m_left, m_chunk.size());
    m_left -= n;
    setg(m_chunk.data(), m_chunk.data(), m_chunk.data() + n);
    return traits_type::to_int_type(m_chunk[0]);
  }

 private:
  std::size_t m_left;
  std::array<char, 1 << 16> m_chunk;
};

TEST(LineReader, ALineLongerThanAStringCanHoldThrowsLengthError) {
  // Through any stream buffer but a CReadBuf, which the program's own tests reach the limit with.
  // The stream has failed, and the next read reads nothing, though the line is as long as before.
  std::string line;
  if (line.max_size() > std::size_t{1} << 31) GTEST_SKIP() << "no line here reaches the limit";
  CGenerator generator(line.max_size() + 1);
  std::istream in(&generator);
  ccsim::CLineReader reader(in);
  EXPECT_THROW(reader.next(line), std::length_error);
  EXPECT_FALSE(in.bad());
  EXPECT_FALSE(reader.next(line));
  EXPECT_EQ(line.size(), line.max_size());
}

TEST(LineReader, AStreamThatIsNotGoodReadsNothing) {
  CTempFile file("REG 1\n");
  char space[kSpace];
  CReadBuf buf(file.fd(), space, sizeof space);
  std::istream in(&buf);
  in.setstate(std::ios::eofbit);
  std::string line = "kept";
  EXPECT_FALSE(ccsim::CLineReader(in).next(line));
  EXPECT_EQ(line, "kept");
  EXPECT_TRUE(in.fail());
}

// A string buffer that counts how often it is flushed.
class CSyncCounter : public std::stringbuf {
 public:
  int syncs = 0;

 protected:
  int sync() override {
    ++syncs;
    return 0;
  }
};

TEST(LineReader, FlushesATiedStreamBeforeEachReadAsStdGetlineDoes) {
  const std::string input = "REG 1\nCALL 2\nlast";
  // std::getline on a string stream tied the same way gives the count to match.
  CSyncCounter reference;
  {
    std::ostream tied(&reference);
    std::istringstream in(input);
    in.tie(&tied);
    for (std::string line; std::getline(in, line);) {
    }
  }
  ASSERT_GT(reference.syncs, 0);

  CTempFile file(input);
  char space[kSpace];
  CReadBuf buf(file.fd(), space, sizeof space);
  std::istream in(&buf);
  CSyncCounter counter;
  std::ostream tied(&counter);
  in.tie(&tied);
  ccsim::CLineReader reader(in);
  std::string line;
  int lines = 0;
  while (reader.next(line)) {
    ++lines;
    // Each read flushed the tied stream before it took its line.
    EXPECT_EQ(counter.syncs, lines);
  }
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(counter.syncs, reference.syncs);
}

// A string buffer whose sync fails: by its result, or by throwing std::bad_alloc.
class CFailingSync : public std::stringbuf {
 public:
  explicit CFailingSync(bool throws) : m_throws(throws) {}

 protected:
  int sync() override {
    if (m_throws) throw std::bad_alloc();
    return -1;
  }

 private:
  bool m_throws;
};

TEST(LineReader, AFlushOfTheTiedStreamThatFailsLeavesWhatStdGetlineLeaves) {
  // A flush that fails makes the tied stream bad, and the lines are read all the same.
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "bad_alloc" : "-1");
    const std::string input = "REG 1\nlast";
    CFailingSync referencesync(throws), sync(throws);
    std::ostream referencetied(&referencesync), tied(&sync);
    std::istringstream reference(input);
    reference.tie(&referencetied);
    CReading want;
    for (std::string line; std::getline(reference, line);) want.lines.push_back(line);
    want.state = reference.rdstate();
    ASSERT_TRUE(referencetied.bad());
    CTempFile file(input);
    char space[kSpace];
    CReadBuf buf(file.fd(), space, sizeof space);
    std::istream in(&buf);
    in.tie(&tied);
    EXPECT_EQ(readall(in), want);
    EXPECT_EQ(tied.rdstate(), referencetied.rdstate());
  }
}

TEST(ReadBuf, SyncLeavesAFileThatCanSeekJustPastWhatWasConsumed) {
  const std::string rest = "REST 1\n" + std::string(70000, 'r') + "\n";
  for (const std::string& first : {std::string("EXIT\n"), std::string(70000, 'x') + "\n"}) {
    CTempFile file(first + rest);
    char space[kSpace];
    CReadBuf buf(file.fd(), space, sizeof space);
    std::istream in(&buf);
    std::string line;
    ASSERT_TRUE(ccsim::CLineReader(in).next(line));
    EXPECT_EQ(buf.pubsync(), 0);
    EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), static_cast<off_t>(first.size()));
    // Nothing is left in the buffer: the rest is read from the file again.
    EXPECT_EQ(readall(in), (CReading{{"REST 1", std::string(70000, 'r')},
                                     std::ios::eofbit | std::ios::failbit}));
    // At the end nothing is ahead, and a second sync moves nothing.
    EXPECT_EQ(buf.pubsync(), 0);
    EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), static_cast<off_t>(first.size() + rest.size()));
  }
}

TEST(ReadBuf, SyncOnAPipeKeepsWhatWasReadAhead) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string input = "EXIT\nREST 1\n";
  ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fds[1]);
  char space[kSpace];
  CReadBuf buf(fds[0], space, sizeof space);
  std::istream in(&buf);
  std::string line;
  ASSERT_TRUE(ccsim::CLineReader(in).next(line));
  EXPECT_EQ(buf.pubsync(), 0);
  EXPECT_EQ(readall(in), (CReading{{"REST 1"}, std::ios::eofbit | std::ios::failbit}));
  close(fds[0]);
}

TEST(ReadBuf, UnreadLeavesTheLastLineToTheNextReader) {
  // A line that the buffer still holds, after a line as long and after a longer one, so that a
  // seek back by the line's length would not fail; and one that began in the buffer before.
  const struct {
    std::string first, line;
  } cases[] = {{"REG 1\n", "CALL 2"},
               {"REG 1 and more words than the next line has\n", "CALL 2"},
               {"REG 1\n", std::string(100000, 'L')}};
  for (const auto& [first, line] : cases) {
    SCOPED_TRACE(first.size() + line.size());
    const std::string text = first + line + "\nREST\n";
    CTempFile file(text);
    char space[kSpace];
    CReadBuf buf(file.fd(), space, sizeof space);
    std::istream in(&buf);
    ccsim::CLineReader reader(in);
    std::string got;
    ASSERT_TRUE(reader.next(got));
    ASSERT_TRUE(reader.next(got));
    EXPECT_TRUE(reader.unread());
    EXPECT_EQ(buf.pubsync(), 0);
    EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), static_cast<off_t>(first.size()));
    EXPECT_EQ(readall(in), (CReading{{line, "REST"}, std::ios::eofbit | std::ios::failbit}));
  }
  // A pipe cannot seek, but a line still in the buffer is unread; one that began before what
  // a buffer of 4 bytes holds is gone, and what the buffer holds past it stays.
  const struct {
    std::size_t size;
    bool unread;
    std::vector<std::string> rest;
  } pipes[] = {{kSpace, true, {"REG 1", "CALL 2"}}, {4, false, {"CALL 2"}}};
  for (const auto& [size, unread, rest] : pipes) {
    SCOPED_TRACE(size);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string input = "REG 1\nCALL 2\n";
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    std::vector<char> space(size);
    CReadBuf buf(fds[0], space.data(), space.size());
    std::istream in(&buf);
    ccsim::CLineReader reader(in);
    std::string got;
    ASSERT_TRUE(reader.next(got));
    EXPECT_EQ(reader.unread(), unread);
    // A pipe is no descriptor that failed to seek.
    EXPECT_EQ(buf.pubsync(), 0);
    EXPECT_EQ(readall(in), (CReading{rest, std::ios::eofbit | std::ios::failbit}));
    close(fds[0]);
  }
  // A last line without a newline, which reached the end of the input, is read again once unread:
  // the stream is no longer at its end.
  {
    CTempFile file("REG 1\nCALL 2");
    char space[kSpace];
    CReadBuf buf(file.fd(), space, sizeof space);
    std::istream in(&buf);
    ccsim::CLineReader reader(in);
    std::string got;
    ASSERT_TRUE(reader.next(got) && reader.next(got) && in.eof());
    EXPECT_TRUE(reader.unread());
    EXPECT_TRUE(in.good());
    EXPECT_EQ(readall(in), (CReading{{"CALL 2"}, std::ios::eofbit | std::ios::failbit}));
  }
  // Any other stream is left as it is.
  std::istringstream other("REG 1\nCALL 2\n");
  ccsim::CLineReader reader(other);
  std::string got;
  ASSERT_TRUE(reader.next(got));
  EXPECT_FALSE(reader.unread());
  EXPECT_EQ(readall(other), (CReading{{"CALL 2"}, std::ios::eofbit | std::ios::failbit}));
}

TEST(ReadBuf, SyncAndUnreadKeepTheirPlaceWhateverCameBefore) {
  // Steps on a buffer: r reads a line, s syncs, u unreads the last line. After them a sync
  // leaves the descriptor at offset past where the buffer began reading, and the next reader gets
  // rest. The buffer begins at the start of the file, where a seek back lands at offset 0, and past
  // a first line, as on a standard input that an earlier reader left there.
  const std::string text = "REG 1\nCALL 2\nREST\n";
  const struct {
    const char* steps;
    off_t offset;
    std::vector<std::string> rest;
  } cases[] = {
      {"", 0, {"REG 1", "CALL 2", "REST"}},
      {"u", 0, {"REG 1", "CALL 2", "REST"}},  // nothing to unread yet
      {"ru", 0, {"REG 1", "CALL 2", "REST"}},
      {"rsu", 0, {"REG 1", "CALL 2", "REST"}},
      {"rsru", 6, {"CALL 2", "REST"}},
      {"rrsu", 6, {"CALL 2", "REST"}},
      {"rruru", 6, {"CALL 2", "REST"}},
      {"rruu", 6, {"CALL 2", "REST"}},
      {"rrusu", 6, {"CALL 2", "REST"}},
      {"rrr", 18, {}},
  };
  // The program's buffer, which holds the whole file, and one so small that every line runs
  // across it and a line is unread through the descriptor.
  for (const std::string first : {"", "SKIP\n"}) {
    for (const std::size_t size : {kSpace, std::size_t{4}}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.steps) + " through " + std::to_string(size) + " bytes from " +
                     std::to_string(first.size()));
        CTempFile file(first + text);
        const auto start = static_cast<off_t>(first.size());
        ASSERT_EQ(lseek(file.fd(), start, SEEK_SET), start);
        std::vector<char> space(size);
        CReadBuf buf(file.fd(), space.data(), space.size());
        std::string line;
        for (const char* step = c.steps; *step != '\0'; ++step) {
          switch (*step) {
            case 'r':
              EXPECT_TRUE(buf.readline(line));
              break;
            case 's':
              EXPECT_EQ(buf.pubsync(), 0);
              break;
            default:
              EXPECT_TRUE(buf.unreadline());
          }
        }
        EXPECT_EQ(buf.pubsync(), 0);
        EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), start + c.offset);
        std::istream in(&buf);
        EXPECT_EQ(readall(in), (CReading{c.rest, std::ios::eofbit | std::ios::failbit}));
      }
    }
  }
}

TEST(ReadBuf, SyncFailsWhereItsSeekOrTheSeekOfUnreadlineFails) {
  // Another reader of the same open file moves its offset back near the start, so going back by
  // what was read ahead, or over a line that began before what the buffer holds, would pass it;
  // after unreadline, the sync's own seek would not.
  for (const bool unread : {false, true}) {
    SCOPED_TRACE(unread ? "unreadline" : "sync");
    CTempFile file("REG 1\nCALL 2\n");
    std::vector<char> space(unread ? 4 : kSpace);
    CReadBuf buf(file.fd(), space.data(), space.size());
    std::string line;
    ASSERT_TRUE(buf.readline(line));
    ASSERT_EQ(lseek(file.fd(), 5, SEEK_SET), 5);
    if (unread) {
      EXPECT_FALSE(buf.unreadline());
    }
    for (int sync = 0; sync < 2; ++sync) {
      errno = 0;
      EXPECT_EQ(buf.pubsync(), -1);
      EXPECT_EQ(errno, EINVAL);
    }
    // The buffer keeps what it held: here, the next line whole.
    if (!unread) {
      EXPECT_TRUE(buf.readline(line));
      EXPECT_EQ(line, "CALL 2");
    }
  }
}

TEST(ReadBuf, ReadsLinesAcrossItsBufferAndALastLineWithoutNewline) {
  std::vector<std::string> lines;
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    lines.push_back("REG " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), 'x'));
    text += lines.back() + "\n";
  }
  lines.push_back(std::string(100000, 'L'));  // longer than the buffer, and unterminated
  text += lines.back();
  // The program's buffer, and buffers so small that every line runs across them.
  for (const std::size_t size : {kSpace, std::size_t{13}, std::size_t{1}}) {
    SCOPED_TRACE(size);
    CTempFile file(text);
    std::vector<char> space(size);
    CReadBuf buf(file.fd(), space.data(), space.size());
    std::istream in(&buf);
    EXPECT_EQ(readall(in), (CReading{lines, std::ios::eofbit | std::ios::failbit}));
    EXPECT_EQ(buf.error(), 0);
  }
}

TEST(ReadBuf, AFailedReadMakesTheStreamBadAndKeepsTheReason) {
  const int dir = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  const struct { int fd, error; } cases[] = {{-1, EBADF}, {dir, EISDIR}};
  for (const auto& c : cases) {
    char space[kSpace];
    CReadBuf buf(c.fd, space, sizeof space);
    std::istream in(&buf);
    std::string line;
    EXPECT_FALSE(ccsim::CLineReader(in).next(line));
    EXPECT_EQ(in.rdstate(), std::ios::badbit | std::ios::failbit);
    EXPECT_EQ(buf.error(), c.error);
    // Once failed, it fails again without another read, even where the descriptor could now be
    // read, and is never taken for an end.
    const CTempFile readable("REG 1\n");
    if (c.fd >= 0) {
      ASSERT_EQ(dup2(readable.fd(), c.fd), c.fd);
    }
    in.clear();
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
    EXPECT_TRUE(in.bad());
    EXPECT_EQ(buf.error(), c.error);
  }
  close(dir);
}

TEST(Redirect, LendsAStreamABufferForItsLifetime) {
  std::ostringstream stream;
  std::stringbuf other;
  std::streambuf* const own = stream.rdbuf();
  // Lending the buffer and giving the stream's own back each clear the stream's state.
  stream.setstate(std::ios::badbit);
  {
    ccsim::CRedirect redirect(stream, &other);
    EXPECT_TRUE(stream.good());
    stream << "elsewhere";
    stream.setstate(std::ios::badbit);
  }
  EXPECT_EQ(stream.rdbuf(), own);
  EXPECT_TRUE(stream.good());
  EXPECT_EQ(other.str(), "elsewhere");
}

}  // namespace
