// End to end: titles and header lines on the printed pages of FOLIAN.EXE,
// in column and page format, from /T, /H text and /H@ files.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pcl_reader.h"
#include "support/run.h"

namespace {

std::string numberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// REPORT.TXT of 5 March 1990, 14:07 (the runs keep TZ=UTC).
void writeReport(const ScratchDir& dir, int lines) {
  using namespace std::chrono;
  dir.write("REPORT.TXT", numberedLines(lines));
  const sys_seconds when = sys_days{year{1990} / 3 / 5} + hours{14} + minutes{7} + seconds{30};
  std::error_code ec;
  std::filesystem::last_write_time(dir.at("REPORT.TXT"), file_clock::from_sys(when), ec);
  ASSERT_FALSE(ec) << ec.message();
}

CommandResult print(const ScratchDir& dir, std::vector<std::string> options) {
  options.insert(options.begin(), "/OOUT.PCL");
  options.push_back("REPORT.TXT");
  return runCommand(folianExe(), options, {.cwd = dir.path()});
}

// The default title of REPORT.TXT on page `page`, `width` characters wide.
std::string defaultTitle(int page, size_t width) {
  const std::string right = "3-5-90  2:07p  Pg " + std::to_string(page);
  return "REPORT.TXT" + std::string(width - 10 - right.size(), ' ') + right;
}

// The title texts of a side in print order; each print starts with the
// blank of the title cursor.
std::vector<std::string> titles(const PclSide& side) {
  std::vector<std::string> out;
  for (const PclDotText& t : side.dotTexts) out.push_back(t.text);
  return out;
}

// The row of the first text line of a column, -1 when there is none.
int firstTextRow(const PclSide& side, int leftMargin) {
  for (const PclTextLine& line : side.lines) {
    if (line.leftMargin == leftMargin && !line.text.empty()) return line.row;
  }
  return -1;
}

TEST(TitlesEndToEnd, DefaultTitleInColumnFormatNumbersEachColumn) {
  ScratchDir dir;
  writeReport(dir, 70);
  CommandResult r = print(dir, {});
  ASSERT_EQ(r.status, 0) << r.out;
  PclDocument doc = readPcl(dir.read("OUT.PCL"));
  ASSERT_EQ(doc.sides.size(), 1u);
  // Each column's title, printed twice for a bold look, as wide as the
  // column's 83 characters: the name at the left, the rest at the right.
  const std::string t1 = " " + defaultTitle(1, 83), t2 = " " + defaultTitle(2, 83);
  EXPECT_EQ(titles(doc.sides[0]), (std::vector<std::string>{t1, t1, t2, t2}));
}

TEST(TitlesEndToEnd, NarrowColumnsKeepNameAndWholePageNumberInTheirTitle) {
  // Five columns with the short-edge binder leave 19 characters: the date
  // and time give way, the name and the whole page number stay.
  ScratchDir dir;
  writeReport(dir, 140);
  CommandResult r = print(dir, {"/C5", "/BS"});
  ASSERT_EQ(r.status, 0) << r.out;
  PclDocument doc = readPcl(dir.read("OUT.PCL"));
  ASSERT_EQ(doc.sides.size(), 1u);
  const std::vector<std::string> printed = titles(doc.sides[0]);
  ASSERT_EQ(printed.size(), 6u);
  EXPECT_EQ(printed[0], " REPORT.TXT      Pg 1");
  EXPECT_EQ(printed[2], " REPORT.TXT      Pg 2");
  EXPECT_EQ(printed[4], " REPORT.TXT      Pg 3");
}

TEST(TitlesEndToEnd, DefaultTitleInPageFormatNumbersEachSide) {
  ScratchDir dir;
  writeReport(dir, 140);
  // Two slots of 88 characters less 2; line numbers narrow the columns but
  // not the page-wide title.
  for (const char* numbers : {"/N", "/F1"}) {
    CommandResult r = print(dir, {"/FP", numbers});
    ASSERT_EQ(r.status, 0) << r.out;
    PclDocument doc = readPcl(dir.read("OUT.PCL"));
    ASSERT_EQ(doc.sides.size(), 2u) << numbers;
    for (int side = 0; side < 2; ++side) {
      const std::string t = " " + defaultTitle(side + 1, 174);
      EXPECT_EQ(titles(doc.sides[side]), (std::vector<std::string>{t, t})) << numbers;
    }
  }
}

TEST(TitlesEndToEnd, OwnTitleWithCentringAndPercentSign) {
  ScratchDir dir;
  writeReport(dir, 10);
  CommandResult r = print(dir, {"/T$JC100% of $Fn, $FD $FT"});
  ASSERT_EQ(r.status, 0) << r.out;
  PclDocument doc = readPcl(dir.read("OUT.PCL"));
  ASSERT_EQ(doc.sides.size(), 1u);
  const std::string text = "100% of REPORT.TXT, March 5, 1990 14:07";
  const std::string t = " " + std::string((83 - text.size()) / 2, ' ') + text;
  EXPECT_EQ(titles(doc.sides[0]), (std::vector<std::string>{t, t}));
}

TEST(TitlesEndToEnd, HeaderTextLinesInEveryColumnWithoutLineNumbers) {
  ScratchDir dir;
  writeReport(dir, 70);
  CommandResult r = print(dir, {"/N", "/HLeft$MCRight~$JC$FN~Column $PN"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("       3 Lines Of Header Information\n"), std::string::npos) << r.out;
  PclDocument doc = readPcl(dir.read("OUT.PCL"));
  ASSERT_EQ(doc.sides.size(), 1u);
  const PclSide& side = doc.sides[0];
  ASSERT_EQ(side.leftMargins(), (std::vector<int>{1, 92}));
  // With line numbers the column holds 77 text characters; the header
  // lines span them, carry no numbers, and the justification carries on.
  for (int column = 0; column < 2; ++column) {
    std::vector<std::string> rows = side.column(side.leftMargins()[column]);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], "Left" + std::string(77 - 9, ' ') + "Right");
    EXPECT_EQ(rows[1], std::string((77 - 10) / 2, ' ') + "REPORT.TXT");
    EXPECT_EQ(rows[2], std::string((77 - 8) / 2, ' ') + "Column " + std::to_string(column + 1));
    if (column == 0) {
      EXPECT_EQ(rows[3], "    1 line 1");
    }
  }
  // The title keeps the width of the numbered column.
  EXPECT_EQ(titles(side)[0], " " + defaultTitle(1, 83));
}

