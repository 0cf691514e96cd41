// The template renderer: field texts, widths, the fill mark and the
// justifications, and the title and header lines it hands to the caller.

#include <cstring>
#include <string>
#include <vector>

#include "titles/template_fixture.h"

namespace {

using RenderTemplateTest = TemplateTest;

// The file and geometry of the worked example: REPORT.TXT of 5 March 1990,
// 14:07, page 3, column format 40 characters wide.
void setReportFile() {
  // charsPerColumn 39 gives the 40-character column width of the worked example, one more than the
  // setting, as the width test below shows.
  std::strcpy(settings.fileName, "REPORT.TXT");
  settings.fileYear = 1990;
  settings.fileMonth = 3;
  settings.fileDay = 5;
  settings.fileHour = 14;
  settings.fileMinute = 7;
  settings.pageNumber = 3;
  settings.pageFormat = 0;
  settings.charsPerColumn = 39;
  settings.lineNumbersOn = 0;
}

// Compiles `source` as the /T text and renders the title.
std::string renderedTitle(const std::string& source) {
  // Comparing the returned length with strlen makes every caller also check that the length agrees
  // with where the NUL landed.
  EXPECT_EQ(compileTemplate(TemplateKind::Title, false, source.data(), source.size()), 1) << source;
  char out[kScratchSize];
  const size_t length = renderTitle(out, sizeof out);
  EXPECT_EQ(length, std::strlen(out)) << source;
  return out;
}

// The rendered header lines, each checked against its returned length.
std::vector<std::string> headerLines(size_t size = kScratchSize) {
  std::vector<std::string> lines;
  std::vector<char> out(size);
  for (int line = 0;; ++line) {
    const int32_t length = renderHeaderLine(line, out.data(), out.size());
    if (length < 0) {
      EXPECT_STREQ(out.data(), "") << "line " << line;
      return lines;
    }
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(out.data())) << "line " << line;
    lines.emplace_back(out.data());
  }
}

TEST_F(RenderTemplateTest, DefaultTitleOfTheWorkedExample) {
  setReportFile();
  // At a width of 40, "REPORT.TXT" (10) plus "3-5-90  2:07p  Pg 3" (19) make 29, so the mark adds
  // 11 blanks.
  EXPECT_EQ(renderedTitle("$FN$MC$Fd  $Ft  Pg $PN"),
            "REPORT.TXT" + std::string(11, ' ') + "3-5-90  2:07p  Pg 3");
}

TEST_F(RenderTemplateTest, FieldTexts) {
  // The last two cases show that percent signs in the source come back single. "%s" and "%d" in
  // the title are printed as text, never read as format codes. A page of 65535 is shown whole.
  struct Case {
    const char* title;
    uint16_t year, month, day, hour, minute, page;
    const char* expected;
  } cases[] = {
      {"$FN|$FD|$Fd", 1990, 3, 5, 14, 7, 3, "REPORT.TXT|March 5, 1990|3-5-90"},
      {"$Ft $Ft $FT", 1990, 3, 5, 14, 7, 3, "2:07p 2:07p 14:07"},
      {"$Ft|$FT", 1990, 3, 5, 0, 5, 3, "12:05a|0:05"},
      {"$Ft|$FT", 1990, 3, 5, 12, 0, 3, "12:00p|12:00"},
      {"$FD|$Fd", 2005, 12, 31, 9, 5, 3, "December 31, 2005|12-31-05"},
      {"$FD", 1990, 0, 5, 9, 5, 3, " 5, 1990"},
      {"Pg $PN", 1990, 3, 5, 9, 5, 65535, "Pg 65535"},
      {"100%", 1990, 3, 5, 9, 5, 3, "100%"},
      {"%s %d $%", 1990, 3, 5, 9, 5, 3, "%s %d %"},
  };
  for (const Case& c : cases) {
    setReportFile();
    settings.charsPerColumn = 200;  // left-justified lines: neither widened nor cut
    settings.fileYear = c.year;
    settings.fileMonth = c.month;
    settings.fileDay = c.day;
    settings.fileHour = c.hour;
    settings.fileMinute = c.minute;
    settings.pageNumber = c.page;
    EXPECT_EQ(renderedTitle(c.title), c.expected) << c.title;
  }
}

