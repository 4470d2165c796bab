#include "oper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "tempfile.h"
#include "testutil.h"

namespace {

using Lines = std::vector<std::string>;
using CEnding = COperMaint::CEnding;

// What one console run did, seen from its two recording devices and its three streams.
struct Outcome {
  Lines db, sc;
  std::string out, cout, cerr;
  long dbid;
  COperMaint::CEnding ending;
};

Lines texts(const CRecorder& device, long sender) {
  Lines lines;
  for (const auto& [from, text] : device.got()) {
    EXPECT_EQ(from, sender);
    lines.push_back(text);
  }
  return lines;
}

// Runs a console over in, wired to a database that answers every message with "ack" and a
// session controller that answers nothing.
Outcome run(std::istream& in) {
  CRecorder db("ack");
  CRecorder sc;
  std::ostringstream out;
  CCapture cout(std::cout);
  CCapture cerr(std::cerr);
  const long id = nextid();
  COperMaint::CEnding ending;
  {
    COperMaint console(in, out);
    console.assign(sc.getid(), db.getid());
    console.doit();
    ending = console.ending();
  }
  return {texts(db, id), texts(sc, id), out.str(), cout.text(), cerr.text(), db.getid(), ending};
}

Outcome run(const std::string& input) {
  std::istringstream in(input);
  return run(in);
}

// The lines the console prints for n answers of the database.
std::string acks(const Outcome& r, std::size_t n) {
  std::string lines;
  for (std::size_t i = 0; i < n; ++i) {
    lines += "OperMaint output from " + std::to_string(r.dbid) + ", message: ack\n";
  }
  return lines;
}

TEST(Console, RoutesEachWholeLineByItsFirstWord) {
  const std::string bye = "Exiting on user request\n";
  const struct {
    std::string input;
    Lines db, sc;
    std::string cout, cerr;
  } cases[] = {
      {"REG 42\n", {"REG 42"}, {}, "", ""},
      {"  REG 42\n", {"  REG 42"}, {}, "", ""},
      {"UNREG 42 and more\n", {"UNREG 42 and more"}, {}, "", ""},
      {"LREG\n", {"LREG"}, {}, "", ""},
      {"CALL 42\n", {}, {"CALL 42"}, "", ""},
      {"DISC 7\nLACT\n", {}, {"DISC 7", "LACT"}, "", ""},
      {"REG\t42\n", {"REG\t42"}, {}, "", ""},
      {"\vCALL\f42\n", {}, {"\vCALL\f42"}, "", ""},
      {"REG 1\r\n", {"REG 1\r"}, {}, "", ""},
      {"LREG\r", {"LREG\r"}, {}, "", ""},
      {"REG 5", {"REG 5"}, {}, "", ""},
      {"reg 42\n", {}, {}, "", "reg: command not found\n"},
      {"REGX 1\n", {}, {}, "", "REGX: command not found\n"},
      {"REG,42\n", {}, {}, "", "REG,42: command not found\n"},
      // Compared whole, from the first byte.
      {"SEG 1\nBALL 2\nFXIT\n",
       {},
       {},
       "",
       "SEG: command not found\nBALL: command not found\n"
       "FXIT: command not found\n"},
      // The bytes just outside the white space ones belong to the word.
      {"REG\x08 1\n\x0e"
       "CALL 2\nEXIT\x1f\n",
       {},
       {},
       "",
       "REG\x08: command not found\n\x0e"
       "CALL: command not found\nEXIT\x1f: command not found\n"},
      {" \x80\xff\t1\n", {}, {}, "", "\x80\xff: command not found\n"},
      {std::string("R\0EG 1\n", 7), {}, {}, "", std::string("R\0EG: command not found\n", 24)},
      {"\n \t\r\n\n", {}, {}, "", ""},
      {"", {}, {}, "", ""},
      {"EXIT now\n", {}, {}, bye, ""},
      {"EXIT\r\nREG 1\n", {}, {}, bye, ""},
      {"REG 1\nbad\nEXIT\nREG 2\nCALL 3\n", {"REG 1"}, {}, bye, "bad: command not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const Outcome r = run(c.input);
    EXPECT_EQ(r.db, c.db);
    EXPECT_EQ(r.sc, c.sc);
    EXPECT_EQ(r.out, acks(r, c.db.size()));
    EXPECT_EQ(r.cout, c.cout);
    EXPECT_EQ(r.cerr, c.cerr);
  }
}

TEST(Console, ExitLeavesTheRestOfTheInputToTheNextReader) {
  std::istringstream in("REG 1\nEXIT\nREG 2\n");
  run(in);
  std::string rest;
  EXPECT_TRUE(std::getline(in, rest));
  EXPECT_EQ(rest, "REG 2");
}

TEST(Console, AStreamThatIsNotGoodRunsNoLineAndOneThatIsBadStopsTheConsole) {
  // One that has failed ends as the end of the input, and its line runs once it is cleared; one
  // that is bad ends as a failed read, and does not run its line once cleared.
  const struct {
    std::ios::iostate state;
    CEnding ending;
    Lines later;
  } cases[] = {{std::ios::failbit, CEnding::kEndOfInput, {"REG 1"}},
               {std::ios::badbit, CEnding::kReadFailed, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    CRecorder device;
    std::istringstream in("REG 1\n");
    in.setstate(c.state);
    std::ostringstream out;
    CCapture cout(std::cout);
    CCapture cerr(std::cerr);
    const long id = nextid();
    COperMaint console(in, out);
    console.assign(device.getid(), device.getid());
    console.doit();
    EXPECT_TRUE(device.got().empty());
    EXPECT_EQ(out.str() + cout.text() + cerr.text(), "");
    EXPECT_EQ(console.ending(), c.ending);
    in.clear();
    console.doit();
    EXPECT_EQ(texts(device, id), c.later);
    EXPECT_EQ(console.ending(), c.ending);
  }
}

// A console on an input of its own, with both destinations wired to one recording device, and
// standard output and standard error captured.
class WiredConsole : public ::testing::Test {
 protected:
  WiredConsole() { m_console.assign(m_device.getid(), m_device.getid()); }

  // What the device was sent, each from the console.
  Lines sent() const { return texts(m_device, m_id); }

  CRecorder m_device;
  std::istringstream m_in;
  std::ostringstream m_out;
  CCapture m_cout{std::cout};
  CCapture m_cerr{std::cerr};
  const long m_id = nextid();
  COperMaint m_console{m_in, m_out};
};

TEST_F(WiredConsole, ReceivePrintsTheReplyOnItsOwnOutput) {
  m_console.receive(-7, "");
  m_console.receive(0, "REG OK\r");
  EXPECT_EQ(m_out.str(),
            "OperMaint output from -7, message: \n"
            "OperMaint output from 0, message: REG OK\r\n");
  EXPECT_EQ(m_cout.text(), "");
}

TEST_F(WiredConsole, ParseKeepsEveryLineThatHasAWord) {
  EXPECT_TRUE(m_console.parse(" REG 1"));
  EXPECT_FALSE(m_console.parse("nope 2"));
  EXPECT_FALSE(m_console.parse("   "));
  EXPECT_TRUE(m_console.parse("CALL 3"));
  m_console.execute();
  EXPECT_EQ(sent(), Lines{"CALL 3"});
  EXPECT_EQ(m_cerr.text(), "nope: command not found\n");
}

TEST_F(WiredConsole, ExecuteWithoutAnAcceptedCommandDoesNothing) {
  m_console.execute();
  EXPECT_FALSE(m_console.parse("REGX 1"));
  m_console.execute();
  EXPECT_TRUE(m_device.got().empty());
  EXPECT_EQ(m_out.str() + m_cout.text(), "");
  EXPECT_EQ(m_cerr.text(), "REGX: command not found\n");
}

// A console that reads text from a file through a CReadBuf of its own, with both destinations
// wired to device, and prints on out.
struct CFileConsole {
  CFileConsole(const std::string& text, const CRecorder& device) : file(text) {
    console.assign(device.getid(), device.getid());
  }

  CTempFile file;
  char space[4096];
  ccsim::CReadBuf buf{file.fd(), space, sizeof space};
  std::istream in{&buf};
  std::ostringstream out;
  const long id = nextid();
  COperMaint console{in, out};
};

// A device that records what it is sent and answers "ack", but fails once it has answered the
// message fail, the first time it gets it.
class CFailing : public CRecorder {
 public:
  CFailing(std::string fail, std::function<void()> failure)
      : CRecorder("ack"), m_fail(std::move(fail)), m_failure(std::move(failure)) {}

  void receive(long sender, std::string message) override {
    const bool fails = message == m_fail;
    CRecorder::receive(sender, std::move(message));
    if (fails) {
      m_fail.clear();
      m_failure();
    }
  }

 private:
  std::string m_fail;
  std::function<void()> m_failure;
};

TEST(Console, ALaterExecuteSendsTheLastLineAgainUnlessItWasLongerThan1MiB) {
  // Once a line of more than 2^20 bytes has run, nothing of it is kept to send again, whether its
  // device answered or ran out of room while it handled it. Where what the device threw passes
  // through doit, the line is kept whatever its size, until a later doit returns. The line is read
  // in pieces after a short one, so the string it is read into grows past its size.
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  enum class CDevice { kAnswers, kOutOfRoom, kBreaks };
  const struct {
    std::size_t size;
    bool kept;
  } cases[] = {{5, true}, {kMiB, true}, {kMiB + 1, false}, {2 * kMiB, false}};
  for (const CDevice kind : {CDevice::kAnswers, CDevice::kOutOfRoom, CDevice::kBreaks}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.size) + ", device " + std::to_string(static_cast<int>(kind)));
      const std::string line = "REG " + std::string(c.size - 4, 'x');
      CFailing device(kind == CDevice::kAnswers ? "" : line, [kind] {
        if (kind == CDevice::kOutOfRoom) throw std::bad_alloc();
        throw std::runtime_error("device broke");
      });
      CFileConsole f("REG 1\n" + line + "\n", device);
      Lines sent{"REG 1", line};
      if (kind == CDevice::kBreaks) {
        EXPECT_THROW(f.console.doit(), std::runtime_error);
        f.console.execute();
        sent.push_back(line);
      }
      // The second doit of a device that broke reads the end of the input.
      f.console.doit();
      EXPECT_EQ(f.console.ending(),
                kind == CDevice::kOutOfRoom ? CEnding::kOutOfRoom : CEnding::kEndOfInput);
      f.console.execute();
      if (c.kept) sent.push_back(line);
      EXPECT_EQ(texts(device, f.id), sent);
    }
  }
}

