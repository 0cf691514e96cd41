// End to end: sides, fronts and backs, passes and copies, the page range
// and the console counter, as the paper and the console show them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pcl_expect.h"
#include "support/pcl_reader.h"
#include "support/run.h"

namespace {

using Lines = std::vector<std::string>;

// A text of `n` pages of page format with two columns (two form feeds end
// a page); each page's first line names it.
std::string pages(const std::string& name, int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += name + " page " + std::to_string(i) + "\r\n\f\f";
  return text;
}

// The first text line of every side ("" for a blank side).
Lines sideHeads(const PclDocument& doc) {
  Lines heads;
  for (const PclSide& side : doc.sides)
    heads.push_back(side.lines.empty() ? "" : side.lines[0].text);
  return heads;
}

bool contains(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

TEST(SidesEndToEnd, SimplexPageFormatCountsPagesAndSides) {
  ScratchDir dir;
  dir.write("A.TXT", pages("A", 3));
  Printout p = folian(dir, {"/FP", "A.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  EXPECT_EQ(p.doc.formFeeds, 3);
  EXPECT_EQ(sideHeads(p.doc), (Lines{"A page 1", "A page 2", "A page 3"}));
  // The form feeds that end page 3 open a page 4 that never comes: the
  // report does not count it. Not on a terminal, the console gets the final
  // counts only.
  EXPECT_TRUE(contains(p.result.out, "\\A.TXT\n      3 Pages Printed On 3 Sheets Of Paper\n"))
      << p.result.out;
  EXPECT_FALSE(contains(p.result.out, "\b"));
}

TEST(SidesEndToEnd, PrinterDuplexPutsTwoPagesOnASheet) {
  ScratchDir dir;
  dir.write("A.TXT", pages("A", 3));
  Printout p = folian(dir, {"/FP", "/D", "A.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  EXPECT_EQ(sideHeads(p.doc), (Lines{"A page 1", "A page 2", "A page 3"}));
  EXPECT_TRUE(contains(p.result.out, "     3 Pages Printed On 2 Sheets Of Paper\n"))
      << p.result.out;
}

TEST(SidesEndToEnd, DuplexFilesAndCopiesStartOnAFreshSheet) {
  ScratchDir dir;
  dir.write("A.TXT", pages("A", 1));
  dir.write("B.TXT", pages("B", 2));
  Printout p = folian(dir, {"/FP", "/D", "/X2", "A.TXT", "B.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  // Fronts are the odd sides: every file and copy begins on one.
  EXPECT_EQ(sideHeads(p.doc), (Lines{"A page 1", "", "B page 1", "B page 2", "A page 1", "",
                                     "B page 1", "B page 2"}));
  EXPECT_TRUE(contains(p.result.out, "\n4 Files Printed In 12 Columns On 4 Sheets Of Paper\n"))
      << p.result.out;
}

TEST(SidesEndToEnd, TwoPassManualDuplexPrintsFrontsThenBacks) {
  ScratchDir dir;
  dir.write("A.TXT", pages("A", 1));
  dir.write("B.TXT", pages("B", 3));
  Printout p = folian(dir, {"/FP", "/DM", "A.TXT", "B.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  // The two passes, each after its job header.
  size_t second = p.pcl.find(
      "\x1b"
      "E\x1b&l",
      1);
  ASSERT_NE(second, std::string::npos);
  PclDocument fronts = readPcl(p.pcl.substr(0, second));
  PclDocument backs = readPcl(p.pcl.substr(second));
  EXPECT_EQ(sideHeads(fronts), (Lines{"A page 1", "B page 1", "B page 3"}));
  EXPECT_EQ(sideHeads(backs), (Lines{"", "B page 2"}));
  // The blank back behind A is ejected in the back pass, so B's back lands
  // behind B's front.
  EXPECT_TRUE(contains(p.result.out, "\n Front Side Only\n")) << p.result.out;
  EXPECT_TRUE(contains(p.result.out, "  Press Any Key When Ready To Print Back Side \n"));
  EXPECT_TRUE(contains(p.result.out, "\n Back Side Only\n"));
}

// Files kept together in a two-pass run whose front pass ends on a side it
// leaves open: the back pass starts from the first column again (its job
// header's reset ended that side), so every back lies behind its front and
// no column is printed twice.
TEST(SidesEndToEnd, TwoPassKeptFilesComposeTheBacksLikeTheFronts) {
  ScratchDir dir;
  for (const char* name : {"A", "B", "C"})
    dir.write(std::string(name) + ".TXT", name + std::string(" line\r\n"));
  Printout p = folian(dir, {"/K", "/DM", "A.TXT", "B.TXT", "C.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  size_t second = p.pcl.find(
      "\x1b"
      "E\x1b&l",
      1);
  ASSERT_NE(second, std::string::npos);
  const PclDocument fronts = readPcl(p.pcl.substr(0, second));
  const PclDocument backs = readPcl(p.pcl.substr(second));
  ASSERT_EQ(fronts.sides.size(), 1u);
  EXPECT_EQ(fronts.sides[0].leftMargins(), (std::vector<int>{1, 92}));
  EXPECT_EQ(fronts.sides[0].column(92), (Lines{"B line"}));
  ASSERT_EQ(backs.sides.size(), 1u);
  EXPECT_EQ(backs.sides[0].leftMargins(), (std::vector<int>{1}));
  EXPECT_EQ(backs.sides[0].column(1), (Lines{"C line"}));
}

// Every run ends with its closing commands (the macro delete and the final
// reset), whichever side the last pass ended on: the back pass of a
// two-pass run after an even number of sides too.
TEST(SidesEndToEnd, EveryRunEndsWithItsClosingCommands) {
  const std::string closing =
      "\x1b&f31y8X\x1b"
      "E";
  struct Case {
    std::vector<std::string> options;
    int pages;
  } cases[] = {
      {{"/FP", "/DM"}, 1}, {{"/FP", "/DM"}, 2}, {{"/FP", "/DM"}, 3}, {{"/FP", "/DM"}, 4},
      {{"/DM"}, 2},        {{"/DS", "/DM"}, 8}, {{"/FP", "/D"}, 2},  {{"/FP", "/RP2-3"}, 4},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("OVERLAY.PCL", "\x1b*c10a10b0P");
    dir.write("A.TXT", pages("A", c.pages));
    std::vector<std::string> args = c.options;
    args.push_back("/MOVERLAY.PCL");
    args.push_back("A.TXT");
    Printout p = folian(dir, args);
    std::string what = c.options[0] + " " + std::to_string(c.pages) + " pages";
    ASSERT_EQ(p.result.status, 0) << what << p.result.out;
    ASSERT_GE(p.pcl.size(), closing.size()) << what;
    EXPECT_EQ(p.pcl.substr(p.pcl.size() - closing.size()), closing) << what;
  }
}

// A file ending in a form feed opens a column (or page) that never gets a
// line: the console counter does not show it, so its last page agrees with
// the file's report.
TEST(SidesEndToEnd, CounterAgreesWithTheReportAfterAFinalFormFeed) {
  struct Case {
    const char* format;
    const char* text;
    const char* report;
  } cases[] = {
      {"/FC", "line 1\r\nline 2\r\n\f", "   1 Column Printed"},
      {"/FC", "line 1\r\n\fline 2\r\n\f", "   2 Columns Printed"},
      {"/FC", "line 1\r\n\fline 2\r\n", "   2 Columns Printed"},
      {"/FP", "line 1\r\n\f\f", "   1 Page Printed"},
      {"/FP", "line 1\r\n\f\fline 2\r\n\f", "   2 Pages Printed"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("A.TXT", c.text);
    // On a terminal, where the counter runs.
    CommandResult r =
        runCommand("/usr/bin/script",
                   {"-qec", std::string("'") + folianExe() + "' /OOUT.PCL " + c.format + " A.TXT",
                    "/dev/null"},
                   {.cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string& out = r.out;
    size_t report = out.find(c.report);
    ASSERT_NE(report, std::string::npos) << c.format << " " << out;
    size_t counter = out.rfind("Pg ", report);
    ASSERT_NE(counter, std::string::npos) << out;
    // "Pg   1" against "   1 Column..." or "   1 Page...".
    EXPECT_EQ(out.substr(counter + 3, 3), std::string(c.report).substr(1, 3))
        << c.format << " " << c.text;
  }
}

TEST(SidesEndToEnd, OnePassManualDuplexHoldsEvenColumnsForTheBack) {
  ScratchDir dir;
  std::string text;
  for (int i = 1; i <= 4; ++i) text += "page " + std::to_string(i) + "\r\n\f";
  dir.write("A.TXT", text);
  Printout p = folian(dir, {"/DS", "/DM", "A.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  ASSERT_EQ(p.doc.sides.size(), 2u);
  EXPECT_EQ(p.doc.sides[0].column(1), (Lines{"page 1"}));
  EXPECT_EQ(p.doc.sides[0].column(92), (Lines{"page 3"}));
  EXPECT_EQ(p.doc.sides[1].column(1), (Lines{"page 4"}));
  EXPECT_EQ(p.doc.sides[1].column(92), (Lines{"page 2"}));
  EXPECT_TRUE(contains(p.result.out, "  Press Any Key When Ready To Print Back Side \n"));
}

// The left margin of each column of a side, with the first line under it.
std::vector<std::pair<int, std::string>> columnHeads(const PclSide& side) {
  std::vector<std::pair<int, std::string>> heads;
  for (int margin : side.leftMargins()) heads.push_back({margin, side.column(margin).front()});
  return heads;
}

TEST(SidesEndToEnd, ShortEdgeDuplexMirrorsTheBackColumns) {
  ScratchDir dir;
  std::string text;
  for (int i = 1; i <= 7; ++i) text += "page " + std::to_string(i) + "\r\n\f";
  dir.write("A.TXT", text);
  Printout p = folian(dir, {"/C3", "/DS", "/HHeader", "A.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  ASSERT_EQ(p.doc.sides.size(), 3u);
  using Heads = std::vector<std::pair<int, std::string>>;
  // Row 0 of every column is its header line; the page follows it.
  auto pagesOf = [](const PclSide& side) {
    Heads heads;
    for (int margin : side.leftMargins()) heads.push_back({margin, side.column(margin).at(1)});
    return heads;
  };
  EXPECT_EQ(pagesOf(p.doc.sides[0]), (Heads{{1, "page 1"}, {61, "page 3"}, {121, "page 5"}}));
  EXPECT_EQ(pagesOf(p.doc.sides[1]), (Heads{{1, "page 6"}, {61, "page 4"}, {121, "page 2"}}));
  EXPECT_EQ(pagesOf(p.doc.sides[2]), (Heads{{1, "page 7"}}));
  EXPECT_EQ(p.doc.sides[1].column(121).at(0).substr(0, 6), "Header");
}

TEST(SidesEndToEnd, KeptFilesFollowTheRunsColumnCountForTheBack) {
  ScratchDir dir;
  dir.write("A.TXT", "A page 1\r\n");
  dir.write("B.TXT", "B page 1\r\n\fB page 2\r\n\fB page 3\r\n");
  Printout p = folian(dir, {"/K", "/DS", "A.TXT", "B.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  ASSERT_EQ(p.doc.sides.size(), 2u);
  using Heads = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(columnHeads(p.doc.sides[0]), (Heads{{1, "A page 1"}, {92, "B page 2"}}));
  EXPECT_EQ(columnHeads(p.doc.sides[1]), (Heads{{1, "B page 3"}, {92, "B page 1"}}));
}

TEST(SidesEndToEnd, DryRunNeverPrompts) {
  ScratchDir dir;
  dir.write("A.TXT", pages("A", 4));
  CommandResult r = runCommand(folianExe(), {"/O", "/DS", "/DM", "A.TXT"}, {.cwd = dir.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(contains(r.out, "Press Any Key"));
}

TEST(SidesEndToEnd, PageRangePrintsItsPagesOnly) {
  ScratchDir dir;
  dir.write("A.TXT", pages("A", 6));
  Printout p = folian(dir, {"/FP", "/RP3-4", "A.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  EXPECT_EQ(sideHeads(p.doc), (Lines{"A page 3", "A page 4"}));
  EXPECT_EQ(p.doc.formFeeds, 2);
  EXPECT_TRUE(contains(p.result.out, "\\A.TXT\n      2 Pages Printed On 2 Sheets Of Paper\n"))
      << p.result.out;
}

TEST(SidesEndToEnd, KeptFilesShareASideAndItsSheetIsCounted) {
  ScratchDir dir;
  dir.write("A.TXT", "file a\r\n");
  dir.write("B.TXT", "file b\r\n");
  dir.write("C.TXT", "file c\r\n");
  Printout p = folian(dir, {"/K", "A.TXT", "B.TXT", "C.TXT"});
  ASSERT_EQ(p.result.status, 0) << p.result.out;
  ASSERT_EQ(p.doc.sides.size(), 2u);
  EXPECT_EQ(p.doc.sides[0].column(1), (Lines{"file a"}));
  EXPECT_EQ(p.doc.sides[0].column(92), (Lines{"file b"}));
  EXPECT_EQ(p.doc.sides[1].column(1), (Lines{"file c"}));
  EXPECT_FALSE(p.doc.sides[1].ejected);  // the closing reset ejects it
  EXPECT_TRUE(contains(p.result.out, "\n3 Files Printed In 3 Columns On 2 Sheets Of Paper\n"))
      << p.result.out;
}

}  // namespace
