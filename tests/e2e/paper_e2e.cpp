// End to end: the paper size (option, variable, the job header and the run
// summary), every mark of the printed sides inside the paper's printable
// area, and titles and header lines that stay within their bands.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pcl_expect.h"
#include "support/pcl_reader.h"
#include "support/run.h"

namespace {

struct PaperArea {
  const char* name;
  int logicalWidth, logicalHeight, physicalWidth, sideOffset;
};
constexpr PaperArea kLetter = {"Letter", 3180, 2550, 3300, 60};
constexpr PaperArea kA4 = {"A4", 3389, 2480, 3507, 59};
constexpr PaperArea kLegal = {"Legal", 4080, 2550, 4200, 60};
constexpr int kBorder = 50;  // dots printers cannot mark at each edge

Printout printWith(const ScratchDir& dir, std::vector<std::string> args,
                   const std::vector<std::string>& env) {
  args.insert(args.begin(), "/OOUT.PCL");
  Printout p;
  p.result = runCommand(folianExe(), args, {.cwd = dir.path(), .env = env});
  p.pcl = dir.read("OUT.PCL");
  p.doc = readPcl(p.pcl);
  return p;
}

// A box of dots [x, x + width) × [y, y + height) must lie on the logical
// page and inside the printable area.
void expectInside(const PaperArea& paper, int y, int x, int height, int width,
                  const std::string& what) {
  EXPECT_GE(x, 0) << what;
  EXPECT_LE(x + width, paper.logicalWidth) << what;
  EXPECT_GE(x + paper.sideOffset, kBorder) << what;
  EXPECT_LE(x + width + paper.sideOffset, paper.physicalWidth - kBorder) << what;
  EXPECT_GE(y, kBorder) << what;
  EXPECT_LE(y + height, paper.logicalHeight - kBorder) << what;
}

// Every rectangle and hole-punch marker (a 75-dot square) of every side.
void expectMarksInside(const PaperArea& paper, const PclDocument& doc, const std::string& where) {
  for (size_t s = 0; s < doc.sides.size(); ++s) {
    const std::string side = where + ", side " + std::to_string(s + 1);
    for (const PclRect& r : doc.sides[s].rects) {
      expectInside(paper, r.y, r.x, r.height, r.width,
                   side + ", rect at y " + std::to_string(r.y) + " x " + std::to_string(r.x));
    }
    for (const PclMacroCall& m : doc.sides[s].macroCalls) {
      expectInside(paper, m.y, m.x, 75, 75,
                   side + ", marker at y " + std::to_string(m.y) + " x " + std::to_string(m.x));
    }
  }
}

// The shaded band (title: level 3, header: level 1) that holds the dot
// position (y, x), or null.
const PclRect* bandAt(const PclSide& side, int shade, int y, int x) {
  for (const PclRect& r : side.rects) {
    if (r.fill == 2 && r.shade == shade && r.y <= y && y <= r.y + r.height && r.x <= x &&
        x < r.x + r.width) {
      return &r;
    }
  }
  return nullptr;
}

// Every title print of every side lies within its band (characters of
// `dotsPerChar` dots, the blank of the title cursor counted); returns the
// titles in print order.
std::vector<std::string> expectTitlesInBands(const PclDocument& doc, double dotsPerChar,
                                             const std::string& where) {
  std::vector<std::string> titles;
  for (const PclSide& side : doc.sides) {
    for (const PclDotText& t : side.dotTexts) {
      titles.push_back(t.text.substr(1));
      const PclRect* band = bandAt(side, 3, t.y, t.x);
      EXPECT_NE(band, nullptr) << where << ": " << t.text;
      if (band == nullptr) continue;
      const double end = t.x + static_cast<double>(t.text.size()) * dotsPerChar;
      EXPECT_LE(end, band->x + band->width) << where << ": " << t.text;
    }
  }
  return titles;
}

// The header lines (the first `count` rows of each column) of every side
// end within their header band.
void expectHeadersInBands(const PclDocument& doc, int count, int dotsPerChar,
                          const std::string& where) {
  int seen = 0;
  for (const PclSide& side : doc.sides) {
    for (const PclTextLine& line : side.lines) {
      if (line.row >= count || line.text.empty()) continue;
      ++seen;
      const int x = line.leftMargin * dotsPerChar;
      const PclRect* band = nullptr;
      for (const PclRect& r : side.rects) {
        if (r.fill == 2 && r.shade == 1 && r.x <= x && x < r.x + r.width) band = &r;
      }
      ASSERT_NE(band, nullptr) << where << ": " << line.text;
      EXPECT_LE(x + static_cast<int>(line.text.size()) * dotsPerChar, band->x + band->width)
          << where << ": " << line.text;
    }
  }
  EXPECT_GT(seen, 0) << where;
}

// Writes `name` dated 5 March 1990, 14:07 (the runs keep TZ=UTC), so that
// the titles' date and time are "3-5-90  2:07p".
void writeDated(const ScratchDir& dir, const std::string& name, const std::string& text) {
  using namespace std::chrono;
  dir.write(name, text);
  const sys_seconds when = sys_days{year{1990} / 3 / 5} + hours{14} + minutes{7};
  std::error_code ec;
  std::filesystem::last_write_time(dir.at(name), file_clock::from_sys(when), ec);
  ASSERT_FALSE(ec) << ec.message();
}

// The page numbers at the end of the titles (each printed twice, the two
// prints alike), checked to be 1 to n in some order (short-edge duplex
// places columns out of order): no page number was cut.
std::vector<int> wholePageNumbers(const std::vector<std::string>& titles, const std::string& word,
                                  const std::string& where) {
  std::vector<int> pages;
  for (size_t i = 0; i + 1 < titles.size(); i += 2) {
    EXPECT_EQ(titles[i], titles[i + 1]) << where;
    const size_t at = titles[i].rfind(word);
    EXPECT_NE(at, std::string::npos) << where << ": " << titles[i];
    if (at == std::string::npos) continue;
    const std::string number = titles[i].substr(at + word.size());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << titles[i];
    pages.push_back(std::atoi(number.c_str()));
  }
  std::vector<int> sorted = pages;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], static_cast<int>(i) + 1) << where;
  return pages;
}

