// The template compiler: line texts, field tables, fill marks,
// justification, the limits and the rules that stop compiling.

#include <string>
#include <vector>

#include "dos/dos.h"
#include "titles/template_fixture.h"

namespace {

using Texts = std::vector<std::string>;
using CompileTemplateTest = TemplateTest;

// Positions are offsets into the compiled format text. "%s%s  %s  Pg %s" has its placeholders at
// 0, 2, 6 and 13. The fill mark 2 is the length of the format text when $MC was read, just after
// the first "%s".
TEST_F(CompileTemplateTest, DefaultTitleIsOneLineWithFourFieldsAndTheMarkAfterTheName) {
  ASSERT_EQ(compile(TemplateKind::Title, false, "$FN$MC$Fd  $Ft  Pg $PN"), 1);
  EXPECT_EQ(slotTexts(kTitleLinesSlot), Texts{"%s%s  %s  Pg %s"});
  const CompiledTemplate& t = compiledTitle;
  EXPECT_EQ(t.fieldCount[0], 4);
  const int16_t kinds[] = {FileName, FileDateShort, FileTime12, PageNumber};
  const int16_t positions[] = {0, 2, 6, 13};
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(t.fieldKind[0][f], kinds[f]) << f;
    EXPECT_EQ(t.fieldPosition[0][f], positions[f]) << f;
  }
  EXPECT_EQ(t.fillMark[0], 2);
  EXPECT_EQ(t.justification[0], kJustifyLeft);
}

TEST_F(CompileTemplateTest, LineTextsInTextAndFileMode) {
  // Each case compiles its source as a header. Percent signs come out doubled because each
  // compiled line is a format text in which "%s" stands for a field.
  struct Case {
    const char* what;
    bool fromFile;
    std::string source;
    Texts lines;
  } cases[] = {
      {"tilde ends a line", false, "A~B", {"A", "B"}},
      {"underscore is a blank", false, "a_b", {"a b"}},
      {"tilde and underscore as themselves in a file", true, "a~b_c\r\n", {"a~b_c"}},
      {"escaped dollar, underscore, tilde", false, "$$$_$~", {"$_~"}},
      {"escaped dollar, underscore, tilde in a file", true, "$$$_$~\r\n", {"$_~"}},
      {"dollar and a letter that is no code", false, "$Q$q$1", {"Qq1"}},
      // "$G" is a code only with H, D, A or R; otherwise the G, and the
      // letter after it read as ever.
      {"dollar G and no repository letter", false, "$GX$G$$Gm$G~x", {"GXG$GmG", "x"}},
      {"percent sign doubled", false, "100%", {"100%%"}},
      {"dollar percent doubled", false, "$%", {"%%"}},
      {"line feeds ignored", false, "A\nB", {"AB"}},
      {"the source ends at a NUL", false, std::string("AB\0~CD", 6), {"AB"}},
      {"carriage returns end lines", false, "A\rB", {"A", "B"}},
      {"file lines ended by CR LF; the last without one is dropped",
       true,
       "A\r\nB\r\nC",
       {"A", "B"}},
      {"file lines ended by CR alone", true, "A\rB\r", {"A", "B"}},
      {"empty file", true, "", {}},
      {"empty text is one empty line", false, "", {""}},
      {"lone dollar at the end takes the line end", false, "Title$", {}},
      {"text beyond the tenth line",
       false,
       "1~2~3~4~5~6~7~8~9~10~11~12",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"codes taken case-insensitively", false, "$fn$pN$Mc$jc", {"%s%s"}},
  };
  for (const Case& c : cases) {
    // The count returned must equal the number of texts in the header slot. That includes 0 for an
    // empty file and for a lone trailing dollar, and at most 10 when the source has more lines.
    const uint8_t lines = compile(TemplateKind::Header, c.fromFile, c.source);
    EXPECT_EQ(lines, c.lines.size()) << c.what;
    EXPECT_EQ(slotTexts(kHeaderLinesSlot), c.lines) << c.what;
  }
}

