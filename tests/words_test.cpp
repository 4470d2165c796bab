#include "words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
      // The bytes just below tab and just above carriage return belong to the word.
      {"\x08REG\x0e\x1f 1", "\x08REG\x0e\x1f"},
      {" \x0e\t", "\x0e"},
  };
  for (const auto& c : cases) EXPECT_EQ(ccsim::firstword(c.text), c.word) << '"' << c.text << '"';
}

}  // namespace
