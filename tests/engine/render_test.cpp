// Page rendering: the quantities of every column start, the fixed PCL
// strings of the frame, bands, markers and text position, byte for byte
// where the layout is worked out by hand, else as the paper shows them.

#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "files/files.h"
#include "support/pcl_expect.h"

namespace {

using Lines = std::vector<std::string>;

int countRects(const PclSide& side, int fill, int shade = -1) {
  int n = 0;
  for (const PclRect& r : side.rects) {
    if (r.fill == fill && (shade < 0 || r.shade == shade)) ++n;
  }
  return n;
}

bool hasRect(const PclSide& side, int y, int x, int width, int height) {
  for (const PclRect& r : side.rects) {
    if (r.y == y && r.x == x && r.width == width && r.height == height) return true;
  }
  return false;
}

class RenderTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    settings.titleOn = 1;
  }
};

TEST_F(RenderTest, WorkedExampleOfTwoColumnsByteForByte) {
  composeText(numberedLines(67));
  // The title text is the title renderer's; here only where it goes.
  const PclSide side = paper().sides[0];
  ASSERT_EQ(side.dotTexts.size(), 4u);
  std::string expected = builtInColumn(0, 1, side.dotTexts[0].text.substr(1));
  for (int i = 1; i <= 66; ++i) expected += "line " + std::to_string(i) + "\r\n";
  expected += builtInColumn(1638, 92, side.dotTexts[2].text.substr(1)) + "line 67\r\n\f";
  EXPECT_EQ(showPcl(output()), showPcl(expected));
}

TEST_F(RenderTest, QuantitiesOfTheBuiltInLayout) {
  openRun();
  ColumnGeometry g = columnGeometry();
  EXPECT_EQ(g.topRow, 5);
  EXPECT_EQ(g.top, 155);
  EXPECT_EQ(g.frameHeight, 2163);
  EXPECT_EQ(g.frameChars, 85);
  EXPECT_EQ(g.frameWidth, 1530);
  EXPECT_EQ(g.left, 0);
  EXPECT_EQ(g.titleHeight, 65);
  EXPECT_EQ(g.bandTop, 2318);
  EXPECT_EQ(g.textLeft, 1);
  settings.columnOnSide = 2;
  g = columnGeometry();
  EXPECT_EQ(g.left, 1638);
  EXPECT_EQ(g.textLeft, 92);
}

struct GeometryCase {
  const char* name;
  int16_t pageFormat, binderMode, duplexMode, currentSide, columnOnSide, lineNumbers, leftIndent,
      headerLines;
  // Expected.
  int16_t topRow, top, frameChars, left, bandTop, textLeft, headerHeight;
};

TEST_F(RenderTest, QuantitiesTable) {
  // 2 columns; page format: slot 88; short edge: binder 8 chars, gutter 14.
  const GeometryCase cases[] = {
      {"column 1 with line numbers and /IL4", 0, 0, 0, 1, 1, 1, 4, 0, 5, 155, 85, 0, 2318, 1, 8},
      {"page format", 1, 0, 0, 1, 1, 0, 0, 0, 5, 155, 176, 0, 2318, 1, 8},
      {"page format column 2", 1, 0, 0, 1, 2, 0, 0, 0, 5, 155, 176, 1584, 2318, 89, 8},
      {"long edge front", 0, 1, 1, 1, 1, 0, 0, 0, 6, 188, 85, 0, 2351, 1, 8},
      {"long edge back, band above", 0, 1, 1, 2, 1, 0, 0, 0, 6, 188, 85, 0, 123, 1, 8},
      {"short edge front", 0, 2, 2, 1, 2, 0, 0, 0, 5, 155, 77, 1782, 2318, 100, 8},
      {"short edge back", 0, 2, 2, 2, 2, 0, 0, 0, 5, 155, 77, 1638, 2318, 92, 8},
      {"short edge page format front", 1, 2, 2, 1, 1, 0, 0, 0, 5, 155, 168, 144, 2318, 9, 8},
      {"short edge page format back", 1, 2, 2, 2, 1, 0, 0, 0, 5, 155, 168, 0, 2318, 1, 8},
      {"three header lines", 0, 0, 0, 1, 1, 0, 0, 3, 5, 155, 85, 0, 2318, 1, 106},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    settings.pageFormat = c.pageFormat;
    settings.binderMode = c.binderMode;
    settings.duplexMode = c.duplexMode;
    settings.lineNumbersOn = static_cast<uint8_t>(c.lineNumbers);
    settings.leftIndent = c.leftIndent;
    settings.headerLineCount = static_cast<uint8_t>(c.headerLines);
    openRun();
    settings.currentSide = c.currentSide;
    settings.columnOnSide = c.columnOnSide;
    ColumnGeometry g = columnGeometry();
    EXPECT_EQ(g.topRow, c.topRow);
    EXPECT_EQ(g.top, c.top);
    EXPECT_EQ(g.frameChars, c.frameChars);
    EXPECT_EQ(g.frameWidth, static_cast<int16_t>(c.frameChars * 18));
    EXPECT_EQ(g.left, c.left);
    EXPECT_EQ(g.bandTop, c.bandTop);
    EXPECT_EQ(g.textLeft, c.textLeft);
    EXPECT_EQ(g.headerHeight, c.headerHeight);
  }
}

