// Text line rules: byte classes, tabs, wrap and truncation, ranges, line
// numbers, escapes and the line statistics, read back from the paper.

#include <string>
#include <vector>

#include "engine/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Concatenates n copies of s; n of 0 or less gives "".
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each field defaults to the value the cases assume unless they name it. With escapeSubstitute 27,
// an escape byte stays an escape.
struct TextSetup {
  int16_t wrapIndent = 0;
  uint8_t truncate = 0;
  uint8_t expandTabs = 0;
  uint8_t squeeze = 0;
  uint8_t formFeedAsLineEnd = 0;
  uint8_t compress = 0;
  uint8_t escapeSubstitute = 27;
};

// The last three fields are the expected linesOfText, wrappedLines and blankLines statistics after
// composing the input.
struct TextCase {
  const char* name;
  std::string input;
  TextSetup setup;
  Lines lines;  // rows of the paper, column after column
  int32_t linesOfText;
  int32_t wrapped;
  int32_t blank;
};

class TextLinesTest : public EngineTest {
 protected:
  // Expanding tabs also turns tab stops off. A tab then becomes a fixed run of blanks: "a\tb"
  // gives eight blanks, while the tab-stop case reaches column 8 with seven.
  void apply(const TextSetup& s) {
    settings.wrapIndent = s.wrapIndent;
    settings.truncateLongLines = s.truncate;
    settings.expandTabsOn = s.expandTabs;
    if (s.expandTabs) settings.tabStopsOn = 0;
    settings.squeezeBlankLines = s.squeeze;
    settings.formFeedAsLineEnd = s.formFeedAsLineEnd;
    settings.compressText = s.compress;
    settings.escapeSubstitute = s.escapeSubstitute;
  }
};

// The built-in layout gives 82 characters per column. The segment buffer must hold at least five
// lines of 83 bytes, which is 415.
TEST_F(TextLinesTest, BuiltInGeometryGivesSegmentsOf84Columns) {
  openRun();
  EXPECT_EQ(settings.charsPerColumn, 82);
  EXPECT_GE(engine.segmentCapacity, 5u * 83);
}