TEST(Console, ADeviceThatRunsOutOfRoomEndsTheInputJustPastItsLine) {
  const std::string input = "REG 1\nREG 2\nREG 3\n";
  const std::function<void()> failures[] = {[] { throw std::bad_alloc(); },
                                            [] { throw std::length_error("too long"); }};
  for (const auto& failure : failures) {
    CFailing device("REG 2", failure);
    CFileConsole f(input, device);
    f.console.doit();
    EXPECT_EQ(f.console.ending(), CEnding::kOutOfRoom);
    // The line ran, in part: it is neither unread nor forgotten.
    EXPECT_EQ(f.buf.pubsync(), 0);
    EXPECT_EQ(lseek(f.file.fd(), 0, SEEK_CUR), 12);
    EXPECT_EQ(texts(device, f.id), (Lines{"REG 1", "REG 2"}));
    device.clear();
    f.console.execute();
    EXPECT_EQ(texts(device, f.id), Lines{"REG 2"});
    // The device answered before it ran out of room.
    const std::string ack = "OperMaint output from " + device.getsid() + ", message: ack\n";
    EXPECT_EQ(f.out.str(), ack + ack + ack);
  }
}

TEST(Console, AConsoleStoppedOutsideDoitKeepsTheEndingItFirstStoppedWithAndReadsNoLine) {
  // execute lets a device that runs out of room through, having stopped the console, and uexit
  // stops it too; each in turn comes first, and the other then leaves the ending as it is.
  for (const bool lengtherror : {false, true}) {
    for (const bool outofroomfirst : {true, false}) {
      SCOPED_TRACE(std::string(lengtherror ? "length_error, " : "bad_alloc, ") +
                   (outofroomfirst ? "out of room, then uexit" : "uexit, then out of room"));
      CFailing device("REG 1", [lengtherror] {
        if (lengtherror) throw std::length_error("too long");
        throw std::bad_alloc();
      });
      std::istringstream in("REG 2\n");
      std::ostringstream out;
      CCapture cout(std::cout);
      const long id = nextid();
      COperMaint console(in, out);
      console.assign(device.getid(), device.getid());
      const auto outofroom = [&] {
        ASSERT_TRUE(console.parse("REG 1"));
        if (lengtherror) {
          EXPECT_THROW(console.execute(), std::length_error);
        } else {
          EXPECT_THROW(console.execute(), std::bad_alloc);
        }
      };
      if (outofroomfirst) {
        outofroom();
        EXPECT_EQ(console.ending(), CEnding::kOutOfRoom);
        console.uexit();
      } else {
        console.uexit();
        EXPECT_EQ(console.ending(), CEnding::kExit);
        outofroom();
      }
      console.doit();
      EXPECT_EQ(console.ending(), outofroomfirst ? CEnding::kOutOfRoom : CEnding::kExit);
      EXPECT_EQ(texts(device, id), Lines{"REG 1"});
      EXPECT_EQ(cout.text(), "Exiting on user request\n");
    }
  }
}

