// PCL interpreter: where the printer puts text, rules and bands of the
// stream FOLIAN writes, its page model, macros, and hostile input.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/render.h"

namespace {

struct Rect {
  double x, y, width, height, ink;
};
struct Glyph {
  double x, y;
  char32_t character;
  FontSpec font;
};
struct Page {
  double width = 0, height = 0;
  std::vector<Rect> rects;
  std::vector<Glyph> glyphs;
};

// Records what is drawn, page by page (spaces left out).
class RecordingSink : public PageSink {
 public:
  std::vector<Page> pages;
  bool open = false;
  int finished = 0;
  bool beginPage(double width, double height) override {
    EXPECT_FALSE(open);
    open = true;
    pages.push_back({width, height, {}, {}});
    return true;
  }
  void fillRect(double x, double y, double width, double height, double ink) override {
    pages.back().rects.push_back({x, y, width, height, ink});
  }
  void drawText(double x, double y, const char32_t* characters, size_t count,
                const FontSpec& font) override {
    for (size_t i = 0; i < count; ++i) {
      if (characters[i] != U' ') {
        pages.back().glyphs.push_back(
            {x + static_cast<double>(i) * font.cell, y, characters[i], font});
      }
    }
  }
  bool endPage() override {
    EXPECT_TRUE(open);
    open = false;
    return true;
  }
  bool finish() override {
    ++finished;
    return true;
  }
  const std::string& error() const override { return error_; }

