/*
 * Drives CSessionCon through its two ways in. Text that a device sends over the bus comes out as
 * one line on standard output and gets no answer, while text handed straight to receive is read as
 * a device id, a command word and a parameter, and the answer goes to the device with that id. A
 * CRecorder at the other end keeps the sender and text of what reaches it, so an empty record
 * shows that nothing arrived.
 */
#include "sc.h"

#include <gtest/gtest.h>

#include <climits>

#include "testutil.h"

namespace {

TEST(SessionCon, PrintsEachBusMessageAsADeviceLineAndAnswersNothing) {
  CSessionCon sc;
  sc.assign(0);
  CRecorder sender;
  // The last message keeps its leading blanks and its carriage return in the printed line.
  for (const std::string line : {"CALL 42", "DISC 42", "LACT", "  CALL 1 2 3\r"}) {
    SCOPED_TRACE(line);
    // Made anew on each pass, so the text compared below holds this message's line alone.
    CCapture cout(std::cout);
    EXPECT_TRUE(sender.send(sc.getid(), line));
    EXPECT_EQ(cout.text(), "Device id = " + sc.getsid() + ", sender = " + sender.getsid() +
                               ", received = " + line + "\n");
  }
  EXPECT_TRUE(sender.got().empty());
}

TEST(SessionCon, SessionCommandsAnswerTheDeviceTheyName) {
  CSessionCon sc;
  CRecorder peer;
  const std::string id = peer.getsid();
  const std::string bad = "SC: bad parameters";
  const struct {
    std::string message;
    std::vector<std::string> sent;
  } cases[] = {
      {id + " CALL 42", {"SC: call initiated: 42"}},
      {id + " DISC 42", {"SC: active call cleared42"}},
      {"\t " + id + "\rCALL\v42 and more words", {"SC: call initiated: 42"}},
      {"+" + id + " CALL x", {"SC: call initiated: x"}},
      {"0" + id + " DISC y", {"SC: active call clearedy"}},
      {id + " LACT 42", {}},
      {id + " call 42", {}},
      {id + " CALLX 42", {}},
      {id + " CALL", {bad}},
      {id + " CALL  \t", {bad}},
      {id, {bad}},
      {id + "   ", {bad}},
      {id + "CALL 42", {"SC: call initiated: 42"}},  // the id ends at its last digit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The peer's record grows through all the cases, so this count marks where the case's own
    // answers begin: the third case starts at index 2, after one answer to each of the first two.
    const std::size_t before = peer.got().size();
    sc.receive(c.message);
    std::vector<std::string> sent;
    for (std::size_t i = before; i < peer.got().size(); ++i) {
      EXPECT_EQ(peer.got()[i].first, sc.getid());
      sent.push_back(peer.got()[i].second);
    }
    EXPECT_EQ(sent, c.sent);
  }
}

TEST(SessionCon, AMessageThatNamesNoDeviceSendsNothing) {
  CSessionCon sc;
  CRecorder peer;
  CCapture cout(std::cout);
  for (const std::string& message : std::vector<std::string>{
           "", "   ", "CALL 42", "- CALL 42", "+-1 CALL 42", "x" + peer.getsid() + " CALL 42",
           "99999999999999999999 CALL 42", "-99999999999999999999 CALL 42"}) {
    sc.receive(message);
  }
  EXPECT_TRUE(peer.got().empty());
  EXPECT_EQ(cout.text(), "");
}

TEST(SessionCon, AnIdOutsideLongReachesNoDeviceByWrappingAround) {
  CSessionCon sc;
  CRecorder peer;
  const unsigned long long id = static_cast<unsigned long long>(peer.getid());
  // Added as unsigned, because LONG_MAX + 1 would overflow a long. With a 64-bit long this is
  // 2^63, and "-" before past + 1 gives one below LONG_MIN.
  const unsigned long long past = static_cast<unsigned long long>(LONG_MAX) + 1;
  // Just past either end of long, and 2^32 + id, which a parser that wraps at 32 bits reads as id.
  for (const std::string& number :
       {std::to_string(past), "-" + std::to_string(past + 1), std::to_string((1ULL << 32) + id)}) {
    sc.receive(number + " CALL 5");
  }
  EXPECT_TRUE(peer.got().empty());
}

TEST(SessionCon, AnIdAtEitherLimitOfLongReachesNoDevice) {
  CSessionCon sc;
  CRecorder peer;
  CCapture cout(std::cout);
  // Read as ids without overflow (which the sanitizers would catch); no device has either, so
  // the answers are lost: none reaches a device that exists, nor the bus's default handler.
  sc.receive(std::to_string(LONG_MAX) + " CALL 1");
  sc.receive(std::to_string(LONG_MIN) + " DISC 1");
  // With no parameter the answer is the bad parameters one, which must get lost in the same way.
  sc.receive(std::to_string(LONG_MAX) + " CALL");
  EXPECT_TRUE(peer.got().empty());
  EXPECT_EQ(cout.text(), "");
}

}  // namespace
