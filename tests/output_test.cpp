#include "output.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>

namespace {

using ccsim::CDecimal;
using ccsim::putline;

// A stream buffer that takes no output at all and cannot be flushed, as a full device does.
class CFullBuf : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  int sync() override { return -1; }
};

// A stream buffer that counts the pieces it is handed and how often it is flushed.
class CCountingBuf : public std::stringbuf {
 public:
  int puts = 0;
  int syncs = 0;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    ++puts;
    return std::stringbuf::xsputn(s, n);
  }
  int sync() override {
    ++syncs;
    return 0;
  }
};

TEST(Output, PutlineHandsAnyOtherStreamBufferItsPiecesThenFlushesOnce) {
  for (const std::string& message : {std::string(), std::string("REG OK"), std::string(200, 'x')}) {
    CCountingBuf buf;
    std::ostream out(&buf);
    putline(out, "OperMaint output from ", CDecimal(-12).view(), ", message: ", message);
    EXPECT_EQ(buf.str(), "OperMaint output from -12, message: " + message + "\n");
    EXPECT_EQ(buf.puts, 4);
    EXPECT_EQ(buf.syncs, 1);
    EXPECT_TRUE(out.good());
  }
}

TEST(Output, PutlineWritesALongLineWholeThenFlushesOnce) {
  // Just past the composed size, and far past it; with an empty first piece and with a real one.
  for (std::size_t size : {256u, 5000u}) {
    const std::string message(size, 'x');
    CCountingBuf buf;
    std::ostream out(&buf);
    putline(out, "", message, "", "!");
    EXPECT_EQ(buf.str(), message + "!\n");
    EXPECT_EQ(buf.syncs, 1);
    putline(out, "Device id = ", CDecimal(1).view(), ", received = ", message);
    EXPECT_EQ(buf.str(), message + "!\nDevice id = 1, received = " + message + "\n");
    EXPECT_EQ(buf.syncs, 2);
    EXPECT_TRUE(out.good());
  }
}

// A stream buffer that keeps what it is given until it is flushed, then adds it to a log that
// several such buffers can share, so that the log shows the order of the flushes.
class CFlushLog : public std::streambuf {
 public:
  explicit CFlushLog(std::string& log) : m_log(log) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    m_pending.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) m_pending += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  int sync() override {
    m_log += m_pending;
    m_pending.clear();
    return 0;
  }

 private:
  std::string& m_log;
  std::string m_pending;
};

TEST(Output, PutlineFlushesATiedStreamBeforeItWrites) {
  for (std::size_t size : {10u, 5000u}) {
    std::string log;
    CFlushLog tiedbuf(log), outbuf(log);
    std::ostream tied(&tiedbuf), out(&outbuf);
    out.tie(&tied);
    tied << "prompt> ";
    const std::string message(size, 'm');
    putline(out, "reply ", message);
    EXPECT_EQ(log, "prompt> reply " + message + "\n");
  }
}

TEST(Output, PutlineMarksAStreamThatCannotBeWrittenBadAndThenLeavesItAlone) {
  for (std::size_t size : {4u, 5000u}) {
    CFullBuf buf;
    std::ostream out(&buf);
    putline(out, std::string(size, 'x'));
    EXPECT_TRUE(out.bad());
  }
  CCountingBuf buf;
  std::ostream out(&buf);
  out.setstate(std::ios::failbit);
  putline(out, "lost");
  EXPECT_EQ(buf.puts + buf.syncs, 0);
}

// A stream buffer that throws whenever it is written to: a std::runtime_error, or what is no
// std::exception. It counts the writes and the flushes it is asked for.
class CThrowingBuf : public std::streambuf {
 public:
  explicit CThrowingBuf(bool standard = true) : m_standard(standard) {}

  int calls = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize) override { fail(); }
  int_type overflow(int_type) override { fail(); }
  int sync() override {
    ++calls;
    return 0;
  }

 private:
  [[noreturn]] void fail() {
    ++calls;
    if (m_standard) throw std::runtime_error("x");
    throw 1;
  }

  bool m_standard;
};

TEST(Output, PutlineTellsAFailureByTheStateAloneAndAFailedFlushOfTheTiedStreamCostsNoLine) {
  // A stream buffer that throws has failed to write the line, and says so by the result alone;
  // the rest of the line is not handed over, nor the buffer flushed.
  CThrowingBuf throwing;
  const std::string_view line[] = {"lost", "and", "more"};
  EXPECT_FALSE(ccsim::writeline(&throwing, line, 3));
  EXPECT_EQ(throwing.calls, 1);
  std::ostream quiet(&throwing);
  EXPECT_NO_THROW(putline(quiet, "lost"));
  EXPECT_TRUE(quiet.bad());
  // The tied stream goes bad, and the line is written all the same.
  CFullBuf full;
  CCountingBuf buf;
  std::ostream out(&buf);
  std::ostream tied(&full);
  out.tie(&tied);
  EXPECT_NO_THROW(putline(out, "kept"));
  EXPECT_TRUE(tied.bad());
  EXPECT_TRUE(out.good());
  EXPECT_EQ(buf.str(), "kept\n");
}

TEST(Output, WritelineLetsThroughWhatAStreamBufferThrowsThatIsNoStdException) {
  CThrowingBuf throwing(false);
  const std::string_view line[] = {"lost"};
  EXPECT_THROW(ccsim::writeline(&throwing, line, 1), int);
}