TEST(TitlesEndToEnd, HeaderFileLinesOnceAPageInPageFormat) {
  ScratchDir dir;
  writeReport(dir, 140);
  dir.write("HDR.TXT", "Project a~b_c\r\n$JR$Fd\r\nno line end");
  CommandResult r = print(dir, {"/H@HDR.TXT", "/FP"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("       2 Lines Of Header Information\n"), std::string::npos) << r.out;
  const std::string out = dir.read("OUT.PCL");
  EXPECT_EQ(out.find("no line end"), std::string::npos);
  PclDocument doc = readPcl(out);
  ASSERT_GE(doc.sides.size(), 2u);
  for (const PclSide& side : doc.sides) {
    ASSERT_FALSE(side.leftMargins().empty());
    std::vector<std::string> first = side.column(side.leftMargins()[0]);
    ASSERT_GE(first.size(), 3u);
    // "~" and "_" are plain characters in a header file; the page is 174 wide.
    EXPECT_EQ(first[0], "Project a~b_c");
    EXPECT_EQ(first[1], std::string(174 - 6, ' ') + "3-5-90");
    // The other columns start level with the text under the header.
    for (size_t c = 1; c < side.leftMargins().size(); ++c) {
      EXPECT_EQ(firstTextRow(side, side.leftMargins()[c]), 2);
    }
  }
}

TEST(TitlesEndToEnd, TitleThatIsNotOneLineIsRefused) {
  const std::string tenFields = "/T$PN$PN$PN$PN$PN$PN$PN$PN$PN$PN";
  struct Case {
    std::string option;
    int status;
  } cases[] = {
      {"/TA~B", 255},   {"/TTitle $", 255},           {"/T$Fx", 255},
      {tenFields, 255}, {tenFields.substr(0, 29), 0}, {"/TPage $PN of $FN", 0},
  };
  ScratchDir dir;
  writeReport(dir, 3);
  for (const Case& c : cases) {
    CommandResult r = print(dir, {c.option});
    EXPECT_EQ(r.status, c.status) << c.option;
    const bool refused = r.out.find("\nOption Value Out Of Range (/T)\n") != std::string::npos;
    EXPECT_EQ(refused, c.status == 255) << c.option << "\n" << r.out;
  }
}

}  // namespace
