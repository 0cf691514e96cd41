// Inputs that broke the line engine of the design: overstrike runs past
// the line buffer, escape runs past the expansion buffer, a word-wrap walk
// that could loop, empty continuations, and hostile files.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Concatenates n copies of s; n of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Counts matches that do not overlap, since each search resumes past the last match: count("aaaa",
// "aa") is 2.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

// The words of the printed text, in order.
std::vector<std::string> wordsOf(const Lines& lines) {
  // Splitting on whitespace drops indents and blank runs added by wrapping, so only the order of
  // words is compared.
  std::vector<std::string> words;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
  }
  return words;
}

class FaultsTest : public EngineTest {};

TEST_F(FaultsTest, OverstrikeRunEndsTheSegmentAtTheBufferCapacity) {
  // Each printed line must stay within the segment capacity, and all 100000 x characters must
  // survive. The final "done" shows the line after the run still prints.
  composeText(repeat("x\b", 100000) + "\r\ndone\r\n");
  Lines lines = printedLines();
  std::string all;
  for (const std::string& l : lines) {
    EXPECT_LE(l.size(), engine.segmentCapacity);
    all += l;
  }
  EXPECT_EQ(count(all, "x"), 100000u);
  EXPECT_EQ(lines.back(), "done");
}

TEST_F(FaultsTest, EscapeRunIsExpandedInPiecesWithNothingLost) {
  settings.columnsPerPage = 1;  // the widest column: 870 bytes of segment
  composeText(repeat("\x1b\b", 2000) + "\r\n" + repeat("\x1b", 100000) + "\r\n");
  std::string out = output();
  // Each of the 102000 escapes (2000 followed by backspaces, 100000 on the second line) must
  // appear as its own one-byte PCL transparent-print command.
  EXPECT_EQ(count(out, "\x1b&p1X\x1b"), 102000u);
}

struct WrapCase {
  const char* name;
  std::string separator;
  uint8_t compress;
  uint8_t escapeSubstitute;
};

// Each separator, compression setting and escape substitute must leave the printed words identical
// to the source words, in order.
TEST_F(FaultsTest, WordWrapNeverLoopsLosesOrRepeatsText) {
  const WrapCase cases[] = {
      {"compressed line ends", "\r\n", 1, 27},
      {"compressed tabs", "\t", 1, 27},
      {"compressed form feeds", "\f", 1, 27},
      {"nul bytes", std::string(1, '\0'), 0, 27},
      {"escapes printed as blanks", "\x1b", 0, ' '},
      {"escapes printed as blanks, compressed", "\x1b", 1, ' '},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings are shared state, so each case tears down and sets up again before changing
    // them.
    TearDown();
    SetUp();
    settings.compressText = c.compress;
    settings.escapeSubstitute = c.escapeSubstitute;
    const std::string& separator = c.separator;
    std::vector<std::string> words;
    std::string text;
    for (int i = 0; i < 3000; ++i) {
      // The multiplier spreads the word lengths: i = 13 gives 102947 % 100000 = 2947, so the word
      // is "w2947".
      words.push_back("w" + std::to_string(i * 7919 % 100000));
      text += words.back() + separator;
    }
    composeText(text);
    Lines lines = printedLines();
    EXPECT_EQ(wordsOf(lines), words);
    // 84 is the width of a line under these settings, as the 84-column cases below show.
    for (const std::string& l : lines) EXPECT_LE(l.size(), 84u) << l;
  }
}

struct EmptyContinuationCase {
  const char* name;
  std::string input;
  int16_t wrapIndent;
  Lines lines;
  int32_t linesOfText;
  int32_t wrapped;
};