TEST_F(CompileTemplateTest, BadOrCutOffCodeStopsAndKeepsOnlyEndedLines) {
  const char* codes[] = {"$Fx", "$F",  "$fz", "$PX", "$P", "$Pa", "$MX",
                         "$M",  "$JX", "$J",  "$TX", "$T", "$Tn", "$"};
  // Each bad code comes after one complete line "A" and a line "B$FN" still in progress. The case
  // expects compiling to stop and return 1, with the unfinished second line keeping neither text
  // nor fields.
  for (const char* code : codes) {
    // Followed by a line break, which is no code letter either.
    if (std::string(code) != "$") {
      std::string text = std::string("A~B$FN") + code + "~D";
      EXPECT_EQ(compile(TemplateKind::Header, false, text), 1) << text;
      EXPECT_EQ(slotTexts(kHeaderLinesSlot), Texts{"A"}) << text;
      EXPECT_EQ(compiledHeader.fieldCount[1], 0) << text;
    }
    // Cut off by the end of a header file.
    EXPECT_EQ(compile(TemplateKind::Header, true, std::string("A\r\nB") + code), 1) << code;
    EXPECT_EQ(slotTexts(kHeaderLinesSlot), Texts{"A"}) << code;
  }
}

TEST_F(CompileTemplateTest, FieldKindsByCode) {
  struct Case {
    const char* code;
    int16_t kind;
  } cases[] = {{"$FN", FileName},     {"$Fn", FileName},      {"$fN", FileName},
               {"$FD", FileDateLong}, {"$Fd", FileDateShort}, {"$FT", FileTime24},
               {"$Ft", FileTime12},   {"$PN", PageNumber},    {"$pn", PageNumber},
               {"$PC", PagesOfFile},  {"$pc", PagesOfFile},   {"$PS", SheetsOfRun},
               {"$GH", CommitHash},   {"$gh", CommitHash},    {"$GD", CommitDate},
               {"$Gd", CommitDate},   {"$GA", CommitAuthor},  {"$GR", WorkingRevision}};
  // Each code comes after one literal x, so its field sits at offset 1 and the line text is "x%s".
  // Codes that differ only in letter case give the same kind, except FD/Fd and FT/Ft.
  for (const Case& c : cases) {
    ASSERT_EQ(compile(TemplateKind::Title, false, std::string("x") + c.code), 1) << c.code;
    EXPECT_EQ(compiledTitle.fieldCount[0], 1) << c.code;
    EXPECT_EQ(compiledTitle.fieldKind[0][0], c.kind) << c.code;
    EXPECT_EQ(compiledTitle.fieldPosition[0][0], 1) << c.code;
    EXPECT_EQ(slotTexts(kTitleLinesSlot), Texts{"x%s"}) << c.code;
  }
}

TEST_F(CompileTemplateTest, JustificationIsInheritedByLaterLines) {
  // $JR in the middle of the second line makes that line right-justified, and the third line keeps
  // it. In the file case $Jl turns the second line back to left, and the third line inherits left.
  ASSERT_EQ(compile(TemplateKind::Header, false, "A~$JRB~C"), 3);
  EXPECT_EQ(compiledHeader.justification[0], kJustifyLeft);
  EXPECT_EQ(compiledHeader.justification[1], kJustifyRight);
  EXPECT_EQ(compiledHeader.justification[2], kJustifyRight);

  ASSERT_EQ(compile(TemplateKind::Header, true, "$jcA\r\n$JlB\r\nC\r\n"), 3);
  EXPECT_EQ(compiledHeader.justification[0], kJustifyCenter);
  EXPECT_EQ(compiledHeader.justification[1], kJustifyLeft);
  EXPECT_EQ(compiledHeader.justification[2], kJustifyLeft);
}

TEST_F(CompileTemplateTest, FillMarkIsTheFormatTextLengthAndZeroAtTheStart) {
  ASSERT_EQ(compile(TemplateKind::Header, false, "$MCA~100%$MC$FN~$FN$MCB"), 3);
  EXPECT_EQ(compiledHeader.fillMark[0], 0);
  EXPECT_EQ(compiledHeader.fillMark[1], 5);  // after "100%%"
  EXPECT_EQ(compiledHeader.fillMark[2], 2);  // after the placeholder
}

