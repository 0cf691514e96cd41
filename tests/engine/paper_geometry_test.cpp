// Page geometry on every paper: the figures of each paper's layout, and for
// every layout, font and side every mark inside the printable area, the
// columns evenly spaced.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "settings/settings.h"

namespace {

struct Layout {
  Paper paper = Paper::Letter;
  double pitch = 50.0 / 3.0;
  double point = 8.5;
  int16_t columns = 2;
  int16_t pageFormat = 0;
  int16_t binderMode = 0;
  uint8_t lineNumbers = 0;
  int16_t leftIndent = 0;
  uint8_t headerLines = 0;
};

std::string describe(const Layout& l) {
  return std::string(paperFacts(l.paper).name) + " pitch " + std::to_string(l.pitch) + " point " +
         std::to_string(l.point) + " /C" + std::to_string(l.columns) +
         (l.pageFormat ? " /FP" : " /FC") + " binder " + std::to_string(l.binderMode) +
         (l.lineNumbers ? " /N" : "") + " /IL" + std::to_string(l.leftIndent) + " header " +
         std::to_string(l.headerLines);
}

// The settings as the reconciliation leaves them for `l`, with the title
// line on. False when the reconciliation would refuse the layout.
bool arrange(const Layout& l) {
  resetSettings();
  setStartupDefaults();
  PrintSettings& s = settings;
  s.paper = l.paper;
  s.fontPitch = l.pitch;
  s.fontPoint = l.point;
  s.columnsPerPage = l.columns;
  s.pageFormat = l.pageFormat;
  s.binderMode = l.binderMode;
  s.duplexMode = l.binderMode;
  s.lineNumbersOn = l.lineNumbers;
  s.leftIndent = l.leftIndent;
  s.headerLineCount = l.headerLines;
  recomputeFontGeometry();
  computeColumnGeometry();
  if (s.charsPerColumn < 2) return false;
  s.linesPerColumn = static_cast<int16_t>(s.linesPerColumn - 2);
  s.maxLinesPerColumn = static_cast<int16_t>(s.maxLinesPerColumn - 2);
  return s.maxLinesPerColumn >= 1 && s.linesPerColumn > s.headerLineCount;
}

// A mark: the dots it covers, from its top-left corner.
struct Mark {
  std::string what;
  int y, x, height, width;
};

// Every mark of a side: frames, title and header bands of each column
// (once in page format), hole-punch markers.
std::vector<Mark> sideMarks(int16_t side) {
  PrintSettings& s = settings;
  std::vector<Mark> marks;
  s.currentSide = side;
  const bool front = side == 1;
  if (s.binderMode == 1 && front) {
    marks.push_back({"long-edge markers", 80, longEdgeMarkerX(), 75, 2 * 1275 + 75});
  }
  const int16_t columns = s.pageFormat == 0 ? s.columnsPerPage : 1;
  for (int16_t c = 1; c <= columns; ++c) {
    s.columnOnSide = c;
    const ColumnGeometry g = columnGeometry();
    const std::string col = " of column " + std::to_string(c);
    // Lines are a dot wide: the right and bottom lines lie on the far edge.
    marks.push_back({"frame" + col, g.top, g.left, g.frameHeight + 1, g.frameWidth + 1});
    marks.push_back({"title band" + col, g.bandTop, g.left, g.titleHeight + 1, g.frameWidth + 1});
    if (s.headerLineCount > 0) {
      marks.push_back({"header band" + col, g.top, g.left, g.headerHeight + 1, g.frameWidth});
    }
    if (s.binderMode == 2 && front) {
      marks.push_back(
          {"short-edge markers" + col, shortEdgeMarkerY(), g.left - 125, 2 * 825 + 75, 75});
    }
  }
  s.columnOnSide = 1;
  return marks;
}

// Checks that every mark lies on the logical page and inside the printable
// area (kUnprintableDots from each physical edge).
void expectInsidePrintableArea(const std::vector<Mark>& marks, const std::string& where) {
  const PaperFacts& p = paperFacts(settings.paper);
  for (const Mark& m : marks) {
    const int physicalLeft = m.x + p.sideOffset;
    EXPECT_GE(m.x, 0) << m.what << ", " << where;
    EXPECT_LE(m.x + m.width, p.logicalWidth) << m.what << ", " << where;
    EXPECT_GE(physicalLeft, kUnprintableDots) << m.what << ", " << where;
    EXPECT_LE(physicalLeft + m.width, p.physicalWidth - kUnprintableDots)
        << m.what << ", " << where;
    EXPECT_GE(m.y, kUnprintableDots) << m.what << ", " << where;
    EXPECT_LE(m.y + m.height, p.logicalHeight - kUnprintableDots) << m.what << ", " << where;
  }
}

// Column format: the frames of a side start at even steps (within a dot of
// rounding) and do not touch.
void expectEvenlySpaced(const std::string& where) {
  PrintSettings& s = settings;
  if (s.pageFormat != 0 || s.columnsPerPage < 2) return;
  for (int16_t side : {1, 2}) {
    s.currentSide = side;
    std::vector<ColumnGeometry> g;
    for (int16_t c = 1; c <= s.columnsPerPage; ++c) {
      s.columnOnSide = c;
      g.push_back(columnGeometry());
    }
    const int step = g[1].left - g[0].left;
    for (size_t c = 1; c < g.size(); ++c) {
      EXPECT_NEAR(g[c].left - g[c - 1].left, step, 1) << where << ", side " << side;
      EXPECT_GT(g[c].left, g[c - 1].left + g[c - 1].frameWidth) << where << ", side " << side;
      EXPECT_EQ(g[c].frameWidth, g[0].frameWidth) << where;
    }
  }
  s.currentSide = 1;
  s.columnOnSide = 1;
}

void checkLayout(const Layout& l) {
  if (!arrange(l)) return;
  const std::string where = describe(l);
  for (int16_t side : {1, 2}) {
    expectInsidePrintableArea(sideMarks(side), where + (side == 1 ? ", front" : ", back"));
  }
  expectEvenlySpaced(where);
}

TEST(PaperGeometryTest, FiguresOfTheBuiltInFontOnEachPaper) {
  struct Case {
    Paper paper;
    int16_t lineWidth, slot, charsPerColumn, lines, textLength;
    int top, frameHeight, bandTop, column2Left, longEdgeX, shortEdgeY;
  } cases[] = {
      // Letter: the worked example, unchanged.
      {Paper::Letter, 182, 91, 82, 66, 73, 155, 2163, 2318, 1638, 275, 413},
      {Paper::A4, 194, 97, 88, 64, 71, 154, 2089, 2243, 1746, 379, 378},
      {Paper::Legal, 232, 116, 107, 66, 73, 155, 2163, 2318, 2088, 725, 413},
  };
  for (const Case& c : cases) {
    Layout l;
    l.paper = c.paper;
    ASSERT_TRUE(arrange(l));
    const PrintSettings& s = settings;
    SCOPED_TRACE(paperFacts(c.paper).name);
    EXPECT_EQ(s.lineWidthChars, c.lineWidth);
    EXPECT_EQ(s.columnSlotWidth, c.slot);
    EXPECT_EQ(s.charsPerColumn, c.charsPerColumn);
    EXPECT_EQ(s.linesPerColumn, c.lines);
    EXPECT_EQ(s.textLengthLines, c.textLength);
    ColumnGeometry g = columnGeometry();
    EXPECT_EQ(g.top, c.top);
    EXPECT_EQ(g.frameHeight, c.frameHeight);
    EXPECT_EQ(g.bandTop, c.bandTop);
    EXPECT_EQ(g.left, 0);
    settings.columnOnSide = 2;
    EXPECT_EQ(columnGeometry().left, c.column2Left);
    EXPECT_EQ(longEdgeMarkerX(), c.longEdgeX);
    EXPECT_EQ(shortEdgeMarkerY(), c.shortEdgeY);
  }
}

TEST(PaperGeometryTest, WidthLeftOverIsSplitOnBothSidesBesideLetter) {
  // The dots between the logical page's left edge and the first frame, and
  // between the last frame's right line and the right edge. On A4 and Legal
  // the whole characters left over go half to the left; Letter keeps its
  // layout.
  struct Case {
    Paper paper;
    int16_t columns, pageFormat;
    int left, right;
  } cases[] = {
      {Paper::A4, 3, 0, 18, 22},    {Paper::A4, 4, 0, 18, 22},    {Paper::A4, 5, 0, 36, 40},
      {Paper::A4, 2, 0, 0, 4},      {Paper::A4, 1, 0, 0, 4},      {Paper::A4, 3, 1, 18, 22},
      {Paper::Legal, 5, 0, 18, 29}, {Paper::Letter, 3, 0, 0, 47}, {Paper::Letter, 5, 0, 0, 47},
  };
  for (const Case& c : cases) {
    Layout l;
    l.paper = c.paper;
    l.columns = c.columns;
    l.pageFormat = c.pageFormat;
    ASSERT_TRUE(arrange(l));
    const std::string where = describe(l);
    for (int16_t side : {1, 2}) {
      settings.currentSide = side;
      settings.columnOnSide = 1;
      const ColumnGeometry first = columnGeometry();
      settings.columnOnSide = c.pageFormat == 0 ? c.columns : 1;
      const ColumnGeometry last = columnGeometry();
      EXPECT_EQ(first.left, c.left) << where;
      EXPECT_EQ(paperFacts(c.paper).logicalWidth - 1 - (last.left + last.frameWidth), c.right)
          << where;
      // The text moves with its frame.
      EXPECT_EQ(first.textLeft, first.leftChars + 1) << where;
    }
  }
}

TEST(PaperGeometryTest, LetterLayoutsThatFitKeepTheirWidths) {
  // Every built-in-font layout on Letter fits as it did: the fitting of the
  // line width to the logical page takes nothing from them.
  for (int16_t columns = 1; columns <= 5; ++columns) {
    for (int16_t format : {0, 1}) {
      for (int16_t binder : {0, 1, 2}) {
        Layout l;
        l.columns = columns;
        l.pageFormat = format;
        l.binderMode = binder;
        ASSERT_TRUE(arrange(l));
        const int16_t fontWidth = 176;
        int16_t expected = format == 0 ? fontWidth + 6 : (binder == 2 ? fontWidth - 8 : fontWidth);
        EXPECT_EQ(settings.lineWidthChars, expected) << describe(l);
      }
    }
  }
}

TEST(PaperGeometryTest, EveryLayoutOfTheBuiltInFontStaysInsideThePrintableArea) {
  for (Paper paper : {Paper::Letter, Paper::A4, Paper::Legal}) {
    for (int16_t columns = 1; columns <= 5; ++columns) {
      for (int16_t format : {0, 1}) {
        for (int16_t binder : {0, 1, 2}) {
          for (uint8_t numbers : {0, 1}) {
            for (int16_t indent : {0, 4}) {
              for (uint8_t header : {0, 3}) {
                Layout l;
                l.paper = paper;
                l.columns = columns;
                l.pageFormat = format;
                l.binderMode = binder;
                l.lineNumbers = numbers;
                l.leftIndent = indent;
                l.headerLines = header;
                checkLayout(l);
              }
            }
          }
        }
      }
    }
  }
}

TEST(PaperGeometryTest, EveryFontTypselAcceptsStaysInsideThePrintableArea) {
  // TYPSEL accepts pitches 8 to 50 and points 3 to 24.
  const double pitches[] = {8.0, 9.5, 10.0, 12.0, 15.0, 16.66, 16.67, 20.0, 27.0, 33.33, 50.0};
  const double points[] = {3.0, 6.0, 8.5, 10.0, 12.0, 14.4, 18.0, 21.0, 24.0};
  for (Paper paper : {Paper::Letter, Paper::A4, Paper::Legal}) {
    for (double pitch : pitches) {
      for (double point : points) {
        for (int16_t columns = 1; columns <= 5; ++columns) {
          for (int16_t format : {0, 1}) {
            for (int16_t binder : {0, 1, 2}) {
              Layout l;
              l.paper = paper;
              l.pitch = pitch;
              l.point = point;
              l.columns = columns;
              l.pageFormat = format;
              l.binderMode = binder;
              checkLayout(l);
            }
          }
        }
      }
    }
  }
}

TEST(PaperGeometryTest, TenPitchFontGivesUpACharacterNotTheFrameLine) {
  // TYPSEL 341 10 12 0 0 3 on Letter: two columns of 51 characters put the
  // last frame line on the logical page's edge (x 3180), where it is not
  // printed; a character less per column brings it inside.
  Layout l;
  l.pitch = 10.0;
  l.point = 12.0;
  ASSERT_TRUE(arrange(l));
  EXPECT_EQ(settings.lineWidthChars, 109);
  EXPECT_EQ(settings.columnSlotWidth, 54);
  EXPECT_EQ(settings.charsPerColumn, 47);
  EXPECT_EQ(settings.linesPerColumn, 46);  // no line given up
  EXPECT_EQ(rightmostFrameLine(), 3120);
  settings.columnOnSide = 2;
  const ColumnGeometry g = columnGeometry();
  EXPECT_EQ(g.left + g.frameWidth, 3120);
  // Three columns fitted already and keep their width.
  l.columns = 3;
  ASSERT_TRUE(arrange(l));
  EXPECT_EQ(settings.columnSlotWidth, 36);
  EXPECT_LE(rightmostFrameLine(), 3179);
}

TEST(PaperGeometryTest, EveryPointSizeKeepsTopAndFootInsideThePrintableArea) {
  // Every point size TYPSEL can store (two decimals, 3 to 24): the long-edge
  // binder offsets move the text a line down on a front and put the title
  // band above the frame on a back, the two extremes.
  for (Paper paper : {Paper::Letter, Paper::A4, Paper::Legal}) {
    for (int hundredths = 300; hundredths <= 2400; ++hundredths) {
      for (int16_t binder : {0, 1}) {
        Layout l;
        l.paper = paper;
        l.point = hundredths / 100.0;
        l.columns = 1;
        l.binderMode = binder;
        checkLayout(l);
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(PaperGeometryTest, ColumnGivesUpALineWhenItsTitleBandReachesTheFoot) {
  // 21 point on Letter with long-edge binding: a full column's title band
  // would end on y 2500, the first unprintable row.
  Layout l;
  l.point = 21.0;
  l.binderMode = 1;
  ASSERT_TRUE(arrange(l));
  EXPECT_EQ(settings.maxLinesPerColumn, 25);
  EXPECT_LE(lowestFrameLine(), 2499);
  // Without the binder offset it fits with every line.
  l.binderMode = 0;
  ASSERT_TRUE(arrange(l));
  EXPECT_EQ(settings.maxLinesPerColumn, 26);
}

TEST(PaperGeometryTest, BackSideTitleBandAboveTheFrameMovesDownOutOfTheTopBorder) {
  // 17.25 point, long-edge binding and duplex: on a back the band above the
  // frame would start on y 49; the text moves down a line.
  Layout l;
  l.point = 17.25;
  l.binderMode = 1;
  ASSERT_TRUE(arrange(l));
  settings.currentSide = 2;
  const ColumnGeometry g = columnGeometry();
  EXPECT_TRUE(g.bandAbove);
  EXPECT_EQ(g.vOffset, 2);
  EXPECT_GE(g.bandTop, kUnprintableDots);
}

}  // namespace