// The page counts and repository texts come from fileFacts, not settings. The author's escape byte
// (0x1b) is expected to be replaced.
TEST_F(RenderTemplateTest, CountsAndRepositoryFactsFromTheFileFacts) {
  setReportFile();
  settings.charsPerColumn = 200;
  settings.pageNumber = 3;
  fileFacts.pagesOfFile = 12;
  fileFacts.sheetsOfRun = 40;
  fileFacts.commitHash = "1a2b3c4";
  fileFacts.commitDate = "2024-02-03";
  fileFacts.commitAuthor =
      "Ann\x1b"
      "E Author";  // host text: its controls shown as "?"
  fileFacts.revision = "9f8e7d6+";
  EXPECT_EQ(renderedTitle("Pg $PN of $PC, $PS sheets|$GH $GD $GA|$GR"),
            "Pg 3 of 12, 40 sheets|1a2b3c4 2024-02-03 Ann?E Author|9f8e7d6+");
  // Outside a repository the facts are empty, and so are their fields.
  fileFacts = FileFacts();
  // A default FileFacts gives empty texts for the four G codes and 0 for both counts.
  EXPECT_EQ(renderedTitle("[$GH$GD$GA$GR] $PC $PS"), "[] 0 0");
}

TEST_F(RenderTemplateTest, WidthInColumnAndPageFormat) {
  // The cases follow width = charsPerColumn + 1 in column format, with line numbers adding 6. In
  // page format the width is slots × slot width − 2: 2 × 91 − 2 = 180 and 3 × 60 − 2 = 178.
  struct Case {
    const char* what;
    int16_t pageFormat, charsPerColumn, slotWidth, columns;
    uint8_t lineNumbers;
    size_t width;
  } cases[] = {
      {"column format", 0, 39, 91, 2, 0, 40},
      {"column format with line numbers", 0, 39, 91, 2, 1, 46},
      {"page format", 1, 39, 91, 2, 0, 180},
      {"page format ignores line numbers", 1, 39, 91, 2, 1, 180},
      {"page format, three columns", 1, 39, 60, 3, 0, 178},
  };
  for (const Case& c : cases) {
    setReportFile();
    settings.pageFormat = c.pageFormat;
    settings.charsPerColumn = c.charsPerColumn;
    settings.columnSlotWidth = c.slotWidth;
    settings.columnsPerPage = c.columns;
    settings.lineNumbersOn = c.lineNumbers;
    // "$JRX" right-justifies a single X, so the title is width − 1 blanks and then X, which
    // exposes the width.
    const std::string title = renderedTitle("$JRX");
    EXPECT_EQ(title, std::string(c.width - 1, ' ') + "X") << c.what;
  }
}