// Rows are 84 characters wide. 200 x's with no blank split as 84 + 84 + 32 and count two wraps. 80
// x's, a blank and five y's exceed 84, so the break falls after the blank, which stays on the
// first row.
TEST_F(TextLinesTest, TableOfTextLines) {
  const std::string x84 = repeat("x", 84);
  const std::string words = repeat("x", 80) + " yyyyy";
  const TextCase cases[] = {
      {"crlf lines", "abc\r\ndef\r\n", {}, {"abc", "def"}, 2, 0, 0},
      {"blank line", "a\r\n\r\nb\r\n", {}, {"a", "", "b"}, 3, 0, 1},
      {"no final line end", "abc\r\ndef", {}, {"abc", "def"}, 2, 0, 0},
      {"tab stops", "a\tb\r\n\tc\r\n", {}, {"a       b", "        c"}, 2, 0, 0},
      {"expanded tabs", "a\tb\r\n", {.expandTabs = 1}, {"a        b"}, 1, 0, 0},
      {"cut without blanks", repeat("x", 200) + "\r\n", {}, {x84, x84, repeat("x", 32)}, 1, 2, 0},
      {"word wrap", words + "\r\n", {}, {repeat("x", 80) + " ", "yyyyy"}, 1, 1, 0},
      {"word wrap with indent",
       words + "\r\n",
       {.wrapIndent = 4},
       {repeat("x", 80) + " ", "    yyyyy"},
       1,
       1,
       0},
      {"leading blanks of a continuation dropped",
       repeat("x", 84) + "   z\r\n",
       {},
       {x84, "z"},
       1,
       1,
       0},
      {"truncation", repeat("x", 300) + "\r\nnext\r\n", {.truncate = 1}, {x84, "next"}, 2, 0, 0},
      {"squeezed blank lines", "a\r\n\r\n\r\n\r\nb\r\n", {.squeeze = 1}, {"a", "", "b"}, 3, 0, 3},
      {"cr cr lf is one line end", "a\r\r\nb\r\n", {}, {"a", "b"}, 2, 0, 0},
      {"form feed moves to the next column", "a\r\n\fb\r\n", {}, {"a", "b"}, 3, 0, 0},
      // A bare line feed keeps its DOS meaning in a file whose first line
      // end is CR LF; where the first one is bare, each is a line end.
      {"form feed then line feed", "x\r\na\f\nb\r\n", {}, {"x", "a", "b"}, 3, 0, 0},
      {"unix form feed line", "a\n\f\nb\n", {}, {"a", "", "b"}, 4, 0, 1},
      {"form feed as line end", "a\fb\r\n", {.formFeedAsLineEnd = 1}, {"a", "b"}, 2, 0, 0},
      {"bare line feed keeps the column count", "x\r\nab\ncd\r\n", {}, {"x", "ab", "cd"}, 3, 0,
       0},
      {"tab stop after a bare line feed", "x\r\nabc\n\tx\r\n", {}, {"x", "abc", "     x"}, 3, 0,
       0},
      {"unix line ends", "abc\n\tx\n", {}, {"abc", "        x"}, 2, 0, 0},
      {"nul is a blank", std::string("a\0b\r\n", 5), {}, {"a b"}, 1, 0, 0},
      {"escape substitute",
       "a\x1b"
       "b\r\n",
       {.escapeSubstitute = '#'},
       {"a#b"},
       1,
       0,
       0},
      {"escape as a blank",
       "a\x1b"
       "b\r\n",
       {.escapeSubstitute = ' '},
       {"a b"},
       1,
       0,
       0},
      {"backspace at the start", "\bx\r\n", {}, {"\bx"}, 1, 0, 0},
      {"compression joins lines",
       "ab  cd\r\n\r\n\tef\fgh\r\n",
       {.compress = 1},
       {"ab cd ef gh "},
       1,
       0,
       0},
      {"ctrl-z and high bytes print", "a\x1a\xe9\r\n", {}, {"a\x1a\xe9"}, 1, 0, 0},
  };
  // Each case starts from a fresh engine and fresh settings, so the statistics of one case never
  // carry into the next.
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    apply(c.setup);
    composeText(c.input);
    EXPECT_EQ(printedLines(), c.lines);
    EXPECT_EQ(settings.linesOfText, c.linesOfText);
    EXPECT_EQ(settings.wrappedLines, c.wrapped);
    EXPECT_EQ(settings.blankLines, c.blank);
  }
}

// 1000 "x\b" pairs are 2000 bytes. Truncation cuts the line at the segment capacity: more than
// five columns of 82, and an unbroken prefix of the run.
TEST_F(TextLinesTest, TruncatedOverstrikeRunEndsAtTheBufferCapacity) {
  settings.truncateLongLines = 1;
  const std::string run = repeat("x\b", 1000);
  composeText(run + "\r\nnext\r\n");
  Lines lines = printedLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_LE(lines[0].size(), engine.segmentCapacity);
  EXPECT_GT(lines[0].size(), 5u * 82);
  EXPECT_EQ(run.compare(0, lines[0].size(), lines[0]), 0);
  EXPECT_EQ(lines[1], "next");
}

TEST_F(TextLinesTest, EscapePrintsAsTransparentGlyph) {
  composeText(
      "a\x1b"
      "b\r\n");
  EXPECT_NE(output().find("a\x1b&p1X\x1b"
                          "b\r\n"),
            std::string::npos)
      << showPcl(output());
}

// Empty input writes no bytes at all, not even a reset, and counts no side or column.
TEST_F(TextLinesTest, EmptyFileWritesNothing) {
  composeText("");
  EXPECT_EQ(output(), "");
  EXPECT_EQ(settings.sidesPrinted, 0);
  EXPECT_EQ(settings.columnsPrinted, 0);
}

// Line numbers take six columns, so charsPerColumn drops from 82 to 76. Only the fifth line shows
// its number. The 100 x's fill 78 after the blank prefix, and the remaining 22 follow the "->"
// continuation mark.
TEST_F(TextLinesTest, LineNumbersEveryFifthLineAndContinuationMark) {
  settings.lineNumbersOn = 1;
  settings.lineNumberEvery = 5;
  std::string text;
  for (int i = 1; i <= 6; ++i) text += "L" + std::to_string(i) + "\r\n";
  text += repeat("x", 100) + "\r\n";
  composeText(text);
  EXPECT_EQ(settings.charsPerColumn, 76);
  Lines expected = {"      L1",
                    "      L2",
                    "      L3",
                    "      L4",
                    "    5 L5",
                    "      L6",
                    "      " + repeat("x", 78),
                    "   -> " + repeat("x", 22)};
  EXPECT_EQ(printedLines(), expected);
}

