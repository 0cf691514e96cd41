// The bulk scan of plain text: how far a run goes, its blanks and its last
// blank, on both sides of the 16-byte blocks, and that the copy stays
// inside its limit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/internal.h"

namespace {

struct ScanCase {
  std::string text;
  int32_t limit;
  int32_t taken;
  int32_t blanks;
  int32_t lastBlank;
};

// Scans `text` (its bytes, then a guard) into a destination that holds a
// marker from `limit` on; checks the copy and that the marker stands.
RunScan scan(const std::string& text, int32_t limit) {
  std::vector<uint8_t> from(text.begin(), text.end());
  from.resize(static_cast<size_t>(kWindowSize) + 16, '\r');
  std::vector<char> to(static_cast<size_t>(kWindowSize) + 32, '#');
  RunScan result = scanPlain(from.data(), to.data(), limit);
  for (int32_t i = 0; i < result.taken; ++i) {
    EXPECT_EQ(to[static_cast<size_t>(i)], static_cast<char>(from[static_cast<size_t>(i)]))
        << "byte " << i;
  }
  for (size_t i = static_cast<size_t>(limit); i < to.size(); ++i) {
    if (to[i] != '#') {
      ADD_FAILURE() << "written past the limit at " << i;
      break;
    }
  }
  return result;
}

TEST(ScanPlainTest, StopsAtTheFirstControlByteAndCountsTheBlanksBeforeIt) {
  const std::string sixteen = "abcdefghijklmnop";
  const std::vector<ScanCase> cases = {
      {"", 0, 0, 0, -1},
      {"abc", 3, 3, 0, -1},
      {"a b c", 5, 5, 2, 3},
      {"hello world\r\n", 13, 11, 1, 5},
      // Blanks behind the control byte, in the same block, are not counted.
      {"a b\rc d e f g h i j", 19, 3, 1, 1},
      {"ab\tcd ef gh ij kl mn", 20, 2, 0, -1},
      // Every byte below 32 is a control byte; 127 and the high half are
      // plain.
      {std::string("x\0y", 3), 3, 1, 0, -1},
      {"x\x1fy", 3, 1, 0, -1},
      {"\x7f\x80\xc4\xff ", 5, 5, 1, 4},
      {"\x1b[0m", 4, 0, 0, -1},
      // The limit ends the run, inside a block and on its edges.
      {"abcdefghij", 4, 4, 0, -1},
      {sixteen + sixteen + "x", 16, 16, 0, -1},
      {sixteen + " " + sixteen, 17, 17, 1, 16},
      // The control byte on the first byte of the next block; the last
      // blank in a block before the one the run ends in.
      {sixteen + "\t", 17, 16, 0, -1},
      {"a " + sixteen + sixteen + "\r", 40, 34, 1, 1},
      // Runs longer than a block that end in the scalar tail.
      {sixteen + sixteen + "ab c", 36, 36, 1, 34},
      {sixteen + sixteen + "ab c\n", 37, 36, 1, 34},
      // A whole window of blanks: every lane counts 128 of them.
      {std::string(kWindowSize, ' '), kWindowSize, kWindowSize, kWindowSize, kWindowSize - 1},
      {std::string(kWindowSize - 1, 'w') + " ", kWindowSize, kWindowSize, 1, kWindowSize - 1},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40) + " limit " + std::to_string(c.limit));
    RunScan result = scan(c.text, c.limit);
    EXPECT_EQ(result.taken, c.taken);
    EXPECT_EQ(result.blanks, c.blanks);
    EXPECT_EQ(result.lastBlank, c.lastBlank);
  }
}

// A control byte and a blank at every offset of three blocks: the run ends
// just before the control byte, and the blank counts only when it stands
// before it.
TEST(ScanPlainTest, EveryOffsetOfTheBlocks) {
  for (int32_t control = 0; control < 48; ++control) {
    for (int32_t blank = 0; blank < 48; ++blank) {
      if (blank == control) continue;
      std::string text(48, 'x');
      text[static_cast<size_t>(control)] = '\f';
      text[static_cast<size_t>(blank)] = ' ';
      SCOPED_TRACE("control " + std::to_string(control) + " blank " + std::to_string(blank));
      RunScan result = scan(text, 48);
      EXPECT_EQ(result.taken, control);
      EXPECT_EQ(result.blanks, blank < control ? 1 : 0);
      EXPECT_EQ(result.lastBlank, blank < control ? blank : -1);
    }
  }
}

}  // namespace