TEST(Console, AnyOtherFailureOfADevicePassesThroughDoitUnchanged) {
  CFailing device("REG 2", [] { throw std::runtime_error("device broke"); });
  std::istringstream in("REG 1\nREG 2\nREG 3\n");
  std::ostringstream out;
  const long id = nextid();
  COperMaint console(in, out);
  console.assign(device.getid(), device.getid());
  try {
    console.doit();
    ADD_FAILURE() << "doit returned";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "device broke");
  }
  // The line that ran stays the command line, and the console has not stopped: a later doit runs
  // the rest of the input.
  device.clear();
  console.execute();
  console.doit();
  EXPECT_EQ(texts(device, id), (Lines{"REG 2", "REG 3"}));
  EXPECT_EQ(console.ending(), CEnding::kEndOfInput);
}

// Hands out text, then fails the read that would come next.
class CFailingReadBuf : public std::streambuf {
 public:
  explicit CFailingReadBuf(std::string text) : m_text(std::move(text)) {
    setg(m_text.data(), m_text.data(), m_text.data() + m_text.size());
  }

 protected:
  int_type underflow() override { throw std::runtime_error("the read failed"); }

 private:
  std::string m_text;
};

// What a stream buffer or a device may throw that is no std::exception.
struct CNotAnException {};