 private:
  std::string error_;
};

std::vector<Page> render(const std::string& pcl, RenderLimits limits = {}) {
  RecordingSink sink;
  PclInterpreter interpreter(&sink, limits);
  interpreter.feed(pcl.data(), pcl.size());
  EXPECT_TRUE(interpreter.finish()) << interpreter.error();
  EXPECT_EQ(sink.finished, 1);
  return sink.pages;
}

double dots(double units) { return units / kUnitsPerDot; }

// FOLIAN's job header with the built-in font, and its column furniture.
const std::string kJobHeader =
    "\x1b"
    "E\x1b&ll1h1o0s5.2235c73f5E\x1b(10U\x1b(s16.67h8.50v0s0b0T\x1b&k7.2000H";
const std::string kMarginsToZero = "\x1b&lE\x1b&aL";

std::string frameAndTitle(int left) {
  auto f = [](const char* format, int a, int b, int c = 0, int d = 0) {
    char text[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(text, sizeof text, format, a, b, c, d);
#pragma GCC diagnostic pop
    return std::string(text);
  };
  return kMarginsToZero + f("\x1b*p%dy%dX\x1b*c1a%dbP", 155, left, 2163) +
         f("\x1b*p%dy%dX\x1b*c%da1bP", 155, left, 1530) +
         f("\x1b*p%dy%dX\x1b*c%da1bP", 2318, left, 1530) +
         f("\x1b*p%dy%dX\x1b*c1a%dbP", 155, left + 1530, 2163) +
         f("\x1b*p%dy%dX\x1b*c1a%dbP", 2318, left, 65) +
         f("\x1b*p%dy%dX\x1b*c1a%dbP", 2318, left + 1530, 65) +
         f("\x1b*p%dy%dX\x1b*c%da1bP", 2383, left, 1530) +
         f("\x1b*p%dy%dX\x1b*c%da%db3g2P", 2318, left, 1530, 65) +
         f("\x1b*p%dy%dX\n\x1b= ", 2318, left) + "TITLE";
}

}  // namespace

// The worked example: built-in font, two columns, column format, Letter.
TEST(PclRender, TwoColumnSideMatchesThePrinter) {
  std::string pcl = kJobHeader + frameAndTitle(0) +
                    "\x1b"
                    "9\x1b&l5E\x1b&ar1L\r" +
                    "ab\r\ncd\r\n" + frameAndTitle(1638) +
                    "\x1b"
                    "9\x1b&l5E\x1b&ar92L\r" +
                    "x\r\n\f\x1b"
                    "E";
  std::vector<Page> pages = render(pcl);
  ASSERT_EQ(pages.size(), 1u);
  const Page& page = pages[0];
  EXPECT_DOUBLE_EQ(dots(page.width), 3300);
  EXPECT_DOUBLE_EQ(dots(page.height), 2550);
  // Rules and bands, at their dots plus the 60-dot logical page offset.
  ASSERT_EQ(page.rects.size(), 16u);
  struct Expected {
    size_t index;
    double x, y, width, height, ink;
  } expected[] = {
      {0, 60, 155, 1, 2163, 1},   {1, 60, 155, 1530, 1, 1},          {2, 60, 2318, 1530, 1, 1},
      {3, 1590, 155, 1, 2163, 1}, {6, 60, 2383, 1530, 1, 1},         {7, 60, 2318, 1530, 65, 0.031},
      {8, 1698, 155, 1, 2163, 1}, {15, 1698, 2318, 1530, 65, 0.031},
  };
  for (const Expected& e : expected) {
    const Rect& r = page.rects[e.index];
    EXPECT_DOUBLE_EQ(dots(r.x), e.x) << e.index;
    EXPECT_DOUBLE_EQ(dots(r.y), e.y) << e.index;
    EXPECT_DOUBLE_EQ(dots(r.width), e.width) << e.index;
    EXPECT_DOUBLE_EQ(dots(r.height), e.height) << e.index;
    EXPECT_DOUBLE_EQ(r.ink, e.ink) << e.index;
  }
  // Text: VMI 5.2235/48 inch, top margin 5 lines, baseline 3/4 line below
  // it; HMI 18 dots, left margin one character in from the frame.
  double vmi = 5.2235 * 150 / kUnitsPerDot;
  std::u32string text;
  for (const Glyph& g : page.glyphs) text += g.character;
  EXPECT_EQ(text, U"TITLEabcdTITLEx");
  struct Place {
    size_t index;
    double x, y;
  } places[] = {
      {0, 60 + 18, 2318 + 1.5 * vmi},  // title: one line and a half down, one space in
      {5, 78, 5.75 * vmi},
      {6, 96, 5.75 * vmi},
      {7, 78, 6.75 * vmi},
      {14, 60 + 1638 + 18, 5.75 * vmi},
  };
  for (const Place& p : places) {
    EXPECT_NEAR(dots(page.glyphs[p.index].x), p.x, 1e-6) << p.index;
    EXPECT_NEAR(dots(page.glyphs[p.index].y), p.y, 1e-6) << p.index;
  }
  EXPECT_DOUBLE_EQ(page.glyphs[5].font.pitch, 16.67);
  EXPECT_DOUBLE_EQ(page.glyphs[5].font.height, 8.5);
}

TEST(PclRender, PaperAndOrientationSetTheLogicalPage) {
  struct Case {
    const char* commands;
    double width, height, offset;
  } cases[] = {
      {"", 2550, 3300, 75},
      {"\x1b&l1O", 3300, 2550, 60},
      {"\x1b&l3a1O", 4200, 2550, 60},
      {"\x1b&l26a0O", 2480, 3507, 71},
      {"\x1b&l26a1O", 3507, 2480, 59},
  };
  for (const Case& c : cases) {
    std::vector<Page> pages = render(std::string("\x1b"
                                                 "E") +
                                     c.commands + "\x1b*p0x0Y\x1b*c99999a5bP");
    ASSERT_EQ(pages.size(), 1u) << c.commands;
    EXPECT_DOUBLE_EQ(dots(pages[0].width), c.width) << c.commands;
    EXPECT_DOUBLE_EQ(dots(pages[0].height), c.height) << c.commands;
    const Rect& r = pages[0].rects.at(0);
    EXPECT_DOUBLE_EQ(dots(r.x), c.offset) << c.commands;
    // A huge rectangle is clipped to the logical page.
    EXPECT_DOUBLE_EQ(dots(r.width), c.width - 2 * c.offset) << c.commands;
  }
}

TEST(PclRender, CursorMovesPushPopAndBackspace) {
  // Portrait Letter, 10 pitch (HMI 30 dots), VMI 50 dots, top margin 150.
  std::string pcl =
      "\x1b"
      "E\x1b*p300x400YA"         // A at (300, 150 + 400)
      "\x1b&f0S\x1b*p+10x-20YB"  // pushed; B at (340, 530)
      "\x1b&f1SC"                // popped: C at (330, 550)
      "\x1b&a2R\rD"              // row 2: y = 150 + 37.5 + 100
      "\x1b=E\bF"                // half a line down; F over E
      "\x1b&a720h+3CG";          // x 720 decipoints + 3 columns
  std::vector<Page> pages = render(pcl);
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<Glyph>& g = pages[0].glyphs;
  ASSERT_EQ(g.size(), 7u);
  double expected[][2] = {{300, 550},  {340, 530},  {330, 550},       {0, 287.5},
                          {30, 312.5}, {30, 312.5}, {300 + 90, 312.5}};
  for (size_t i = 0; i < g.size(); ++i) {
    EXPECT_DOUBLE_EQ(dots(g[i].x), expected[i][0] + 75) << i;
    EXPECT_DOUBLE_EQ(dots(g[i].y), expected[i][1]) << i;
  }
}

TEST(PclRender, PagesEjectAtFormFeedOverflowAndMarkedReset) {
  // Perforation skip on: 6 lines per inch, text length 60 lines from the
  // half-inch top margin; the 61st line feed from the top row ejects.
  std::string sixtyLines(60, '\n');
  struct Case {
    std::string pcl;
    size_t pages;
  } cases[] = {
      {"\f\f", 2},  // a form feed ejects a blank page too
      {"A\x1b"
       "E\x1b"
       "E",
       1},                                  // a reset ejects only a marked page
      {"A" + sixtyLines + "B", 2},          // overflow: B on the next page
      {"\x1b&l0LA" + sixtyLines + "B", 1},  // skip off: down to the page bottom
      {"A\x1b&l1O", 1},                     // orientation ejects a marked page
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render(c.pcl).size(), c.pages) << c.pcl.size();
  }
  std::vector<Page> overflow = render("A" + sixtyLines + "B");
  ASSERT_EQ(overflow.size(), 2u);
  EXPECT_DOUBLE_EQ(dots(overflow[1].glyphs[0].y), 150 + 37.5);  // home on the next page
}