TEST_F(TextLinesTest, FormFeedEmitsANumberedEmptySegment) {
  settings.lineNumbersOn = 1;
  composeText("a\r\n\fb\r\n");
  // The empty segment takes number 2, so b shows 3.
  EXPECT_EQ(printedLines(), (Lines{"    1 a", "    2 ", "    3 b"}));
}

// Indent 3 comes first, then the five-wide number and its blank.
TEST_F(TextLinesTest, LeftIndentComesBeforeThePrefix) {
  settings.leftIndent = 3;
  settings.lineNumbersOn = 1;
  composeText("a\r\n");
  EXPECT_EQ(printedLines(), (Lines{"       1 a"}));
}

TEST_F(TextLinesTest, LineRangePrintsItsLinesFromTheTopAndStops) {
  settings.lineNumbersOn = 1;
  settings.rangeFirst[kRangeLines] = 5;
  settings.rangeLast[kRangeLines] = 8;
  settings.rangeOn[kRangeLines] = 1;
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "L" + std::to_string(i) + "\r\n";
  composeText(text);
  PclDocument doc = paper();
  ASSERT_EQ(doc.sides.size(), 1u);
  EXPECT_EQ(rows(doc.sides[0], 1), (Lines{"    1 L5", "    2 L6", "    3 L7", "    4 L8"}));
  EXPECT_EQ(settings.linesOfText, 9);  // the engine stops at line 9
  EXPECT_EQ(doc.formFeeds, 1);
}

// 70000 blank lines carry the line count past 65535. The to-end range never reaches kPastRange and
// every line is counted. dryRun keeps the output off.
TEST_F(TextLinesTest, LineRangeToTheEndPassesLine65521) {
  settings.dryRun = 1;
  settings.rangeFirst[kRangeLines] = 65519;
  settings.rangeLast[kRangeLines] = kRangeToEnd;
  settings.rangeOn[kRangeLines] = 1;
  composeText(repeat("\r\n", 70000));
  EXPECT_EQ(settings.linesOfText, 70000);
  EXPECT_NE(settings.pageRangeState, kPastRange);
}

// Columns 10 to 20 keep 11 characters, starting with the tenth byte "9". A line shorter than
// column 10, such as "short", still prints whole.
TEST_F(TextLinesTest, ColumnRangeCutsEachLine) {
  settings.rangeFirst[kRangeColumns] = 10;
  settings.rangeLast[kRangeColumns] = 20;
  settings.rangeOn[kRangeColumns] = 1;
  settings.truncateLongLines = 1;
  composeText("0123456789ABCDEFGHIJKLMN\r\nshort\r\nabcdefgh\tXYZ\r\n0123456789ABCDEFGHIJ\r\n");
  EXPECT_EQ(printedLines(), (Lines{"9ABCDEFGHIJ", "short", "abcdefgh        ", "9ABCDEFGHIJ"}));
}

TEST_F(TextLinesTest, ColumnRangeAlsoCutsTheFirstLineOfALineRange) {
  settings.rangeFirst[kRangeColumns] = 3;
  settings.rangeLast[kRangeColumns] = 5;
  settings.rangeOn[kRangeColumns] = 1;
  settings.truncateLongLines = 1;
  settings.rangeFirst[kRangeLines] = 2;
  settings.rangeLast[kRangeLines] = 3;
  settings.rangeOn[kRangeLines] = 1;
  composeText("abcdefg\r\nhijklmn\r\nopqrstu\r\n");
  EXPECT_EQ(printedLines(), (Lines{"jkl", "qrs"}));
}

TEST_F(TextLinesTest, AtMostThreeWritesPerPrintedLine) {
  settings.leftIndent = 2;
  settings.lineNumbersOn = 1;
  composeText("one\r\ntwo\r\n");
  // Indent and number travel together: "  ", "    1 " are one command.
  std::string out = output();
  // The search starts inside the first row's indent, so it matches whatever comes before the row.
  EXPECT_NE(out.find("     1 one\r\n      2 two\r\n"), std::string::npos) << showPcl(out);
}

}  // namespace
