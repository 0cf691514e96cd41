// Side sequencing: ejects, fronts and backs in duplex, the passes of
// manual duplex, the page range states and the spool rule.

#include <string>
#include <vector>

#include "engine/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Pages of page format (2 columns of 68 lines), one form feed each.
std::string pages(int n) {
  // Each page is a line and two form feeds. A form feed moves to the next column, so the pair
  // closes both columns of a page-format side. The simplex test then finds one printed form feed
  // per page, and each side starts with its "page i" line.
  std::string text;
  for (int i = 1; i <= n; ++i) text += "page " + std::to_string(i) + "\r\n\f\f";
  return text;
}

// The fixture turns page format on for every test. Tests that need the column layout set
// pageFormat back to 0 themselves.
class SidesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    settings.pageFormat = 1;
  }
  // Gives one entry per side: the text of its first line, or "" for a side with no lines. This
  // lets the order of sides be compared by their page labels.
  static std::vector<std::string> firstLines(const PclDocument& doc) {
    std::vector<std::string> out;
    for (const PclSide& side : doc.sides) {
      out.push_back(side.lines.empty() ? "" : side.lines.front().text);
    }
    return out;
  }
};

TEST_F(SidesTest, SimplexPageFormatCountsEverySide) {
  composeText(pages(3));
  PclDocument doc = paper();
  EXPECT_EQ(doc.formFeeds, 3);
  EXPECT_EQ(settings.sidesPrinted, 3);
  EXPECT_EQ(firstLines(doc), (Lines{"page 1", "page 2", "page 3"}));
  // The form feeds that end page 3 open a page 4 that never comes.
  EXPECT_EQ(settings.pageNumber, 3);
}

TEST_F(SidesTest, PrinterDuplexTurnsEverySide) {
  settings.duplexMode = 1;
  openRun();
  settings.pageNumber = 1;
  // Stdout is captured so the test can show that the ejects alone print nothing to the page
  // counter.
  testing::internal::CaptureStdout();
  // Under printer duplex each eject turns the paper, so currentSide alternates 1, 2, 1. The
  // file-end eject turns it again to 2.
  ejectSide();
  EXPECT_EQ(settings.currentSide, 2);
  ejectSide();
  EXPECT_EQ(settings.currentSide, 1);
  ejectSideAtFileEnd();
  EXPECT_EQ(settings.currentSide, 2);
  // Pages are counted at the eject; the counter shows a page once a column
  // starts on it, and only once.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  testing::internal::CaptureStdout();
  // The second call prints nothing. Six backspaces erase the previous counter, and then the page
  // is written as "Pg" and a number padded to width 4.
  showPageCounter();
  showPageCounter();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\b\b\b\b\b\bPg   3");
  EXPECT_EQ(settings.pageNumber, 3);
  EXPECT_EQ(settings.sidesPrinted, 3);
}

TEST_F(SidesTest, TwoPassManualDuplexWritesFrontsThenBacks) {
  settings.duplexMode = 1;
  settings.manualDuplex = 1;
  // sideState 1 is the front pass, so only pages 1 and 3 reach the paper, each with one form feed.
  settings.sideState = 1;
  composeText(pages(4));
  PclDocument front = paper();
  EXPECT_EQ(firstLines(front), (Lines{"page 1", "page 3"}));
  EXPECT_EQ(front.formFeeds, 2);
  // The back pass: the driver starts again with sidesPrinted 0.
  std::string first = output();
  settings.sideState = 2;
  settings.sidesPrinted = 0;
  settings.currentSide = 1;
  composeText(pages(4));
  PclDocument back = readPcl(output().substr(first.size()));
  EXPECT_EQ(firstLines(back), (Lines{"page 2", "page 4"}));
  EXPECT_EQ(back.formFeeds, 2);
}

TEST_F(SidesTest, DryRunManualDuplexDoesNotPrompt) {
  settings.pageFormat = 0;
  settings.duplexMode = 2;
  settings.manualDuplex = 1;
  // With dryRun set, manual duplex leaves the console free of the back-side prompt.
  settings.dryRun = 1;
  composeText(pages(6));
  EXPECT_EQ(console.find("Press Any Key"), std::string::npos);
}