TEST(PclRender, MacrosExecuteCallOverlayAndDelete) {
  // Macro 5 moves right 100 dots and draws a 10-dot square; it also
  // changes the rectangle size, which a call restores and an execute keeps.
  std::string define = "\x1b&f5y0X\x1b*p+100X\x1b*c10a10bP\x1b&f1X";
  struct Case {
    std::string after;
    size_t rects;
    double secondWidth;  // of the rectangle drawn after the macro, in dots
  } cases[] = {
      {"\x1b*c50a50b\x1b&f5y2X\x1b*cP", 2, 10},      // execute keeps its size
      {"\x1b*c50a50b\x1b&f5y3X\x1b*cP", 2, 50},      // call restores it
      {"\x1b&f5y8X\x1b&f5y3X\x1b*c50a50bP", 1, 50},  // deleted: nothing
  };
  for (const Case& c : cases) {
    std::vector<Page> pages = render(
        "\x1b"
        "E" +
        define + c.after);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].rects.size(), c.rects) << c.after;
    EXPECT_DOUBLE_EQ(dots(pages[0].rects.back().width), c.secondWidth) << c.after;
  }
  // Defined text is not printed; the overlay runs at every page end, on
  // blank pages too, from the overlay's home.
  std::vector<Page> overlay = render(
      "\x1b"
      "E\x1b&f7y0XOVER\x1b&f1x4XA\fB\f\f");
  ASSERT_EQ(overlay.size(), 3u);
  for (const Page& p : overlay) {
    std::u32string text;
    for (const Glyph& g : p.glyphs) text += g.character;
    EXPECT_NE(text.find(U"OVER"), std::u32string::npos);
  }
  EXPECT_EQ(overlay[0].glyphs.size(), 5u);
  EXPECT_DOUBLE_EQ(dots(overlay[0].glyphs[1].x), 75);
}

