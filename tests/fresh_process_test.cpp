// Behaviour that depends on the first ids of a process; this binary holds a single test so that
// its devices are the first ones created.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "oper.h"
#include "sc.h"
#include "testutil.h"

namespace {

TEST(FreshProcess, IdsStartAtZeroAndUnwiredDevicesSendToZero) {
  CRecorder zero;
  ASSERT_EQ(zero.getid(), 0);
  CSessionCon sc;
  EXPECT_EQ(sc.getid(), 1);

  // A console that was never given its destinations sends every routed line to device 0.
  std::istringstream in("REG 1\nCALL 2\n");
  std::ostringstream out;
  {
    COperMaint console(in, out);
    console.doit();
  }
  ASSERT_EQ(zero.got().size(), 2u);
  EXPECT_EQ(zero.got()[0], std::make_pair(2L, std::string("REG 1")));
  EXPECT_EQ(zero.got()[1], std::make_pair(2L, std::string("CALL 2")));

  // A session command that names no device reaches none, device 0 included.
  for (const char* message :
       {"CALL 5", "", "  ", "x 1 2", "- CALL 5", "99999999999999999999 CALL 5"}) {
    sc.receive(message);
  }
  EXPECT_EQ(zero.got().size(), 2u);

  // Signed ids: minus zero is device 0, two signs are no number at all.
  sc.receive("-0 CALL 5");
  sc.receive("+-0 CALL 6");
  sc.receive("+0 DISC 7");
  // A number out of range standing alone names no device; it is not read as a wrapped-round id.
  sc.receive("99999999999999999999");
  sc.receive("18446744073709551616");
  ASSERT_EQ(zero.got().size(), 4u);
  EXPECT_EQ(zero.got()[2], std::make_pair(1L, std::string("SC: call initiated: 5")));
  EXPECT_EQ(zero.got()[3], std::make_pair(1L, std::string("SC: active call cleared7")));

  // Ids with the digit 9 in them.
  std::vector<std::unique_ptr<CRecorder>> devices;
  while (devices.empty() || devices.back()->getid() < 19)
    devices.push_back(std::make_unique<CRecorder>());
  CRecorder& nine = *devices[9 - 3];
  CRecorder& nineteen = *devices.back();
  ASSERT_EQ(nine.getid(), 9);
  ASSERT_EQ(nineteen.getid(), 19);
  sc.receive("9 CALL a");
  sc.receive("19 DISC b");
  sc.receive("9");
  EXPECT_EQ(nine.got(), (std::vector<std::pair<long, std::string>>{{1, "SC: call initiated: a"},
                                                                   {1, "SC: bad parameters"}}));
  EXPECT_EQ(nineteen.got(),
            (std::vector<std::pair<long, std::string>>{{1, "SC: active call clearedb"}}));
  EXPECT_EQ(zero.got().size(), 4u);
}

}  // namespace
