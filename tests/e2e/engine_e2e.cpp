// End to end: text lines through FOLIAN.EXE, the files of hostile content
// and the per-file report.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pcl_expect.h"
#include "support/pcl_reader.h"
#include "support/run.h"

namespace {

using Lines = std::vector<std::string>;

// All text lines of column 1 of side 1.
Lines firstColumn(const Printout& run) {
  // Returns no lines when the run printed no side, so a test comparing columns fails on the values
  // instead of indexing past the end.
  if (run.doc.sides.empty()) return {};
  return run.doc.sides[0].column(1);
}

TEST(EngineEndToEnd, LinesWrapTruncateAndExpandAsOnThePaper) {
  ScratchDir dir;
  std::string text = "a\tb\r\n";
  // 80 x's, a blank and five y's make 86 characters, past the width of 84, so the line breaks
  // after the blank, which stays at the end of the first row.
  text += std::string(80, 'x') + " yyyyy\r\n";
  text += std::string(84, 'z') + "\r\n";  // ends exactly at the width
  text +=
      "a\x1b"
      "b\r\n";
  dir.write("A.TXT", text);
  Printout run = folian(dir, {"A.TXT"});
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_EQ(firstColumn(run),
            (Lines{"a       b", std::string(80, 'x') + " ", "yyyyy", std::string(84, 'z'),
                   "a\x1b"
                   "b"}));
  // The escape byte reaches the PCL only behind a transparent-print command for one byte, so the
  // printer shows it as a glyph rather than starting a command with it.
  EXPECT_NE(run.pcl.find("a\x1b&p1X\x1b"
                         "b\r\n"),
            std::string::npos);
}

// An empty file yields no form feed and no side, yet its report line still appears with zero
// columns and zero sheets.
TEST(EngineEndToEnd, EmptyFilePrintsNoSide) {
  ScratchDir dir;
  dir.write("EMPTY.TXT", "");
  Printout run = folian(dir, {"EMPTY.TXT"});
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_EQ(run.doc.formFeeds, 0);
  EXPECT_TRUE(run.doc.sides.empty());
  EXPECT_NE(run.result.out.find("     0 Columns Printed On 0 Sheets Of Paper\n"), std::string::npos)
      << run.result.out;
}

TEST(EngineEndToEnd, HostileFilesFinish) {
  ScratchDir dir;
  std::string binary;
  // A fixed-seed linear congruential generator makes the same 200000 bytes on every run; only the
  // top byte of each state is kept.
  uint32_t state = 99;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1103515245u + 12345u;
    binary += static_cast<char>(state >> 24);
  }
  dir.write("BIN.DAT", binary);
  // Backspaces, escapes and a three-million-byte line with no line end each check that the run
  // ends with status 0 within the time limit.
  dir.write("BS.TXT", std::string(100000, '\b') + "x\r\n");
  dir.write("ESC.TXT", std::string(100000, '\x1b') + "\r\n");
  dir.write("LONG.TXT", std::string(3 * 1000 * 1000, 'q'));
  for (const char* name : {"BIN.DAT", "BS.TXT", "ESC.TXT", "LONG.TXT"}) {
    Printout run = folian(dir, {name});
    EXPECT_EQ(run.result.status, 0) << name << run.result.out;
    EXPECT_FALSE(run.result.timedOut) << name;
  }
  Printout esc = folian(dir, {"ESC.TXT"});
  size_t glyphs = 0;
  // Each of the 100000 escape bytes needs its own transparent-print command, so the count of those
  // commands must equal the count of escapes.
  for (size_t at = esc.pcl.find("\x1b&p1X\x1b"); at != std::string::npos;
       at = esc.pcl.find("\x1b&p1X\x1b", at + 1)) {
    ++glyphs;
  }
  EXPECT_EQ(glyphs, 100000u);
}

TEST(EngineEndToEnd, ReportCountsColumnsAndSheets) {
  ScratchDir dir;
  std::string text;
  // 198 lines fill exactly three columns if a column holds 66 lines, which is what the expected
  // report lines assume.
  for (int i = 1; i <= 3 * 66; ++i) text += "line\r\n";
  dir.write("A.TXT", text);
  Printout run = folian(dir, {"A.TXT"});
  ASSERT_EQ(run.result.status, 0);
  EXPECT_NE(run.result.out.find("\\A.TXT\n      3 Columns Printed On 2 Sheets Of Paper\n"),
            std::string::npos)
      << run.result.out;
  EXPECT_NE(run.result.out.find("\n1 File Printed In 3 Columns On 2 Sheets Of Paper\n"),
            std::string::npos);
  EXPECT_EQ(run.doc.formFeeds, 2);
}

// Each file, even a one-line one, starts on a side of its own, so two short files give two sides.
TEST(EngineEndToEnd, EveryFileStartsOnANewSide) {
  ScratchDir dir;
  dir.write("A.TXT", "file a\r\n");
  dir.write("B.TXT", "file b\r\n");
  Printout run = folian(dir, {"A.TXT", "B.TXT"});
  ASSERT_EQ(run.result.status, 0);
  ASSERT_EQ(run.doc.sides.size(), 2u);
  EXPECT_EQ(run.doc.sides[0].column(1), (Lines{"file a"}));
  EXPECT_EQ(run.doc.sides[1].column(1), (Lines{"file b"}));
  EXPECT_NE(run.result.out.find("\n2 Files Printed In 2 Columns On 2 Sheets Of Paper\n"),
            std::string::npos);
}

