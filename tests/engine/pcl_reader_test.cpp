// The tests' PCL reader: commands, sides, text rows, rectangles and macro
// calls of a small hand-made stream.

#include "support/pcl_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PclReaderTest, ReadsWhatThePaperShows) {
  const std::string stream =
      "\x1b"
      "E\x1b&ll1h1o0s5.2235c73f5E\x1b(10U\x1b(s16.67h8.50v0s0b0T"  // job header
      "\x1b&f30yX\x1b*c75a75b11g2P\x1b&f1s30y1X"                   // a macro
      "\x1b*p80y275X\x1b&f30y3X\x1b*p+1275X\x1b&f3X"               // two calls
      "\x1b*p10y20X\x1b*c30a40b3g2P"                               // shaded box
      "\x1b*p2318y0X\n\x1b= Title"                                 // dot text
      "\x1b"
      "9\x1b&l5E\x1b&ar92L\rone\r\ntwo\x1b&p1X\x1b!\r\n\r\nfour\r\n\f"
      "\x1b"
      "9\x1b&l6E\x1b&ar1L\rnext side\r\n"
      "\x1b"
      "E";
  PclDocument doc = readPcl(stream);
  ASSERT_EQ(doc.sides.size(), 2u);
  EXPECT_EQ(doc.formFeeds, 1);
  EXPECT_EQ(doc.macroDefinition, "\x1b*c75a75b11g2P");
  const PclSide& first = doc.sides[0];
  EXPECT_TRUE(first.ejected);
  ASSERT_EQ(first.macroCalls.size(), 2u);
  EXPECT_EQ(first.macroCalls[1].x, 1550);
  EXPECT_EQ(first.macroCalls[1].y, 80);
  ASSERT_EQ(first.rects.size(), 1u);  // the macro's own box is not drawn
  EXPECT_EQ(first.rects[0].width, 30);
  EXPECT_EQ(first.rects[0].height, 40);
  EXPECT_EQ(first.rects[0].shade, 3);
  ASSERT_EQ(first.dotTexts.size(), 1u);
  EXPECT_EQ(first.dotTexts[0].text, " Title");
  EXPECT_EQ(first.dotTexts[0].y, 2318);
  EXPECT_EQ(first.column(92), (std::vector<std::string>{"one", "two\x1b!", "four"}));
  EXPECT_EQ(first.lines[2].row, 3);
  EXPECT_EQ(first.lines[0].topMargin, 5);
  EXPECT_FALSE(doc.sides[1].ejected);  // ended by the reset
  EXPECT_EQ(doc.sides[1].column(1), (std::vector<std::string>{"next side"}));
  EXPECT_EQ(showPcl("\x1b&a\r\n\f\x01"), "\\e&a\\r\\n\\f\\x01");
}

}  // namespace
