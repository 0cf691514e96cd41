// Placing the held columns on the back side: which positions stay empty,
// the mirror order, the ejects, and the state left behind.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"

namespace {

class SpoolFlushTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    settings.columnsPerPage = 3;
    settings.duplexMode = 2;
    openRun();
    ASSERT_TRUE(dosHostPath(dosPrivateDir().c_str(), &spoolDir));
    ASSERT_FALSE(dosPrivateDir().empty());
  }

  // Holds a column as the column start does: its text goes to the next
  // spool file of the side.
  void hold(const std::string& text) {
    engine.spoolWriting = 1;
    spoolSwitch('X', true);
    writeFiltered(text.c_str());
    spoolClose();
    engine.spoolWriting = 0;
  }

  std::string spoolDir;
};

TEST_F(SpoolFlushTest, HeldColumnsFillTheBackFromTheRightAndEmptyPositionsStayBlank) {
  struct Case {
    const char* name;
    int16_t side, columnOnSide;
    std::vector<std::string> held;  // in the order they were held
    int formFeeds;                  // the front's eject (when on the front) and the back's
    std::vector<std::string> back;  // text per back position 1..3
  } cases[] = {
      {"front full, two held", 1, 3, {"two", "four"}, 2, {"", "four", "two"}},
      {"front half full, one held", 1, 2, {"two"}, 2, {"", "", "two"}},
      {"back column 1 used, two held", 2, 1, {"two", "four"}, 1, {"", "four", "two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::string before = output();
    for (const std::string& text : c.held) hold(text + "\r\n");
    ASSERT_EQ(engine.heldColumns, static_cast<int16_t>(c.held.size()));
    settings.currentSide = c.side;
    settings.sidesPrinted = c.side == 2 ? 1 : 0;
    settings.columnOnSide = c.columnOnSide;
    settings.pageNumber = 5;

    spoolFlush();

    PclDocument doc = readPcl(output().substr(before.size()));
    EXPECT_EQ(doc.formFeeds, c.formFeeds);
    ASSERT_GE(doc.sides.size(), static_cast<size_t>(c.formFeeds));
    const PclSide& back = doc.sides[static_cast<size_t>(c.formFeeds) - 1];
    std::vector<std::string> got(3);
    for (const PclTextLine& line : back.lines) {
      int position = line.leftMargin / settings.columnSlotWidth + 1;
      ASSERT_TRUE(position >= 1 && position <= 3) << line.leftMargin;
      got[static_cast<size_t>(position) - 1] += line.text;
    }
    EXPECT_EQ(got, c.back);

    // Ready for the next sheet's front; no page was counted.
    EXPECT_EQ(settings.currentSide, 1);
    EXPECT_EQ(settings.columnOnSide, 1);
    EXPECT_EQ(settings.pageNumber, 5);
    EXPECT_EQ(engine.heldColumns, 0);
    EXPECT_EQ(spool.savedOutputHandle, 0);
    EXPECT_EQ(engine.spoolWriting + engine.spoolReading + engine.spoolFlushing, 0);
    EXPECT_TRUE(std::filesystem::is_empty(spoolDir));
  }
}

TEST_F(SpoolFlushTest, OpenSpoolFileIsClosedBeforeTheBackIsPlaced) {
  // The end of a pass while the last held column is still being written.
  engine.spoolWriting = 1;
  spoolSwitch('X', true);
  writeFiltered("held\r\n");
  settings.columnOnSide = 2;
  spoolFlush();
  PclDocument doc = readPcl(output());
  ASSERT_EQ(doc.formFeeds, 2) << showPcl(output());
  ASSERT_EQ(doc.sides[1].lines.size(), 1u);
  EXPECT_EQ(doc.sides[1].lines[0].text, "held");
  EXPECT_EQ(doc.sides[1].lines[0].leftMargin / settings.columnSlotWidth + 1, 3);
}

}  // namespace
