/*
 * Checks how devices on the bus get their ids, pass messages to one another and appear in the
 * router's listing. Ids and the router are shared by the whole process, so the tests compare ids
 * with one another instead of with fixed numbers. A device is listed from its construction to its
 * destruction, and the listing tests compare the whole output, so they hold only while no other
 * device is alive.
 */
#include "mesbus.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fdstream.h"
#include "testutil.h"

namespace {

TEST(MessageBus, IdsAreHandedOutInOrderAndNeverReused) {
  CMessageBus first;
  auto second = std::make_unique<CMessageBus>();
  const long gone = second->getid();
  EXPECT_EQ(gone, first.getid() + 1);
  second.reset();

  CMessageBus third;
  // If first has id 5, gone is 6 and third must be 7; a bus that handed freed ids out again would
  // give 6, and the send below would then reach third.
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
  // The length is given because the text has a zero byte after its first 8 bytes, where a plain C
  // string would end.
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
  // Ids ascend and device is the newest, so the id after its own is still unassigned.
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
  // Nothing runs between the send and this check, so the reply must have arrived inside the outer
  // call.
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
  // The default handler sends nothing back.
  EXPECT_TRUE(sender.got().empty());
}

// A device written to the bus's interface as a device author reads it: the message by value.
class CByValueDevice : public CMessageBus {
 public:
  void receive(long sender, std::string message) override {
    m_sender = sender;
    m_message = std::move(message);
  }
  // No device has a negative id, so -1 cannot pass for a real sender.
  long m_sender = -1;
  std::string m_message;
};

TEST(MessageBus, ADeviceThatTakesTheMessageByValueIsCalled) {
  CRecorder sender;
  CByValueDevice device;
  CCapture out(std::cout);
  const std::string message(100, 'm');  // long enough to live on the heap
  EXPECT_TRUE(sender.send(device.getid(), message));
  EXPECT_EQ(device.m_sender, sender.getid());
  EXPECT_EQ(device.m_message, message);
  // Its handler ran instead of the default one, which would have printed a device line.
  EXPECT_EQ(out.text(), "");
}

// The line printrouter lists device on, as a standard stream writes its id and address.
std::string routerline(const CMessageBus* device) {
  std::ostringstream line;
  line << device->getid() << '\t' << device << '\n';
  return line.str();
}

TEST(MessageBus, PrintrouterListsLiveDevicesInAscendingIdOrder) {
  auto a = std::make_unique<CMessageBus>();
  auto b = std::make_unique<CMessageBus>();
  auto c = std::make_unique<CMessageBus>();
  EXPECT_EQ(router(), routerline(a.get()) + routerline(b.get()) + routerline(c.get()));

  b.reset();
  EXPECT_EQ(router(), routerline(a.get()) + routerline(c.get()));
}

TEST(MessageBus, PrintrouterWritesEachLineWithOneSystemCall) {
  CMessageBus a, b, c;
  // Each string is one write, so lines joined or split across writes fail here even when the full
  // text is right.
  EXPECT_EQ(records([](ccsim::CWriteBuf& buf) {
              ccsim::CRedirect redirect(std::cout, &buf);
              CMessageBus::printrouter();
            }),
            (std::vector<std::string>{routerline(&a), routerline(&b), routerline(&c)}));
}

}  // namespace