TEST(PclRender, HolePunchMarkerKeepsTheCursorAndUserMacroPopsIt) {
  const std::string marker =
      "\x1b&f30yX\x1b*c75a75b11g2P\x1b&fS\x1b*p+37X\x1b*c3a75bP\x1b&f1sS\x1b*p+37Y"
      "\x1b*c75a3bP\x1b&f1s30y1X";
  std::vector<Page> pages =
      render(kJobHeader + marker + kMarginsToZero + "\x1b*p80y275X\x1b&f30y3X\x1b*p+1275X\x1b&f3X");
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].rects.size(), 6u);
  double xs[] = {275, 275 + 37, 275, 1550, 1550 + 37, 1550};
  double ys[] = {80, 80, 80 + 37, 80, 80, 80 + 37};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(dots(pages[0].rects[i].x), xs[i] + 60) << i;
    EXPECT_DOUBLE_EQ(dots(pages[0].rects[i].y), ys[i]) << i;
  }
  EXPECT_DOUBLE_EQ(pages[0].rects[0].ink, 0.125);
  // The download of /M: push as the first command, pop in the closing
  // sequence; made permanent, it survives the reset of the next job.
  std::vector<Page> user = render(kJobHeader + "\x1b&f31yxS\x1b*p+500X\x1b*c10a10bP" +
                                  "\x1b&f1s31y1x10x4XA\f\x1b"
                                  "E\x1b&f31y4XB\f");
  ASSERT_EQ(user.size(), 2u);
  for (const Page& p : user) ASSERT_EQ(p.rects.size(), 1u);
}

TEST(PclRender, UnknownCommandsAreSkippedWithTheirData) {
  std::string pcl = std::string(
                        "\x1b"
                        "E\x1b(10U") +
                    "\x1b*b5WAB\x1b"
                    "CD" +  // raster row
                    "\x1b*t300R\x1b&s0C\x1b"
                    "Z" +  // unknown, no data
                    "\x1b&p3X\x1b\x01\xc4" +
                    "\xc4\xb3\x07" + "\x1b(0N\xe9" +
                    "\x1b(8U\x80"
                    "A";
  std::vector<Page> pages = render(pcl);
  ASSERT_EQ(pages.size(), 1u);
  std::u32string text;
  for (const Glyph& g : pages[0].glyphs) text += g.character;
  // Transparent ESC and 0x01 print; 10U box drawing; BEL prints nothing;
  // 0N e-acute; 8U 0x80 is a control code.
  EXPECT_EQ(text, U"\u2190\u263A\u2500\u2500\u2502\u00E9A");
}

TEST(PclRender, PiecesOfAnySizeGiveTheSamePages) {
  std::string pcl = kJobHeader + frameAndTitle(0) +
                    "\x1b"
                    "9\x1b&l5E\x1b&ar1L\rtext\r\n" +
                    "\x1b&f30yX\x1b*c75a75b11g2P\x1b&f1s30y1X\x1b&p2X\x1b\x1b\f";
  std::vector<Page> whole = render(pcl);
  RecordingSink sink;
  PclInterpreter interpreter(&sink);
  for (char c : pcl) interpreter.feed(&c, 1);
  ASSERT_TRUE(interpreter.finish());
  ASSERT_EQ(sink.pages.size(), whole.size());
  ASSERT_EQ(sink.pages[0].rects.size(), whole[0].rects.size());
  ASSERT_EQ(sink.pages[0].glyphs.size(), whole[0].glyphs.size());
  for (size_t i = 0; i < whole[0].glyphs.size(); ++i) {
    EXPECT_EQ(sink.pages[0].glyphs[i].character, whole[0].glyphs[i].character);
    EXPECT_DOUBLE_EQ(sink.pages[0].glyphs[i].x, whole[0].glyphs[i].x);
  }
}

