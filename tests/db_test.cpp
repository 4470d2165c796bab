/*
 * Drives a CDataBase through a recording sender and compares the replies it gets, while captured
 * cout and cerr show that the device prints nothing. The last test looks for files left behind in
 * an empty directory.
 */
#include "db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "testutil.h"

namespace {

TEST(DataBase, AnswersTheSenderWithTheFirstWordOfEachMessage) {
  const struct {
    std::string message, reply;
  } cases[] = {
      {"REG 42", "REG OK"},
      {"LREG", "LREG OK"},
      {"UNREG 42 and several more words", "UNREG OK"},
      {"xyz anything", "xyz OK"},
      {"   \tREG 1", "REG OK"},
      {"LREG\r", "LREG OK"},
      {"REG\n", "REG OK"},
      {"\x80\xfe rest", "\x80\xfe OK"},
      {"   ", "Sorry?"},
      {" \t\r\v\f\n", "Sorry?"},
      {"", "Sorry?"},
  };
  CDataBase db("local.db");
  CRecorder sender;
  CCapture cout(std::cout);
  CCapture cerr(std::cerr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Twice: the answer depends on the message alone.
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(sender.send(db.getid(), c.message));
      // Stops the test before back() is called on an empty record, which is undefined.
      ASSERT_FALSE(sender.got().empty());
      EXPECT_EQ(sender.got().back(), std::make_pair(db.getid(), c.reply));
    }
  }
  // Eleven messages sent twice give 22 replies, so no message is answered more than once.
  EXPECT_EQ(sender.got().size(), 2 * std::size(cases));
  EXPECT_EQ(cout.text() + cerr.text(), "");
}

TEST(DataBase, AReplyToASenderThatIsGoneIsLostQuietly) {
  CDataBase db("local.db");
  CCapture cout(std::cout);
  CCapture cerr(std::cerr);
  db.receive(nextid() + 100, "REG 1");
  EXPECT_EQ(cout.text() + cerr.text(), "");
}

TEST(DataBase, ConstructingItTouchesNoFile) {
  namespace fs = std::filesystem;
  // mkdtemp overwrites the six X characters in place, so dir holds the real name afterwards.
  std::string dir = (fs::temp_directory_path() / "ccsim-db-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const fs::path before = fs::current_path();
  // The relative name local.db would now land in dir.
  fs::current_path(dir);
  {
    CDataBase db("local.db");
    CDataBase other(dir + "/other.db");
  }
  // Both devices are destroyed by now, so a file written by a destructor would be found too.
  fs::current_path(before);
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
