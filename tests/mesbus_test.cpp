#include "mesbus.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>

#include "testutil.h"

namespace {

std::string router() {
  CCapture out(std::cout);
  CMessageBus::printrouter();
  return out.text();
}

TEST(MessageBus, IdsAreHandedOutInOrderAndNeverReused) {
  CMessageBus first;
  auto second = std::make_unique<CMessageBus>();
  const long gone = second->getid();
  EXPECT_EQ(gone, first.getid() + 1);
  second.reset();

  CMessageBus third;
  EXPECT_EQ(third.getid(), gone + 1);
  EXPECT_FALSE(third.send(gone, "lost"));
}

TEST(MessageBus, GetsidIsTheIdInDecimal) {
  CMessageBus device;
  EXPECT_EQ(device.getsid(), std::to_string(device.getid()));
}

TEST(MessageBus, SendDeliversTheMessageUnchangedWithTheSendersId) {
  CRecorder sender;
  CRecorder receiver;
  const std::string message("REG 42\r\t\0\x80\xff end", 15);
  EXPECT_TRUE(sender.send(receiver.getid(), message));
  ASSERT_EQ(receiver.got().size(), 1u);
  EXPECT_EQ(receiver.got()[0].first, sender.getid());
  EXPECT_EQ(receiver.got()[0].second, message);
}

TEST(MessageBus, SendToAnUnknownIdFailsSilentlyAndLeavesTheRouterAsItWas) {
  CRecorder device;
  const std::string before = router();
  CCapture out(std::cout);
  for (long to : {-1L, LONG_MIN, LONG_MAX, device.getid() + 1}) EXPECT_FALSE(device.send(to, "x"));
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(router(), before);
  EXPECT_TRUE(device.got().empty());
}

TEST(MessageBus, ADeviceCanSendToItself) {
  CRecorder device;
  EXPECT_TRUE(device.send(device.getid(), "self"));
  ASSERT_EQ(device.got().size(), 1u);
  EXPECT_EQ(device.got()[0], std::make_pair(device.getid(), std::string("self")));
}

TEST(MessageBus, AReplyIsHandledBeforeTheOuterSendReturns) {
  CRecorder asker;
  CRecorder answerer("pong");
  EXPECT_TRUE(asker.send(answerer.getid(), "ping"));
  ASSERT_EQ(asker.got().size(), 1u);
  EXPECT_EQ(asker.got()[0], std::make_pair(answerer.getid(), std::string("pong")));
}

TEST(MessageBus, DefaultReceivePrintsOneDeviceLine) {
  CRecorder sender;
  CMessageBus device;
  const std::string prefix =
      "Device id = " + device.getsid() + ", sender = " + sender.getsid() + ", received = ";
  for (const std::string message : {"x", "", "  CALL 42 and more\r"}) {
    CCapture out(std::cout);
    EXPECT_TRUE(sender.send(device.getid(), message));
    EXPECT_EQ(out.text(), prefix + message + "\n");
  }
  EXPECT_TRUE(sender.got().empty());
}

TEST(MessageBus, PrintrouterListsLiveDevicesInAscendingIdOrder) {
  auto a = std::make_unique<CMessageBus>();
  auto b = std::make_unique<CMessageBus>();
  auto c = std::make_unique<CMessageBus>();
  std::ostringstream want;
  for (const CMessageBus* d : {a.get(), b.get(), c.get()}) want << d->getid() << '\t' << d << '\n';
  EXPECT_EQ(router(), want.str());

  b.reset();
  std::ostringstream rest;
  for (const CMessageBus* d : {a.get(), c.get()}) rest << d->getid() << '\t' << d << '\n';
  EXPECT_EQ(router(), rest.str());
}

TEST(Words, FirstWordSkipsTheSixWhiteSpaceCharactersOnly) {
  const struct {
    std::string text;
    std::string word;
  } cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"REG 42", "REG"},
      {"  \tREG\r", "REG"},
      {"\v\fLREG\n", "LREG"},
      {"REG,42 x", "REG,42"},
      {std::string("A\0B C", 5), std::string("A\0B", 3)},
      {"\x80\xa0\xff rest", "\x80\xa0\xff"},
      {"\x1f\x7f", "\x1f\x7f"},
  };
  for (const auto& c : cases) EXPECT_EQ(firstword(c.text), c.word) << '"' << c.text << '"';
}

// A stream buffer that takes no output at all, as a full device does.
class CFullBuf : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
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

TEST(Output, PutlineWritesTheWholeLineInOnePieceThenFlushesOnce) {
  // Short lines are composed on the stack, long ones on the heap; both arrive whole.
  for (const std::string& message :
       {std::string(), std::string("REG OK"), std::string(5000, 'x')}) {
    CCountingBuf buf;
    std::ostream out(&buf);
    putline(out, {"OperMaint output from ", CDecimal(-12).view(), ", message: ", message});
    EXPECT_EQ(buf.str(), "OperMaint output from -12, message: " + message + "\n");
    EXPECT_EQ(buf.puts, 1);
    EXPECT_EQ(buf.syncs, 1);
    EXPECT_TRUE(out.good());
  }
}

TEST(Output, PutlineMarksAStreamThatCannotBeWrittenBad) {
  CFullBuf buf;
  std::ostream out(&buf);
  putline(out, {"lost"});
  EXPECT_TRUE(out.bad());
}

TEST(Output, DecimalMatchesAStringStream) {
  for (long n : {0L, 7L, -1L, 12L, LONG_MAX, LONG_MIN}) {
    std::ostringstream want;
    want << n;
    EXPECT_EQ(CDecimal(n).view(), want.str());
  }
}

}  // namespace