TEST_F(RenderTest, PageFormatCentringCountsForTheTextOnAFrontOnly) {
  // Five slots of 33 characters leave 3 of the 168: the frame is centred.
  settings.pageFormat = 1;
  settings.columnsPerPage = 5;
  settings.binderMode = 2;
  settings.duplexMode = 2;
  openRun();
  EXPECT_EQ(settings.columnSlotWidth, 33);
  ColumnGeometry front = columnGeometry();
  EXPECT_EQ(front.frameChars, 165);
  EXPECT_EQ(front.leftChars, 8 + 1);
  EXPECT_EQ(front.textLeft, 1 + 8 + 1);
  settings.currentSide = 2;
  ColumnGeometry back = columnGeometry();
  EXPECT_EQ(back.leftChars, 1);
  EXPECT_EQ(back.left, 18);
  EXPECT_EQ(back.textLeft, 1);
}

TEST_F(RenderTest, LineNumbersAndIndentWidenTheFrameToTheLongestLine) {
  settings.lineNumbersOn = 1;
  settings.leftIndent = 4;
  composeText(std::string(200, 'x') + "\r\n");
  ColumnGeometry g = columnGeometry();
  // Frame: 1 blank, indent 4, prefix 6, 72 + 1 text columns, 1 blank.
  EXPECT_EQ(settings.charsPerColumn, 72);
  EXPECT_EQ(g.frameChars, 72 + 3 + 4 + 6);
  Lines lines = printedLines();
  ASSERT_FALSE(lines.empty());
  // 74 columns of text (the overflowing one stays), one in from the frame.
  EXPECT_EQ(static_cast<int>(lines[0].size()), g.frameChars - 1);
}

TEST_F(RenderTest, PageFormatDrawsTheFrameOnceAndSeparatorsBetweenColumns) {
  settings.pageFormat = 1;
  settings.columnsPerPage = 3;
  composeText(numberedLines(3 * 66));
  PclDocument doc = paper();
  ASSERT_EQ(doc.sides.size(), 1u);
  const PclSide& side = doc.sides[0];
  EXPECT_EQ(side.leftMargins(), (std::vector<int>{1, 59, 117}));
  EXPECT_EQ(countRects(side, 2, 3), 1);  // one title band
  EXPECT_EQ(side.dotTexts.size(), 2u);   // the title and its shadow print
  // Frame 174 chars = 3132 dots; separators at a third and two thirds.
  EXPECT_TRUE(hasRect(side, 155, 0, 1, 2163));
  EXPECT_TRUE(hasRect(side, 155, 3132, 1, 2163));
  EXPECT_TRUE(hasRect(side, 155, 1044, 1, 2163));
  EXPECT_TRUE(hasRect(side, 155, 1044 + 1044, 1, 2163));
  EXPECT_EQ(countRects(side, 0), 4 + 2 + 1 + 2);  // frame, band sides, band line, separators
  EXPECT_EQ(rows(side, 117).size(), 66u);
}

TEST_F(RenderTest, PageFormatHeaderRowsLevelTheOtherColumns) {
  settings.pageFormat = 1;
  settings.columnsPerPage = 3;
  settings.headerLineCount = 3;
  composeText(numberedLines(200));
  const PclSide side = paper().sides[0];
  // Header band: a line under the rows and the shading, across the frame.
  EXPECT_TRUE(hasRect(side, 155 + 106, 0, 3132, 1));
  EXPECT_TRUE(hasRect(side, 155, 0, 3132, 106));
  // Separators start below the band.
  EXPECT_TRUE(hasRect(side, 155 + 106, 1044, 1, 2163 - 106));
  Lines second = rows(side, 59);
  ASSERT_EQ(second.size(), 66u);
  // No header is compiled here, so column 1 holds 66 text lines.
  EXPECT_EQ(second[0], "");
  EXPECT_EQ(second[3], "line 67");
  EXPECT_EQ(second[65], "line 129");
}

