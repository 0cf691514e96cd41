// Marks beside printed lines: the wrap mark of continuations and the change
// bars, read back from the paper and compared with the same text printed
// without them.

#include <cmath>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "engine/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The rows with every wrap mark byte shown as a blank.
Lines withoutMark(Lines rows, char mark) {
  for (std::string& row : rows) {
    for (char& c : row) {
      if (c == mark) c = ' ';
    }
  }
  return rows;
}

class LineMarksTest : public EngineTest {
 protected:
  // The rows of `text` printed with the current settings and `marks`.
  Lines print(const std::string& text, const LineMarks& marks) {
    lineMarks = marks;
    composeText(text);
    return printedLines();
  }
};

// Two runs of the same text, without and with wrap marks, give the same
// rows but for the mark, which takes the place of an indent blank (or
// stands in the gutter): no column the text needs.
TEST_F(LineMarksTest, WrapMarkTakesNoColumnOfTheText) {
  // A word-wrapped line, a line cut without blanks, tabs on a continuation.
  const std::string text = repeat("word ", 30) + "\r\n" + repeat("x", 200) + "\r\n" +
                           repeat("y", 80) + "\tz\tz\tz\r\n" + "short\r\n";
  struct Case {
    const char* name;
    int16_t wrapIndent;
    uint8_t lineNumbers;
    const char* continuationStart;  // how the first continuation row starts
    bool gutter;                    // the mark stands left of the text
  } cases[] = {
      {"no indent", 0, 0, "word", true},
      {"indent 1", 1, 0,
       "\x1a"
       "word",
       false},
      {"indent 4", 4, 0, "  \x1a word", false},
      {"line numbers mark it", 0, 1, "   -> word", false},
      {"line numbers and indent 4", 4, 1, "   ->   \x1a word", false},
  };
  for (const Case& c : cases) {
    SetUp();
    settings.wrapIndent = c.wrapIndent;
    settings.lineNumbersOn = c.lineNumbers;
    const Lines plain = print(text, LineMarks());
    const std::string plainPcl = output();
    TearDown();

    SetUp();
    settings.wrapIndent = c.wrapIndent;
    settings.lineNumbersOn = c.lineNumbers;
    LineMarks marks;
    marks.wrapMark = 0x1A;
    const Lines marked = print(text, marks);
    EXPECT_EQ(withoutMark(marked, '\x1a'), plain) << c.name;
    ASSERT_GE(marked.size(), 2u) << c.name;
    EXPECT_EQ(marked[1].rfind(c.continuationStart, 0), 0u) << c.name << ": " << marked[1];

    // Every continuation row (and no other) is marked once.
    const PclDocument doc = paper();
    int gutterMarks = 0;
    for (const PclDotText& t : doc.sides[0].dotTexts) {
      if (!t.anchor.onRow) continue;
      ++gutterMarks;
      EXPECT_EQ(t.text, "\x1a") << c.name;
      EXPECT_EQ(t.x, -18) << c.name << ": one character left of the text";
      EXPECT_EQ(t.y, 0) << c.name;
      EXPECT_TRUE(t.anchor.row == 1 || t.anchor.row == 3 || t.anchor.row == 4 || t.anchor.row == 6)
          << c.name << " row " << t.anchor.row;
    }
    EXPECT_EQ(gutterMarks, c.gutter ? 4 : 0) << c.name;
    if (!c.gutter && c.wrapIndent == 0) {
      EXPECT_EQ(output(), plainPcl) << c.name;
    }
    TearDown();
  }
}

TEST_F(LineMarksTest, WrapMarkIsTheArrowOfThePcSetsElseAGuillemetElseGreaterThan) {
  struct Case {
    const char* set;
    uint8_t mark;
  } cases[] = {{"10U", 0x1A}, {"12U", 0x1A}, {"0N", 0xBB}, {"8U", 0xFD},
               {"9N", 0xBB},  {"19U", 0xBB}, {"0U", '>'}};
  for (const Case& c : cases) {
    EXPECT_EQ(wrapMarkByte(findSymbolSet(symbolSetValue(c.set))), c.mark) << c.set;
  }
  EXPECT_EQ(wrapMarkByte(nullptr), '>');
}

// The change bars of a text, read from the paper: for each rectangle drawn
// beside a row, its row and column margin.
struct Bar {
  int leftMargin;
  int row;
  bool deletion;  // a short mark (deleted lines) rather than a bar
  bool operator==(const Bar&) const = default;
};

class ChangeBarsTest : public LineMarksTest {
 protected:
  // Prints `text` with `map`; returns the marks of side `side`, checking
  // each one's geometry against the frame of its column.
  std::vector<Bar> bars(const std::string& text, const LineChangeMap& map, size_t side = 0) {
    LineMarks marks;
    LineChangeMap printed = map;
    marks.changes = &printed;
    print(text, marks);
    const PclDocument doc = paper();
    std::vector<Bar> found;
    if (side >= doc.sides.size()) return found;
    const double line = 300.0 / settings.linesPerInch;
    const double character = 300.0 / settings.fontPitch;
    for (const PclRect& r : doc.sides[side].rects) {
      if (!r.anchor.onRow) continue;
      const bool deletion = r.height < line / 2;
      found.push_back({r.anchor.leftMargin, r.anchor.row, deletion});
      // In the gutter: right of the frame line a character left of the
      // text, left of the text itself.
      EXPECT_GE(r.x, -static_cast<int>(std::lround(character)) + 1);
      EXPECT_LE(r.x + r.width, 0);
      EXPECT_EQ(r.fill, 0);
      if (!deletion) {
        // From the row's top to the next row's top, so bars of
        // consecutive rows join; never above the frame's top line.
        EXPECT_EQ(r.y, -static_cast<int>(std::lround(0.75 * line)));
        EXPECT_GE(r.height, line);
        EXPECT_LE(r.height, line + 1);
      }
    }
    return found;
  }
};