TEST(PaperEndToEnd, PaperFromTheOptionElseTheVariable) {
  const std::string letterHeader =
      "\x1b"
      "E\x1b&ll1h1o0s5.2235c73f5E\x1b(10U";
  const std::string a4Header =
      "\x1b"
      "E\x1b&l26al1h1o0s5.2016c71f5E\x1b(10U";
  const std::string legalHeader =
      "\x1b"
      "E\x1b&l3al1h1o0s5.2235c73f5E\x1b(10U";
  struct Case {
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::string paper;   // the summary's word
    std::string header;  // the job header's start
  } cases[] = {
      {{}, {}, "Letter", letterHeader},
      {{"PAPERSIZE=a4"}, {}, "A4", a4Header},
      {{"PAPERSIZE=Legal"}, {}, "Legal", legalHeader},
      {{"PAPERSIZE=executive"}, {}, "Letter", letterHeader},
      {{"PAPERSIZE=a4"}, {"/GLETTER"}, "Letter", letterHeader},
      {{}, {"/ga4"}, "A4", a4Header},
      {{"PAPERSIZE=a4"}, {"/GLegal"}, "Legal", legalHeader},
      {{"FOLIAN=/GA4"}, {}, "A4", a4Header},
      {{"FOLIAN=/GA4"}, {"/GLEGAL"}, "Legal", legalHeader},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("A.TXT", numberedLines(3));
    std::vector<std::string> args = c.args;
    args.push_back("A.TXT");
    Printout p = printWith(dir, args, c.env);
    const std::string what =
        (c.env.empty() ? "" : c.env[0]) + " " + (c.args.empty() ? "" : c.args[0]);
    ASSERT_EQ(p.result.status, 0) << what << p.result.out;
    EXPECT_NE(p.result.out.find("Simplex (One Side) Mode\n      " + c.paper +
                                " Paper\n       2 Columns Per Side\n"),
              std::string::npos)
        << what << p.result.out;
    EXPECT_EQ(showPcl(p.pcl.substr(0, c.header.size())), showPcl(c.header)) << what;
  }
}

TEST(PaperEndToEnd, LetterPrintsTheWorkedExampleByteForByte) {
  ScratchDir dir;
  dir.write("A.TXT", numberedLines(67));
  Printout p = printWith(dir, {"A.TXT"}, {});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  ASSERT_EQ(p.doc.sides.size(), 1u);
  const PclSide& side = p.doc.sides[0];
  ASSERT_EQ(side.dotTexts.size(), 4u);
  const std::string column1 = builtInColumn(0, 1, side.dotTexts[0].text.substr(1));
  const std::string column2 = builtInColumn(1638, 92, side.dotTexts[2].text.substr(1));
  EXPECT_NE(p.pcl.find(column1), std::string::npos) << showPcl(p.pcl);
  EXPECT_NE(p.pcl.find(column2), std::string::npos) << showPcl(p.pcl);
}