// Hands out a first text, fails the read after it once, by throwing a std::runtime_error or a
// CNotAnException, and then hands out a second text.
class CFailingOnceReadBuf : public std::streambuf {
 public:
  CFailingOnceReadBuf(std::string first, std::string second, bool standard)
      : m_first(std::move(first)), m_second(std::move(second)), m_standard(standard) {
    setg(m_first.data(), m_first.data(), m_first.data() + m_first.size());
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (m_failed) return traits_type::eof();
    m_failed = true;
    setg(m_second.data(), m_second.data(), m_second.data() + m_second.size());
    if (m_standard) throw std::runtime_error("the read failed");
    throw CNotAnException();
  }

 private:
  std::string m_first, m_second;
  bool m_standard;
  bool m_failed = false;
};

TEST(Console, AReadThatFailsPartWayStopsTheConsoleSoNoLaterDoitRunsTheRestOfItsLine) {
  // std::getline has taken the start of the line cut short from the buffer, and the read after
  // the failure would give the rest of it as a line of its own. It makes the stream bad whatever
  // the buffer throws.
  for (const bool standard : {true, false}) {
    SCOPED_TRACE(standard ? "std::runtime_error" : "no std::exception");
    CRecorder device;
    CFailingOnceReadBuf failing("REG 1\nUNREG xyz ", "REG cut\nREG 3\n", standard);
    std::istream in(&failing);
    std::ostringstream out;
    const long id = nextid();
    COperMaint console(in, out);
    console.assign(device.getid(), device.getid());
    console.doit();
    EXPECT_EQ(console.ending(), CEnding::kReadFailed);
    in.clear();
    console.doit();
    EXPECT_EQ(console.ending(), CEnding::kReadFailed);
    EXPECT_EQ(texts(device, id), Lines{"REG 1"});
  }
}