// The ways a call of CFaultyBuf fails: a piece is taken but for its last byte, the newline is
// refused, the flush fails, or the call throws a std::exception. Each but the last fits one kind of
// call only: xsputn, overflow and sync in turn.
enum class CFault { kShortPiece, kRefusedNewline, kFailedFlush, kThrow };

// A stream buffer that keeps what it is handed, and whose calls (xsputn, overflow and sync,
// counted from 1 in the order made) go well but for the failat-th, which fails in the way fault
// says where that way fits the call. It notes whether a call failed or threw, and counts the
// flushes asked for and the calls made after one threw.
class CFaultyBuf : public std::streambuf {
 public:
  CFaultyBuf(int failat, CFault fault) : m_failat(failat), m_fault(fault) {}

  std::string held;
  int calls = 0;
  bool failed = false;
  bool threw = false;
  int syncs = 0;
  int afterthrow = 0;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (fails(m_fault == CFault::kShortPiece && n > 0)) --n;
    held.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (fails(m_fault == CFault::kRefusedNewline)) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) held += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  int sync() override {
    ++syncs;
    return fails(m_fault == CFault::kFailedFlush) ? -1 : 0;
  }

 private:
  // Counts a call, and says whether it is to fail in a way that fits it; one that is to throw
  // throws here.
  bool fails(bool fits) {
    if (threw) ++afterthrow;
    if (++calls != m_failat) return false;
    if (m_fault == CFault::kThrow) {
      failed = threw = true;
      throw std::runtime_error("device full");
    }
    failed = fits;
    return fits;
  }

  const int m_failat;
  const CFault m_fault;
};

bool startswith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Writes pieces as one line with writeline, and again with putline, to a CFaultyBuf that fails
// at each call in turn in each way, with a run that fails nowhere to count the calls.
template <std::size_t N>
void CheckEachFailureAtEachCall(const std::array<std::string_view, N>& pieces) {
  std::string whole;
  for (std::string_view piece : pieces) whole += piece;
  whole += '\n';
  CFaultyBuf clean(0, CFault::kThrow);  // no call is the 0th
  ASSERT_TRUE(ccsim::writeline(&clean, pieces.data(), N));
  ASSERT_EQ(clean.held, whole);
  ASSERT_EQ(clean.syncs, 1);
  const struct {
    CFault fault;
    const char* name;
  } ways[] = {{CFault::kShortPiece, "a short piece"},
              {CFault::kRefusedNewline, "a refused newline"},
              {CFault::kFailedFlush, "a failed flush"},
              {CFault::kThrow, "a throw"}};
  for (int k = 1; k <= clean.calls; ++k) {
    for (const auto& [fault, name] : ways) {
      SCOPED_TRACE(std::string(name) + " at call " + std::to_string(k));
      CFaultyBuf buf(k, fault);
      const bool put = ccsim::writeline(&buf, pieces.data(), N);
      EXPECT_EQ(put, !buf.failed);
      // Never a byte twice nor out of order, and the whole line where it succeeded.
      EXPECT_TRUE(startswith(whole, buf.held)) << buf.held;
      if (put) {
        EXPECT_EQ(buf.held, whole);
      }
      // After a throw, nothing more of the line is handed over, and nothing is flushed; every
      // other run flushes once, whatever failed.
      EXPECT_EQ(buf.afterthrow, 0);
      if (!buf.threw) {
        EXPECT_EQ(buf.syncs, 1);
      }

      CFaultyBuf streambuf(k, fault);
      std::ostream out(&streambuf);
      std::apply([&out](const auto&... piece) { ccsim::putline(out, piece...); }, pieces);
      EXPECT_EQ(out.bad(), streambuf.failed);
      EXPECT_EQ(out.rdstate() & ~std::ios::badbit, std::ios::goodbit);
      EXPECT_EQ(streambuf.held, buf.held);
      EXPECT_EQ(streambuf.afterthrow, 0);
      if (!streambuf.threw) {
        EXPECT_EQ(streambuf.syncs, 1);
      }
    }
  }
}

TEST(Output, AnyOtherBufferThatFailsAtAnyCallFailsTheLineAndHoldsAPrefixOfIt) {
  {
    SCOPED_TRACE("one piece");
    CheckEachFailureAtEachCall(std::array<std::string_view, 1>{"REG OK"});
  }
  {
    SCOPED_TRACE("several pieces");
    CheckEachFailureAtEachCall(
        std::array<std::string_view, 4>{"Device id = ", "1", ", received = ", "CALL 2"});
  }
  {
    SCOPED_TRACE("an empty piece among others");
    CheckEachFailureAtEachCall(std::array<std::string_view, 3>{"OperMaint output from ", "", "x"});
  }
  {
    SCOPED_TRACE("an empty piece alone");
    CheckEachFailureAtEachCall(std::array<std::string_view, 1>{""});
  }
}

TEST(Output, DecimalMatchesAStringStream) {
  for (long n : {0L, 7L, -1L, 12L, LONG_MAX, LONG_MIN}) {
    std::ostringstream want;
    want << n;
    EXPECT_EQ(CDecimal(n).view(), want.str());
  }
}

}  // namespace