TEST_F(RenderTest, LongEdgeBinderWithDuplex) {
  settings.binderMode = 1;
  settings.duplexMode = 1;
  composeText(numberedLines(4 * 66));
  PclDocument doc = paper();
  ASSERT_EQ(doc.sides.size(), 2u);
  const PclSide& front = doc.sides[0];
  const PclSide& back = doc.sides[1];
  ASSERT_EQ(front.macroCalls.size(), 3u);
  EXPECT_EQ(front.macroCalls[0].y, 80);
  EXPECT_EQ(front.macroCalls[0].x, 275);
  EXPECT_EQ(front.macroCalls[1].x, 1550);
  EXPECT_EQ(front.macroCalls[2].x, 2825);
  EXPECT_EQ(front.macroCalls[0].macro, 30);
  EXPECT_TRUE(back.macroCalls.empty());
  EXPECT_EQ(front.lines[0].topMargin, 6);
  EXPECT_EQ(back.lines[0].topMargin, 6);
  // The back's title band lies above its frame, its outer line on top.
  EXPECT_TRUE(hasRect(back, 188 - 65, 0, 1530, 65));
  EXPECT_TRUE(hasRect(back, 123, 0, 1530, 1));
  // The macro is defined once, before its first call.
  std::string out = output();
  EXPECT_EQ(out.find("\x1b&f30yX\x1b*c75a75b11g2P\x1b&fS\x1b*p+37X\x1b*c3a75bP\x1b&f1sS"
                     "\x1b*p+37Y\x1b*c75a3bP\x1b&f1s30y1X"),
            0u);
  EXPECT_EQ(out.find("\x1b&f30yX", 1), std::string::npos);
  EXPECT_NE(out.find("\x1b&lE\x1b&aL\x1b*p80y275X\x1b&f30y3X\x1b*p+1275X\x1b&f3X\x1b*p+1275X"
                     "\x1b&f3X"),
            std::string::npos);
  EXPECT_EQ(settings.holePunchMacroDefined, 1);
}

TEST_F(RenderTest, ShortEdgeMarkersInTheBinderMarginOfEveryFrontColumn) {
  settings.binderMode = 2;
  composeText(numberedLines(2 * 66));
  const PclSide side = paper().sides[0];
  ASSERT_EQ(side.macroCalls.size(), 6u);
  EXPECT_EQ(side.macroCalls[0].x, 144 - 125);
  EXPECT_EQ(side.macroCalls[0].y, 413);
  EXPECT_EQ(side.macroCalls[1].y, 1238);
  EXPECT_EQ(side.macroCalls[2].y, 2063);
  EXPECT_EQ(side.macroCalls[3].x, 1782 - 125);
  EXPECT_NE(output().find("\x1b*p413y19X\x1b&f30y3X\x1b*p+825Y\x1b&f3X\x1b*p+825Y\x1b&f3X"),
            std::string::npos);
}

TEST_F(RenderTest, BinderWithoutMarkersKeepsTheOffsets) {
  settings.binderMode = 1;
  settings.noHolePunchMarkers = 1;
  composeText(numberedLines(3));
  std::string out = output();
  EXPECT_EQ(out.find("\x1b&f30"), std::string::npos);
  EXPECT_EQ(paper().sides[0].lines[0].topMargin, 6);
  EXPECT_EQ(settings.holePunchMacroDefined, 0);
}

TEST_F(RenderTest, NoFrameLinesKeepsTheBandShadingAfterZeroMargins) {
  settings.noFrameLines = 1;
  settings.headerLineCount = 1;
  composeText(numberedLines(3));
  const PclSide side = paper().sides[0];
  EXPECT_FALSE(hasRect(side, 155, 0, 1, 2163));  // no frame box
  EXPECT_FALSE(hasRect(side, 2318, 0, 1, 65));   // no band side lines
  EXPECT_TRUE(hasRect(side, 2383, 0, 1530, 1));  // band outer line
  EXPECT_EQ(countRects(side, 2, 3), 1);
  EXPECT_EQ(countRects(side, 2, 1), 1);
  EXPECT_EQ(output().find("\x1b&lE\x1b&aL\x1b*p"), 0u);
  EXPECT_EQ(output().find("\x1b&lE\x1b&aL", 1), std::string::npos);
}

TEST_F(RenderTest, MarkerMacroIsDefinedOnTheFirstSideWritten) {
  settings.binderMode = 1;
  settings.rangeOn[kRangePages] = 1;
  settings.rangeFirst[kRangePages] = 3;
  settings.rangeLast[kRangePages] = 4;
  composeText(numberedLines(4 * 66));
  std::string out = output();
  EXPECT_EQ(out.find("\x1b&f30yX"), 0u) << showPcl(out.substr(0, 200));
  PclDocument doc = paper();
  ASSERT_EQ(doc.sides.size(), 1u);
  EXPECT_EQ(doc.sides[0].column(1).front(), "line 133");
}