TEST(Console, ADeviceThatFailsOnTheLastLineLeavesTheConsoleToReadOnOnceTheInputGivesMore) {
  // The last line has no newline, so the read that gave it met the end of the input; the file
  // then grows, and a later doit runs what it gained.
  CFailing device("REG 2", [] { throw CNotAnException(); });
  CFileConsole f("REG 1\nREG 2", device);
  EXPECT_THROW(f.console.doit(), CNotAnException);
  const std::string more = "\nREG 3\n";
  ASSERT_EQ(pwrite(f.file.fd(), more.data(), more.size(), 11), static_cast<ssize_t>(more.size()));
  f.in.clear();
  f.console.doit();
  EXPECT_EQ(f.console.ending(), CEnding::kEndOfInput);
  EXPECT_EQ(texts(device, f.id), (Lines{"REG 1", "REG 2", "REG 3"}));
}

TEST(Console, AFailedWriteToAnInputThatIsAlsoTheOutputStopsTheConsoleAsAFailedRead) {
  // A string stream open for input only takes no reply; once cleared, it gives no further line.
  // The console stops so too where the device, having answered, throws, and that passes through.
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "the device throws" : "the device answers");
    CFailing device(throws ? "REG 1" : "", [] { throw CNotAnException(); });
    std::stringstream io("REG 1\nREG 2\n", std::ios::in);
    const long id = nextid();
    COperMaint console(io, io);
    console.assign(device.getid(), device.getid());
    if (throws) {
      EXPECT_THROW(console.doit(), CNotAnException);
    } else {
      console.doit();
    }
    EXPECT_EQ(console.ending(), CEnding::kReadFailed);
    io.clear();
    console.doit();
    EXPECT_EQ(console.ending(), CEnding::kReadFailed);
    EXPECT_EQ(texts(device, id), Lines{"REG 1"});
  }
}

