// End to end: the page furniture as FOLIAN.EXE writes it, and the worked
// example of two columns byte for byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pcl_reader.h"
#include "support/run.h"

namespace {

const std::string kJobHeader =
    "\x1b"
    "E\x1b&ll1h1o0s5.2235c73f5E\x1b(10U\x1b(s16.67h8.50v0s0b0T\x1b&k7.2000H";

std::string numberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// The furniture of one column of the built-in layout.
std::string builtInColumn(int x, int textLeft, const std::string& title) {
  auto v = [](int y, int px, int h) {
    return "\x1b*p" + std::to_string(y) + "y" + std::to_string(px) + "X\x1b*c1a" +
           std::to_string(h) + "bP";
  };
  auto h = [](int y, int px, int w) {
    return "\x1b*p" + std::to_string(y) + "y" + std::to_string(px) + "X\x1b*c" + std::to_string(w) +
           "a1bP";
  };
  std::string s = "\x1b&lE\x1b&aL";
  s += v(155, x, 2163) + h(155, x, 1530) + h(2318, x, 1530) + v(155, x + 1530, 2163);
  s += v(2318, x, 65) + v(2318, x + 1530, 65) + h(2383, x, 1530);
  s += "\x1b*p2318y" + std::to_string(x) + "X\x1b*c1530a65b3g2P";
  s += "\x1b*p2318y" + std::to_string(x) + "X\n\x1b= " + title;
  s += "\x1b*p2319y" + std::to_string(x + 1) + "X\n\x1b= " + title;
  s += "\x1b"
       "9\x1b&l5E\x1b&ar" +
       std::to_string(textLeft) + "L\r";
  return s;
}

TEST(RenderEndToEnd, WorkedExampleOfTwoColumnsByteForByte) {
  ScratchDir dir;
  dir.write("A.TXT", numberedLines(67));
  CommandResult r = runCommand(folianExe(), {"/OOUT.PCL", "A.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  std::string out = dir.read("OUT.PCL");
  PclDocument doc = readPcl(out);
  ASSERT_EQ(doc.sides.size(), 1u);
  ASSERT_EQ(doc.sides[0].dotTexts.size(), 4u);
  // The title text belongs to the title renderer; here only its places.
  std::string title1 = doc.sides[0].dotTexts[0].text.substr(1);
  std::string title2 = doc.sides[0].dotTexts[2].text.substr(1);
  std::string expected = kJobHeader + builtInColumn(0, 1, title1);
  for (int i = 1; i <= 66; ++i) expected += "line " + std::to_string(i) + "\r\n";
  expected += builtInColumn(1638, 92, title2) +
              "line 67\r\n\f\x1b"
              "E";
  EXPECT_EQ(showPcl(out), showPcl(expected));
  EXPECT_NE(r.out.find("     2 Columns Printed On 1 Sheet Of Paper\n"), std::string::npos) << r.out;
}

TEST(RenderEndToEnd, EveryColumnIsFramedWhereThePaperShowsIt) {
  ScratchDir dir;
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
    if (rect.width == 1 && rect.height == 2163) ++frames;
  }
  EXPECT_EQ(frames, 2);  // one column on the second side: its two side lines
  EXPECT_TRUE(doc.sides[1].ejected);
}

}  // namespace