TEST_F(RenderTest, HeldColumnGetsNoFurnitureWhenItIsHeld) {
  settings.duplexMode = 2;
  composeText(numberedLines(2 * 66));
  // Page 2 is held for the back: the front shows one frame and one text
  // position, whatever the spool files do with the held page.
  const PclSide front = paper().sides[0];
  int frameLines = 0;
  for (const PclRect& r : front.rects) {
    if (r.width == 1 && r.height == 2163) ++frameLines;
  }
  EXPECT_EQ(frameLines, 2);
  EXPECT_EQ(front.leftMargins(), (std::vector<int>{1}));
}

// Header lines compiled from /H text and written by the engine into every
// column it starts, ahead of the segment that started it.
class HeaderLinesTest : public EngineTest {
 protected:
  void TearDown() override {
    if (listRestoreSlot(kHeaderLinesSlot)) listFreeAll();
    listSaveSlot(kHeaderLinesSlot);
    EngineTest::TearDown();
  }
  void compileHeader(const std::string& source) {
    settings.headerLineCount =
        compileTemplate(TemplateKind::Header, false, source.data(), source.size());
  }
};

TEST_F(HeaderLinesTest, PrintedBehindTheIndentWithoutNumbersAheadOfTheFirstLine) {
  settings.leftIndent = 3;
  settings.lineNumbersOn = 1;
  settings.lineNumberEvery = 1;
  compileHeader("L$MCR~$JRPg $PN");
  ASSERT_EQ(settings.headerLineCount, 2);
  openRun();
  const size_t width = static_cast<size_t>(settings.charsPerColumn) + 1;
  const int perColumn = settings.linesPerColumn - 2;
  composeText(numberedLines(perColumn + 1));
  const PclSide side = paper().sides[0];
  const std::vector<int> margins = side.leftMargins();
  ASSERT_EQ(margins.size(), 2u);
  const std::string indent(3, ' ');
  // The header lines take the column's first rows: the indent, no number,
  // and the width of the text without the number columns.
  Lines first = rows(side, margins[0]);
  ASSERT_EQ(first.size(), static_cast<size_t>(perColumn + 2));
  EXPECT_EQ(first[0], indent + "L" + std::string(width - 2, ' ') + "R");
  EXPECT_EQ(first[1], indent + std::string(width - 4, ' ') + "Pg 1");
  // The segment that started the column comes after them, numbered.
  EXPECT_EQ(first[2], indent + "    1 line 1");
  EXPECT_EQ(first.back(),
            indent + "   " + std::to_string(perColumn) + " line " + std::to_string(perColumn));
  Lines second = rows(side, margins[1]);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[1], indent + std::string(width - 4, ' ') + "Pg 2");
  EXPECT_EQ(second[2], indent + "   " + std::to_string(perColumn + 1) + " line " +
                           std::to_string(perColumn + 1));
}

TEST_F(HeaderLinesTest, EscapeBytesPrintAsTheTextDoes) {
  // Each escape byte as transparent print data, but the one that begins a
  // Universal Exit Language command prints as "?".
  compileHeader(
      "a\x1b"
      "E~b\x1b%-12345X");
  ASSERT_EQ(settings.headerLineCount, 2);
  composeText(
      "t\x1b"
      "E\r\n");
  const std::string out = output();
  EXPECT_NE(out.find("\ra\x1b&p1X\x1b"
                     "E\r\nb?%-12345X\r\nt\x1b&p1X\x1b"
                     "E\r\n\f"),
            std::string::npos)
      << showPcl(out);
}

TEST_F(HeaderLinesTest, HeaderLineIsCutToTheLineCapacity) {
  compileHeader("0123456789ABCDEF~$JRx");
  openRun();
  engine.lineCapacity = 10;
  composeText("text\r\n");
  const PclSide side = paper().sides[0];
  EXPECT_EQ(rows(side, side.leftMargins()[0]), (Lines{"0123456789", std::string(10, ' '), "text"}));
}

TEST_F(HeaderLinesTest, NoneWrittenInAColumnAfterTheFirstInPageFormat) {
  settings.pageFormat = 1;
  settings.columnsPerPage = 2;
  compileHeader("HEAD~$PN");
  openRun();
  const int perColumn = settings.linesPerColumn - 2;
  composeText(numberedLines(perColumn + 2));
  const PclSide side = paper().sides[0];
  ASSERT_EQ(side.leftMargins().size(), 2u);
  Lines first = rows(side, side.leftMargins()[0]);
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0].substr(0, 4), "HEAD");
  EXPECT_EQ(first[2], "line 1");
  // The second column leaves the header rows blank and starts level.
  EXPECT_EQ(rows(side, side.leftMargins()[1]),
            (Lines{"", "", "line " + std::to_string(perColumn + 1),
                   "line " + std::to_string(perColumn + 2)}));
}

}  // namespace
