#include "output.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <stdexcept>
#include <string>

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

TEST(Output, DecimalMatchesAStringStream) {
  for (long n : {0L, 7L, -1L, 12L, LONG_MAX, LONG_MIN}) {
    std::ostringstream want;
    want << n;
    EXPECT_EQ(CDecimal(n).view(), want.str());
  }
}

}  // namespace