TEST(PaperEndToEnd, EveryMarkInsideThePrintableAreaOfEachPaper) {
  struct Layout {
    std::vector<std::string> args;
  } layouts[] = {
      {{}},
      {{"/C5"}},
      {{"/C1", "/N"}},
      {{"/FP", "/C3", "/H$FN$MC$PN"}},
      {{"/B", "/D"}},
      {{"/BS", "/DS", "/C3"}},
      {{"/BS", "/DS", "/FP", "/C4"}},
      {{"/BS", "/C5", "/IL3"}},
  };
  for (const PaperArea& paper : {kLetter, kA4, kLegal}) {
    for (const Layout& l : layouts) {
      ScratchDir dir;
      dir.write("A.TXT", numberedLines(900));
      std::vector<std::string> args = l.args;
      args.push_back("A.TXT");
      Printout p = printWith(dir, args, {std::string("PAPERSIZE=") + paper.name});
      std::string where = paper.name;
      for (const std::string& a : l.args) where += " " + a;
      ASSERT_EQ(p.result.status, 0) << where << p.result.out;
      ASSERT_GE(p.doc.sides.size(), 2u) << where;
      expectMarksInside(paper, p.doc, where);
      expectTitlesInBands(p.doc, 18, where);
    }
  }
}

TEST(PaperEndToEnd, LongNamesAtFourAndFiveColumnsKeepDateTimeAndPage) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
  } cases[] = {
      {"generated_protocol_parser_tables.c", {"/C4", "/N"}},
      {"generated_protocol_parser_tables.c", {"/C5"}},
      {"SERVER.LOG", {"/C5"}},
      {"SERVER.LOG", {"/BS", "/C5"}},
      {"SERVER.LOG", {"/BS", "/DS", "/C5"}},
      {"generated_protocol_parser_tables.c", {"/FP", "/C5", "/BS"}},
      {"generated_protocol_parser_tables.c", {"/C4", "/T$FN$MC$FD  $FT  Page $PN"}},
  };
  for (const PaperArea& paper : {kLetter, kA4}) {
    for (const Case& c : cases) {
      ScratchDir dir;
      writeDated(dir, c.name, numberedLines(1000));  // 16 columns at /C5
      std::vector<std::string> args = c.args;
      args.push_back(c.name);
      Printout p = printWith(dir, args, {std::string("PAPERSIZE=") + paper.name});
      std::string where = std::string(paper.name) + " " + c.name;
      for (const std::string& a : c.args) where += " " + a;
      ASSERT_EQ(p.result.status, 0) << where << p.result.out;
      const std::vector<std::string> titles = expectTitlesInBands(p.doc, 18, where);
      ASSERT_GE(titles.size(), 2u) << where;
      const std::vector<int> pages =
          wholePageNumbers(titles, c.args.back()[1] == 'T' ? " Page " : " Pg ", where);
      EXPECT_GE(pages.size(), 3u) << where;
      expectMarksInside(paper, p.doc, where);
    }
  }
}

TEST(PaperEndToEnd, ShortenedNameKeepsItsEndBehindATilde) {
  ScratchDir dir;
  writeDated(dir, "SERVER.LOG", numberedLines(1000));
  Printout p = printWith(dir, {"/C5", "SERVER.LOG"}, {});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  // Five columns of 28 characters: "SERVER.LOG" and "3-5-90  2:07p  Pg 9"
  // take 29, so the name keeps its last 7 characters; from page 10 on its
  // last 6.
  const std::vector<std::string> titles = expectTitlesInBands(p.doc, 18, "/C5");
  ASSERT_GE(titles.size(), 28u);
  EXPECT_EQ(titles[0], "~VER.LOG 3-5-90  2:07p  Pg 1");
  EXPECT_EQ(titles[26], "~ER.LOG 3-5-90  2:07p  Pg 14");
  // Four columns hold the whole name.
  p = printWith(dir, {"/C4", "SERVER.LOG"}, {});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  const std::vector<std::string> four = expectTitlesInBands(p.doc, 18, "/C4");
  ASSERT_GE(four.size(), 28u);
  EXPECT_EQ(four[26], "SERVER.LOG" + std::string(7, ' ') + "3-5-90  2:07p  Pg 14");
}

TEST(PaperEndToEnd, HeaderLinesStayInTheirBand) {
  ScratchDir dir;
  dir.write("A.TXT", numberedLines(200));
  dir.write("HDR.TXT",
            "A header line far longer than any of three columns on a side of paper, "
            "which would otherwise run across the neighbouring column's band\r\n"
            "$FN$MC$PN\r\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/FC", "/C3"},
                                               {"/FC", "/C5", "/IL4"},
                                               {"/FP", "/C2", "/IL6"},
                                               {"/FC", "/C3", "/N"}}) {
    std::vector<std::string> run = args;
    run.push_back("/H@HDR.TXT");
    run.push_back("A.TXT");
    Printout p = printWith(dir, run, {});
    std::string where;
    for (const std::string& a : args) where += a + " ";
    ASSERT_EQ(p.result.status, 0) << where << p.result.out;
    expectHeadersInBands(p.doc, 2, 18, where);
    expectTitlesInBands(p.doc, 18, where);
  }
}