TEST_F(CompileTemplateTest, TenFieldsEndTheLine) {
  std::string nine, ten;
  for (int i = 0; i < 9; ++i) nine += "$PN";
  ten = nine + "$FN";
  ASSERT_EQ(compile(TemplateKind::Title, false, nine), 1);
  EXPECT_EQ(compiledTitle.fieldCount[0], 9);

  // The tenth field ends the line; the appended line end then ends an
  // empty second one, so a title of ten fields is two lines.
  ASSERT_EQ(compile(TemplateKind::Title, false, ten), 2);
  EXPECT_EQ(compiledTitle.fieldCount[0], 10);
  EXPECT_EQ(compiledTitle.fieldKind[0][9], FileName);
  EXPECT_EQ(compiledTitle.fieldCount[1], 0);
  EXPECT_EQ(slotTexts(kTitleLinesSlot), (Texts{"%s%s%s%s%s%s%s%s%s%s", ""}));

  ASSERT_EQ(compile(TemplateKind::Header, false, ten + "tail"), 2);
  EXPECT_EQ(slotTexts(kHeaderLinesSlot)[1], "tail");
}

TEST_F(CompileTemplateTest, OverlongLineIsCutAt199WithoutSplittingPairs) {
  // The cut keeps at most 199 characters and never splits a two-character unit. With 198 x's, a
  // doubled percent or a "%s" would reach 200, so neither is kept. A field whose placeholder is
  // dropped is not counted, while 197 x's leave room for exactly one "%s".
  struct Case {
    const char* what;
    std::string source;
    std::string line0;
    int fields;
  } cases[] = {
      {"plain text", std::string(250, 'x') + "~B", std::string(199, 'x'), 0},
      {"a percent sign that would pass the limit", std::string(198, 'x') + "%y~B",
       std::string(198, 'x'), 0},
      {"a placeholder that would pass the limit", std::string(198, 'x') + "$FNy~B",
       std::string(198, 'x'), 0},
      {"a field that still fits", std::string(197, 'x') + "$FN$FN~B", std::string(197, 'x') + "%s",
       1},
      {"a date text that would pass the limit", std::string(195, 'x') + "$TDy~B",
       std::string(195, 'x'), 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(compile(TemplateKind::Header, false, c.source), 2) << c.what;
    EXPECT_EQ(slotTexts(kHeaderLinesSlot), (Texts{c.line0, "B"})) << c.what;
    EXPECT_EQ(compiledHeader.fieldCount[0], c.fields) << c.what;
  }
  // Codes after the cut still act: the mark, the justification, the stop rules.
  ASSERT_EQ(compile(TemplateKind::Header, false, std::string(300, 'x') + "$MC$JR~B"), 2);
  // With 300 x's the text stops at 199, and $MC placed after the cut still records 199.
  EXPECT_EQ(compiledHeader.fillMark[0], 199);
  EXPECT_EQ(compiledHeader.justification[1], kJustifyRight);
  // Even past the cut, a bad code still stops compiling. The first line never ended, so nothing is
  // kept and the count is 0.
  EXPECT_EQ(compile(TemplateKind::Header, false, std::string(300, 'x') + "$Fx~B"), 0);
}

// Today's texts, formatted from one reading of the clock.
struct Today {
  // The fields are uint16_t because they are filled by dosGetDate and dosGetTime. The outputs the
  // test does not compare are passed as nullptr.
  uint16_t year, month, day, hour, minute;
  static Today now() {
    Today t{};
    dosGetDate(&t.year, &t.month, &t.day, nullptr);
    dosGetTime(&t.hour, &t.minute, nullptr, nullptr);
    return t;
  }
  // The defaulted equality compares all five fields, so any change of minute, hour or date counts
  // as the clock moving.
  bool operator==(const Today&) const = default;
  // Joins the four forms with '|' in the order of the source "$TD|$Td|$TT|$Tt" that the test
  // compiles.
  std::string text() const {
    char longDate[32], shortDate[32], time12[32], time24[32];
    formatDateLong(longDate, sizeof longDate, year, month, day);
    formatDateShort(shortDate, sizeof shortDate, year, month, day);
    formatTime12(time12, sizeof time12, hour, minute);
    formatTime24(time24, sizeof time24, hour, minute);
    return std::string(longDate) + "|" + shortDate + "|" + time12 + "|" + time24;
  }
};

TEST_F(CompileTemplateTest, TodayCodesAreResolvedToTextAtCompileTime) {
  // Retried when the clock turns a minute during the compilation.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const Today before = Today::now();
    ASSERT_EQ(compile(TemplateKind::Title, false, "$TD|$Td|$TT|$Tt"), 1);
    // A reading after compiling that differs from the one before means the texts may mix two
    // minutes, so this attempt is dropped.
    if (!(Today::now() == before)) continue;
    EXPECT_EQ(slotTexts(kTitleLinesSlot), Texts{before.text()});
    EXPECT_EQ(compiledTitle.fieldCount[0], 0);
    return;
  }
  FAIL() << "the clock did not hold still";
}

