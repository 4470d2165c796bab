// Behaviour that depends on the first ids of a process; this binary holds a single test so that
// its devices are the first ones created.

#include <gtest/gtest.h>

#include <sstream>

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
}

}  // namespace