// A line end right after a full line must not add an empty continuation. With 168 x characters,
// two lines print and one wrap is counted, but lines of text stays 2.
TEST_F(FaultsTest, LineEndRightAfterAnOverflowPrintsNoContinuation) {
  const std::string x83 = repeat("x", 83);
  const std::string x84 = repeat("x", 84);
  const EmptyContinuationCase cases[] = {
      {"84 columns without blanks", x84 + "\r\nnext\r\n", 0, {x84, "next"}, 2, 0},
      {"84th column a blank", x83 + " \r\nnext\r\n", 0, {x83 + " ", "next"}, 2, 0},
      {"with an indent", x84 + "\r\nnext\r\n", 4, {x84, "next"}, 2, 0},
      {"blanks after the overflow", x83 + "    \r\nnext\r\n", 4, {x83 + " ", "next"}, 2, 0},
      {"bare line feed", x84 + "\nnext\r\n", 0, {x84, "next"}, 2, 0},
      {"form feed", x84 + "\fnext\r\n", 0, {x84, "next"}, 2, 0},
      {"end of file", x83 + "  ", 4, {x83 + " "}, 1, 0},
      {"two whole segments", x84 + x84 + "\r\nnext\r\n", 0, {x84, x84, "next"}, 2, 1},
  };
  for (const EmptyContinuationCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    settings.wrapIndent = c.wrapIndent;
    composeText(c.input);
    EXPECT_EQ(printedLines(), c.lines);
    EXPECT_EQ(settings.linesOfText, c.linesOfText);
    EXPECT_EQ(settings.wrappedLines, c.wrapped);
    EXPECT_EQ(settings.blankLines, 0);
  }
}

TEST_F(FaultsTest, NoContinuationMarkWhenNothingOfTheLineRemains) {
  settings.lineNumbersOn = 1;
  // The line number takes 6 columns, which leaves 78 for text. Seventy-eight x characters fill the
  // line exactly, so no mark or second row appears.
  composeText(repeat("x", 78) + "\r\nnext\r\n");
  EXPECT_EQ(printedLines(), (Lines{"    1 " + repeat("x", 78), "    2 next"}));
}

TEST_F(FaultsTest, TruncatedLineEndedByAFormFeedAddsNothingToIt) {
  settings.truncateLongLines = 1;
  settings.lineNumbersOn = 1;
  // The 100 x characters are cut to 78 after the number. The form feed ends the line without
  // adding anything, and two lines of text are counted.
  composeText(repeat("x", 100) + "\fnext\r\n");
  EXPECT_EQ(printedLines(), (Lines{"    1 " + repeat("x", 78), "    2 next"}));
  EXPECT_EQ(settings.linesOfText, 2);
}

TEST_F(FaultsTest, HostileInputsFinishWithSaneTotals) {
  std::string binary;
  uint32_t state = 12345;
  // A linear congruential generator seeded with 12345 supplies the bytes, taken from the top eight
  // bits of each state, so every run sees the same input.
  for (int i = 0; i < 300000; ++i) {
    state = state * 1103515245u + 12345u;
    binary += static_cast<char>(state >> 24);
  }
  const std::string inputs[] = {binary, std::string(100000, '\0'), std::string(100000, '\b'),
                                std::string(100000, '\f'), std::string(100000, '\t')};
  for (uint8_t compress = 0; compress <= 1; ++compress) {
    for (const std::string& input : inputs) {
      TearDown();
      SetUp();
      settings.compressText = compress;
      composeText(input);
      EXPECT_GE(settings.linesOfText, 0);
      // A zero fill means nothing is left pending in the line buffer once the file is composed.
      EXPECT_EQ(engine.lineFill, 0);
      std::string out = output();
      // One form feed per side printed ties the paper to the counters.
      EXPECT_EQ(readPcl(out).formFeeds, static_cast<int>(settings.sidesPrinted));
    }
  }
}

TEST_F(FaultsTest, ManyMegabyteLineIsCutIntoSegments) {
  settings.dryRun = 1;
  composeText(std::string(20 * 1000 * 1000, 'x') + "\r\n");
  EXPECT_EQ(settings.linesOfText, 1);
  // (n + 83) / 84 is a ceiling division. 20,000,000 / 84 is 238095.2, giving 238096 segments and
  // 238095 wrapped lines. The dry run writes no paper, so only the counters are checked.
  EXPECT_EQ(settings.wrappedLines, (20 * 1000 * 1000 + 83) / 84 - 1);
  const int32_t segments = (20 * 1000 * 1000 + 83) / 84;
  EXPECT_EQ(settings.columnsPrinted,
            (segments + settings.linesPerColumn - 1) / settings.linesPerColumn);
}

}  // namespace
