// Column and page layout, sides and the page range: where the printed
// lines land, when sides are ejected, fronts and backs.

#include <string>
#include <vector>

#include "engine/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds "line first" through "line last", each ended by CR LF; numberedLines(1, 136) fills
// exactly the two columns of one side.
std::string numberedLines(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// linesPerColumn is 68 here (no title line).
class LayoutTest : public EngineTest {};

// 136 = 2 × 68 lines end exactly at the foot of the second column, and the side is still ejected
// only once, with no empty side after it; column(92) reads that second column.
TEST_F(LayoutTest, FileFillingItsLastColumnExactlyEndsWithOneEject) {
  composeText(numberedLines(1, 2 * 68));
  PclDocument doc = paper();
  EXPECT_EQ(doc.formFeeds, 1);
  EXPECT_EQ(settings.columnsPrinted, 2);
  EXPECT_EQ(settings.sidesPrinted, 1);
  EXPECT_EQ(doc.sides[0].column(92).back(), "line 136");
}

// 68 lines fill column 1 and "a" opens the last column, so the form feed ejects the side and "b"
// starts side 2 at row 0 with left margin 1.
TEST_F(LayoutTest, FormFeedInTheLastColumnEjectsTheSide) {
  composeText(numberedLines(1, 68) + "a\r\n\fb\r\n");
  PclDocument doc = paper();
  ASSERT_EQ(doc.sides.size(), 2u);
  EXPECT_EQ(doc.sides[0].column(92), (Lines{"a"}));
  EXPECT_EQ(doc.sides[1].lines.front().text, "b");
  EXPECT_EQ(doc.sides[1].lines.front().row, 0);
  EXPECT_EQ(doc.sides[1].lines.front().leftMargin, 1);
}

// The first form feed ends a's column, the second ends an empty one, so three columns count: a's,
// the empty one and b's on side 2.
TEST_F(LayoutTest, TwoFormFeedsLeaveOneEmptyColumnWithItsFurniture) {
  settings.titleOn = 1;
  composeText("a\r\n\f\fb\r\n");
  PclDocument doc = paper();
  ASSERT_EQ(doc.sides.size(), 2u);
  EXPECT_EQ(settings.columnsPrinted, 3);
  // Column 2 of side 1 has a frame and a title band, but no text.
  EXPECT_EQ(doc.sides[0].dotTexts.size(), 4u);
  EXPECT_EQ(doc.sides[0].column(1), (Lines{"a"}));
  EXPECT_EQ(doc.sides[1].column(1), (Lines{"b"}));
}

// The trailing form feed is the file's last byte, so no third column is started: pageNumber stays
// 2 and no blank side follows.
TEST_F(LayoutTest, FileEndingInAFormFeedLeavesNoBlankSide) {
  composeText(numberedLines(1, 68) + "x\r\n\f");
  EXPECT_EQ(paper().formFeeds, 1);
  EXPECT_EQ(settings.sidesPrinted, 1);
  EXPECT_EQ(settings.pageNumber, 2);  // two columns, not three
}

// With files kept together, the end of A moves on to the next column (pageNumber 2) instead of the
// next side, so B fills column 2 of the same side.
TEST_F(LayoutTest, KeptFilesShareTheSideInColumnFormat) {
  settings.keepFilesTogether = 1;
  composeText("file A\r\n", "A.TXT");
  EXPECT_EQ(settings.pageNumber, 2);  // the move to the next column
  composeText("file B\r\n", "B.TXT");
  PclDocument doc = paper();
  ASSERT_EQ(doc.sides.size(), 1u);
  EXPECT_EQ(doc.sides[0].column(1), (Lines{"file A"}));
  EXPECT_EQ(doc.sides[0].column(92), (Lines{"file B"}));
  EXPECT_EQ(doc.formFeeds, 1);  // B filled the side
  EXPECT_EQ(settings.columnsPrinted, 2);
}

// In page format a side holds one page, so A takes side 1 and B starts side 2.
TEST_F(LayoutTest, KeptFilesStartANewSideInPageFormat) {
  settings.keepFilesTogether = 1;
  settings.pageFormat = 1;
  composeText("file A\r\n", "A.TXT");
  composeText("file B\r\n", "B.TXT");
  PclDocument doc = paper();
  ASSERT_EQ(doc.sides.size(), 2u);
  EXPECT_EQ(doc.sides[1].column(1), (Lines{"file B"}));
}

// In duplex A ends with the back side current, and B must start on a front, so side 2 is left
// blank and counted.
TEST_F(LayoutTest, DuplexFileStartsOnAFrontAfterABlankBack) {
  settings.duplexMode = 1;
  composeText("file A\r\n", "A.TXT");
  EXPECT_EQ(settings.currentSide, 2);
  composeText("file B\r\n", "B.TXT");
  PclDocument doc = paper();
  ASSERT_EQ(doc.sides.size(), 3u);
  EXPECT_TRUE(doc.sides[1].blank());
  EXPECT_EQ(doc.sides[2].column(1), (Lines{"file B"}));
  EXPECT_EQ(settings.sidesPrinted, 3);
  EXPECT_EQ(settings.currentSide, 2);
}

TEST_F(LayoutTest, PagesBeforeTheRangeAdvanceWithoutOutput) {
  settings.rangeOn[kRangePages] = 1;
  settings.rangeFirst[kRangePages] = 5;
  settings.rangeLast[kRangePages] = kRangeToEnd;
  composeText(numberedLines(1, 5 * 68));
  PclDocument doc = paper();
  ASSERT_EQ(doc.sides.size(), 1u);
  EXPECT_EQ(doc.sides[0].column(1).front(), "line 273");
  EXPECT_EQ(doc.formFeeds, 1);
  EXPECT_EQ(settings.sidesPrinted, 3);  // the two skipped sides count until the report
}

TEST_F(LayoutTest, PageRangeStopsRightAfterItsLastSide) {
  settings.pageFormat = 1;
  settings.rangeOn[kRangePages] = 1;
  settings.rangeFirst[kRangePages] = 3;
  settings.rangeLast[kRangePages] = 4;
  composeText(numberedLines(1, 6 * 136));
  PclDocument doc = paper();
  ASSERT_EQ(doc.sides.size(), 2u);
  EXPECT_EQ(doc.formFeeds, 2);
  EXPECT_EQ(doc.sides[0].column(1).front(), "line 273");
  EXPECT_EQ(doc.sides[1].column(89).back(), "line 544");
  EXPECT_EQ(settings.pageNumber, 4);
  EXPECT_EQ(console, "\b\b\b\b\b\bPg   2\b\b\b\b\b\bPg   3\b\b\b\b\b\bPg   4");
  // Not even the first line of page 5 is written.
  EXPECT_EQ(output().find("line 545"), std::string::npos);
}

// Drives nextColumn directly under each spool flag, with stdout captured so its output does not
// reach the test log.
TEST_F(LayoutTest, HeldAndReplayedColumnsKeepTheirPlaceAndPage) {
  openRun();
  testing::internal::CaptureStdout();
  settings.pageNumber = 2;
  settings.columnOnSide = 2;
  engine.spoolWriting = 1;  // a held column takes no place on this side
  nextColumn();
  EXPECT_EQ(settings.columnOnSide, 2);
  EXPECT_EQ(settings.pageNumber, 3);
  engine.spoolWriting = 0;
  engine.spoolReading = 1;  // a replayed column counts no new page
  nextColumn();
  EXPECT_EQ(settings.columnOnSide, 1);
  EXPECT_EQ(settings.pageNumber, 3);
  engine.spoolReading = 0;
  engine.spoolFlushing = 1;
  nextColumn();
  EXPECT_EQ(settings.pageNumber, 3);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(settings.sidesPrinted, 1);
}

}  // namespace