TEST(PclRender, HostileInputStopsOrRendersBounded) {
  // A truncated escape at the end renders what came before.
  EXPECT_EQ(render("A\x1b*c12").size(), 1u);
  EXPECT_EQ(render("A\x1b").size(), 1u);
  // A macro that calls itself, and one that executes itself twice, end
  // after two levels of nesting.
  for (const char* self : {"\x1b&f1y0XA\x1b&f1y3X\x1b&f1y1X\x1b&f1y3X",
                           "\x1b&f1y0XA\x1b&f1y2X\x1b&f1y2X\x1b&f1y1X\x1b&f1y2X"}) {
    std::vector<Page> pages = render(self);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_LE(pages[0].glyphs.size(), 3u);
  }
  // Text that starts left of the logical page shows the glyphs on it.
  std::vector<Page> left = render("\x1b*p-6X80803");
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(left[0].glyphs.size(), 4u);
  EXPECT_DOUBLE_EQ(dots(left[0].glyphs[0].x), 75 - 6 + 30);
  // An overlay cannot eject its own page, so it cannot turn it or reset
  // it either: its text stays on the page as it is.
  std::vector<Page> turned = render(
      "\x1b"
      "E\x1b&f2y0X\x1b&l1O\x1b"
      "E\x1b*p2500x100YZ\x1b&f1x4XA\f");
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_DOUBLE_EQ(dots(turned[0].width), 2550);
  ASSERT_EQ(turned[0].glyphs.size(), 1u);  // Z's cell would lie off the portrait page
  // Too many pages: the interpretation stops with a clear error.
  RecordingSink sink;
  RenderLimits limits;
  limits.maxSides = 1000;
  PclInterpreter interpreter(&sink, limits);
  std::string formFeeds(5000, '\f');
  EXPECT_FALSE(interpreter.feed(formFeeds.data(), formFeeds.size()));
  EXPECT_FALSE(interpreter.finish());
  EXPECT_TRUE(interpreter.inputFailed());
  EXPECT_EQ(interpreter.error(), "more than 1000 pages");
  EXPECT_EQ(sink.pages.size(), 1000u);
  EXPECT_FALSE(sink.open);
  // Macros that multiply their own replay hit the replay limit.
  std::string fanOut = "\x1b&f1y0X";
  for (int i = 0; i < 2000; ++i) fanOut += "\x1b&f1y3X";
  fanOut += "\x1b&f1y1X\x1b&f1y3X";
  RecordingSink sink2;
  limits.maxReplayBytes = 1 << 20;
  PclInterpreter bomb(&sink2, limits);
  EXPECT_FALSE(bomb.feed(fanOut.data(), fanOut.size()));
  EXPECT_TRUE(bomb.inputFailed());
}

TEST(PclRender, MacroLimitsStopTheInterpretation) {
  RenderLimits limits;
  limits.maxMacroBytes = 1 << 20;
  limits.maxMacroStore = 2 << 20;
  std::string big(700 << 10, 'x');
  auto define = [](int id, const std::string& body) {
    return "\x1b&f" + std::to_string(id) + "y0X" + body + "\x1b&f1X";
  };
  struct Case {
    const char* name;
    std::string pcl;
    const char* error;  // empty: no failure
  } cases[] = {
      {"one macro within its limit", define(1, big), ""},
      {"one macro past its limit", define(1, big + big), "macro 1 is larger than 1 MiB"},
      {"an open definition past its limit", "\x1b&f2y0X" + big + big,
       "macro 2 is larger than 1 MiB"},
      {"a redefinition replaces", define(1, big) + define(1, big) + define(1, big), ""},
      {"all macros past the store", define(1, big) + define(2, big) + define(3, big),
       "macros take more than 2 MiB"},
      {"deleted macros free the store",
       define(1, big) + define(2, big) + "\x1b&f6X" + define(3, big) + define(4, big), ""},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    PclInterpreter interpreter(&sink, limits);
    // In pieces, as a pipe brings them: the limits hold across pieces.
    for (size_t at = 0; at < c.pcl.size(); at += 4096) {
      interpreter.feed(c.pcl.data() + at, std::min<size_t>(4096, c.pcl.size() - at));
    }
    bool finished = interpreter.finish();
    EXPECT_EQ(finished, *c.error == '\0') << c.name;
    EXPECT_EQ(interpreter.error(), c.error) << c.name;
    EXPECT_EQ(interpreter.inputFailed(), *c.error != '\0') << c.name;
  }
}