// The first option names the case in the trace; firstColumn holds the expected rows by row index,
// with empty strings for rows without text.
struct OptionCase {
  std::vector<std::string> options;
  std::string input;
  Lines firstColumn;
};

TEST(EngineEndToEnd, TextOptionsAsThePaperShowsThem) {
  const std::string x80 = std::string(80, 'x');
  // With /N5 every fifth line is numbered in a six-character field, and the 90 z's wrap as 6 + 78
  // = 84 characters, then an arrow row with the last 12. /RC10-20 keeps columns 10 to 20, the 11
  // characters starting at index 9. /F1 leaves one blank row for the three blank lines, and /U35
  // prints the escape as character 35, '#'.
  const OptionCase cases[] = {
      {{"/N5"},
       "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\n" + std::string(90, 'z') + "\r\n",
       {"      L1", "      L2", "      L3", "      L4", "    5 L5", "      " + std::string(78, 'z'),
        "   -> " + std::string(12, 'z')}},
      {{"/W4"}, x80 + " yyyyy\r\n", {x80 + " ", "    yyyyy"}},
      {{"/W"}, std::string(300, 'x') + "\r\nnext\r\n", {std::string(84, 'x'), "next"}},
      {{"/E4"}, "a\tb\r\n", {"a    b"}},
      {{"/S4"}, "a\tb\r\n", {"a   b"}},
      {{"/F1"}, "a\r\n\r\n\r\n\r\nb\r\n", {"a", "", "b"}},
      {{"/F2"}, "a\fb\r\n", {"a", "b"}},
      {{"/F3"}, "ab  cd\r\nef\tgh\r\n", {"ab cd ef gh "}},
      {{"/U35"},
       "a\x1b"
       "b\r\n",
       {"a#b"}},
      {{"/IL4"}, "a\r\n", {"    a"}},
      {{"/RC10-20"}, "0123456789ABCDEFGHIJKLMN\r\nshort\r\n", {"9ABCDEFGHIJ", "short"}},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.options[0]);
    ScratchDir dir;
    dir.write("A.TXT", c.input);
    std::vector<std::string> args = c.options;
    args.push_back("A.TXT");
    Printout run = folian(dir, args);
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    ASSERT_FALSE(run.doc.sides.empty());
    // Rows without text (blank lines) show as empty rows.
    Lines rows;
    for (const PclTextLine& l : run.doc.sides[0].lines) {
      // Lines whose left margin differs from the first line's belong to other columns and are left
      // out.
      if (l.leftMargin != run.doc.sides[0].lines[0].leftMargin) continue;
      // Rows are placed by their row number, so skipped row numbers stay as empty strings in the
      // result.
      if (static_cast<size_t>(l.row) >= rows.size()) rows.resize(static_cast<size_t>(l.row) + 1);
      rows[static_cast<size_t>(l.row)] = l.text;
    }
    EXPECT_EQ(rows, c.firstColumn);
  }
}

TEST(EngineEndToEnd, LineRangePrintsItsLinesNumberedFromOne) {
  ScratchDir dir;
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "L" + std::to_string(i) + "\r\n";
  dir.write("A.TXT", text);
  Printout run = folian(dir, {"/RL5-8", "/N", "A.TXT"});
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_EQ(firstColumn(run), (Lines{"    1 L5", "    2 L6", "    3 L7", "    4 L8"}));
  EXPECT_EQ(run.doc.formFeeds, 1);
  EXPECT_NE(run.result.out.find("9 Lines of Text, 0 Wrapped Lines, 0 Blank Lines\n"),
            std::string::npos)
      << run.result.out;
}

TEST(EngineEndToEnd, NoEmptyContinuationAfterALineOfExactlyTheWidth) {
  ScratchDir dir;
  // The six-character number field plus 78 x's is exactly 84, as is the field plus 77 y's and a
  // blank; neither line may leave an empty continuation row.
  dir.write("A.TXT", std::string(78, 'x') + "\r\n" + std::string(77, 'y') + " \r\nnext\r\n");
  Printout run = folian(dir, {"/N", "/RL1-100", "A.TXT"});
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_EQ(firstColumn(run), (Lines{"    1 " + std::string(78, 'x'),
                                     "    2 " + std::string(77, 'y') + " ", "    3 next"}));
  EXPECT_NE(run.result.out.find("3 Lines of Text, 0 Wrapped Lines, 0 Blank Lines\n"),
            std::string::npos)
      << run.result.out;
}

TEST(EngineEndToEnd, FormFeedsBreakColumns) {
  ScratchDir dir;
  // The first form feed ends the column holding "a", the second ends an empty column, and "b" then
  // begins on the second side, giving the three columns the report counts.
  dir.write("A.TXT", "a\r\n\f\fb\r\n");
  Printout run = folian(dir, {"A.TXT"});
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  ASSERT_EQ(run.doc.sides.size(), 2u);
  EXPECT_EQ(run.doc.sides[0].column(1), (Lines{"a"}));
  EXPECT_EQ(run.doc.sides[1].column(1), (Lines{"b"}));
  // The empty column between them is framed and counted.
  EXPECT_EQ(run.doc.sides[0].dotTexts.size(), 4u);
  EXPECT_NE(run.result.out.find("     3 Columns Printed On 2 Sheets Of Paper\n"), std::string::npos)
      << run.result.out;
}

}  // namespace
