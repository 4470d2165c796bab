#include "fdstream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "output.h"

namespace {

using ccsim::CReadBuf;
using ccsim::CWriteBuf;

// Everything that can still be read from fd, which is then closed.
std::string drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(got));
  close(fd);
  return text;
}

TEST(WriteBuf, PutlineWritesEveryPieceAndANewline) {
  const std::string big(20000, 'b');
  const std::string_view some[] = {"a", "", big, "z"};
  // More pieces than one system call is given at a time, some of them empty.
  const std::string_view twelve[] = {"0", "1", "", "3", "4", "5", "", "7", "8", "9", "", "b"};
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    CWriteBuf buf(fds[1]);
    EXPECT_TRUE(buf.putline(nullptr, 0));
    EXPECT_TRUE(buf.putline(some, std::size(some)));
    EXPECT_TRUE(buf.putline(twelve, std::size(twelve)));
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

TEST(WriteBuf, AFailedWriteIsReported) {
  const int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  CWriteBuf buf(fd);
  const std::string text(1000, 'x');
  const std::string_view line[] = {text};
  EXPECT_FALSE(buf.putline(line, 1));
  for (std::size_t size : {10u, 1000u}) {
    std::ostream out(&buf);
    ccsim::putline(out, std::string(size, 'x'));
    EXPECT_TRUE(out.bad()) << size;
  }
  close(fd);
}

TEST(ReadBuf, ReadsLinesAcrossItsBufferAndALastLineWithoutNewline) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::vector<std::string> lines;
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    lines.push_back("REG " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), 'x'));
    text += lines.back() + "\n";
  }
  lines.push_back(std::string(100000, 'L'));  // longer than the buffer, and unterminated
  text += lines.back();
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  std::fflush(file);
  ASSERT_EQ(lseek(fileno(file), 0, SEEK_SET), 0);

  CReadBuf buf(fileno(file));
  std::istream in(&buf);
  std::vector<std::string> got;
  std::string line;
  while (std::getline(in, line)) got.push_back(line);
  EXPECT_EQ(got, lines);
  EXPECT_FALSE(in.bad());
  EXPECT_EQ(buf.error(), 0);
  std::fclose(file);
}

TEST(ReadBuf, AFailedReadMakesTheStreamBadAndKeepsTheReason) {
  const int dir = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  const struct { int fd, error; } cases[] = {{-1, EBADF}, {dir, EISDIR}};
  for (const auto& c : cases) {
    CReadBuf buf(c.fd);
    std::istream in(&buf);
    std::string line;
    EXPECT_FALSE(std::getline(in, line));
    EXPECT_TRUE(in.bad());
    EXPECT_EQ(buf.error(), c.error);
    // Once failed it stays at its end and reads no more.
    in.clear();
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
  }
  close(dir);
}

TEST(Redirect, LendsAStreamABufferForItsLifetime) {
  std::ostringstream stream;
  std::stringbuf other;
  std::streambuf* const own = stream.rdbuf();
  {
    ccsim::CRedirect redirect(stream, &other);
    stream << "elsewhere";
  }
  EXPECT_EQ(stream.rdbuf(), own);
  EXPECT_EQ(other.str(), "elsewhere");
}

}  // namespace