namespace {

// Records the navigation a document is given (a PDF keeps it).
class NavigationSink : public RecordingSink {
 public:
  struct Link {
    size_t page;
    double x, y, width, height;
    std::string name;
  };
  std::vector<std::pair<std::string, size_t>> destinations;  // name, pages begun before it
  std::vector<Link> links;
  void nameDestination(const std::string& name) override {
    destinations.emplace_back(name, pages.size());
  }
  void addLink(double x, double y, double width, double height, const std::string& name) override {
    links.push_back({pages.size() - 1, x, y, width, height, name});
  }
};

}  // namespace

// A link over a row is the row's cell from the cursor: three quarters of a
// line above the baseline to a quarter below, the characters asked for
// wide, on the page it stands on (begun for it if need be).
TEST(PclRender, LinksCoverTheRowAtTheCursor) {
  NavigationSink sink;
  PclInterpreter interpreter(&sink);
  const std::string start = kJobHeader +
                            "\x1b"
                            "9\x1b&l5E\x1b&ar1L\r";
  interpreter.feed(start.data(), start.size());
  interpreter.nameDestination("contents");  // no page begun yet: the first
  interpreter.linkRow(10, "f1");            // begins the page
  const std::string more = "first\r\n";
  interpreter.feed(more.data(), more.size());
  interpreter.linkRow(20, "f2");
  const std::string next = "second\r\n\f";
  interpreter.feed(next.data(), next.size());
  interpreter.nameDestination("f1");  // between pages: pages begun so far is 1
  ASSERT_TRUE(interpreter.finish()) << interpreter.error();

  const double vmi = 5.2235 * 150;  // units
  ASSERT_EQ(sink.links.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const NavigationSink::Link& link = sink.links[i];
    EXPECT_EQ(link.page, 0u);
    EXPECT_DOUBLE_EQ(dots(link.x), 60 + 18);
    EXPECT_NEAR(link.y, (5 + static_cast<double>(i)) * vmi, 0.01);
    EXPECT_NEAR(link.height, vmi, 0.01);
    EXPECT_DOUBLE_EQ(dots(link.width), (i == 0 ? 10 : 20) * 18);
  }
  EXPECT_EQ(sink.links[1].name, "f2");
  EXPECT_EQ(sink.destinations,
            (std::vector<std::pair<std::string, size_t>>{{"contents", 0}, {"f1", 1}}));
  EXPECT_EQ(sink.pages.size(), 1u);
}

// Bold, italic and a colour of the job's palette: the faces and the colour
// go with the glyphs drawn after them, the cell stays the HMI's, and a
// reset forgets the palette.
TEST(PclRender, FacesAndTextColours) {
  const std::string pcl = kJobHeader + "\x1b*v31a63b159c1I\x1b&a0R" +
                          "a\x1b(s3b0Sb\x1b(s0b1Sc\x1b*v1Sd\x1b(s3b1Se\x1b*v0S\x1b(s0b0Sf" +
                          "\x1b*v9Sg\f" + kJobHeader + "\x1b*v1Sh\f";
  std::vector<Page> pages = render(pcl);
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(pages[0].glyphs.size(), 7u);
  struct Expected {
    char32_t c;
    int weight, style;
    uint32_t colour;
  } expected[] = {
      {U'a', 0, 0, 0},        {U'b', 3, 0, 0}, {U'c', 0, 1, 0}, {U'd', 0, 1, 0x1F3F9F},
      {U'e', 3, 1, 0x1F3F9F}, {U'f', 0, 0, 0}, {U'g', 0, 0, 0}};  // an index past the palette
                                                                  // changes nothing
  for (size_t i = 0; i < 7; ++i) {
    const Glyph& g = pages[0].glyphs[i];
    EXPECT_EQ(g.character, expected[i].c);
    EXPECT_EQ(g.font.weight, expected[i].weight) << i;
    EXPECT_EQ(g.font.style, expected[i].style) << i;
    EXPECT_EQ(g.font.colour, expected[i].colour) << i;
    EXPECT_NEAR(dots(g.x - pages[0].glyphs[0].x), 18.0 * static_cast<double>(i), 1e-9) << i;
  }
  ASSERT_EQ(pages[1].glyphs.size(), 1u);
  EXPECT_EQ(pages[1].glyphs[0].font.colour, 0u);
}