TEST_F(SidesTest, OnePassManualDuplexPromptsBeforeEachBack) {
  settings.pageFormat = 0;
  settings.duplexMode = 2;
  settings.manualDuplex = 1;
  composeText(pages(4));
  EXPECT_NE(console.find("  Press Any Key When Ready To Print Back Side \n"), std::string::npos);
}

struct RangeCase {
  uint8_t rangeOn;
  uint16_t first, last, page;
  uint8_t stateBefore, stateAfter;
  int16_t result;
};

// Each row gives the state before and after one check. The check returns kNoRange when the range
// is off, stays kBeforeRange until the first page, and is kInsideRange from it. Past the last page
// it becomes kPastRange and returns -1. With kRangeToEnd, page 65000 is still inside.
TEST_F(SidesTest, CheckPageRangeStates) {
  const RangeCase cases[] = {
      {0, 0, 0, 7, kBeforeRange, kNoRange, 0},
      {1, 3, 4, 1, kBeforeRange, kBeforeRange, 0},
      {1, 3, 4, 3, kBeforeRange, kInsideRange, 0},
      {1, 3, 4, 5, kInsideRange, kPastRange, -1},
      {1, 3, kRangeToEnd, 65000, kInsideRange, kInsideRange, 0},
      {1, 3, 4, 9, kPastRange, kPastRange, -1},
  };
  for (const RangeCase& c : cases) {
    settings.rangeOn[kRangePages] = c.rangeOn;
    settings.rangeFirst[kRangePages] = c.first;
    settings.rangeLast[kRangePages] = c.last;
    settings.pageNumber = c.page;
    settings.pageRangeState = c.stateBefore;
    EXPECT_EQ(checkPageRange(), c.result) << c.page;
    EXPECT_EQ(settings.pageRangeState, c.stateAfter) << c.page;
  }
}

struct SpoolRuleCase {
  const char* name;
  int16_t pageFormat, duplexMode, columns;
  uint8_t keep;
  uint16_t pageNumber;
  int16_t columnsPrinted, side, columnOnSide;
  uint8_t writing, replayed;
};

// In short-edge duplex with two columns, column 2 of an even page on a front is written to the
// spool, while an odd page is not. With keepFilesTogether the choice follows columnsPrinted (4)
// instead of the page number. Long edge, page format or one column never spool.
TEST_F(SidesTest, SpoolRuleAtTheColumnStart) {
  const SpoolRuleCase cases[] = {
      {"odd page on a front", 0, 2, 2, 0, 3, 1, 1, 2, 0, 0},
      {"even page on a front", 0, 2, 2, 0, 2, 1, 1, 2, 1, 0},
      {"kept files follow the column count", 0, 2, 2, 1, 1, 4, 1, 2, 1, 0},
      {"back column 1 takes new text", 0, 2, 2, 0, 4, 1, 2, 1, 0, 0},
      {"back column 2 replays", 0, 2, 2, 0, 5, 1, 2, 2, 0, 1},
      {"long edge never holds", 0, 1, 2, 0, 2, 1, 1, 2, 0, 0},
      {"page format never holds", 1, 2, 2, 0, 2, 1, 1, 1, 0, 0},
      {"one column never holds", 0, 2, 1, 0, 2, 1, 1, 1, 0, 0},
  };
  for (const SpoolRuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // TearDown and SetUp give each case a fresh engine. SetUp turns page format back on, so each
    // case sets pageFormat itself.
    TearDown();
    SetUp();
    settings.pageFormat = c.pageFormat;
    settings.duplexMode = c.duplexMode;
    settings.columnsPerPage = c.columns;
    settings.keepFilesTogether = c.keep;
    openRun();
    settings.pageNumber = c.pageNumber;
    settings.columnsPrinted = c.columnsPrinted;
    settings.currentSide = c.side;
    settings.columnOnSide = c.columnOnSide;
    // heldColumns marks a held column waiting for this back. startColumn places it and returns 1
    // only in the replay case.
    engine.heldColumns = c.replayed;
    testing::internal::CaptureStdout();
    int16_t result = startColumn();
    testing::internal::GetCapturedStdout();
    // The spool that startColumn may have opened is closed before the next case resets the engine.
    spoolClose();
    EXPECT_EQ(engine.spoolWriting, c.writing);
    // A replay places the held column and reports it.
    EXPECT_EQ(result, c.replayed);
  }
}

}  // namespace