TEST_F(CompileTemplateTest, HeaderAndTitleKeepTheirOwnSlotsAndRecompilingReplaces) {
  // Recompiling the header from a file replaces both its text and its field table: the old second
  // line has no fields left. The title compiled in between is untouched.
  ASSERT_EQ(compile(TemplateKind::Header, false, "H1~H2"), 2);
  ASSERT_EQ(compile(TemplateKind::Title, false, "T$PN"), 1);
  ASSERT_EQ(compile(TemplateKind::Header, true, "N1\r\n"), 1);
  EXPECT_EQ(slotTexts(kHeaderLinesSlot), Texts{"N1"});
  EXPECT_EQ(slotTexts(kTitleLinesSlot), Texts{"T%s"});
  EXPECT_EQ(compiledTitle.fieldKind[0][0], PageNumber);
  EXPECT_EQ(compiledHeader.fieldCount[1], 0);
}

TEST(DateTimeTextTest, FormsOfTheDateAndTimeTexts) {
  struct Case {
    size_t (*format)(char*, size_t, int, int, int);
    int a, b, c;
    const char* expected;
  } dates[] = {
      {formatDateLong, 1990, 3, 5, "March 5, 1990"},
      {formatDateLong, 2026, 9, 30, "September 30, 2026"},
      {formatDateLong, 1990, 0, 5, " 5, 1990"},
      {formatDateLong, 1990, 15, 5, " 5, 1990"},
      {formatDateShort, 1990, 3, 5, "3-5-90"},
      {formatDateShort, 1905, 12, 31, "12-31-05"},
      {formatDateShort, 2005, 3, 5, "3-5-05"},
      {formatDateShort, 2026, 12, 13, "12-13-26"},
      {formatDateShort, 2000, 1, 2, "1-2-00"},
  };
  for (const Case& c : dates) {
    char out[32];
    EXPECT_EQ(c.format(out, sizeof out, c.a, c.b, c.c), std::string(c.expected).size());
    EXPECT_STREQ(out, c.expected);
  }
  struct TimeCase {
    int hour, minute;
    const char* time12;
    const char* time24;
  } times[] = {{0, 5, "12:05a", "0:05"},   {9, 5, "9:05a", "9:05"},   {11, 59, "11:59a", "11:59"},
               {12, 0, "12:00p", "12:00"}, {14, 7, "2:07p", "14:07"}, {23, 30, "11:30p", "23:30"}};
  for (const TimeCase& t : times) {
    char out[32];
    formatTime12(out, sizeof out, t.hour, t.minute);
    EXPECT_STREQ(out, t.time12) << t.hour;
    formatTime24(out, sizeof out, t.hour, t.minute);
    EXPECT_STREQ(out, t.time24) << t.hour;
  }
  char small[5];
  // A buffer of 5 holds four characters and the NUL. The return is the length actually written, 4,
  // not the length the whole text would need.
  EXPECT_EQ(formatDateLong(small, sizeof small, 1990, 3, 5), 4u);
  EXPECT_STREQ(small, "Marc");
}

}  // namespace