// A copy of FOLIAN.EXE whose alternate font is `pitch` and `point` (symbol
// set 10U, typeface 3), as TYPSEL writes them.
std::string fontCopy(const ScratchDir& dir, const std::string& pitch, const std::string& point) {
  std::string exe = readFile(folianExe());
  const size_t at = exe.find("AltSymset", 40000);
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return "";
  const std::string texts[6] = {"341", pitch, point, "0", "0", "3"};
  const size_t offsets[6] = {10, 26, 42, 58, 72, 84};
  const size_t widths[6] = {6, 6, 6, 4, 4, 5};
  for (int i = 0; i < 6; ++i) {
    std::string slot = texts[i];
    slot.resize(widths[i], '\0');
    exe.replace(at + offsets[i], widths[i], slot);
  }
  dir.write("FOLIAN.EXE", exe);
  chmod(dir.at("FOLIAN.EXE").c_str(), 0755);
  return dir.at("FOLIAN.EXE");
}

TEST(PaperEndToEnd, AlternateFontsFitEveryPaper) {
  struct Font {
    const char* pitch;
    const char* point;
    double dotsPerChar;
  } fonts[] = {{"10.00", "12.00", 30},
               {"12.00", "10.00", 25},
               {"8.00", "24.00", 37.5},
               {"50.00", "3.00", 6},
               {"10.00", "21.00", 30}};
  const std::vector<std::vector<std::string>> layouts = {
      {}, {"/C1"}, {"/C3"}, {"/FP"}, {"/B", "/D"}, {"/BS", "/DS"}, {"/C4", "/BS", "/FP"}};
  for (const Font& f : fonts) {
    ScratchDir dir;
    const std::string exe = fontCopy(dir, f.pitch, f.point);
    writeDated(dir, "generated_protocol_parser_tables.c", numberedLines(300));
    for (const PaperArea& paper : {kLetter, kA4, kLegal}) {
      for (const std::vector<std::string>& layout : layouts) {
        std::vector<std::string> args = {"/OOUT.PCL", "/A"};
        args.insert(args.end(), layout.begin(), layout.end());
        args.push_back("generated_protocol_parser_tables.c");
        CommandResult r = runCommand(
            exe, args, {.cwd = dir.path(), .env = {std::string("PAPERSIZE=") + paper.name}});
        std::string where = std::string(paper.name) + " " + f.pitch + "/" + f.point;
        for (const std::string& a : layout) where += " " + a;
        ASSERT_EQ(r.status, 0) << where << r.out;
        const PclDocument doc = readPcl(dir.read("OUT.PCL"));
        expectMarksInside(paper, doc, where);
        // Frame and band lines all reach the paper: each column's right
        // line lies before the logical page's edge.
        for (const PclSide& side : doc.sides) {
          for (const PclRect& rect : side.rects) {
            EXPECT_LT(rect.x, paper.logicalWidth) << where;
          }
        }
        const std::vector<std::string> titles = expectTitlesInBands(doc, f.dotsPerChar, where);
        EXPECT_FALSE(wholePageNumbers(titles, " Pg ", where).empty()) << where;
      }
    }
  }
}

TEST(PaperEndToEnd, TenPitchFontOnLetterKeepsItsLastFrameLine) {
  // TYPSEL 341 10 12 0 0 3: two columns of 51 characters put the last
  // frame line at x 3180, the logical page's edge; with 50 it is at 3120.
  ScratchDir dir;
  const std::string exe = fontCopy(dir, "10.00", "12.00");
  dir.write("A.TXT", numberedLines(90));
  CommandResult r = runCommand(exe, {"/OOUT.PCL", "/A", "A.TXT"}, {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("      48 Characters Per Column\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("      46 Lines Of Text Per Column\n"), std::string::npos) << r.out;
  const PclDocument doc = readPcl(dir.read("OUT.PCL"));
  ASSERT_EQ(doc.sides.size(), 1u);
  int rightmost = 0;
  for (const PclRect& rect : doc.sides[0].rects)
    rightmost = std::max(rightmost, rect.x + rect.width);
  EXPECT_EQ(rightmost, 3121);  // the right line at x 3120, one dot wide
}

}  // namespace
