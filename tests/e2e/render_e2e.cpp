// End to end: the page furniture as FOLIAN.EXE writes it, and the worked
// example of two columns byte for byte.

#include <gtest/gtest.h>
#include <utime.h>

#include <string>
#include <vector>

#include "support/pcl_expect.h"
#include "support/pcl_reader.h"
#include "support/run.h"

namespace {

const std::string kJobHeader =
    "\x1b"
    "E\x1b&ll1h1o0s5.2235c73f5E\x1b(10U\x1b(s16.67h8.50v0s0b0T\x1b&k7.2000H";

// A 67-line file overflows the first column by one line, so the output must match exactly two
// columns on one side: 66 lines, then one more.
TEST(RenderEndToEnd, WorkedExampleOfTwoColumnsByteForByte) {
  ScratchDir dir;
  dir.write("A.TXT", numberedLines(67));
  // Both access and modification time are pinned, so the date and time in the title stay the same
  // on every run.
  utimbuf stamp = {636646020, 636646020};  // 5 March 1990 14:07 UTC
  ASSERT_EQ(utime(dir.at("A.TXT").c_str(), &stamp), 0);
  CommandResult r = runCommand(folianExe(), {"/OOUT.PCL", "A.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string out = dir.read("OUT.PCL");
  PclDocument doc = readPcl(out);
  ASSERT_EQ(doc.sides.size(), 1u);
  // Four title texts: two columns, each title printed twice (see the page-format test below).
  ASSERT_EQ(doc.sides[0].dotTexts.size(), 4u);
  // The default title, 83 characters wide: name left, date, time, page right.
  const std::string title1 = "A.TXT" + std::string(59, ' ') + "3-5-90  2:07p  Pg 1";
  const std::string title2 = "A.TXT" + std::string(59, ' ') + "3-5-90  2:07p  Pg 2";
  std::string expected = kJobHeader + builtInColumn(0, 1, title1);
  for (int i = 1; i <= 66; ++i) expected += "line " + std::to_string(i) + "\r\n";
  // The second column's frame starts 1638 dots across, with its text margin at character 92; the
  // side ends with a form feed and a printer reset.
  expected += builtInColumn(1638, 92, title2) +
              "line 67\r\n\f\x1b"
              "E";
  EXPECT_EQ(showPcl(out), showPcl(expected));
  EXPECT_NE(r.out.find("     2 Columns Printed On 1 Sheet Of Paper\n"), std::string::npos) << r.out;
}

TEST(RenderEndToEnd, EveryColumnIsFramedWhereThePaperShowsIt) {
  ScratchDir dir;
  // 198 lines make three full columns of 66: two on the first side, one on the second.
  dir.write("A.TXT", numberedLines(3 * 66));
  CommandResult r = runCommand(folianExe(), {"/OOUT.PCL", "A.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  PclDocument doc = readPcl(dir.read("OUT.PCL"));
  ASSERT_EQ(doc.sides.size(), 2u);
  EXPECT_EQ(doc.sides[0].leftMargins(), (std::vector<int>{1, 92}));
  EXPECT_EQ(doc.sides[1].leftMargins(), (std::vector<int>{1}));
  EXPECT_EQ(doc.sides[1].column(1).front(), "line 133");
  int frames = 0;
  for (const PclRect& rect : doc.sides[1].rects) {
    // One dot wide and 2163 high picks out the vertical frame lines only.
    if (rect.width == 1 && rect.height == 2163) ++frames;
  }
  EXPECT_EQ(frames, 2);  // one column on the second side: its two side lines
  EXPECT_TRUE(doc.sides[1].ejected);
}

// All four fields must match exactly.
bool hasRect(const PclSide& side, int y, int x, int width, int height) {
  for (const PclRect& r : side.rects) {
    if (r.y == y && r.x == x && r.width == width && r.height == height) return true;
  }
  return false;
}

int shadings(const PclSide& side, int level) {
  int n = 0;
  // The comparison adds 1 for each rectangle filled with shading (fill 2) at this level.
  for (const PclRect& r : side.rects) n += r.fill == 2 && r.shade == level;
  return n;
}

// The first six bytes are the same prefix the no-marker test below expects to be absent.
const std::string kMarkerMacro =
    "\x1b&f30yX\x1b*c75a75b11g2P\x1b&fS\x1b*p+37X\x1b*c3a75bP\x1b&f1sS\x1b*p+37Y"
    "\x1b*c75a3bP\x1b&f1s30y1X";

TEST(RenderEndToEnd, PageFormatFramesTheSideOnceWithSeparators) {
  ScratchDir dir;
  dir.write("A.TXT", numberedLines(200));
  Printout p = folian(dir, {"/FP", "/C3", "/HHead~Two~Three", "A.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  ASSERT_EQ(p.doc.sides.size(), 2u);
  const PclSide& side = p.doc.sides[0];
  // The margins step by 58 characters; at 18 dots a character this gives separators at 1044 and
  // 2088 dots.
  EXPECT_EQ(side.leftMargins(), (std::vector<int>{1, 59, 117}));
  EXPECT_EQ(side.dotTexts.size(), 2u);  // one title, printed twice
  EXPECT_EQ(shadings(side, 3), 1);
  EXPECT_EQ(shadings(side, 1), 1);  // one header band across the frame
  // Frame of 174 characters; separators below the 3-line header band.
  EXPECT_TRUE(hasRect(side, 155, 0, 3132, 1));
  // The separators start 106 dots lower than the frame top and are 106 dots shorter, so they stop
  // at the header band.
  EXPECT_TRUE(hasRect(side, 155 + 106, 1044, 1, 2163 - 106));
  EXPECT_TRUE(hasRect(side, 155 + 106, 2088, 1, 2163 - 106));
  // The header rows are in column 1; the other columns start level below.
  std::vector<std::string> first = side.column(1);
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(first[0].substr(0, 4), "Head");
  EXPECT_EQ(first[3], "line 1");
  EXPECT_EQ(side.column(59).front(), "line 64");
}

TEST(RenderEndToEnd, HeaderLinesTakeTheirRowsInEveryColumn) {
  ScratchDir dir;
  dir.write("A.TXT", numberedLines(120));
  Printout p = folian(dir, {"/L60", "/HOne~Two~Three", "A.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  const PclSide& side = p.doc.sides[0];
  std::vector<std::string> second = side.column(92);
  // 60 rows are the three header rows plus 57 text lines.
  ASSERT_EQ(second.size(), 60u);
  EXPECT_EQ(second[0].substr(0, 3), "One");
  EXPECT_EQ(second[3], "line 58");  // 57 text lines a column
}

TEST(RenderEndToEnd, LongEdgeBinderWithDuplexMarksTheFronts) {
  ScratchDir dir;
  // 264 lines fill four columns, two sides of one duplex sheet.
  dir.write("A.TXT", numberedLines(4 * 66));
  Printout p = folian(dir, {"/B", "/D", "A.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  ASSERT_EQ(p.doc.sides.size(), 2u);
  const PclSide& front = p.doc.sides[0];
  const PclSide& back = p.doc.sides[1];
  ASSERT_EQ(front.macroCalls.size(), 3u);
  EXPECT_EQ(front.macroCalls[2].x, 2825);
  EXPECT_TRUE(back.macroCalls.empty());
  EXPECT_EQ(front.lines[0].topMargin, 6);
  EXPECT_EQ(back.lines[0].topMargin, 6);
  EXPECT_TRUE(hasRect(back, 123, 0, 1530, 65));  // title band above the frame
  // The definition read from the output is the marker string without its first 7 and last 10
  // bytes.
  EXPECT_EQ(p.doc.macroDefinition, kMarkerMacro.substr(7, kMarkerMacro.size() - 7 - 10));
  // The macro is deleted at the end of the run.
  EXPECT_EQ(p.pcl.substr(p.pcl.size() - 10),
            "\x1b&f30y8X\x1b"
            "E");
}

TEST(RenderEndToEnd, MarkersComeBackInEveryPassOfManualDuplex) {
  ScratchDir dir;
  dir.write("A.TXT", numberedLines(4 * 132));
  Printout p = folian(dir, {"/FP", "/B", "/DM", "A.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  // Starting at offset 1 skips the reset at the very start of the output, so this finds the reset
  // that begins the second pass.
  size_t second = p.pcl.find(
      "\x1b"
      "E\x1b&l",
      1);
  ASSERT_NE(second, std::string::npos);
  // Each pass's printer reset deletes the macro, so each pass defines it.
  EXPECT_NE(p.pcl.find(kMarkerMacro), std::string::npos);
  // Searching from the second reset shows that the second pass defines the macro again.
  EXPECT_NE(p.pcl.find(kMarkerMacro, second), std::string::npos);
}

TEST(RenderEndToEnd, ShortEdgeBinderMarksEveryFrontColumn) {
  ScratchDir dir;
  dir.write("A.TXT", numberedLines(2 * 66));
  Printout p = folian(dir, {"/BS", "A.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  const PclSide& side = p.doc.sides[0];
  ASSERT_EQ(side.macroCalls.size(), 6u);
  // The marker positions are 1638 dots apart, the same spacing as the column frames.
  EXPECT_EQ(side.macroCalls[0].x, 144 - 125);
  EXPECT_EQ(side.macroCalls[3].x, 1782 - 125);
  // Both margins sit 8 characters further right than without the binder (1 and 92).
  EXPECT_EQ(side.leftMargins(), (std::vector<int>{9, 100}));
}

TEST(RenderEndToEnd, BinderWithoutMarkersAndWithoutFrames) {
  ScratchDir dir;
  dir.write("A.TXT", numberedLines(3));
  Printout p = folian(dir, {"/BN", "/F0", "A.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  // The marker macro's opening bytes must not appear anywhere, so it is never even defined.
  EXPECT_EQ(p.pcl.find("\x1b&f30"), std::string::npos);
  const PclSide& side = p.doc.sides[0];
  EXPECT_TRUE(side.macroCalls.empty());
  EXPECT_EQ(side.lines[0].topMargin, 6);         // the binder offset stays
  EXPECT_FALSE(hasRect(side, 188, 0, 1, 2163));  // no frame box
  EXPECT_EQ(shadings(side, 3), 1);               // the title band stays
}

}  // namespace