TEST_F(RenderTemplateTest, ExpandedLinesWithMarkAndJustification) {
  const char* const fields[] = {"NAME", "12", ""};
  // In the centre cases, 10 − 7 leaves 3 spare, and the smaller half, 1, goes in front. Where a
  // fill mark is given, the blanks go there instead: "100%%%s" with its mark 5 just after "100%%"
  // expands to "100%NAME" (8), and 2 blanks make 10.
  struct Case {
    const char* what;
    const char* format;
    int16_t mark, justification;
    int fieldCount, width;
    const char* expected;
  } cases[] = {
      {"left adds nothing", "ABCDEFG", 0, kJustifyLeft, 0, 10, "ABCDEFG"},
      {"center puts the smaller half in front", "ABCDEFG", 0, kJustifyCenter, 0, 10, " ABCDEFG"},
      {"center, even difference", "ABCDEF", 0, kJustifyCenter, 0, 10, "  ABCDEF"},
      {"right", "ABCDEFG", 0, kJustifyRight, 0, 10, "   ABCDEFG"},
      {"exactly the width is unchanged", "ABCDEFGHIJ", 0, kJustifyRight, 0, 10, "ABCDEFGHIJ"},
      {"longer than the width is not cut", "ABCDEFGHIJKL", 3, kJustifyRight, 0, 10, "ABCDEFGHIJKL"},
      {"fill mark counted in the expanded line", "%s:%s", 2, kJustifyRight, 2, 12, "NAME     :12"},
      {"fill mark wins over justification", "A%sB", 1, kJustifyCenter, 1, 10, "A    NAMEB"},
      {"fill mark at the end", "%s", 2, kJustifyLeft, 1, 8, "NAME    "},
      {"percent pairs give one percent", "100%%%s", 5, kJustifyLeft, 1, 10, "100%  NAME"},
      {"placeholder without a field is empty", "[%s]", 0, kJustifyLeft, 0, 0, "[]"},
      {"zero width widens nothing", "AB", 0, kJustifyRight, 0, 0, "AB"},
  };
  for (const Case& c : cases) {
    char out[64];
    const size_t length = expandTemplateLine(c.format, c.mark, c.justification, fields,
                                             c.fieldCount, c.width, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.what;
    EXPECT_EQ(length, std::strlen(c.expected)) << c.what;
  }
}

TEST_F(RenderTemplateTest, ExpandedLineIsCutAtItsBuffer) {
  // With a buffer of 8, seven characters and the NUL fit, and out[8] must keep its '#'. In the
  // second call, width 100 asks for 98 blanks at the mark. The case expects the blanks to give way
  // so that the B after the mark still fits.
  const char* const fields[] = {"0123456789"};
  char out[9];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(expandTemplateLine("%s%s", 2, kJustifyLeft, fields, 1, 0, out, 8), 7u);
  EXPECT_STREQ(out, "0123456");
  EXPECT_EQ(out[8], '#');
  EXPECT_EQ(expandTemplateLine("AB", 1, kJustifyLeft, fields, 1, 100, out, 8), 7u);
  EXPECT_STREQ(out, "A     B");
}

TEST_F(RenderTemplateTest, WholeLongFileNameAndTitleCutAtItsLimitAndAtTheBuffer) {
  setReportFile();
  settings.charsPerColumn = 2000;  // a band wider than the title's room
  // A name of kFileNameSize − 1 characters is the longest that fileName holds with its NUL, and a
  // wide band lets it through uncut.
  const std::string name(kFileNameSize - 1, 'N');
  std::strcpy(settings.fileName, name.c_str());
  EXPECT_EQ(renderedTitle("[$FN]"), "[" + name + "]");

  // Five whole names are cut at kTitleTextMax, whatever room the caller
  // gives; a smaller buffer cuts it at its size, and no byte is written
  // behind either.
  const std::string source = "$FN$FN$FN$FN$FN";
  ASSERT_EQ(compileTemplate(TemplateKind::Title, false, source.data(), source.size()), 1);
  char out[kScratchSize];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(renderTitle(out, sizeof out), kTitleTextMax);
  EXPECT_EQ(std::string(out), std::string(kTitleTextMax, 'N'));
  // The NUL lands at out[kTitleTextMax], so the byte after it must still be '#'. A one-byte buffer
  // holds only the NUL, and the length is 0.
  EXPECT_EQ(out[kTitleTextMax + 1], '#');
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(renderTitle(out, 8), 7u);
  EXPECT_STREQ(out, "NNNNNNN");
  EXPECT_EQ(out[8], '#');
  EXPECT_EQ(renderTitle(out, 1), 0u);
  EXPECT_STREQ(out, "");
}

TEST_F(RenderTemplateTest, CallersCurrentListIsKept) {
  // Rendering must leave the caller's list as it was. The single entry appended before rendering
  // must still be the first and last entry afterwards.
  setReportFile();
  ASSERT_EQ(compile(TemplateKind::Title, false, "$FN"), 1);
  ASSERT_EQ(compile(TemplateKind::Header, false, "A~B"), 2);
  listClear();
  ASSERT_NE(listAppend("C:\\FILES\\A.TXT", nullptr), nullptr);
  char out[64];
  renderTitle(out, sizeof out);
  EXPECT_STREQ(out, "REPORT.TXT");
  EXPECT_EQ(renderHeaderLine(1, out, sizeof out), 1);
  EXPECT_STREQ(out, "B");
  ASSERT_NE(listFirst(), nullptr);
  EXPECT_STREQ(listFirst()->text, "C:\\FILES\\A.TXT");
  EXPECT_EQ(listFirst(), listLast());
  listFreeAll();
}

TEST_F(RenderTemplateTest, NothingRenderedWithoutCompiledLines) {
  char out[16];
  std::strcpy(out, "stale");
  EXPECT_EQ(renderTitle(out, sizeof out), 0u);
  EXPECT_STREQ(out, "");
  std::strcpy(out, "stale");
  EXPECT_EQ(renderHeaderLine(0, out, sizeof out), -1);
  EXPECT_STREQ(out, "");
}

// Six names of 10 characters make 60. The scratch buffer, filled with '#' beforehand, must be
// unchanged after both renders.
TEST_F(RenderTemplateTest, RenderingLeavesScratchBufferAlone) {
  setReportFile();
  settings.charsPerColumn = 200;  // the long lines fit their band
  ASSERT_EQ(compile(TemplateKind::Title, false, "$FN$FN$FN$FN$FN$FN"), 1);
  ASSERT_EQ(compile(TemplateKind::Header, false, "$FN$FN$FN$FN$FN$FN~B"), 2);
  std::memset(scratchBuffer, '#', kScratchSize);
  char out[kScratchSize];
  EXPECT_EQ(renderTitle(out, sizeof out), 60u);
  EXPECT_EQ(renderHeaderLine(0, out, sizeof out), 60);
  EXPECT_EQ(std::string(scratchBuffer, kScratchSize), std::string(kScratchSize, '#'));
}

TEST_F(RenderTemplateTest, LinesFittedToTheirBand) {
  const char* const fields[] = {"SERVER.LOG", "3-5-90  2:07p  Pg 14"};
  // Fields are "SERVER.LOG" (10) and "3-5-90  2:07p  Pg 14" (20). At band 28 the left part gets 28
  // − 20 = 8: a tilde, its last 6 characters and a blank, "~ER.LOG ". At band 22 only 2 remain,
  // too few for a tilde, a character and a blank, so two blanks stand in. With "[%s]%s!", band 26
  // leaves 5 for "[SERVER.LOG]", giving "~OG] ".
  struct Case {
    const char* what;
    const char* format;
    int16_t mark, justification;
    int width, band;
    bool shortenLeft;
    const char* expected;
  } cases[] = {
      {"a title that fits is widened as before", "%s%s", 2, kJustifyLeft, 34, 34, true,
       "SERVER.LOG    3-5-90  2:07p  Pg 14"},
      {"exactly the band", "%s%s", 2, kJustifyLeft, 30, 30, true, "SERVER.LOG3-5-90  2:07p  Pg 14"},
      {"the left part keeps its end behind a tilde", "%s%s", 2, kJustifyLeft, 28, 28, true,
       "~ER.LOG 3-5-90  2:07p  Pg 14"},
      {"one character of the left part", "%s%s", 2, kJustifyLeft, 23, 23, true,
       "~G 3-5-90  2:07p  Pg 14"},
      {"no room for one: the left part goes", "%s%s", 2, kJustifyLeft, 22, 22, true,
       "  3-5-90  2:07p  Pg 14"},
      {"the right part exactly", "%s%s", 2, kJustifyLeft, 20, 20, true, "3-5-90  2:07p  Pg 14"},
      {"a right part too long is cut at the edge", "%s%s", 2, kJustifyLeft, 12, 12, true,
       "3-5-90  2:07"},
      {"text around the fields counts in its part", "[%s]%s!", 4, kJustifyLeft, 26, 26, true,
       "~OG] 3-5-90  2:07p  Pg 14!"},
      {"a header line is cut at the edge", "%s%s", 2, kJustifyLeft, 28, 28, false,
       "SERVER.LOG3-5-90  2:07p  Pg "},
      {"without a mark a title is cut at the edge", "%s %s", 0, kJustifyLeft, 20, 20, true,
       "SERVER.LOG 3-5-90  2"},
      {"right-justified and too long: cut", "%s %s", 0, kJustifyRight, 20, 20, true,
       "SERVER.LOG 3-5-90  2"},
      {"a band narrower than the width: a mark fills to the band", "A%sB", 3, kJustifyLeft, 20, 16,
       false, "ASERVER.LOG    B"},
      {"right-justified fills to the band", "%s", 0, kJustifyRight, 20, 14, false,
       "    SERVER.LOG"},
      {"centred in the width, cut at the band", "%s", 0, kJustifyCenter, 30, 16, false,
       "          SERVER"},
      {"left within the band is unchanged", "%s", 0, kJustifyLeft, 30, 16, false, "SERVER.LOG"},
  };
  for (const Case& c : cases) {
    char out[64];
    // No kinds are passed here, so no field is preferred over another. In the last three cases the
    // width is wider than the band: centring uses (30 − 10) / 2 = 10 blanks of the width, and the
    // band then cuts the result at 16.
    const size_t length = fitTemplateLine(c.format, c.mark, c.justification, fields, nullptr, 2,
                                          c.width, c.band, c.shortenLeft, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.what;
    EXPECT_EQ(length, std::strlen(c.expected)) << c.what;
    // Every result, whatever its width, stays within its band.
    EXPECT_LE(length, static_cast<size_t>(c.band)) << c.what;
  }
}

TEST_F(RenderTemplateTest, TitleShortOfRoomLeavesOutDatesAndTimesBeforeNameAndPage) {
  // The default title of NOTES.TXT, 13 December 2026 10:09, page 1 (and a
  // long page number): the page number always stays whole, and the name
  // gives way only to it, never to the date or time.
  using Texts = std::vector<const char*>;
  using Kinds = std::vector<int16_t>;
  // The right part "12-13-26  10:09a  Pg 1" is 22 characters long and the name is 9. At band 24
  // only 2 would be left for the name, less than a tilde, a character and a blank. The date and
  // the blanks after it are dropped instead: 9 + 3 blanks + 12 = 24. At band 21 the time goes too:
  // 9 + 8 blanks + "Pg 1".
  const Texts fields = {"NOTES.TXT", "12-13-26", "10:09a", "1"};
  const Kinds kinds = {FileName, FileDateShort, FileTime12, PageNumber};
  const char* const title = "%s%s  %s  Pg %s";
  struct Case {
    const char* what;
    const char* format;
    int16_t mark;
    Texts texts;
    Kinds kinds;
    int band;
    const char* expected;
  } cases[] = {
      {"room for all: as before", title, 2, fields, kinds, 40,
       "NOTES.TXT         12-13-26  10:09a  Pg 1"},
      {"exactly the band: as before", title, 2, fields, kinds, 31,
       "NOTES.TXT12-13-26  10:09a  Pg 1"},
      {"the name shortened: as before", title, 2, fields, kinds, 26, "~XT 12-13-26  10:09a  Pg 1"},
      {"the date gives way to the name", title, 2, fields, kinds, 24, "NOTES.TXT   10:09a  Pg 1"},
      {"five columns, short-edge binder: name and page", title, 2, fields, kinds, 21,
       "NOTES.TXT        Pg 1"},
      {"then the name is shortened", title, 2, fields, kinds, 8, "~XT Pg 1"},
      {"no room for the name: the page number stays", title, 2, fields, kinds, 6, "  Pg 1"},
      {"the page number ends a part longer than the band",
       title,
       2,
       {"NOTES.TXT", "12-13-26", "10:09a", "65536"},
       kinds,
       6,
       " 65536"},
      {"a date at the end goes with the blanks before it",
       "%sPg %s  %s",
       2,
       {"NOTES.TXT", "1", "12-13-26"},
       {FileName, PageNumber, FileDateShort},
       16,
       "NOTES.TXT   Pg 1"},
      {"the long date and the 24-hour time go alike",
       title,
       2,
       {"NOTES.TXT", "December 13, 2026", "10:09", "1"},
       {FileName, FileDateLong, FileTime24, PageNumber},
       16,
       "NOTES.TXT   Pg 1"},
      {"without a mark the page number stays whole",
       "%s  Pg %s",
       0,
       {"NOTES.TXT", "65536"},
       {FileName, PageNumber},
       12,
       "XT  Pg 65536"},
  };
  // Width and band are the same here, so only the shortening is tested. The page case of 65536 at
  // band 6 keeps " 65536", the end of "Pg 65536" with a blank in front. The case without a mark
  // keeps the end "XT  Pg 65536".
  for (const Case& c : cases) {
    char out[64];
    const size_t length =
        fitTemplateLine(c.format, c.mark, kJustifyLeft, c.texts.data(), c.kinds.data(),
                        static_cast<int>(c.texts.size()), c.band, c.band, true, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.what;
    EXPECT_EQ(length, std::strlen(c.expected)) << c.what;
  }
  // A header line is cut at its edge, whatever its fields.
  char out[64];
  // With shortenLeft false, the same fields are cut at 21 from the right. No field is dropped and
  // no blanks are added at the mark.
  fitTemplateLine(title, 2, kJustifyLeft, fields.data(), kinds.data(), 4, 21, 21, false, out,
                  sizeof out);
  EXPECT_STREQ(out, "NOTES.TXT12-13-26  10");
}

TEST_F(RenderTemplateTest, TitleNeverWiderThanItsBandAndKeepsItsPageNumber) {
  // Names of every length, small and large page numbers, column and page
  // format and the widths of one to five columns: the title takes at most
  // the width; the page number stays whole; a title whose part after the
  // mark leaves room for a character of the name keeps that part whole;
  // and the name (at least its end) is never gone where it would fit
  // beside the page number.
  const char* const templates[] = {"$FN$MC$Fd  $Ft  Pg $PN", "$FN$MC$FD  $FT  Pg $PN",
                                   "Listing of $FN$MC Pg $PN"};
  // The pages include 65536 and the largest uint32_t value, so page texts wider than the narrower
  // bands are covered.
  const uint32_t pages[] = {1, 14, 999, 65536, 4294967295u};
  for (const char* title : templates) {
    for (int16_t chars : {2, 9, 18, 20, 27, 45, 82}) {
      for (size_t nameLength : {0, 1, 8, 12, 30, 80, 255}) {
        for (uint32_t page : pages) {
          setReportFile();
          settings.charsPerColumn = chars;
          settings.pageNumber = page;
          std::string name(nameLength, 'n');
          if (nameLength > 0) name.back() = 'Z';  // the end that tells files apart
          std::strcpy(settings.fileName, name.c_str());
          const std::string rendered = renderedTitle(title);
          // The title's width is one more than charsPerColumn, as in column format without line
          // numbers.
          const size_t width = static_cast<size_t>(chars) + 1;
          const std::string where = std::string(title) + " width " + std::to_string(width) +
                                    " name " + std::to_string(nameLength) + " page " +
                                    std::to_string(page);
          EXPECT_LE(rendered.size(), width) << where;
          const std::string pageText = "Pg " + std::to_string(page);
          // "Pg N" must end the title whenever it fits. When only the number fits, the number must
          // still appear somewhere.
          if (pageText.size() <= width) {
            ASSERT_GE(rendered.size(), pageText.size()) << where;
            EXPECT_EQ(rendered.substr(rendered.size() - pageText.size()), pageText) << where;
          } else if (std::to_string(page).size() <= width) {
            EXPECT_NE(rendered.find(std::to_string(page)), std::string::npos) << where;
          }
          // Builds by hand the text after $MC, filling the codes with the page and the example's
          // file date and time.
          std::string right = std::string(std::strstr(title, "$MC") + 3);
          right.replace(right.find("$PN"), 3, std::to_string(page));
          if (right.find("$Fd") != std::string::npos) right.replace(right.find("$Fd"), 3, "3-5-90");
          if (right.find("$Ft") != std::string::npos) right.replace(right.find("$Ft"), 3, "2:07p");
          if (right.find("$FD") != std::string::npos) {
            right.replace(right.find("$FD"), 3, "March 5, 1990");
          }
          if (right.find("$FT") != std::string::npos) right.replace(right.find("$FT"), 3, "14:07");
          // When the right part plus 3 fits (room for a tilde, one name character and a blank),
          // that part ends the title whole and the title fills the width exactly.
          if (right.size() + 3 <= width) {
            EXPECT_EQ(rendered.substr(rendered.size() - right.size()), right) << where;
            EXPECT_EQ(rendered.size(), width) << where;
          }
          const std::string left = std::string(title).substr(0, std::strstr(title, "$MC") - title);
          // The length of the left part is the template text before $MC, less the 3 characters of
          // "$FN", plus the name. "Listing of $FN" gives 11 + nameLength.
          const size_t leftLength = left.size() - 3 + nameLength;
          // When the left part, a blank and "Pg N" all fit, the name's last character, Z, must
          // survive somewhere in the title.
          if (nameLength > 0 && leftLength + 1 + pageText.size() <= width) {
            EXPECT_NE(rendered.find('Z'), std::string::npos) << where;
          }
          // A shortened name keeps its end.
          if (rendered[0] == '~' && nameLength > 0) {
            EXPECT_NE(rendered.find("Z "), std::string::npos) << where;
          }
        }
      }
    }
  }
}

TEST_F(RenderTemplateTest, HeaderLines) {
  // Column format 40 wide; page format two slots of 30, 58 wide.
  struct Layout {
    int16_t pageFormat, leftIndent;
    uint8_t lineNumbers;
  };
  using Lines = std::vector<std::string>;
  // pad(n, text) gives n blanks and then text, with n at most 60.
  const std::string blanks(60, ' ');
  const auto pad = [&](size_t n, const std::string& text) { return blanks.substr(0, n) + text; };
  // In column format the width is 40: "L" + 38 blanks + "R" = 40, "middle" centred gets (40 − 6) /
  // 2 = 17 blanks, and "REPORT.TXT" on the right gets 30. In page format the width is 2 × 30 − 2 =
  // 58. Behind the indent, the lines ending at the right edge end at 55, so 5 × 10 + "REPOR" = 55.
  struct Case {
    const char* what;
    const char* source;  // /H text
    Layout layout;
    Lines expected;
  } cases[] = {
      {"fill mark, centre, right, a lone percent",
       "L$MCR~$JCmiddle~$JR$FN~100%",
       {0, 0, 0},
       {"L" + pad(38, "R"), pad(17, "middle"), pad(30, "REPORT.TXT"), pad(36, "100%")}},
      {"left adds nothing; an empty line stays empty", "$JLleft~~$JL", {0, 0, 0}, {"left", "", ""}},
      {"the page number and the dates; a justification holds for the next line",
       "$JR$PN~$FD $FT",
       {0, 0, 0},
       {pad(39, "3"), pad(21, "March 5, 1990 14:07")}},
      {"line numbers do not widen a header line, as they widen the title",
       "L$MCR",
       {0, 0, 1},
       {"L" + pad(38, "R")}},
      {"the left indent does not narrow a column-format line",
       "L$MCR",
       {0, 4, 0},
       {"L" + pad(38, "R")}},
      {"a long line is cut at the edge, the mark gives no priority",
       "$FN$FN$FN$FN$MC Pg $PN~short",
       {0, 0, 0},
       {"REPORT.TXTREPORT.TXTREPORT.TXTREPORT.TXT", "short"}},
      {"page format without an indent takes the width", "L$MCR", {1, 0, 0}, {"L" + pad(56, "R")}},
      // The engine moves the lines right by the left indent of 4, so those
      // that end at the right edge end 3 characters sooner, on the frame's
      // right line, and a centred line keeps its place unless it reaches
      // that line; line numbers change nothing in page format.
      {"page format behind the left indent",
       "L$MCR~$JRright~$JCmiddle~$JL$FN$FN$FN$FN$FN$FN",
       {1, 4, 1},
       {"L" + pad(53, "R"), pad(50, "right"), pad(26, "middle"),
        "REPORT.TXTREPORT.TXTREPORT.TXTREPORT.TXTREPORT.TXTREPOR"}},
  };
  for (const Case& c : cases) {
    setReportFile();
    settings.charsPerColumn = 39;
    settings.pageFormat = c.layout.pageFormat;
    settings.columnSlotWidth = 30;
    settings.columnsPerPage = 2;
    settings.leftIndent = c.layout.leftIndent;
    settings.lineNumbersOn = c.layout.lineNumbers;
    ASSERT_EQ(compile(TemplateKind::Header, false, c.source), c.expected.size()) << c.what;
    EXPECT_EQ(headerLines(), c.expected) << c.what;
  }
}

TEST_F(RenderTemplateTest, HeaderFromAFileKeepsTildeAndUnderscore) {
  setReportFile();
  // The last line has no CR LF, so it is dropped and the count is 2. "$JR$~$_" becomes "~_",
  // right-justified in 40 behind 38 blanks.
  ASSERT_EQ(compile(TemplateKind::Header, true, "a~b_c\r\n$JR$~$_\r\nlast line without an end"), 2);
  EXPECT_EQ(headerLines(), (std::vector<std::string>{"a~b_c", std::string(38, ' ') + "~_"}));
}

TEST_F(RenderTemplateTest, HeaderLineIsCutAtTheCallersBuffer) {
  setReportFile();
  ASSERT_EQ(compile(TemplateKind::Header, false, "0123456789ABCDEF~$JRx"), 2);
  // A buffer of 11 keeps 10 characters. The second line is "x" right-justified in 40, so its first
  // 10 characters are all blanks.
  EXPECT_EQ(headerLines(11), (std::vector<std::string>{"0123456789", std::string(10, ' ')}));
  // The tenth line is the last there can be.
  ASSERT_EQ(compile(TemplateKind::Header, false, "0~1~2~3~4~5~6~7~8~9"), 10);
  char out[4];
  // A buffer of 4 is enough for "9". Index 10 lies past the last possible line and -1 lies before
  // the first, and both give -1.
  EXPECT_EQ(renderHeaderLine(9, out, sizeof out), 1);
  EXPECT_STREQ(out, "9");
  EXPECT_EQ(renderHeaderLine(10, out, sizeof out), -1);
  EXPECT_EQ(renderHeaderLine(-1, out, sizeof out), -1);
}

}  // namespace
