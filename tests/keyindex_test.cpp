#include "keyindex.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

using Map = std::map<std::string, int, std::less<>>;

TEST(KeyIndex, FindsWhatTheMapFindsAlsoWhereKeysShareASlot) {
  // "ab" and "ba" have the same length and the same first and last bytes between them, so they
  // share a slot, which then leaves the search to the map; the others have slots of their own.
  const Map map{{"ab", 1}, {"ba", 2}, {"REG", 3}, {"EXIT", 4}, {"x", 5}};
  const ccsim::CKeyIndex<Map> index(map);
  for (const std::string word :
       {"ab", "ba", "REG", "EXIT", "x", "", "aa", "bb", "REGX", "reg", "EXIT ", "y", "abc"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(index.find(map, word), map.find(word));
  }
}

TEST(KeyIndex, FindsNothingInAnEmptyMapAndWhatWasAddedOnceRebuilt) {
  Map map;
  ccsim::CKeyIndex<Map> index(map);
  EXPECT_EQ(index.find(map, "REG"), map.end());
  EXPECT_EQ(index.find(map, ""), map.end());
  map.insert({{"REG", 1}, {"LREG", 6}});
  index.build(map);
  EXPECT_EQ(index.find(map, "REG"), map.find("REG"));
  EXPECT_EQ(index.find(map, "LREG"), map.find("LREG"));
  EXPECT_EQ(index.find(map, "UNREG"), map.end());
}

}  // namespace