TEST(Console, EachEndingIsNotedAndALaterDoitReadsNoFurtherLine) {
  // Every input holds more after where it ends; a second doit reads none of it and ends the same
  // way. (A line too long to be held is unread, and a later doit runs it: see the memory tests.)
  const auto bad_alloc = [] { throw std::bad_alloc(); };
  const struct {
    const char* input;
    bool failread;  // the read after the input fails
    CEnding ending;
    Lines sent;
  } cases[] = {
      {"REG 1\nREG 2", false, CEnding::kEndOfInput, {"REG 1", "REG 2"}},
      {"REG 1\nEXIT\nREG 2\n", false, CEnding::kExit, {"REG 1"}},
      {"REG 1\nRE", true, CEnding::kReadFailed, {"REG 1"}},
      {"REG 1\nREG 2\nREG 3\n", false, CEnding::kOutOfRoom, {"REG 1", "REG 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    CFailing device(c.ending == CEnding::kOutOfRoom ? "REG 2" : "", bad_alloc);
    CFailingReadBuf failing(c.input);
    std::istringstream text(c.input);
    std::istream in(c.failread ? static_cast<std::streambuf*>(&failing) : text.rdbuf());
    std::ostringstream out;
    CCapture cout(std::cout);
    const long id = nextid();
    COperMaint console(in, out);
    console.assign(device.getid(), device.getid());
    console.doit();
    EXPECT_EQ(console.ending(), c.ending);
    EXPECT_EQ(texts(device, id), c.sent);
    device.clear();
    console.doit();
    EXPECT_EQ(console.ending(), c.ending);
    EXPECT_TRUE(device.got().empty());
    EXPECT_EQ(cout.text(), c.ending == CEnding::kExit ? "Exiting on user request\n" : "");
  }
}

TEST(Console, AfterTheEndOfTheInputALaterDoitReadsOnOnlyOnceTheStreamIsCleared) {
  // The file grows after the first doit has met its end.
  CRecorder device;
  CFileConsole f("REG 1\n", device);
  f.console.doit();
  const std::string more = "REG 2\n";
  ASSERT_EQ(pwrite(f.file.fd(), more.data(), more.size(), 6), static_cast<ssize_t>(more.size()));
  f.console.doit();
  EXPECT_EQ(texts(device, f.id), Lines{"REG 1"});
  f.in.clear();
  f.console.doit();
  EXPECT_EQ(texts(device, f.id), (Lines{"REG 1", "REG 2"}));
  EXPECT_EQ(f.console.ending(), CEnding::kEndOfInput);
}

// A stream buffer that takes no output at all.
class CFullBuf : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(Console, AReplyTheOutputCannotTakeIsLostAndTheConsoleReadsOn) {
  CRecorder device("ack");
  CFullBuf full;
  std::istringstream in("REG 1\nREG 2\n");
  std::ostream out(&full);
  const long id = nextid();
  COperMaint console(in, out);
  console.assign(device.getid(), device.getid());
  console.doit();
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(console.ending(), CEnding::kEndOfInput);
  EXPECT_EQ(texts(device, id), (Lines{"REG 1", "REG 2"}));
}

TEST(Console, AReplyToAConsoleThatIsGoneIsLost) {
  CRecorder sender;
  const long id = nextid();
  {
    std::istringstream in;
    std::ostringstream out;
    COperMaint console(in, out);
    EXPECT_TRUE(sender.send(id, "hello"));
    EXPECT_EQ(out.str(), "OperMaint output from " + sender.getsid() + ", message: hello\n");
  }
  EXPECT_FALSE(sender.send(id, "too late"));
}

}  // namespace

// Reaches the console's keyword index, which is private to it.
class CCmdIndexTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kSlots = COperMaint::kSlots;

  static std::size_t slot(std::string_view key) { return COperMaint::slot(key); }

  // Adds keys with their codes to the console's command table and indexes it again.
  static void add(COperMaint& console, const std::vector<std::pair<std::string, int>>& keys) {
    console.m_cmdtab.insert(keys.begin(), keys.end());
    console.index();
  }

  // The code the index finds for word, or 0.
  static int code(const COperMaint& console, std::string_view word) {
    const auto it = console.find(word);
    return it == console.m_cmdtab.end() ? 0 : it->second;
  }
};

TEST_F(CCmdIndexTest, FindsEveryKeyWhereThreeShareASlotAndTheirRunWrapsAround) {
  // G, O and W start at the last slot, so two of them go on to the first slots, and W past UNREG,
  // whose own slot is the second.
  ASSERT_EQ(slot("G"), kSlots - 1);
  ASSERT_EQ(slot("O"), kSlots - 1);
  ASSERT_EQ(slot("W"), kSlots - 1);
  ASSERT_EQ(slot("UNREG"), 1u);
  std::istringstream in;
  std::ostringstream out;
  COperMaint console(in, out);
  add(console, {{"G", 8}, {"O", 9}, {"W", 10}});
  const struct {
    const char* word;
    int code;
  } cases[] = {{"REG", 1},  {"UNREG", 2}, {"CALL", 3}, {"DISC", 4}, {"LACT", 5},
               {"LREG", 6}, {"EXIT", 7},  {"G", 8},    {"O", 9},    {"W", 10},
               {"_", 0},    {"", 0},      {"GG", 0},   {"reg", 0},  {"REGX", 0}};
  for (const auto& c : cases) EXPECT_EQ(code(console, c.word), c.code) << '"' << c.word << '"';
}

TEST_F(CCmdIndexTest, ACommandWithNoActionSaysSoAndStopsTheConsole) {
  CRecorder device;
  std::istringstream in("NOOP 1\nREG 2\n");
  std::ostringstream out;
  CCapture cout(std::cout);
  CCapture cerr(std::cerr);
  COperMaint console(in, out);
  console.assign(device.getid(), device.getid());
  add(console, {{"NOOP", 8}});
  console.doit();
  EXPECT_EQ(console.ending(), COperMaint::CEnding::kExit);
  EXPECT_TRUE(device.got().empty());
  EXPECT_EQ(cerr.text(), "execute error\n");
  EXPECT_EQ(cout.text(), "Exiting on user request\n");
}