TEST_F(ChangeBarsTest, BarsBesideEveryRowOfAChangedLineAcrossWrapsAndColumns) {
  settings.linesPerColumn = 10;
  settings.linesPerColumnGiven = 1;
  // Lines 1..8 short, line 9 wraps over three rows (rows 9 and 10 of
  // column 1, row 1 of column 2), then lines 10..12.
  std::string text;
  for (int i = 1; i <= 8; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += repeat("z", 200) + "\r\nline 10\r\nline 11\r\nline 12\r\n";
  LineChangeMap map;
  map.lines = {{2, kLineChanged},
               {4, kDeletedBefore},
               {9, kLineChanged},
               {11, kLineChanged | kDeletedBefore}};
  const std::vector<Bar> found = bars(text, map);
  const std::vector<Bar> expected = {
      {1, 1, false},                                  // line 2
      {1, 3, true},                                   // before line 4
      {1, 8, false}, {1, 9, false},  {92, 0, false},  // line 9's three rows
      {92, 2, true}, {92, 2, false},                  // line 11
  };
  EXPECT_EQ(found, expected);
}

TEST_F(ChangeBarsTest, AllNewBarsEveryRowAndAnEmptyMapChangesNothing) {
  const std::string text = "a\r\nb\r\n" + repeat("c", 100) + "\r\n";
  LineChangeMap all;
  all.allNew = true;
  EXPECT_EQ(bars(text, all),
            (std::vector<Bar>{{1, 0, false}, {1, 1, false}, {1, 2, false}, {1, 3, false}}));
  TearDown();

  // A file without changes prints byte for byte as without change bars.
  SetUp();
  print(text, LineMarks());
  const std::string plain = output();
  TearDown();
  SetUp();
  LineChangeMap none;
  EXPECT_TRUE(bars(text, none).empty());
  EXPECT_EQ(output(), plain);
}

TEST_F(ChangeBarsTest, LinesDeletedAfterTheLastAreMarkedUnderIt) {
  LineChangeMap map;
  map.lines = {{3, kDeletedBefore}};
  // With a final line end the mark stands on the row below the last line;
  // without one the cursor is still on the last row and the mark goes a
  // line lower: the same place on the paper.
  for (const char* text : {"one\r\ntwo\r\n", "one\r\ntwo", "one\ntwo\n"}) {
    SetUp();
    const std::vector<Bar> found = bars(text, map);
    ASSERT_EQ(found.size(), 1u) << text;
    EXPECT_TRUE(found[0].deletion);
    const PclRect mark = paper().sides[0].rects.back();
    const double line = 300.0 / settings.linesPerInch;
    // From the first row's top; the mark's middle is on the edge between
    // the second row and the third.
    const double top = (mark.anchor.row + 0.75) * line + mark.y;
    EXPECT_NEAR(top + mark.height / 2.0, 2 * line, 1.5) << text;
    TearDown();
  }
}

// Marks still being found: a feed that knows only the lines asked for
// (and then all of them) gives the paper of the whole map, every line's
// marks taken before it prints.
TEST_F(ChangeBarsTest, AMapFedAsTheLinesPrintGivesTheWholeMapsPaper) {
  class LineByLine : public LineChangeFeed {
   public:
    explicit LineByLine(std::vector<ChangedLine> all) : all_(std::move(all)) {}
    uint32_t waitThrough(uint32_t line, std::vector<ChangedLine>* lines) override {
      asked.push_back(line);
      const uint32_t known = line >= 11 ? UINT32_MAX : line;
      while (next_ < all_.size() && all_[next_].line <= known) lines->push_back(all_[next_++]);
      return known;
    }
    std::vector<uint32_t> asked;

   private:
    std::vector<ChangedLine> all_;
    size_t next_ = 0;
  };
  settings.linesPerColumn = 10;
  settings.linesPerColumnGiven = 1;
  std::string text;
  for (int i = 1; i <= 8; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += repeat("z", 200) + "\r\nline 10\r\nline 11\r\nline 12\r\n";
  const std::vector<ChangedLine> all = {{2, kLineChanged},
                                        {4, kDeletedBefore},
                                        {9, kLineChanged},
                                        {11, kLineChanged | kDeletedBefore},
                                        {13, kDeletedBefore}};
  LineChangeMap whole;
  whole.lines = all;
  const std::vector<Bar> expected = bars(text, whole);
  const std::string wholePcl = output();
  TearDown();
  SetUp();
  settings.linesPerColumn = 10;
  settings.linesPerColumnGiven = 1;
  LineByLine feed(all);
  LineChangeMap fed;
  fed.feed = &feed;
  fed.knownThrough = 0;
  LineMarks marks;
  marks.changes = &fed;
  print(text, marks);
  EXPECT_EQ(output(), wholePcl);
  // Asked line by line, never twice for a line already known.
  EXPECT_EQ(feed.asked, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_FALSE(expected.empty());
}

TEST_F(ChangeBarsTest, UnixLineEndsCountLinesAsGitDoes) {
  LineChangeMap map;
  map.lines = {{2, kLineChanged}, {3, kLineChanged}};
  EXPECT_EQ(bars("one\ntwo\nthree\nfour\n", map), (std::vector<Bar>{{1, 1, false}, {1, 2, false}}));
}

}  // namespace
